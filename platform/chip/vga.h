// The chip's VGA side: CRTC, sequencer, graphics and attribute register files behind the VGA
// ports, with the extended-register locks, the read-only identification registers, Misc Output,
// input status with retrace and port 80h. The ports are claimed on the processor seam, so the
// system reaches them with _inp/_outp; every access is logged (access_log.h).
//
// Model:
// - Ports 3B0h-3DFh and 80h. The CRTC answers at 3D4h/3D5h (or 3B4h/3B5h when Misc Output bit 0
//   is clear), input status 1 at 3DAh (or 3BAh). A word access to an index port writes the index
//   (low byte) and then the data (high byte), as one logged access of size 2.
// - Registers: one table per register file (vga_registers.cpp) gives each register its name and
//   locks; one table of ports (vga_ports.cpp) gives each port its behaviour.
// - Locks: CR2D-CR3F (except CR38 and CR39 themselves) answer only while CR38 = 0x48 and
//   CR40-CRFF only while CR39 = 0xA5 (or 0xA0), for reads and writes: a locked read answers 0, a
//   locked write is dropped. SR09-SRFF take writes only while SR08 = 0x06 (their reads are not
//   locked); CR00-CR07 (except CR07 bit 4) take no writes while CR11 bit 7 is set. Every access is
//   logged, with the lock that stopped it.
// - Read-only registers (writes dropped): CR2D, CR2E, CR2F, CR30 and CR36 by default; tests
//   change the set with vga_set_read_only (e.g. a writable CR30 stands for another adapter).
// - Input status 1: bit 3 = vertical retrace, bit 0 = display disabled (blanking), computed from
//   the virtual clock; each read advances the clock by 1 us so retrace waits end.
#pragma once

#include <cstdint>

namespace chip {

enum class VgaFile : std::uint8_t { Crtc, Sequencer, Graphics, Attribute };

// A port access exactly as the system's own would be (locks apply, logged). The MMIO mirrors of
// the sequencer and CRTC ports go through these too.
std::uint8_t vga_port_read(std::uint16_t port);
void vga_port_write(std::uint16_t port, std::uint8_t value);

// Control side for tests: raw register values, no locks, not logged.
std::uint8_t vga_reg(VgaFile file, std::uint8_t index);
void vga_set_reg(VgaFile file, std::uint8_t index, std::uint8_t value);

// ---- Further control side ---------------------------------------------------------------------
// Claims the VGA ports and port 80h on the processor seam. chip::reset() does this too (the
// Win32 stand-in's reset releases every port claim).
void vga_attach();
// Marks a register read-only (writes through the ports are dropped) or writable again.
void vga_set_read_only(VgaFile file, std::uint8_t index, bool read_only);
// Sets the identification registers: CR30, CR2D, CR2E, CR2F.
void vga_set_identity(std::uint8_t cr30, std::uint8_t cr2d, std::uint8_t cr2e, std::uint8_t cr2f);
std::uint8_t vga_misc_output();
std::uint8_t vga_port80();            // the last value written to port 80h
// The hardware cursor's colour bytes 0..3: each CR4A write fills the next one; reading CR45
// starts them over at byte 0.
std::uint8_t vga_cursor_colour(int byte);
std::uint8_t vga_dac(std::uint8_t index, int component);  // component 0..2 = R, G, B
// Display timing from the virtual clock: a frame of `lines` scan lines lasting `frame_us`;
// vertical blank from `vblank_start`, retrace on lines [retrace_start, retrace_end).
struct VgaTiming {
    std::uint32_t frame_us = 16667;
    std::uint32_t lines = 525;
    std::uint32_t vblank_start = 480;
    std::uint32_t retrace_start = 490;
    std::uint32_t retrace_end = 492;
};
void vga_set_timing(const VgaTiming& timing);
const VgaTiming& vga_timing();
std::uint32_t vga_scan_line();     // current scan line (no clock step)
bool vga_in_vertical_retrace();    // no clock step
bool vga_in_vertical_blank();      // no clock step

}  // namespace chip
