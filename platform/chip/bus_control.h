// Control side of the chip's two small buses: the serial port's I2C lines with one simulated
// slave, and the video interface port (VIP) host with up to two simulated VIP devices. Tests and
// the demonstration use it; the system's code never does.
//
// Model:
// - Legacy register window: with CR40 bit 0 and CR53 bit 4 set, the bytes 8000h-FFFFh of the
//   window at set_legacy_window's linear address (the VGA graphics memory at A0000h) reach the
//   register block's offsets 8000h-FFFFh; otherwise they are plain memory.
// - Serial port 0xFF20: bit 0 SCL out, bit 1 SDA out, bit 4 port enable (written); bit 2 SCL in,
//   bit 3 SDA in (read). The lines are open-drain: a line is high only when neither the port
//   (while enabled) nor the slave pulls it low. Each read counts as one poll of the Win32 stand-in's
//   poll budget. The port pulls the bus lines only when routed to the board's pin pair: SR1C bits
//   0-1 = 10b, and SR0D bits 0-1 = 01b with CR5C bits 0-1 = 00b on 8A1xxx and 8C0xxx chips (8A2xxx
//   too while the legacy window is on), SR0D 00b with CR5C 10b on the others; an 8A2200 always.
// - The I2C slave: an EEPROM-like device of 256 bytes at a write address chosen by the test
//   (its read address is that + 1). A write transfers the register pointer, then bytes stored
//   from it on (the pointer wraps at 256); a read answers bytes from the pointer on until the
//   master does not acknowledge. It acknowledges its address and every byte written. With a
//   stretch set it holds SCL low for that many microseconds of virtual time after each byte's
//   acknowledge clock.
// - VIP host (register block 0xFF00-0xFFA0): 0xFF00 control (low 4 bits = mode, 0xD = enabled),
//   0xFF04 FIFO status (low 4 bits = free entries of the 4-entry host FIFO; each read advances the
//   virtual clock by 1 us and counts as a poll), 0xFF08 the status it shares with the video input
//   port (video_input.cpp: bit 3 VIP interrupt and bit 9 time-out, cleared by writing 1; the
//   interrupt enable bit 19 is storage), 0xFF14 address word, 0xFF18 data, 0xFF40 FIFO data after
//   a FIFO-read or FIFO-write address word (otherwise the input line counter), 0xFFA0 bus timing
//   (storage).
// - Address word: bits 14-15 device, bits 12-13 kind (0 register write, 2 register read, 1 FIFO
//   write, 3 FIFO read), register bits 0-11, FIFO port bits 8-11. A register read answers the
//   byte in 0xFF18 at once; a register write takes the next byte written to 0xFF18. A FIFO read
//   answers one dword in 0xFF18 at once and fills the host FIFO from the port's queue, one entry
//   per vip_entry_us of virtual time; a FIFO write takes one dword written to 0xFF18, or the
//   entries written to 0xFF40 (4, 2 or 1 bytes each), which drain to the device one per
//   vip_entry_us. An access to a device that is not attached, or while the port is not enabled,
//   sets the time-out bit and reads 0xFF.
// - Each VIP device: 4096 byte registers (its two ids in registers 0-7, which take no writes), 16 FIFO ports each with a
//   queue of dwords to answer reads and the bytes written to it, and an interrupt request that
//   sets status bit 3.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chip {

// The linear address of the VGA graphics window (physical A0000h) as the VMM maps it (0: none).
void set_legacy_window(std::uint32_t linear);
bool legacy_window_on();

// ---- I2C slave ------------------------------------------------------------------------------------
void i2c_attach_device(std::uint8_t write_address, const std::vector<std::uint8_t>& memory = {});
void i2c_remove_device();
std::vector<std::uint8_t>& i2c_device_memory();  // 256 bytes
void i2c_set_clock_stretch(std::uint32_t us);
// What the slave saw, one line per event: "start", "stop", "addr 88 ack", "write 01 ack",
// "read 12 ack", "read 34 nack".
const std::vector<std::string>& i2c_events();
void i2c_clear_events();  // and the phase lengths below
// The shortest SCL high and low phases seen while the slave was addressed (microseconds of virtual
// time; 0 when none).
std::uint64_t i2c_shortest_high_us();
std::uint64_t i2c_shortest_low_us();
// Serial-port writes since the reset (each is one line change at most).
std::uint64_t i2c_port_writes();

// ---- VIP devices ----------------------------------------------------------------------------------
struct VipDevice {
    std::uint8_t registers[4096] = {};
    std::vector<std::uint32_t> fifo_out[16];  // answered to FIFO reads, front first
    std::vector<std::uint8_t> fifo_in[16];    // bytes written to each FIFO port
};
// Attaches a device as number 0-3 with its two ids (registers 0-3 and 4-7, in the order the
// host's probe arranges them: byte 1 << 24 | byte 0 << 16 | byte 3 << 8 | byte 2).
VipDevice& vip_attach_device(std::uint32_t number, std::uint32_t id_low, std::uint32_t id_high);
VipDevice* vip_device(std::uint32_t number);  // null when none is attached
void vip_set_entry_us(std::uint32_t us);      // FIFO transfer time per entry (default 1)
// The device raises its interrupt: status bit 3.
void vip_raise_interrupt(std::uint32_t number);
bool vip_interrupt_line();  // status bit 3 with the enable bit 19
// Called after each register write a device takes (device, register, value): a test's stand-in
// for an interrupt arriving in the middle of a host access.
void vip_on_register_write(std::function<void(std::uint32_t, std::uint32_t, std::uint8_t)> hook);
// Entries written to a full host FIFO (lost).
std::uint64_t vip_fifo_overruns();

}  // namespace chip
