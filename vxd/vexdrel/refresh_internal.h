// Routines of the refresh-rate choice.
#pragma once

#include <cstddef>
#include <cstdint>

// Appends `value` in decimal at `out` (room for `room` bytes, terminator included); returns the
// digits written, 0 when they do not fit (the text is then left as it was).
std::size_t FormatDecimal(char* out, std::size_t room, std::uint32_t value);
// Programs the video BIOS's refresh scratch field for a mode width and rate on this chip.
void ProgramRefreshScratch(std::uint32_t width, std::uint32_t rate);
