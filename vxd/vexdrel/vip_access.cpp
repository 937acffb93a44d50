// VIP bus access: register and FIFO reads and writes of an open slot's device, and its interrupt
// callback.
#include <cstring>

#include "platform/vmm/vxd_regs.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/vip_bus.h"
#include "vxd/vexdrel/vip_registers.h"

namespace {

// Bit 19 of VipStatus is the VIP interrupt enable, the same bit that vip_interrupt.cpp sets when a
// callback is installed.
constexpr std::uint32_t kInterruptEnable = 1u << 19;
// Each wait below polls the FIFO status register at most this many times; the bound is a poll
// count, not a measured time.
constexpr std::uint32_t kFifoPolls = 4000;
// The low four bits of VipFifoStatus give the number of free FIFO entries, 0 to 15.
constexpr std::uint32_t kFifoRoomMask = 0xF;

std::uint8_t* buffer_of(const VipRequest* request) { return pointer_of<std::uint8_t>(request->Buffer); }

// Sets or clears the VIP interrupt enable without acknowledging any status bit.
void set_interrupt_enable(bool on) {
    // Only the upper half is kept. The low half holds status bits that clear when a 1 is written
    // to them, such as the VIP interrupt bit, so writing zeros there leaves them pending.
    const std::uint32_t high = WindowRead(Window.VipStatus) & 0xFFFF0000u;
    WindowWrite(Window.VipStatus, on ? high | kInterruptEnable : high & ~kInterruptEnable);
}

std::uint32_t fifo_room() { return WindowRead(Window.VipFifoStatus) & kFifoRoomMask; }

// Waits (bounded) while the FIFO reports more than three free entries: nothing has arrived yet.
// False when nothing arrived.
bool wait_for_data() {
    for (std::uint32_t i = 0; i < kFifoPolls; ++i)
        if (fifo_room() <= 3) return true;
    return false;
}

// Waits (bounded) for a free entry; answers the free entries.
std::uint32_t wait_for_room() {
    std::uint32_t room = fifo_room();
    // Zero comes back only when the first read and all 4000 further polls report no room; any
    // nonzero count ends the wait at once.
    for (std::uint32_t i = 0; i < kFifoPolls && room == 0; ++i) room = fifo_room();
    return room;
}

// The four-byte flag wins over the two-byte flag; with neither flag set the access is one byte.
// For example, Flags 0x06 gives 4.
std::uint32_t single_count(std::uint32_t flags) {
    if (flags & kVipFourBytes) return 4;
    return (flags & kVipTwoBytes) ? 2 : 1;
}

// Four paths chosen by Flags: a FIFO block of dwords, a single FIFO dword, a register block of
// bytes, or a single register access of 1, 2 or 4 bytes.
std::uint32_t read(const VipDeviceSlot& slot, VipRequest* request) {
    const std::uint32_t device = slot.Device;
    if (!(request->Flags & kVipRegisterSpace)) {
        if (request->Flags & kVipBlock) {
            // Unlike the other block paths, a null buffer is refused here even when Length is 0,
            // and Length must be whole dwords.
            if (!request->Buffer || request->Length % 4 != 0) return kVipBadParameter;
            // The FIFO read address is written once; each later read of VipFifoData then takes the
            // next dword from that port.
            WindowWrite(Window.VipAddress, VipFifoReadWord(device, request->Port));
            for (std::uint32_t at = 0; at < request->Length; at += 4) {
                if (!wait_for_data()) {  // the device sends no more: what arrived is the answer
                    // On a time-out, Length becomes the number of bytes already stored. For
                    // example, a 12-byte request that gets two dwords ends with Length 8 and
                    // kVipProbeTimeout.
                    request->Length = at;
                    return kVipProbeTimeout;
                }
                const std::uint32_t dword = WindowRead(Window.VipFifoData);
                std::memcpy(buffer_of(request) + at, &dword, 4);
            }
            return kVipDone;
        }
        // A single FIFO read always moves one dword through VipData, so the size flags are ignored
        // and Length is set to 4.
        WindowWrite(Window.VipAddress, VipFifoReadWord(device, request->Port));
        request->Value = WindowRead(Window.VipData);
        request->Length = 4;
        return kVipDone;
    }
    if (request->Flags & kVipBlock) {
        // A register block reads one register per byte, at Port, Port+1 and so on; a null buffer
        // is accepted when Length is 0.
        if (!request->Buffer && request->Length) return kVipBadParameter;
        for (std::uint32_t i = 0; i < request->Length; ++i)
            buffer_of(request)[i] = VipReadRegister(device, request->Port + i);
        return kVipDone;
    }
    const std::uint32_t count = single_count(request->Flags);
    std::uint32_t value = 0;
    // Bytes are assembled little-endian, with the byte at Port lowest. For example, count 2 with
    // registers 0x12 then 0x34 gives Value 0x3412.
    for (std::uint32_t i = 0; i < count; ++i) value |= std::uint32_t(VipReadRegister(device, request->Port + i)) << (8 * i);
    request->Value = value;
    request->Length = count;
    return kVipDone;
}

// A device that takes nothing for a whole wait ends the block write: the bus's time-out, and in
// +0x1C the bytes it did take.
std::uint32_t fifo_write_timed_out(VipRequest* request, std::uint32_t sent) {
    request->Length = sent;
    return kVipProbeTimeout;
}

// Whole dwords go first, in bursts no larger than the room the FIFO reports. Then bit 1 of Length
// sends a 16-bit tail and bit 0 an 8-bit tail. For example, Length 7 sends one dword, one
// half-word at offset 4 and one byte at offset 6.
std::uint32_t write_fifo_block(std::uint32_t device, VipRequest* request) {
    if (!request->Buffer && request->Length) return kVipBadParameter;
    WindowWrite(Window.VipAddress, VipFifoWriteWord(device, request->Port));
    const std::uint8_t* data = buffer_of(request);
    const std::uint32_t dwords = request->Length / 4;
    std::uint32_t at = 0;
    for (std::uint32_t sent = 0; sent < dwords;) {
        std::uint32_t room = wait_for_room();
        // `at` counts the bytes already written, so a time-out reports exactly what the device
        // took.
        if (room == 0) return fifo_write_timed_out(request, at);
        for (; room > 0 && sent < dwords; --room, ++sent, at += 4) {
            std::uint32_t dword;
            std::memcpy(&dword, data + at, 4);
            WindowWrite(Window.VipFifoData, dword);
        }
    }
    if (request->Length & 2) {
        if (!wait_for_room()) return fifo_write_timed_out(request, at);
        std::uint16_t half;
        std::memcpy(&half, data + at, 2);
        WindowWrite16(Window.VipFifoData, half);
        at += 2;
    }
    if (request->Length & 1) {
        if (!wait_for_room()) return fifo_write_timed_out(request, at);
        WindowWrite8(Window.VipFifoData, data[at]);
    }
    return request->Flags;
}

// Register-space writes check the list flag before the block flag, so a request carrying both is
// treated as a list.
std::uint32_t write(const VipDeviceSlot& slot, VipRequest* request) {
    const std::uint32_t device = slot.Device;
    if (!(request->Flags & kVipRegisterSpace)) {
        if (request->Flags & kVipBlock) return write_fifo_block(device, request);
        WindowWrite(Window.VipAddress, VipFifoWriteWord(device, request->Port));
        WindowWrite(Window.VipData, request->Value);
        request->Length = 4;
        return kVipDone;
    }
    // Length counts 4-byte entries and Port is unused. Bits 0-11 of an entry give the register and
    // bits 16-23 the value. For example, 0x0055028A writes 0x55 to register 0x28A.
    if (request->Flags & kVipRegisterList) {
        if (!request->Buffer && request->Length) return kVipBadParameter;
        for (std::uint32_t i = 0; i < request->Length; ++i) {
            std::uint32_t entry;
            std::memcpy(&entry, buffer_of(request) + 4 * i, 4);
            VipWriteRegister(device, entry & 0xFFF, static_cast<std::uint8_t>(entry >> 16));
        }
        return kVipDone;
    }
    if (request->Flags & kVipBlock) {
        if (!request->Buffer && request->Length) return kVipBadParameter;
        for (std::uint32_t i = 0; i < request->Length; ++i) VipWriteRegister(device, request->Port + i, buffer_of(request)[i]);
        return kVipDone;
    }
    const std::uint32_t count = single_count(request->Flags);
    for (std::uint32_t i = 0; i < count; ++i)
        VipWriteRegister(device, request->Port + i, static_cast<std::uint8_t>(request->Value >> (8 * i)));
    return kVipDone;
}

// VipBusy stops a second write from starting while one is in progress. While callbacks exist, the
// VIP interrupt enable is held off for the duration of the write, so a callback cannot reach the
// bus mid-access.
std::uint32_t guarded_write(const VipDeviceSlot& slot, VipRequest* request) {
    if (VipBus.VipBusy == kVipBusy) return kVipBusy;
    VipBus.VipBusy = kVipBusy;
    const bool callbacks = VipCallbackCount() != 0;
    if (callbacks) set_interrupt_enable(false);
    const std::uint32_t status = write(slot, request);
    // The enable is restored only while some slot still has a callback, matching
    // SetVipInterruptCallback, which keeps the interrupt on only with a callback.
    if (VipCallbackCount() != 0) set_interrupt_enable(true);
    VipBus.VipBusy = 0;
    return status;
}

// Only two transitions touch the interrupt. The sole callback being cleared switches it off first;
// the first callback being set switches it on after the slot is filled, so that dispatch finds it.
// Replacing a callback, or adding another, just updates the slot. Context comes from Value.
std::uint32_t set_callback(VipDeviceSlot& slot, VipRequest* request) {
    const std::uint32_t before = VipCallbackCount();
    // A count of 1 together with this slot holding a callback means this slot owns the only
    // callback.
    if (before == 1 && request->Callback == 0 && slot.Callback) SetVipInterruptCallback(nullptr);
    slot.Callback = request->Callback;
    slot.Context = request->Value;
    if (before == 0 && request->Callback && !SetVipInterruptCallback(VipDispatchCallbacks)) {
        // When the IRQ cannot be had, the slot is left without a callback, which keeps
        // VipCallbackCount at 0.
        slot.Callback = slot.Context = 0;
        return kVipCallbackRefused;
    }
    return kVipSuccess;
}

}  // namespace

