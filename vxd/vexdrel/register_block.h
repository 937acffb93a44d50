// The chip's memory-mapped register block at MmioBase.
#pragma once

#include <cstdint>

std::uint32_t ReadRegisterBlock(std::uint32_t offset);
