// The configuration manager's allocated configuration of a device node: the resources the
// system gave the device (only the interrupt part is described here).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vmm/configmg.h"

// The allocated configuration as _CONFIGMG_Get_Alloc_Log_Conf fills it.
struct CMCONFIG {
    std::uint8_t Reserved1[0xAE];   // memory, I/O and the other resources
    std::uint16_t wNumIRQs;         // number of IRQs allocated
    std::uint8_t bIRQRegisters[7];  // the IRQ numbers
    std::uint8_t Reserved2[0x0D];
};
static_assert(offsetof(CMCONFIG, wNumIRQs) == 0xAE);
static_assert(offsetof(CMCONFIG, bIRQRegisters) == 0xB0);

constexpr std::uint32_t CM_GET_ALLOC_LOG_CONF_ALLOC = 0;

// Fills `config` with the resources allocated to `devnode`; CR_INVALID_DEVNODE for an unknown one.
CONFIGRET _CONFIGMG_Get_Alloc_Log_Conf(CMCONFIG* config, DEVNODE devnode, std::uint32_t flags);
