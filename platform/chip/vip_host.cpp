// The video interface port host: address word, data register, a 4-entry host FIFO timed on the
// virtual clock, status with time-out and interrupt bits, and up to four attached devices.
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "platform/chip/access_log.h"
#include "platform/chip/bus_control.h"
#include "platform/chip/bus_internal.h"
#include "platform/chip/mmio_internal.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

// Both words live in the register block: the control word's low four bits must equal kModeEnabled
// before target() hands out a device, and the status word is 0xFF08, into which set_status only
// ORs bits.
constexpr std::uint32_t kControl = 0xFF00, kStatus = 0xFF08;
constexpr std::uint32_t kStatusInterrupt = 1u << 3, kStatusTimeout = 1u << 9, kInterruptEnable = 1u << 19;
constexpr std::uint32_t kFifoEntries = 4;
constexpr std::uint32_t kModeEnabled = 0xD;
constexpr std::uint32_t kIdRegisters = 8;  // registers 0-7 hold the device's ids and take no writes

// Numbered as bits 13:12 of the address word, which vip_address_write casts straight into a Kind.
enum class Kind : std::uint8_t { RegisterWrite = 0, FifoWrite = 1, RegisterRead = 2, FifoRead = 3 };

// A host FIFO slot: bytes is the access size of a FIFO write, and always 4 for dwords pulled from
// a device.
struct Entry {
    std::uint32_t value;
    int bytes;
};

// device, reg and port come from the last address word; latch is the register byte read when that
// word was written; advance() counts from last_us in steps of entry_us, and entry_us 0 means no
// limit.
struct VipState {
    std::unique_ptr<VipDevice> devices[4];
    std::uint32_t device = 0, reg = 0, port = 0;
    Kind kind = Kind::RegisterRead;
    std::uint8_t latch = 0xFF;
    std::deque<Entry> fifo;
    std::uint64_t last_us = 0;
    std::uint32_t entry_us = 1;
    std::uint64_t overruns = 0;
    std::function<void(std::uint32_t, std::uint32_t, std::uint8_t)> on_write;
};

VipState& st() {
    static VipState s;
    return s;
}

// A chip reset replaces the whole state, so attached devices, the hook and the overrun count go
// too.
void reset_vip() { st() = VipState{}; }
struct Registration {
    Registration() { on_reset(reset_vip); }
} registration;

std::uint32_t storage(std::uint32_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, mm::block_bytes() + offset, 4);
    return v;
}
void set_storage(std::uint32_t offset, std::uint32_t v) { std::memcpy(mm::block_bytes() + offset, &v, 4); }

void set_status(std::uint32_t bits) { set_storage(kStatus, storage(kStatus) | bits); }

// The addressed device, or null (time-out) when it is absent or the port is not enabled.
VipDevice* target() {
    VipState& s = st();
    VipDevice* d = s.devices[s.device].get();
    if (!d || (storage(kControl) & 0xF) != kModeEnabled) {
        set_status(kStatusTimeout);
        return nullptr;
    }
    return d;
}

// Moves FIFO entries between the host and the device for the virtual time since the last move:
// one per entry time. Time short of an entry counts towards the next one, however often the host
// polls; time while there is nothing to move does not.
void advance() {
    VipState& s = st();
    const std::uint64_t now = win32::clock_now_us();
    // Example: entry_us 3, last_us 100 and now 110 give three moves; with two entries queued only
    // two happen and last_us jumps to 110, but with three or more it moves to 109, keeping 1 us
    // for the next entry.
    const std::uint64_t moves = s.entry_us ? (now - s.last_us) / s.entry_us : ~0ull;
    std::uint64_t done = 0;
    VipDevice* d = s.devices[s.device].get();
    while (done < moves && d) {
        if (s.kind == Kind::FifoWrite && !s.fifo.empty()) {
            const Entry e = s.fifo.front();
            s.fifo.pop_front();
            // Only the bytes actually written go on, low byte first.
            for (int i = 0; i < e.bytes; ++i) d->fifo_in[s.port].push_back(static_cast<std::uint8_t>(e.value >> (8 * i)));
        } else if (s.kind == Kind::FifoRead && s.fifo.size() < kFifoEntries && !d->fifo_out[s.port].empty()) {
            s.fifo.push_back(Entry{d->fifo_out[s.port].front(), 4});
            d->fifo_out[s.port].erase(d->fifo_out[s.port].begin());
        } else {
            break;
        }
        ++done;
    }
    if (done < moves) s.last_us = now;
    else s.last_us += done * s.entry_us;
}

// An empty device queue reads as all ones and sets the time-out bit.
std::uint32_t pop_device_dword(VipDevice* d) {
    auto& q = d->fifo_out[st().port];
    if (q.empty()) {
        set_status(kStatusTimeout);
        return 0xFFFFFFFF;
    }
    const std::uint32_t v = q.front();
    q.erase(q.begin());
    return v;
}

}  // namespace

