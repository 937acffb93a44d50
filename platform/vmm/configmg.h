// The configuration manager's registry access for device nodes.
#pragma once

#include <cstdint>

typedef std::uint32_t DEVNODE;
typedef std::uint32_t CONFIGRET;

// Result codes (this stand-in's numbering; callers compare with the names).
constexpr CONFIGRET CR_SUCCESS = 0;
constexpr CONFIGRET CR_INVALID_POINTER = 1;
constexpr CONFIGRET CR_INVALID_DEVNODE = 2;
constexpr CONFIGRET CR_BUFFER_SMALL = 3;
constexpr CONFIGRET CR_WRONG_TYPE = 4;
constexpr CONFIGRET CR_NO_SUCH_VALUE = 0x25;
constexpr CONFIGRET CR_FAILURE = 6;  // the configuration manager could not do it

constexpr std::uint32_t CM_REGISTRY_HARDWARE = 0;  // the devnode's hardware key
constexpr std::uint32_t CM_REGISTRY_SOFTWARE = 1;  // the devnode's software (driver) key

// Reads value `name` (of type `type`) from the devnode's key (or its `sub_key`) into `buffer`;
// *length holds the buffer's size on entry and the value's length on success.
CONFIGRET _CONFIGMG_Read_Registry_Value(DEVNODE devnode, const char* sub_key, const char* name,
                                        std::uint32_t type, void* buffer, std::uint32_t* length,
                                        std::uint32_t flags);
