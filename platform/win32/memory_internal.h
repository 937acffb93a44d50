// Shared between the heap and global-memory stand-ins: the allocation budget and the resets.
#pragma once

namespace win32::detail {
bool take_allocation();  // false when the test's allocation budget is used up
void heaps_reset();
void global_memory_reset();
void selectors_reset();
void system_info_reset();
void module_reset();
}  // namespace win32::detail
