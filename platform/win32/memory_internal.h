// Shared between the memory, 16:16 address, system information and process stand-ins: the resets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/module.h"

namespace win32::detail {
void heaps_reset();
void global_memory_reset();
void selectors_reset();
void system_info_reset();
void module_reset();
// The calling process as the module stand-in keeps it.
const std::string& process_path();
const std::vector<std::string>& loaded_modules();
HMODULE loaded_module_handle(std::size_t index);
// Closes a toolhelp snapshot; false when `handle` is none.
bool toolhelp_close(HANDLE handle);
void toolhelp_reset();
}  // namespace win32::detail
