// Pages: the machine's physical memory handed out page by page (physically contiguous runs, or
// single pages from the top of memory down, so that pages asked for without contiguity really are
// scattered), the page table behind every linear page the stand-in knows, page permissions and
// page locks, and the calling program's own memory: the only pages whose entries let ring 3 in.
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"

namespace {

constexpr std::uint32_t kPage = 4096;
constexpr std::uint32_t kSystemPages = 0x400;            // the first 4 MB belong to the system
constexpr std::uint32_t kDefaultMemory = 64u << 20;      // 64 MB
// The low bits of the entries (the processor's: present 1, writable 2, user 4, accessed 20h,
// dirty 40h). Ring-0 memory is not open to ring 3; the program's pages are, writable or not.
constexpr std::uint32_t kSystemPage = 0x063;
// 0x065 is 1+4+20h+40h: present, user, accessed and dirty; kWritable is added only for writable
// memory.
constexpr std::uint32_t kUserPage = 0x065, kWritable = 0x002;
constexpr std::uint32_t kEntryAccess = 0x006;  // writable and user, the bits permissions change

// physical first holds page indexes, which are turned into byte addresses once the pages are
// marked used.
struct Allocation {
    std::vector<std::uint32_t> physical;  // of each page
    vmm::Guarded memory;
};

// used is indexed by physical page number. table maps linear page numbers (linear/4096) to a
// page-aligned physical address ORed with the low bits. permissions is a separate word per page.
// allocations come from _PageAllocate and user from user_memory.
struct PageState {
    std::uint32_t ram_pages = kDefaultMemory / kPage;
    std::vector<bool> used;                                    // RAM pages handed out
    std::map<std::uint32_t, Allocation> allocations;           // by linear address
    std::unordered_map<std::uint32_t, std::uint32_t> table;    // linear page -> entry
    std::unordered_map<std::uint32_t, std::uint32_t> permissions;
    std::unordered_map<std::uint32_t, std::uint32_t> locks;    // linear page -> lock count
    std::unordered_map<std::uint32_t, std::uint32_t> lock_flags;  // linear page -> flags of its locks
    std::map<std::uint32_t, Allocation> user;                  // the program's memory, by linear address
};

PageState& st() {
    static PageState s;
    return s;
}

// Marks the first 400h pages used so that no allocation gets them. When RAM is smaller than that,
// every page counts as system memory.
void size_pool(PageState& s) {
    s.used.assign(s.ram_pages, false);
    for (std::uint32_t p = 0; p < kSystemPages && p < s.ram_pages; ++p) s.used[p] = true;
}

// Sums the counts, so a page locked twice counts as 2.
std::size_t locked_page_count() {
    std::size_t n = 0;
    for (const auto& [page, count] : st().locks) n += count;
    return n;
}

// allocated_pages counts only _PageAllocate pages, not the program's memory.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("VMM pages", vmm::allocated_pages) &&
                                       fault::count_outstanding("VMM locked pages", locked_page_count);

// First aligned run of `pages` free pages in [low, high); false when there is none.
bool find_run(std::uint32_t pages, std::uint32_t align_mask, std::uint32_t low, std::uint32_t high,
              std::uint32_t* first) {
    const std::vector<bool>& used = st().used;
    // The search starts at low rounded up to the alignment. On a used page at start+i, it restarts
    // past that page and aligns again. Example: mask Fh, low 400h, page 402h used: i is 2, and the
    // next start is (400h+2+1+Fh)&~Fh = 410h.
    std::uint32_t start = (low + align_mask) & ~align_mask;
    // start < high is checked first, so high - start cannot underflow.
    while (start < high && high - start >= pages) {
        std::uint32_t i = 0;
        while (i < pages && !used[start + i]) ++i;
        if (i == pages) {
            *first = start;
            return true;
        }
        start = (start + i + 1 + align_mask) & ~align_mask;
    }
    return false;
}

// `pages` free pages from the top of [low, high) down; false when there are not enough.
bool find_scattered(std::uint32_t pages, std::uint32_t low, std::uint32_t high, std::vector<std::uint32_t>* out) {
    // Walks down from high-1 and gives pages in descending order, e.g. 3FFFh, 3FFEh, 3FFDh when
    // all are free. It does not mark them used, and on failure out keeps the partial list.
    for (std::uint32_t p = high; p > low && out->size() < pages;)
        if (!st().used[--p]) out->push_back(p);
    return out->size() == pages;
}

void set_entries(std::uint32_t linear, std::uint32_t bytes, std::uint32_t physical, std::uint32_t low_bits) {
    const std::uint32_t first = linear / kPage;
    // Counts every page the byte range touches. Example: linear 1800h with 1000h bytes gives
    // (800h+1000h+FFFh)/1000h = 2 pages from page 1. The physical offset within the page is
    // dropped.
    const std::uint32_t count = (linear % kPage + bytes + kPage - 1) / kPage;
    for (std::uint32_t i = 0; i < count; ++i) st().table[first + i] = ((physical & ~(kPage - 1)) + i * kPage) | low_bits;
}

// Gives back every page of an allocation list: its RAM pages, its entries and its memory.
void release_all(std::map<std::uint32_t, Allocation>& list) {
    for (auto& [linear, a] : list) {
        for (std::uint32_t p : a.physical)
            if (p / kPage < st().used.size()) st().used[p / kPage] = false;
        vmm::page_table_unmap(linear, static_cast<std::uint32_t>(a.physical.size()) * kPage);
        vmm::unmap_guarded(a.memory);
    }
    list.clear();
}

// Every page in the run needs an entry. A run of zero pages is present.
bool all_present(std::uint32_t page, std::uint32_t pages) {
    for (std::uint32_t i = 0; i < pages; ++i)
        if (!st().table.count(page + i)) return false;
    return true;
}

}  // namespace