// Counts only open slots with a nonzero callback, giving 0 to 8.
std::uint32_t VipCallbackCount() {
    std::uint32_t n = 0;
    for (const VipDeviceSlot& s : VipBus.Slots) n += s.InUse && s.Callback ? 1 : 0;
    return n;
}

// The slot and command are checked before any register is touched. For the access, VipControl's
// low nibble is forced to 0xD and VipTiming to the value cached by VipInit; VipControl is put back
// afterwards, while VipTiming is not. A null request returns an error without storing a status.
std::uint32_t VipBusAccess(std::uint32_t, VipRequest* request) {
    if (!request) return kVipBadParameter;
    VipDeviceSlot* slot = VipOpenSlot(request->Slot);
    if (!slot) return request->Status = kVipSlotNotOpen;
    switch (request->Command) {
        case kVipRead:
        case kVipWrite:
        case kVipSetCallback: break;
        // These command numbers get kVipNotSupported; any other unknown command, including the
        // bus-control commands, gets kVipNoHandler.
        case 5:
        case 6:
        case 8:
        case 9: return request->Status = kVipNotSupported;
        default: return request->Status = kVipNoHandler;
    }
    // The busy test comes before the control register is switched, so a refused write leaves the
    // hardware untouched.
    if (request->Command == kVipWrite && VipBus.VipBusy == kVipBusy) return request->Status = kVipBusy;
    const std::uint32_t control = WindowRead(Window.VipControl);
    // Example: with a control value whose low nibble is 0xD nothing is written; with low nibble
    // 0x1 the nibble is set to 0xD for the access and the old value is written back at the end.
    const bool mode_changed = (control & 0xF) != 0xD;
    if (mode_changed) WindowWrite(Window.VipControl, (control & ~0xFu) | 0xD);
    if (WindowRead(Window.VipTiming) != VipBus.VipTiming) WindowWrite(Window.VipTiming, VipBus.VipTiming);
    std::uint32_t status = kVipSuccess;
    switch (request->Command) {
        case kVipRead: status = read(*slot, request); break;
        case kVipWrite: status = guarded_write(*slot, request); break;
        default: status = set_callback(*slot, request); break;
    }
    if (mode_changed) WindowWrite(Window.VipControl, control);
    request->Status = status;
    return status;
}
