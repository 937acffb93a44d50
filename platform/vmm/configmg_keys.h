// The configuration manager's software (driver) key of a device node: its path, and values read
// and written under it. _CONFIGMG_Read_Registry_Value reads there with CM_REGISTRY_SOFTWARE.
#pragma once

#include <cstdint>

#include "platform/vmm/configmg.h"


// The path of the devnode's software key relative to HKEY_LOCAL_MACHINE, followed by "\`sub_key`"
// when one is given, into `buffer` of `size` bytes.
CONFIGRET _CONFIGMG_Get_DevNode_Key(DEVNODE devnode, const char* sub_key, char* buffer, std::uint32_t size,
                                    std::uint32_t flags);
// Writes a value under the devnode's software key (or its `sub_key`, created when missing).
CONFIGRET _CONFIGMG_Write_Registry_Value(DEVNODE devnode, const char* sub_key, const char* name, std::uint32_t type,
                                         const void* buffer, std::uint32_t length, std::uint32_t flags);
