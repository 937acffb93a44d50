// Physical memory as ring-0 code reaches it: mapped regions (legacy VGA memory, the video ROM
// ending at a guard page), page allocation with fake physical addresses, GDT selectors.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"

namespace {

constexpr std::uint32_t kPage = 4096;

// A mapping followed by one inaccessible page, so reading past its end faults.
struct Guarded {
    std::uint8_t* mem = nullptr;
    std::size_t length = 0;  // accessible bytes (whole pages)
};

Guarded map_guarded(std::uint32_t bytes) {
    Guarded g;
    g.length = (bytes + kPage - 1) / kPage * kPage;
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
    if (g.mem) munmap(g.mem, g.length + kPage);
}

struct Region {
    std::uint32_t physical;
    std::uint32_t bytes;
    Guarded memory;
};

struct Allocation {
    std::uint32_t pages;
    std::uint32_t physical;
    Guarded memory;
};

struct MemoryState {
    std::vector<Region> regions;
    std::map<std::uint32_t, Allocation> allocations;  // by linear address
    std::uint32_t next_physical = 0x00400000;
    std::set<std::uint16_t> selectors;
    std::uint16_t next_selector = 0x0100;
};

MemoryState& st() {
    static MemoryState s;
    return s;
}

void clear_all() {
    for (Region& r : st().regions) unmap_guarded(r.memory);
    for (auto& [linear, a] : st().allocations) unmap_guarded(a.memory);
    st() = MemoryState{};
}

[[maybe_unused]] const bool kCounted = fault::count_outstanding("VMM pages", vmm::allocated_pages) &&
                                       fault::count_outstanding("VMM GDT selectors", vmm::gdt_selectors);

void remove_region(std::uint32_t physical) {
    auto& regions = st().regions;
    for (auto it = regions.begin(); it != regions.end(); ++it) {
        if (it->physical == physical) {
            unmap_guarded(it->memory);
            regions.erase(it);
            return;
        }
    }
}

}  // namespace

namespace vmm {

void reset_memory() {
    clear_all();
    add_physical_region(0xA0000, 0x20000);  // legacy VGA memory A0000h-BFFFFh
}

std::uint8_t* add_physical_region(std::uint32_t physical, std::uint32_t bytes) {
    remove_region(physical);
    Region r{physical, bytes, map_guarded(bytes)};
    st().regions.push_back(r);
    return r.memory.mem;
}

void set_video_rom(const std::vector<std::uint8_t>& image) {
    const std::uint32_t bytes = image.size() < 0x8000 ? 0x8000u : static_cast<std::uint32_t>(image.size());
    // The image must end exactly at the guard page: round the ROM to whole pages.
    const std::uint32_t rounded = (bytes + kPage - 1) / kPage * kPage;
    std::uint8_t* mem = add_physical_region(0xC0000, rounded);
    std::memset(mem, 0xFF, rounded);
    if (!image.empty()) std::memcpy(mem, image.data(), image.size());
}

void remove_video_rom() { remove_region(0xC0000); }
std::size_t allocated_pages() {
    std::size_t n = 0;
    for (const auto& [linear, a] : st().allocations) n += a.pages;
    return n;
}
std::size_t gdt_selectors() { return st().selectors.size(); }

}  // namespace vmm

std::uint32_t _MapPhysToLinear(std::uint32_t physical, std::uint32_t bytes, std::uint32_t) {
    if (fault::fails(fault::Kind::Service, "_MapPhysToLinear", vmm::hex(physical).c_str())) return 0xFFFFFFFFu;
    const std::uint64_t end = static_cast<std::uint64_t>(physical) + (bytes ? bytes : 1);
    for (const Region& r : st().regions) {
        if (physical >= r.physical && end <= static_cast<std::uint64_t>(r.physical) + r.bytes)
            return linear_of(r.memory.mem + (physical - r.physical));
    }
    return 0xFFFFFFFFu;
}

std::uint32_t _PageAllocate(std::uint32_t pages, std::uint32_t, VMHANDLE, std::uint32_t align_mask,
                            std::uint32_t min_phys, std::uint32_t max_phys, std::uint32_t* physical,
                            std::uint32_t) {
    if (fault::fails(fault::Kind::Allocation, "_PageAllocate")) return 0;
    if (pages == 0) return 0;
    MemoryState& s = st();
    std::uint32_t first_page = s.next_physical / kPage;
    if (first_page < min_phys) first_page = min_phys;
    first_page = (first_page + align_mask) & ~align_mask;
    if (max_phys != 0 && first_page + pages > max_phys) return 0;
    Allocation a{pages, first_page * kPage, map_guarded(pages * kPage)};
    std::memset(a.memory.mem, 0, a.memory.length);
    s.next_physical = (first_page + pages) * kPage;
    const std::uint32_t linear = linear_of(a.memory.mem);
    s.allocations[linear] = a;
    if (physical) *physical = a.physical;
    return linear;
}

bool _PageFree(std::uint32_t linear, std::uint32_t) {
    auto it = st().allocations.find(linear);
    if (it == st().allocations.end()) return false;
    unmap_guarded(it->second.memory);
    st().allocations.erase(it);
    return true;
}

bool _CopyPageTable(std::uint32_t page, std::uint32_t count, std::uint32_t* entries, std::uint32_t) {
    if (fault::fails(fault::Kind::Service, "_CopyPageTable")) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t linear = (page + i) * kPage;
        bool found = false;
        for (const auto& [base, a] : st().allocations) {
            if (linear >= base && linear < base + a.pages * kPage) {
                entries[i] = (a.physical + (linear - base)) | 0x067;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

void _BuildDescriptorDWORDs(std::uint32_t base, std::uint32_t limit, std::uint8_t access, std::uint8_t granularity,
                            std::uint32_t, std::uint32_t* low, std::uint32_t* high) {
    if (granularity & 0x80) limit >>= 12;
    *low = (base << 16) | (limit & 0xFFFF);
    *high = (base & 0xFF000000u) | ((granularity & 0xF0u) << 16) | ((limit & 0xF0000u)) |
            (static_cast<std::uint32_t>(access) << 8) | ((base >> 16) & 0xFF);
}

std::uint32_t _Allocate_GDT_Selector(std::uint32_t, std::uint32_t, std::uint32_t) {
    if (fault::fails(fault::Kind::Handle, "_Allocate_GDT_Selector")) return 0;
    MemoryState& s = st();
    const std::uint16_t sel = s.next_selector;
    s.next_selector = static_cast<std::uint16_t>(s.next_selector + 8);
    s.selectors.insert(sel);
    return sel;
}

bool _Free_GDT_Selector(std::uint16_t selector, std::uint32_t) { return st().selectors.erase(selector) != 0; }

LONG _RegOpenKey(HKEY key, const char* sub_key, PHKEY result) { return RegOpenKeyA(key, sub_key, result); }
LONG _RegCloseKey(HKEY key) { return RegCloseKey(key); }
LONG _RegQueryValueEx(HKEY key, const char* name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    return RegQueryValueExA(key, name, reserved, type, data, size);
}
