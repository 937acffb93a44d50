// The serial port's open-drain I2C lines and the EEPROM-like slave on them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/chip/access_log.h"
#include "platform/chip/bus_control.h"
#include "platform/chip/bus_internal.h"
#include "platform/chip/mmio_internal.h"
#include "platform/chip/vga.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

// Bits 0 and 1 are the port's own output levels (0 pulls the line low while enabled), bits 2 and 3
// report the line levels, and bit 4 enables the outputs.
constexpr std::uint32_t kSclOut = 0x01, kSdaOut = 0x02, kSclIn = 0x04, kSdaIn = 0x08, kEnable = 0x10;

// Receive shifts in 8 master bits, AckOut holds SDA low for the ninth clock, Send shifts a byte
// out, AckIn samples the master's answer, and Ignore waits for the next start or stop.
enum class Phase : std::uint8_t { Idle, Receive, AckOut, Send, AckIn, Ignore };

struct I2cState {
    std::uint32_t port = 0;
    bool scl = true, sda = true;  // line levels as last seen
    bool present = false;
    std::uint8_t address = 0;
    // Exactly 256 bytes, so the 8-bit pointer wraps from 255 to 0 and always indexes inside the
    // memory.
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(256);
    std::uint32_t stretch_us = 0;
    std::uint64_t hold_until = 0;
    Phase phase = Phase::Idle;
    bool address_byte = false, pointer_byte = false, read_mode = false;
    bool pull_sda = false;
    std::uint8_t shift = 0;
    int bits = 0;
    std::uint8_t pointer = 0;
    bool master_ack = false;
    std::vector<std::string> events;
    std::uint64_t last_edge_us = 0, shortest_high = 0, shortest_low = 0;
    std::uint64_t writes = 0;
};

I2cState& st() {
    static I2cState s;
    return s;
}

void reset_i2c() { st() = I2cState{}; }
struct Registration {
    Registration() { on_reset(reset_i2c); }
} registration;

void event(const char* what, std::uint8_t byte, bool ack) {
    char line[32];
    std::snprintf(line, sizeof line, "%s %02X %s", what, byte, ack ? "ack" : "nack");
    st().events.emplace_back(line);
}

// Whether the serial port's lines reach the bus pins. The pins are the serial port's with SR1C
// bits 0-1 = 10b; the board wires the bus to one of two pin pairs, selected by SR0D bits 0-1 = 01b
// with CR5C bits 0-1 = 00b (8A1xxx and 8C0xxx boards, and 8A2xxx ones while the legacy register
// window is on) or by SR0D 00b with CR5C 10b (the others). 8A2200 boards wire the port directly.
bool port_routed() {
    // The chip id: CRTC 2Dh in the high byte, 2Eh in the low byte.
    const std::uint32_t id = static_cast<std::uint32_t>(vga_reg(VgaFile::Crtc, 0x2D)) << 8 | vga_reg(VgaFile::Crtc, 0x2E);
    if (id == 0x8A22) return true;
    if ((vga_reg(VgaFile::Sequencer, 0x1C) & 3) != 2) return false;
    const std::uint32_t family = id & 0xFFF0;
    const bool second_pair = family == 0x8A10 || family == 0x8C00 || (family == 0x8A20 && legacy_window_on());
    const std::uint8_t sr0d = vga_reg(VgaFile::Sequencer, 0x0D) & 3, cr5c = vga_reg(VgaFile::Crtc, 0x5C) & 3;
    return second_pair ? sr0d == 1 && cr5c == 0 : sr0d == 0 && cr5c == 2;
}

// The port pulls a line low only while enabled, with that output bit 0, and with its pins routed
// to the bus.
bool port_pulls(std::uint32_t bit) { return (st().port & kEnable) && !(st().port & bit) && port_routed(); }
// Open drain: SCL is high only if the port releases it and the slave's clock stretch has ended.
bool line_scl() { return !port_pulls(kSclOut) && win32::clock_now_us() >= st().hold_until; }
bool line_sda() { return !port_pulls(kSdaOut) && !st().pull_sda; }

