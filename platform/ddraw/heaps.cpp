// The runtime's video-memory heaps: first-fit blocks, with every free checked against what the
// heap handed out.
#include <algorithm>
#include <map>
#include <set>

#include "platform/ddraw/ddraw_control.h"
#include "platform/ddraw/runtime_internal.h"
#include "platform/fault/gate.h"

namespace {

// Every block's start and size, and the arena's start, are multiples of this.
constexpr DWORD kAlign = 32;

struct Heap {
    FLATPTR base = 0;
    DWORD size = 0;
    bool non_local = false;
    // Ordered by start, so allocation walks the blocks in address order.
    std::map<FLATPTR, DWORD> blocks;  // start -> bytes
    // Lets a free tell a repeated free from an address never handed out. An address leaves the set
    // when it is allocated again.
    std::set<FLATPTR> given_back;     // starts of blocks freed since they were last handed out
};

struct HeapState {
    std::map<int, Heap> heaps;
    std::vector<ddraw::Freed> freed;
    std::vector<ddraw::BadFreeRecord> bad;
    std::uint32_t alloc_calls = 0;
    std::vector<std::uint8_t> arena;
};

HeapState& hs() {
    static HeapState s;
    return s;
}

std::size_t video_memory_blocks() {
    std::size_t n = 0;
    for (const auto& [index, heap] : hs().heaps) n += heap.blocks.size();
    return n;
}
// The flag exists only so the counter is registered during static initialisation.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("video-memory blocks", video_memory_blocks);

}  // namespace

namespace ddraw {

namespace detail {
// The AGP arena's memory is kept for the next run (agp_arena zeroes it): giving back and taking
// again a block of megabytes for every test only churns the address space.
void heaps_reset() {
    // Moves the arena out first, so its buffer survives while every heap, block and record is
    // cleared.
    std::vector<std::uint8_t> arena = std::move(hs().arena);
    hs() = HeapState{};
    hs().arena = std::move(arena);
}
std::vector<int> local_heaps() {
    std::vector<int> out;
    for (const auto& [index, h] : hs().heaps)
        if (!h.non_local) out.push_back(index);
    return out;
}
}  // namespace detail

void heap_setup(int index, FLATPTR base, DWORD size, bool non_local) {
    Heap h;
    h.base = base;
    h.size = size;
    h.non_local = non_local;
    // Replaces any heap with the same index, dropping its blocks and its free history.
    hs().heaps[index] = h;
}

FLATPTR agp_arena(DWORD bytes) {
    std::vector<std::uint8_t>& arena = hs().arena;
    // Reallocates only when too small, adding kAlign spare bytes so rounding the start up still
    // leaves `bytes` usable. Otherwise it zeroes the existing buffer. Reallocating moves the
    // buffer, so earlier addresses stop being valid.
    if (arena.size() < bytes + kAlign) arena.assign(bytes + kAlign, 0);
    else std::fill(arena.begin(), arena.end(), 0);
    const auto raw = static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(arena.data()));
    // Rounds up to a multiple of 32: 0x1004 becomes 0x1020.
    return (raw + kAlign - 1) & ~(kAlign - 1);
}

std::vector<Block> live_blocks() {
    std::vector<Block> out;
    for (const auto& [index, h] : hs().heaps)
        for (const auto& [start, bytes] : h.blocks) out.push_back({index, start, bytes});
    return out;
}

const std::vector<Freed>& freed_blocks() { return hs().freed; }
const std::vector<BadFreeRecord>& bad_frees() { return hs().bad; }
std::uint32_t alloc_calls() { return hs().alloc_calls; }

}  // namespace ddraw

// First fit of width x height bytes, 32-byte aligned.
FLATPTR WINAPI DDHAL32_VidMemAlloc(LPDDRAWI_DIRECTDRAW_GBL, int heap, DWORD width, DWORD height) {
    // Counted before the fault gate and the argument checks, so refused calls count too.
    ++hs().alloc_calls;
    if (fault::fails(fault::Kind::Allocation, "DDHAL32_VidMemAlloc")) return 0;
    auto it = hs().heaps.find(heap);
    if (it == hs().heaps.end() || width == 0 || height == 0) return 0;
    Heap& h = it->second;
    // Computed in 64 bits so width times height cannot wrap: 10 x 3 = 30 rounds to 32.
    const std::uint64_t bytes64 = (std::uint64_t(width) * height + kAlign - 1) & ~std::uint64_t(kAlign - 1);
    if (bytes64 > h.size) return 0;
    const DWORD bytes = static_cast<DWORD>(bytes64);
    FLATPTR at = h.base;
    // First fit: `at` starts at the base. Each block beginning before at + bytes pushes `at` past
    // its end, rounded up. The first gap wide enough ends the walk.
    for (const auto& [start, len] : h.blocks) {
        if (start >= at + bytes) break;
        at = (start + len + kAlign - 1) & ~(kAlign - 1);
    }
    // Compared in 64 bits, so an end beyond base + size is refused without wrapping.
    if (at + std::uint64_t(bytes) > std::uint64_t(h.base) + h.size) return 0;
    h.blocks[at] = bytes;
    h.given_back.erase(at);
    return at;
}

void WINAPI DDHAL32_VidMemFree(LPDDRAWI_DIRECTDRAW_GBL, int heap, FLATPTR memory) {
    // Every call is recorded in `freed`, whatever its outcome.
    hs().freed.push_back({heap, memory});
    auto bad = [&](ddraw::BadFree kind) { hs().bad.push_back({kind, heap, memory}); };
    auto it = hs().heaps.find(heap);
    if (it == hs().heaps.end()) return bad(ddraw::BadFree::UnknownHeap);
    Heap& h = it->second;
    // Only the exact start of a live block frees it.
    if (h.blocks.erase(memory)) {
        h.given_back.insert(memory);
        return;
    }
    // The address was freed before and has not been handed out since.
    if (h.given_back.count(memory)) return bad(ddraw::BadFree::Double);
    auto after = h.blocks.upper_bound(memory);
    if (after != h.blocks.begin()) {
        auto block = std::prev(after);
        // The nearest block starting below the address: an address inside it counts as an interior
        // free.
        if (memory > block->first && memory - block->first < block->second) return bad(ddraw::BadFree::Interior);
    }
    // Anything else, such as an address between blocks or below the first block, is not a block.
    bad(ddraw::BadFree::NotABlock);
}