namespace vmm {

void reset_pages() {
    PageState& s = st();
    // Unmaps the host backing before the state is replaced, then marks the system pages used
    // again.
    for (auto& [linear, a] : s.allocations) unmap_guarded(a.memory);
    for (auto& [linear, a] : s.user) unmap_guarded(a.memory);
    s = PageState{};
    size_pool(s);
}

// Releases all allocations and program memory first, then resizes the pool. A partial page is
// dropped. Entries that regions and GART made stay in the table.
void set_physical_memory(std::uint32_t bytes) {
    PageState& s = st();
    release_all(s.allocations);
    release_all(s.user);
    s.ram_pages = bytes / kPage;
    size_pool(s);
}

// Bytes are rounded up (5000 gives 2 pages), and 0 gives null. The pages come scattered from the
// top of RAM above the system pages, and their entries carry the user bit.
std::uint8_t* user_memory(std::uint32_t bytes, bool writable) {
    PageState& s = st();
    const std::uint32_t pages = (bytes + kPage - 1) / kPage;
    Allocation a;
    if (pages == 0 || !find_scattered(pages, kSystemPages, s.ram_pages, &a.physical)) return nullptr;
    a.memory = map_guarded(pages * kPage);
    const std::uint32_t linear = linear_of(a.memory.mem);
    for (std::uint32_t i = 0; i < pages; ++i) {
        s.used[a.physical[i]] = true;
        a.physical[i] *= kPage;
        set_entries(linear + i * kPage, kPage, a.physical[i], kUserPage | (writable ? kWritable : 0));
    }
    std::uint8_t* memory = a.memory.mem;
    s.user[linear] = std::move(a);
    return memory;
}

std::uint32_t physical_memory() { return st().ram_pages * kPage; }

void page_table_map(std::uint32_t linear, std::uint32_t bytes, std::uint32_t physical) {
    set_entries(linear, bytes, physical, kSystemPage);
}

// Dropping permissions and locks with the entries means freed memory takes its outstanding locks
// with it.
void page_table_unmap(std::uint32_t linear, std::uint32_t bytes) {
    const std::uint32_t first = linear / kPage;
    const std::uint32_t count = (linear % kPage + bytes + kPage - 1) / kPage;
    for (std::uint32_t i = 0; i < count; ++i) {
        st().table.erase(first + i);
        st().permissions.erase(first + i);
        st().locks.erase(first + i);
        st().lock_flags.erase(first + i);
    }
}

void map_pages(std::uint32_t linear, std::uint32_t bytes, std::uint32_t physical) {
    page_table_map(linear, bytes, physical);
}
void unmap_pages(std::uint32_t linear, std::uint32_t bytes) { page_table_unmap(linear, bytes); }

std::size_t allocated_pages() {
    std::size_t n = 0;
    for (const auto& [linear, a] : st().allocations) n += a.physical.size();
    return n;
}

// A page never given permissions reports 0.
std::uint32_t page_permissions(std::uint32_t page) {
    auto it = st().permissions.find(page);
    return it == st().permissions.end() ? 0 : it->second;
}
std::uint32_t page_lock_flags(std::uint32_t page) {
    auto it = st().lock_flags.find(page);
    return it == st().lock_flags.end() ? 0 : it->second;
}

std::uint32_t page_lock_count(std::uint32_t page) {
    auto it = st().locks.find(page);
    return it == st().locks.end() ? 0 : it->second;
}

}  // namespace vmm

// The whole record is zeroed, then only the two counts are filled. Free pages exclude the system
// pages: the default 64 MB gives 4000h pages with 3C00h free when nothing is allocated.
void _GetDemandPageInfo(DemandInfoStruc* info, std::uint32_t) {
    std::memset(info, 0, sizeof *info);
    const PageState& s = st();
    std::uint32_t free_pages = 0;
    for (bool u : s.used) free_pages += u ? 0 : 1;
    info->PhysicalPages = s.ram_pages;
    info->FreePhysicalPages = free_pages;
}

