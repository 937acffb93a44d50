// Heaps: HeapCreate/HeapAlloc/HeapFree/HeapDestroy over the C heap, with counters for tests.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/fault/gate.h"
#include "platform/win32/control_memory.h"
#include "platform/win32/memory_internal.h"

namespace {

// A heap made by HeapCreate: its options as given and its live blocks, each address mapped to the
// size asked for.
struct Heap {
    DWORD options;
    std::map<void*, DWORD> blocks;
};

struct HeapState {
    std::mutex lock;
    // Keyed by the Heap's own address, which is the handle HeapCreate hands out, so a handle is
    // valid only while it is in this map.
    std::map<HANDLE, Heap*> heaps;
    // created and destroyed only grow, live rises on create and falls on destroy; heaps_reset
    // zeroes all of them.
    win32::HeapCounters counters;
};

HeapState& state() {
    static HeapState s;
    return s;
}

Heap* find(HANDLE h) {
    auto it = state().heaps.find(h);
    return it == state().heaps.end() ? nullptr : it->second;
}

std::size_t live_heaps() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().heaps.size();
}

std::size_t live_blocks() {
    std::lock_guard<std::mutex> g(state().lock);
    std::size_t n = 0;
    for (const auto& [h, heap] : state().heaps) n += heap->blocks.size();
    return n;
}

// Both counts are registered with the fault layer's outstanding-resource check at static
// initialisation.
[[maybe_unused]] const bool kCounted =
    fault::count_outstanding("Win32 heaps", live_heaps) && fault::count_outstanding("Win32 heap blocks", live_blocks);

}  // namespace

namespace win32::detail {
// Frees every block of every heap and then the heaps, so every handle from before is unknown
// afterwards.
void heaps_reset() {
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto& [h, heap] : s.heaps) {
        for (auto& [p, n] : heap->blocks) std::free(p);
        delete heap;
    }
    s.heaps.clear();
    s.counters = {};
}
}  // namespace win32::detail

namespace win32 {
HeapCounters heap_counters() { return state().counters; }
bool heap_is_live(HANDLE heap) {
    std::lock_guard<std::mutex> g(state().lock);
    return find(heap) != nullptr;
}
DWORD heap_options(HANDLE heap) {
    std::lock_guard<std::mutex> g(state().lock);
    Heap* h = find(heap);
    return h ? h->options : 0;
}
std::size_t heap_block_count(HANDLE heap) {
    std::lock_guard<std::mutex> g(state().lock);
    Heap* h = find(heap);
    return h ? h->blocks.size() : 0;
}
}  // namespace win32

HANDLE WINAPI HeapCreate(DWORD options, DWORD, DWORD) {
    // The fault gate is asked before the lock, so an injected failure leaves no heap and no
    // counter change; the initial and maximum sizes are not used.
    if (fault::fails(fault::Kind::Allocation, "HeapCreate")) return nullptr;
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Heap* heap = new Heap{options, {}};
    s.heaps[heap] = heap;
    ++s.counters.created;
    ++s.counters.live;
    return heap;
}

BOOL WINAPI HeapDestroy(HANDLE handle) {
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Heap* heap = find(handle);
    if (!heap) return FALSE;
    // Blocks still allocated go with the heap, so HeapFree on them afterwards answers FALSE.
    for (auto& [p, n] : heap->blocks) std::free(p);
    s.heaps.erase(handle);
    delete heap;
    ++s.counters.destroyed;
    --s.counters.live;
    return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE handle, DWORD flags, DWORD bytes) {
    if (fault::fails(fault::Kind::Allocation, "HeapAlloc")) return nullptr;
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Heap* heap = find(handle);
    if (!heap) return nullptr;
    // As in GlobalAlloc: at least one byte is allocated, and the zero fill covers only the
    // requested size.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    if (flags & HEAP_ZERO_MEMORY) std::memset(p, 0, bytes);
    heap->blocks[p] = bytes;
    return p;
}

BOOL WINAPI HeapFree(HANDLE handle, DWORD, LPVOID block) {
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Heap* heap = find(handle);
    if (!heap) return FALSE;
    auto it = heap->blocks.find(block);
    // A block must belong to this very heap; a block from another live heap is refused.
    if (it == heap->blocks.end()) return FALSE;
    std::free(block);
    heap->blocks.erase(it);
    return TRUE;
}

DWORD WINAPI HeapSize(HANDLE handle, DWORD, LPCVOID block) {
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Heap* heap = find(handle);
    // (DWORD)-1 for an unknown heap or block, so a block of 0 bytes answers 0 and is told apart
    // from a failure.
    if (!heap) return static_cast<DWORD>(-1);
    auto it = heap->blocks.find(const_cast<void*>(block));
    return it == heap->blocks.end() ? static_cast<DWORD>(-1) : it->second;
}
