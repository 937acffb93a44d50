// DriverOptions (SharedDriverData +0x008): one bit per registry switch, and the reader that
// fills it and the numeric options.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"

namespace opt {
constexpr std::uint32_t Vsync = 1u << 0;           // "Current Setting" / scheme value Vsync
constexpr std::uint32_t AA = 1u << 1;
constexpr std::uint32_t VO = 1u << 2;
constexpr std::uint32_t ND = 1u << 3;              // commands through video memory
constexpr std::uint32_t NC = 1u << 4;
constexpr std::uint32_t AM = 1u << 5;
constexpr std::uint32_t AT = 1u << 6;
constexpr std::uint32_t AC = 1u << 7;
constexpr std::uint32_t OS = 1u << 8;
constexpr std::uint32_t Bit9 = 1u << 9;            // always cleared by the reader
constexpr std::uint32_t WE = 1u << 10;
constexpr std::uint32_t ICD = 1u << 12;
constexpr std::uint32_t NK = 1u << 13;
constexpr std::uint32_t WF = 1u << 14;             // command FIFO flow control
constexpr std::uint32_t AP = 1u << 15;
constexpr std::uint32_t FD = 1u << 16;
constexpr std::uint32_t TP = 1u << 17;
constexpr std::uint32_t FF = 1u << 18;
constexpr std::uint32_t NF = 1u << 19;
constexpr std::uint32_t EF = 1u << 20;
constexpr std::uint32_t ES = 1u << 21;
constexpr std::uint32_t VB = 1u << 22;
constexpr std::uint32_t VC = 1u << 23;
constexpr std::uint32_t GBCLIP = 1u << 24;
constexpr std::uint32_t ZB = 1u << 25;             // also IDCTOS
constexpr std::uint32_t ATP = 1u << 26;
constexpr std::uint32_t MCZqUSEMMIO = 1u << 27;
constexpr std::uint32_t TSL = 1u << 28;
constexpr std::uint32_t MCZqINYUV = 1u << 29;
constexpr std::uint32_t MCZqUSETIMER = 1u << 30;
constexpr std::uint32_t ATB = 1u << 31;
}  // namespace opt

// Reads the registry switches and numbers into the record (called by DriverInit).
void ReadDriverOptions(SharedDriverData* sd);
