// Global memory: every block is fixed, so a handle is the block's address.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/fault/gate.h"
#include "platform/win32/control_memory.h"
#include "platform/win32/memory_internal.h"

namespace {
// Each live block keyed by its address, which is also its handle, mapped to the size asked for. A
// request for 0 bytes is stored as 0 even though one byte is allocated.
struct GlobalState {
    std::mutex lock;
    std::map<void*, DWORD> blocks;
};
GlobalState& state() {
    static GlobalState s;
    return s;
}

// Registers the live block count with the fault layer's outstanding-resource check at static
// initialisation; the flag itself is never read.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("Win32 global blocks", win32::global_block_count);
}  // namespace

namespace win32::detail {
void global_memory_reset() {
    std::lock_guard<std::mutex> g(state().lock);
    for (auto& [p, n] : state().blocks) std::free(p);
    state().blocks.clear();
}
}  // namespace win32::detail

namespace win32 {
std::size_t global_block_count() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().blocks.size();
}
}  // namespace win32

HGLOBAL WINAPI GlobalAlloc(UINT flags, DWORD bytes) {
    if (fault::fails(fault::Kind::Allocation, "GlobalAlloc")) return nullptr;
    std::lock_guard<std::mutex> g(state().lock);
    // malloc(0) may answer null, so at least one byte is allocated; the zero fill still covers
    // only the bytes asked for.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    if (flags & GMEM_ZEROINIT) std::memset(p, 0, bytes);
    state().blocks[p] = bytes;
    return p;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
    std::lock_guard<std::mutex> g(state().lock);
    // Only addresses that GlobalAlloc gave out and that are not yet freed are found; GlobalLock
    // and GlobalSize answer null and 0 for anything else.
    auto it = state().blocks.find(memory);
    if (it == state().blocks.end()) return memory;  // failure: the handle comes back
    std::free(memory);
    state().blocks.erase(it);
    return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
    std::lock_guard<std::mutex> g(state().lock);
    return state().blocks.count(memory) ? memory : nullptr;
}

BOOL WINAPI GlobalUnlock(HGLOBAL) { return FALSE; }  // fixed blocks have no lock count

DWORD WINAPI GlobalSize(HGLOBAL memory) {
    std::lock_guard<std::mutex> g(state().lock);
    auto it = state().blocks.find(memory);
    return it == state().blocks.end() ? 0 : it->second;
}
