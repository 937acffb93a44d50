// The chip's memory-mapped register block at MmioBase (known once the display driver registered).
#pragma once

#include <cstdint>

// Reads answer 0 and writes are dropped until the block is known.
std::uint32_t ReadRegisterBlock(std::uint32_t offset);
std::uint16_t ReadRegisterBlock16(std::uint32_t offset);
void WriteRegisterBlock(std::uint32_t offset, std::uint32_t value);
void WriteRegisterBlock16(std::uint32_t offset, std::uint16_t value);
bool RegisterBlockKnown();
