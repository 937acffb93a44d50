// Shared between the VGA side's own files; not for the system's code.
#pragma once

#include <cstdint>

namespace chip {

void vga_timing_reset();
// Input status 1 value at the current time; steps the clock.
std::uint8_t vga_input_status1();

}  // namespace chip
