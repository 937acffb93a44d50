// Control side of the heap, global memory, 16:16 address, system information and process
// stand-ins. Tests and the demonstration use it; the system's code never includes it.
// HeapCreate, HeapAlloc, GlobalAlloc, MapSL and GetModuleFileNameA fail where the fault gate
// (platform/fault) says; freeing and destroying never fail.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/win32.h"

namespace win32 {

// Puts heaps, global memory, selectors, system information and the process back to their start.
// (Live heaps and blocks are freed.)
void memory_reset();

// ---- Heaps ---------------------------------------------------------------------------------
struct HeapCounters {
    std::uint32_t created = 0;    // HeapCreate calls that succeeded
    std::uint32_t destroyed = 0;  // HeapDestroy calls that succeeded
    std::uint32_t live = 0;       // heaps alive now
};
HeapCounters heap_counters();
bool heap_is_live(HANDLE heap);
DWORD heap_options(HANDLE heap);        // the options HeapCreate received (0 when unknown)
std::size_t heap_block_count(HANDLE heap);
std::size_t global_block_count();

// ---- 16:16 addresses -----------------------------------------------------------------------
// Gives flat memory a selector (as the 16-bit side would) and answers its 16:16 address
// (offset 0). MapSL maps offsets up to `limit`.
DWORD selector_publish(void* base, DWORD limit);
// Base and limit of a published selector (for the ring-0 side's mapping services); false when
// the selector is unknown.
bool selector_lookup(DWORD selector, void** base, DWORD* limit);

// ---- System information and the process ----------------------------------------------------
void system_set_total_phys(DWORD bytes);             // default 128 MB
void process_set(DWORD id, const std::string& path);  // default 0x1000, "C:\\GAMES\\DEMO.EXE"
std::uint32_t disable_thread_library_calls_count();
// Loads a module into the process by file name (GetModuleHandleA then finds it).
void process_load_module(const std::string& name);

}  // namespace win32
