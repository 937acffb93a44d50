// AGP memory: the graphics aperture's address space reserved in runs of pages, and memory
// committed behind reserved pages. Reserved pages that are not committed cannot be touched.
#include <sys/mman.h>

#include <map>
#include <vector>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"

namespace {

constexpr std::uint32_t kPage = 4096;

// first is the aperture page where the run starts. The size of committed is the run's length in
// pages. memory is host backing of the same size, kept PROT_NONE except where pages are committed.
struct Reservation {
    std::uint32_t first;               // aperture page
    std::vector<bool> committed;       // of each page
    std::uint32_t flags;
    vmm::Guarded memory;
};

struct GartState {
    std::uint32_t aperture = 0xD0000000;  // device address of the aperture
    std::uint32_t aperture_pages = 0x4000;  // 64 MB
    // Keyed by the linear address that _GARTReserve returns.
    std::map<std::uint32_t, Reservation> reservations;  // by linear address
    // Each reserve and commit call is recorded with its page count and flags, even when it then
    // fails.
    std::vector<vmm::GartCall> calls;
};

GartState& st() {
    static GartState s;
    return s;
}

// Half-open overlap test of [first, first+pages) against each reservation. Example: a reservation
// at pages 4..7 and a request for 4 pages at 6 gives 6 < 8 and 4 < 10, so the range is not free.
bool aperture_free(std::uint32_t first, std::uint32_t pages) {
    for (const auto& [linear, r] : st().reservations) {
        const std::uint32_t end = r.first + static_cast<std::uint32_t>(r.committed.size());
        if (first < end && r.first < first + pages) return false;
    }
    return true;
}

Reservation* find(std::uint32_t linear) {
    auto it = st().reservations.find(linear);
    return it == st().reservations.end() ? nullptr : &it->second;
}

// Changes the host protection of the backing, so touching an uncommitted page faults.
void protect(Reservation& r, std::uint32_t page, std::uint32_t pages, bool accessible) {
    mprotect(r.memory.mem + static_cast<std::size_t>(page) * kPage, static_cast<std::size_t>(pages) * kPage,
             accessible ? PROT_READ | PROT_WRITE : PROT_NONE);
}

}  // namespace

namespace vmm {

void reset_gart() {
    // Unmaps each backing before the state is replaced; otherwise the mappings would be lost while
    // still mapped.
    for (auto& [linear, r] : st().reservations) unmap_guarded(r.memory);
    st() = GartState{};
}

void set_gart_aperture(std::uint32_t device_address, std::uint32_t pages) {
    st().aperture = device_address;
    st().aperture_pages = pages;
}

std::size_t gart_reserved_pages() {
    std::size_t n = 0;
    for (const auto& [linear, r] : st().reservations) n += r.committed.size();
    return n;
}
std::size_t gart_committed_pages() {
    std::size_t n = 0;
    for (const auto& [linear, r] : st().reservations)
        for (bool c : r.committed) n += c ? 1 : 0;
    return n;
}
const std::vector<GartCall>& gart_calls() { return st().calls; }

}  // namespace vmm

namespace {
// Reserved pages are counted whether committed or not; committed pages are counted separately.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("VMM AGP reserved pages", vmm::gart_reserved_pages) &&
                                       fault::count_outstanding("VMM AGP committed pages", vmm::gart_committed_pages);
}

std::uint32_t _GARTReserve(std::uint32_t, std::uint32_t pages, std::uint32_t align_mask, std::uint32_t* device_address,
                           std::uint32_t flags) {
    GartState& s = st();
    s.calls.push_back({"_GARTReserve", pages, flags});
    if (fault::fails(fault::Kind::Allocation, "_GARTReserve")) return 0;
    // Zero pages, or more pages than the whole aperture holds, fail at once.
    if (pages == 0 || pages > s.aperture_pages) return 0;
    std::uint32_t first = 0;
    while (!aperture_free(first, pages)) {
        // Rounds the next candidate up to a multiple of align_mask+1. Example: with align_mask 3
        // and page 0 busy, (0+1+3)&~3 gives 4, then 8. With align_mask 0 the search steps one page
        // at a time.
        first = (first + 1 + align_mask) & ~align_mask;
        if (first + pages > s.aperture_pages) return 0;
    }
    Reservation r{first, std::vector<bool>(pages, false), flags, vmm::map_guarded(pages * kPage)};
    // A new reservation starts with every page inaccessible.
    protect(r, 0, pages, false);
    const std::uint32_t linear = linear_of(r.memory.mem);
    // Example: first 4 with the default aperture gives 0xD0000000 + 0x4000 = 0xD0004000.
    if (device_address) *device_address = s.aperture + first * kPage;
    s.reservations[linear] = std::move(r);
    return linear;
}

bool _GARTCommit(std::uint32_t linear, std::uint32_t page_offset, std::uint32_t pages, std::uint32_t*,
                 std::uint32_t flags) {
    GartState& s = st();
    s.calls.push_back({"_GARTCommit", pages, flags});
    if (fault::fails(fault::Kind::Allocation, "_GARTCommit")) return false;
    Reservation* r = find(linear);
    // pages > size - offset avoids overflowing offset+pages. Example: for 8 pages, offset 6 with 2
    // pages passes, and offset 6 with 3 pages fails.
    if (!r || pages == 0 || page_offset > r->committed.size() || pages > r->committed.size() - page_offset) return false;
    protect(*r, page_offset, pages, true);
    for (std::uint32_t i = 0; i < pages; ++i) {
        r->committed[page_offset + i] = true;
        // The entry points at the page's device address in the aperture, not at RAM from the page
        // pool.
        vmm::page_table_map(linear + (page_offset + i) * kPage, kPage, s.aperture + (r->first + page_offset + i) * kPage);
    }
    return true;
}

// Unlike _GARTCommit, this call is not recorded and has no fault gate. Zero pages succeed and do
// nothing, and pages that are not committed may be uncommitted.
bool _GARTUnCommit(std::uint32_t linear, std::uint32_t page_offset, std::uint32_t pages) {
    Reservation* r = find(linear);
    if (!r || page_offset > r->committed.size() || pages > r->committed.size() - page_offset) return false;
    for (std::uint32_t i = 0; i < pages; ++i) r->committed[page_offset + i] = false;
    // Removing the entries also drops their permissions and locks; after that the host pages are
    // closed off again.
    vmm::page_table_unmap(linear + page_offset * kPage, pages * kPage);
    protect(*r, page_offset, pages, false);
    return true;
}

// Drops the whole reservation, whatever its pages' commit state.
bool _GARTFree(std::uint32_t linear) {
    Reservation* r = find(linear);
    if (!r) return false;
    vmm::page_table_unmap(linear, static_cast<std::uint32_t>(r->committed.size()) * kPage);
    vmm::unmap_guarded(r->memory);
    st().reservations.erase(linear);
    return true;
}
