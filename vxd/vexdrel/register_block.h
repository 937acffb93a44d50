// The chip's memory-mapped register block at MmioBase (known once the display driver registered).
#pragma once

#include <cstdint>

std::uint32_t ReadRegisterBlock(std::uint32_t offset);