namespace mm {

// Each poll moves the clock by 1 us before advance(), so polling alone lets entries move; free
// entries go in the low four bits, so one queued entry reads as 3.
std::uint32_t vip_fifo_status_read(std::uint32_t, int) {
    win32::poll_tick("the VIP FIFO status");
    win32::clock_advance_us(1);
    advance();
    const VipState& s = st();
    const std::uint32_t used = static_cast<std::uint32_t>(s.fifo.size());
    // Reading: entries waiting to be read count as taken; writing: entries not yet sent.
    return (storage(0xFF04) & ~0xFu) | (kFifoEntries - used);
}

// Example: 0x6105 selects device 1, kind 2 (register read), port 1 and register 0x105.
void vip_address_write(std::uint32_t offset, int size, std::uint32_t v) {
    log_access(AccessKind::MmioWrite, offset, static_cast<std::uint8_t>(size), v);
    set_storage(offset, v);
    VipState& s = st();
    // advance() runs first so moves owed under the old address are made; entries left in the host
    // FIFO are then dropped, and the new transfer's time starts now.
    advance();
    s.fifo.clear();
    s.device = (v >> 14) & 3;
    s.kind = static_cast<Kind>((v >> 12) & 3);
    s.reg = v & 0xFFF;
    s.port = (v >> 8) & 0xF;
    s.last_us = win32::clock_now_us();
    if (s.kind == Kind::RegisterRead) {
        VipDevice* d = target();
        s.latch = d ? d->registers[s.reg] : 0xFF;
    } else if (s.kind != Kind::RegisterWrite) {
        // FIFO transfers call target() only to set the time-out bit when the device is absent or
        // the port is off.
        target();
    }
}

std::uint32_t vip_data_read(std::uint32_t, int) {
    VipState& s = st();
    if (s.kind == Kind::FifoRead) {
        advance();
        if (!s.fifo.empty()) {
            const std::uint32_t v = s.fifo.front().value;
            s.fifo.pop_front();
            return v;
        }
        // With the host FIFO empty, a read takes a dword straight from the device, without waiting
        // for entry time.
        VipDevice* d = target();
        return d ? pop_device_dword(d) : 0xFFFFFFFF;
    }
    return s.kind == Kind::RegisterRead ? s.latch : 0xFF;
}

void vip_data_write(std::uint32_t offset, int size, std::uint32_t v) {
    log_access(AccessKind::MmioWrite, offset, static_cast<std::uint8_t>(size), v);
    VipState& s = st();
    VipDevice* d = s.kind == Kind::RegisterWrite || s.kind == Kind::FifoWrite ? target() : nullptr;
    if (!d) return;
    if (s.kind == Kind::RegisterWrite) {
        // Writes to the id registers are not stored, yet the hook still sees them.
        if (s.reg >= kIdRegisters) d->registers[s.reg] = static_cast<std::uint8_t>(v);
        if (s.on_write) s.on_write(s.device, s.reg, static_cast<std::uint8_t>(v));
        return;
    }
    // All four bytes go straight to the device, whatever the access size, bypassing the host FIFO
    // and its timing.
    for (int i = 0; i < 4; ++i) d->fifo_in[s.port].push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t vip_fifo_read(std::uint32_t offset, int size) {
    VipState& s = st();
    // The FIFO shares its offset with the video input's line counter, which answers whenever no
    // FIFO read is set up.
    if (s.kind != Kind::FifoRead) return video_line_counter_read(offset, size);
    advance();
    if (s.kind != Kind::FifoRead || s.fifo.empty()) {
        set_status(kStatusTimeout);
        return 0xFFFFFFFF;
    }
    const std::uint32_t v = s.fifo.front().value;
    s.fifo.pop_front();
    return v;
}

void vip_fifo_write(std::uint32_t offset, int size, std::uint32_t v) {  // the line counter takes no writes
    log_access(AccessKind::MmioWrite, offset, static_cast<std::uint8_t>(size), v);
    VipState& s = st();
    advance();
    if (s.kind != Kind::FifoWrite || !target()) return;
    // A full host FIFO drops the value and counts an overrun.
    if (s.fifo.size() >= kFifoEntries) {
        ++s.overruns;
        return;
    }
    s.fifo.push_back(Entry{v, size});
}

}  // namespace mm

VipDevice& vip_attach_device(std::uint32_t number, std::uint32_t id_low, std::uint32_t id_high) {
    // The number is masked to 0-3, and any device already in that slot is replaced.
    auto& slot = st().devices[number & 3];
    slot = std::make_unique<VipDevice>();
    // Registers 0-7 hold the ids so that byte 1 << 24 | byte 0 << 16 | byte 3 << 8 | byte 2 gives them back.
    const std::uint32_t ids[2] = {id_low, id_high};
    for (int i = 0; i < 2; ++i) {
        std::uint8_t* r = slot->registers + 4 * i;
        // Example: id 0x12345678 stores 34 12 78 56, and 0x12 << 24 | 0x34 << 16 | 0x56 << 8 |
        // 0x78 rebuilds it.
        r[0] = static_cast<std::uint8_t>(ids[i] >> 16);
        r[1] = static_cast<std::uint8_t>(ids[i] >> 24);
        r[2] = static_cast<std::uint8_t>(ids[i]);
        r[3] = static_cast<std::uint8_t>(ids[i] >> 8);
    }
    return *slot;
}
VipDevice* vip_device(std::uint32_t number) { return number < 4 ? st().devices[number].get() : nullptr; }
void vip_set_entry_us(std::uint32_t us) { st().entry_us = us; }
void vip_raise_interrupt(std::uint32_t number) {
    // Only an attached device can set the interrupt bit.
    if (vip_device(number)) set_status(kStatusInterrupt);
}
bool vip_interrupt_line() {
    const std::uint32_t s = storage(kStatus);
    // The line needs both bit 3 and the enable bit 19 of the status word.
    return (s & kStatusInterrupt) && (s & kInterruptEnable);
}
void vip_on_register_write(std::function<void(std::uint32_t, std::uint32_t, std::uint8_t)> hook) {
    st().on_write = std::move(hook);
}
std::uint64_t vip_fifo_overruns() { return st().overruns; }

}  // namespace chip