void drive_bit() {
    I2cState& s = st();
    // Most significant bit first: with shift 0xA5 and bits 1, bit 6 is 0, so the slave pulls SDA
    // low.
    s.pull_sda = !((s.shift << s.bits) & 0x80);
}

void load_next_byte() {
    I2cState& s = st();
    // The pointer advances after each byte loaded and wraps at 256.
    s.shift = s.memory[s.pointer++];
    s.bits = 0;
    s.phase = Phase::Send;
    drive_bit();
}

// A start, repeated or not, restarts address reception from any phase but keeps the pointer, so a
// write that sets the pointer followed by a repeated start for reading reads from it.
void start_condition() {
    I2cState& s = st();
    s.events.emplace_back("start");
    s.phase = Phase::Receive;
    s.address_byte = true;
    s.pointer_byte = false;
    s.shift = 0;
    s.bits = 0;
    s.pull_sda = false;
}

void stop_condition() {
    I2cState& s = st();
    // Logged only when a transaction was in progress.
    if (s.phase != Phase::Idle) s.events.emplace_back("stop");
    s.phase = Phase::Idle;
    s.pull_sda = false;
}

void rising_edge(bool sda) {
    I2cState& s = st();
    // Data bits are sampled on SCL rising; the ninth rise in Receive adds nothing, because the
    // full byte is handled on the following falling edge.
    if (s.phase == Phase::Receive && s.bits < 8) {
        s.shift = static_cast<std::uint8_t>(s.shift << 1 | (sda ? 1 : 0));
        ++s.bits;
    } else if (s.phase == Phase::AckIn) {
        // The master acknowledges by holding SDA low.
        s.master_ack = !sda;
    }
}

void byte_received() {
    I2cState& s = st();
    if (s.address_byte) {
        // Compared with the read/write bit cleared: 0xA1 matches an attached address 0xA0 and
        // selects reading. With no match, SDA stays released, so the master sees a nack.
        const bool ours = s.present && (s.shift & 0xFE) == s.address;
        event("addr", s.shift, ours);
        if (!ours) {
            s.phase = Phase::Ignore;
            return;
        }
        s.read_mode = (s.shift & 1) != 0;
    } else if (s.pointer_byte) {
        // The first byte after a write address sets the pointer; each later byte is stored at the
        // pointer, which then advances.
        s.pointer = s.shift;
        s.pointer_byte = false;
        event("write", s.shift, true);
    } else {
        s.memory[s.pointer++] = s.shift;
        event("write", s.shift, true);
    }
    // Acknowledges by pulling SDA low through the ninth clock.
    s.pull_sda = true;
    s.phase = Phase::AckOut;
}

void falling_edge() {
    I2cState& s = st();
    switch (s.phase) {
        case Phase::Receive:
            if (s.bits == 8) byte_received();
            break;
        case Phase::AckOut:
            // The acknowledge is released on the falling edge that ends the ninth clock, which is
            // also when the clock stretch starts.
            s.pull_sda = false;
            if (s.stretch_us) s.hold_until = win32::clock_now_us() + s.stretch_us;
            // After a read address, the first byte's bit 7 goes onto SDA at once, so it is valid
            // before the master's next rising edge.
            if (s.address_byte && s.read_mode) {
                s.address_byte = false;
                load_next_byte();
            } else {
                // Only the byte just after the address byte becomes the pointer byte.
                s.pointer_byte = s.address_byte;
                s.address_byte = false;
                s.phase = Phase::Receive;
                s.shift = 0;
                s.bits = 0;
            }
            break;
        case Phase::Send:
            // The next bit goes out on each falling edge; after the eighth bit SDA is released for
            // the master's acknowledge.
            if (++s.bits < 8) {
                drive_bit();
            } else {
                s.pull_sda = false;
                s.master_ack = false;
                s.phase = Phase::AckIn;
            }
            break;
        case Phase::AckIn:
            event("read", s.shift, s.master_ack);
            // An acknowledge asks for the next byte; a nack ends the read until the next start or
            // stop.
            if (s.master_ack) {
                load_next_byte();
            } else {
                s.phase = Phase::Ignore;
            }
            break;
        case Phase::Idle:
        case Phase::Ignore: break;
    }
}

