// Control side: every VGA register of the chip at one moment (the four indexed files and Misc
// Output), to compare a register state before and after a round trip register by register.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/chip/vga.h"

namespace chip {

struct VgaSnapshot {
    std::array<std::array<std::uint8_t, 256>, 4> regs{};  // by VgaFile
    std::uint8_t misc_output = 0;
};

VgaSnapshot vga_snapshot();
// One line per register that differs ("CR40 01 -> 09"), files in order, then Misc Output.
std::vector<std::string> vga_differences(const VgaSnapshot& before, const VgaSnapshot& after);

}  // namespace chip
