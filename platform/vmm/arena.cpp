// Where the stand-in's memory lives: one address range reserved once, low in the address space,
// and handed out in runs of pages, each followed by an inaccessible guard page. Under qemu's user
// mode the sanitizer's shadow covers only addresses below C0000000h, and memory mapped and
// unmapped again and again drifts up there; a reserved range keeps every buffer at addresses the
// sanitizer checks, and the same buffer sizes come back at the same addresses.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/vmm/vmm_internal.h"

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kArenaBytes = 384u << 20;
void* const kArenaHint = reinterpret_cast<void*>(0x48000000);

struct Arena {
    std::uint8_t* base = nullptr;
    std::map<std::size_t, std::size_t> free;  // first page -> pages
};

Arena& arena() {
    static Arena a = [] {
        Arena fresh;
        void* p = mmap(kArenaHint, kArenaBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) {
            fresh.base = static_cast<std::uint8_t*>(p);
            fresh.free[0] = kArenaBytes / kPage;
        }
        return fresh;
    }();
    return a;
}

// Makes pages usable (fresh and zero-filled) or inaccessible again.
void remap(std::uint8_t* at, std::size_t bytes, int protection) {
    if (mmap(at, bytes, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0) == MAP_FAILED) {
        std::perror("VMM stand-in: mmap");
        std::abort();
    }
}

}  // namespace

namespace vmm {

Guarded map_guarded(std::uint32_t bytes) {
    Guarded g;
    g.length = (static_cast<std::size_t>(bytes) + kPage - 1) / kPage * kPage;
    const std::size_t pages = g.length / kPage + 1;  // with the guard page
    Arena& a = arena();
    for (auto it = a.free.begin(); it != a.free.end(); ++it) {
        if (it->second < pages) continue;
        const std::size_t first = it->first, left = it->second - pages;
        a.free.erase(it);
        if (left) a.free[first + pages] = left;
        g.mem = a.base + first * kPage;
        remap(g.mem, g.length, PROT_READ | PROT_WRITE);
        return g;
    }
    // The arena is full: memory of its own, wherever the system puts it.
    void* p = mmap(nullptr, g.length + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("VMM stand-in: mmap");
        std::abort();
    }
    g.mem = static_cast<std::uint8_t*>(p);
    mprotect(g.mem + g.length, kPage, PROT_NONE);
    return g;
}

void unmap_guarded(const Guarded& g) {
    if (!g.mem) return;
    Arena& a = arena();
    if (!a.base || g.mem < a.base || g.mem >= a.base + kArenaBytes) {
        munmap(g.mem, g.length + kPage);
        return;
    }
    remap(g.mem, g.length, PROT_NONE);
    std::size_t first = static_cast<std::size_t>(g.mem - a.base) / kPage, pages = g.length / kPage + 1;
    // Join the free neighbours.
    auto next = a.free.find(first + pages);
    if (next != a.free.end()) {
        pages += next->second;
        a.free.erase(next);
    }
    auto prev = a.free.lower_bound(first);
    if (prev != a.free.begin() && (--prev)->first + prev->second == first) {
        prev->second += pages;
        return;
    }
    a.free[first] = pages;
}

}  // namespace vmm
