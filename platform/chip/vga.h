// The chip's VGA side: CRTC, sequencer, graphics and attribute register files behind the VGA
// ports, with the extended-register locks, the read-only identification registers, Misc Output,
// input status with retrace and port 80h. The ports are claimed on the processor seam, so the
// system reaches them with _inp/_outp; every access is logged (access_log.h).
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

}  // namespace chip
