// Heaps: HeapCreate/HeapAlloc/HeapFree/HeapDestroy over the C heap, with counters for tests.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/control_memory.h"
#include "platform/win32/memory_internal.h"

namespace {

struct Heap {
    DWORD options;
    std::map<void*, DWORD> blocks;
};

struct HeapState {
    std::mutex lock;
    std::map<HANDLE, Heap*> heaps;
    win32::HeapCounters counters;
    std::int64_t budget = -1;
};

HeapState& state() {
    static HeapState s;
    return s;
}

Heap* find(HANDLE h) {
    auto it = state().heaps.find(h);
    return it == state().heaps.end() ? nullptr : it->second;
}

}  // namespace

namespace win32::detail {
bool take_allocation() {
    std::int64_t& b = state().budget;
    if (b < 0) return true;
    if (b == 0) return false;
    --b;
    return true;
}
void heaps_reset() {
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto& [h, heap] : s.heaps) {
        for (auto& [p, n] : heap->blocks) std::free(p);
        delete heap;
    }
    s.heaps.clear();
    s.counters = {};
    s.budget = -1;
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
void memory_set_alloc_budget(std::int64_t successes) {
    std::lock_guard<std::mutex> g(state().lock);
    state().budget = successes;
}
}  // namespace win32

HANDLE WINAPI HeapCreate(DWORD options, DWORD, DWORD) {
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
    for (auto& [p, n] : heap->blocks) std::free(p);
    s.heaps.erase(handle);
    delete heap;
    ++s.counters.destroyed;
    --s.counters.live;
    return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE handle, DWORD flags, DWORD bytes) {
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Heap* heap = find(handle);
    if (!heap || !win32::detail::take_allocation()) return nullptr;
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
    if (it == heap->blocks.end()) return FALSE;
    std::free(block);
    heap->blocks.erase(it);
    return TRUE;
}

DWORD WINAPI HeapSize(HANDLE handle, DWORD, LPCVOID block) {
    HeapState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Heap* heap = find(handle);
    if (!heap) return static_cast<DWORD>(-1);
    auto it = heap->blocks.find(const_cast<void*>(block));
    return it == heap->blocks.end() ? static_cast<DWORD>(-1) : it->second;
}