std::uint32_t _PageAllocate(std::uint32_t pages, std::uint32_t, VMHANDLE, std::uint32_t align_mask,
                            std::uint32_t min_phys, std::uint32_t max_phys, std::uint32_t* physical,
                            std::uint32_t flags) {
    if (fault::fails(fault::Kind::Allocation, "_PageAllocate")) return 0;
    PageState& s = st();
    if (pages == 0 || pages > s.ram_pages) return 0;
    // min_phys and max_phys are page numbers. low is never below 400h, and a max of 0 or one past
    // RAM means the top of RAM.
    const std::uint32_t low = min_phys < kSystemPages ? kSystemPages : min_phys;
    const std::uint32_t high = max_phys != 0 && max_phys < s.ram_pages ? max_phys : s.ram_pages;
    if (low >= high) return 0;
    Allocation a;
    if (flags & PAGE_FLAG_CONTIGUOUS) {
        std::uint32_t first = 0;
        if (!find_run(pages, align_mask, low, high, &first)) return 0;
        // Example: 4 pages in an empty default pool give 400h..403h, and *physical is 400000h.
        for (std::uint32_t i = 0; i < pages; ++i) a.physical.push_back(first + i);
    } else if (!find_scattered(pages, low, high, &a.physical)) {
        return 0;
    }
    for (std::uint32_t& p : a.physical) {
        s.used[p] = true;
        p *= kPage;
    }
    a.memory = vmm::map_guarded(pages * kPage);
    const std::uint32_t linear = linear_of(a.memory.mem);
    // Each page is mapped alone because scattered pages do not follow each other physically.
    for (std::uint32_t i = 0; i < pages; ++i) vmm::page_table_map(linear + i * kPage, kPage, a.physical[i]);
    if (physical) *physical = a.physical[0];
    s.allocations[linear] = std::move(a);
    return linear;
}

// Only addresses returned by _PageAllocate are found; program memory and a second free return
// false.
bool _PageFree(std::uint32_t linear, std::uint32_t) {
    PageState& s = st();
    auto it = s.allocations.find(linear);
    if (it == s.allocations.end()) return false;
    for (std::uint32_t p : it->second.physical) s.used[p / kPage] = false;
    vmm::page_table_unmap(linear, static_cast<std::uint32_t>(it->second.physical.size()) * kPage);
    vmm::unmap_guarded(it->second.memory);
    s.allocations.erase(it);
    return true;
}

bool _CopyPageTable(std::uint32_t page, std::uint32_t count, std::uint32_t* entries, std::uint32_t) {
    if (fault::fails(fault::Kind::Service, "_CopyPageTable")) return false;
    // Presence is checked before anything is written, so entries are untouched on failure.
    if (!all_present(page, count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) entries[i] = st().table[page + i];
    return true;
}

std::uint32_t _PageModifyPermissions(std::uint32_t page, std::uint32_t pages, std::uint32_t and_mask,
                                     std::uint32_t or_mask) {
    if (fault::fails(fault::Kind::Service, "_PageModifyPermissions")) return 0;
    if (pages == 0 || !all_present(page, pages)) return 0;
    for (std::uint32_t i = 0; i < pages; ++i) {
        std::uint32_t& perm = st().permissions[page + i];
        // A page seen for the first time starts from a permissions word of 0.
        perm = (perm & and_mask) | or_mask;
        // The masks' bits 17 and 18 are the entry's writable and user bits.
        std::uint32_t& entry = st().table[page + i];
        // Bits 1 and 2 of the entry go up to bits 17 and 18, are masked, then come back down.
        // Example: entry 067h with and_mask clearing bit 17 gives bits 4, so the entry becomes
        // 065h, no longer writable. Other mask bits never reach the entry.
        const std::uint32_t bits = (((entry & kEntryAccess) << 16 & and_mask) | or_mask) >> 16 & kEntryAccess;
        entry = (entry & ~kEntryAccess) | bits;
    }
    return 1;
}

// Locks nest. The flags of every lock on a page are ORed together and kept until its count drops
// to zero.
bool _LinPageLock(std::uint32_t page, std::uint32_t pages, std::uint32_t flags) {
    if (fault::fails(fault::Kind::Service, "_LinPageLock")) return false;
    if (pages == 0 || !all_present(page, pages)) return false;
    for (std::uint32_t i = 0; i < pages; ++i) {
        ++st().locks[page + i];
        st().lock_flags[page + i] |= flags;
    }
    return true;
}

bool _LinPageUnLock(std::uint32_t page, std::uint32_t pages, std::uint32_t) {
    // Every page must be locked before any count drops, so a failure changes nothing. Zero pages
    // succeed.
    for (std::uint32_t i = 0; i < pages; ++i)
        if (vmm::page_lock_count(page + i) == 0) return false;
    for (std::uint32_t i = 0; i < pages; ++i)
        if (--st().locks[page + i] == 0) {
            st().locks.erase(page + i);
            st().lock_flags.erase(page + i);
        }
    return true;
}
