// Shared between the VGA side's own files and the access log; not for the system's code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/chip/vga.h"

namespace chip {

void vga_timing_reset();
// Input status 1 value at the current time; steps the clock.
std::uint8_t vga_input_status1();

// ---- Indexed register files (vga_registers.cpp) -----------------------------------------------
// A lock that a port access must pass to reach a register.
enum class Gate : std::uint8_t {
    Open,
    Cr38,  // CR38 = 0x48
    Cr39,  // CR39 = 0xA5 or 0xA0
    Sr08,  // SR08 = 0x06
    Cr11,  // CR11 bit 7 clear (the timing registers' write protection)
};

struct IndexedRow {
    std::uint32_t first, last;
    const char* role;    // shown after the register's name in the log; null: none
    Gate read_gate;      // a read through a closed gate answers kLockedRead
    Gate write_gate;     // a write through a closed gate is dropped...
    std::uint8_t open_bits;  // ...except these bits, which the gate does not cover
    bool read_only;      // initial state; tests change it with vga_set_read_only
};

constexpr std::uint8_t kLockedRead = 0x00;

const IndexedRow& vga_register_row(VgaFile file, std::uint8_t index);
bool vga_gate_open(Gate gate);
// "CR38 register lock 1", "SR10", ...
std::string vga_register_name(VgaFile file, std::uint8_t index);

// ---- Ports (vga_ports.cpp) --------------------------------------------------------------------
// The port's name from the port table ("CRTC index", "Misc Output", ...), or null.
const char* vga_port_name(std::uint16_t port);

}  // namespace chip
