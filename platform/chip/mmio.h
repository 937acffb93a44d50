// The one accessor layer through which the system reaches the chip's memory-mapped side: the
// register block (with the mirrors of the VGA sequencer and CRTC ports), the command port, the
// status shadow and video memory. Addresses are flat 32-bit addresses, as the display driver
// stores them in its records. An address outside the chip's windows is ordinary memory and is
// read or written as such.
#pragma once

#include <cstdint>

namespace chip {

std::uint8_t mmio_read8(std::uint32_t address);
std::uint16_t mmio_read16(std::uint32_t address);
std::uint32_t mmio_read32(std::uint32_t address);
void mmio_write8(std::uint32_t address, std::uint8_t value);
void mmio_write16(std::uint32_t address, std::uint16_t value);
void mmio_write32(std::uint32_t address, std::uint32_t value);

}  // namespace chip