// was_high says that the phase now ending had SCL high. The edge time is always updated, but the
// length is kept only during a transaction; 0 means nothing has been measured yet.
void note_phase_length(bool was_high) {
    I2cState& s = st();
    const std::uint64_t now = win32::clock_now_us();
    const std::uint64_t length = now - s.last_edge_us;
    s.last_edge_us = now;
    if (s.phase == Phase::Idle || s.phase == Phase::Ignore) return;
    std::uint64_t& shortest = was_high ? s.shortest_high : s.shortest_low;
    if (shortest == 0 || length < shortest) shortest = length;
}

// Brings the slave up to date with the lines: SCL edges clock it, SDA changes while SCL is high
// are start and stop conditions.
void update() {
    I2cState& s = st();
    const bool scl = line_scl(), sda = line_sda();
    if (scl != s.scl) {
        note_phase_length(s.scl);
        s.scl = scl;
        // SDA is recorded with the clock edge, so an SDA change that arrives together with an edge
        // is not taken for a start or stop.
        s.sda = sda;
        if (scl) {
            rising_edge(sda);
        } else {
            falling_edge();
        }
    } else if (sda != s.sda) {
        s.sda = sda;
        if (scl) {
            if (sda) {
                stop_condition();
            } else {
                start_condition();
            }
        }
    }
    // Re-read because the edge handlers may have changed the slave's own SDA pull, which would
    // otherwise look like a change on the next update.
    s.sda = line_sda();
}

}  // namespace

namespace mm {

std::uint32_t serial_port_read(std::uint32_t, int) {
    win32::poll_tick("the serial port");
    update();
    const I2cState& s = st();
    // The output and enable bits come back as written; bits 2 and 3 report the line levels seen by
    // this update.
    return (s.port & (kSclOut | kSdaOut | kEnable)) | (s.scl ? kSclIn : 0) | (s.sda ? kSdaIn : 0);
}

void serial_port_write(std::uint32_t offset, int size, std::uint32_t value) {
    log_access(AccessKind::MmioWrite, offset, static_cast<std::uint8_t>(size), value);
    std::memcpy(mm::block_bytes() + offset, &value, static_cast<std::size_t>(size));  // the raw value stays
    // The first update catches line changes since the last access, such as a clock stretch ending,
    // at the old outputs; the second then applies the new outputs, so both edges are handled in
    // order.
    update();
    st().port = value & (kSclOut | kSdaOut | kEnable);
    ++st().writes;
    update();
}

}  // namespace mm

void i2c_attach_device(std::uint8_t write_address, const std::vector<std::uint8_t>& memory) {
    I2cState& s = st();
    s.present = true;
    // The read/write bit is dropped. Memory longer than 256 bytes is cut off, and a shorter image
    // leaves the rest zero.
    s.address = write_address & 0xFE;
    std::fill(s.memory.begin(), s.memory.end(), 0);
    std::copy_n(memory.begin(), std::min<std::size_t>(memory.size(), 256), s.memory.begin());
}
// Only marks the device absent; its memory is kept.
void i2c_remove_device() { st().present = false; }
std::vector<std::uint8_t>& i2c_device_memory() { return st().memory; }
void i2c_set_clock_stretch(std::uint32_t us) { st().stretch_us = us; }
const std::vector<std::string>& i2c_events() { return st().events; }
// Clears the timing minima along with the event log, so each measurement starts fresh.
void i2c_clear_events() {
    st().events.clear();
    st().shortest_high = st().shortest_low = 0;
}
std::uint64_t i2c_shortest_high_us() { return st().shortest_high; }
std::uint64_t i2c_shortest_low_us() { return st().shortest_low; }
std::uint64_t i2c_port_writes() { return st().writes; }

}  // namespace chip
