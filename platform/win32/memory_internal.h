// Shared between the memory, 16:16 address, system information and process stand-ins: the resets.
#pragma once

namespace win32::detail {
void heaps_reset();
void global_memory_reset();
void selectors_reset();
void system_info_reset();
void module_reset();
}  // namespace win32::detail
