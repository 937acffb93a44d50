// Tempane: a small virtual device that answers a display-configuration program's device I/O
// controls with its version, the display information and registry values of a device node.
#pragma once

#include <cstdint>

#include "platform/vmm/ddb.h"
#include "platform/vmm/vmm.h"

constexpr std::uint32_t DIOC_REFRESH_GET_VERSION = 1;
constexpr std::uint32_t DIOC_REFRESH_GET_DISPLAYINFO = 2;
constexpr std::uint32_t DIOC_REFRESH_GET_DRIVER = 3;
constexpr std::uint32_t DIOC_REFRESH_GET_MFG = 4;
constexpr std::uint32_t DIOC_REFRESH_GET_EDID = 6;

extern const VxD_Desc_Block TEMPANE_DDB;

void RefreshControl(VxdRegs& r);
