// Physical memory as ring-0 code maps it: mapped regions (legacy VGA memory, the video ROM ending
// at a guard page, device memory tests add), and the registry reached from ring 0.
#include <cstring>
#include <vector>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"

namespace {

constexpr std::uint32_t kPage = 4096;

// bytes is the size asked for and bounds _MapPhysToLinear lookups. The page-table entries cover
// memory.length.
struct Region {
    std::uint32_t physical;
    std::uint32_t bytes;
    vmm::Guarded memory;
};

std::vector<Region>& regions() {
    static std::vector<Region> r;
    return r;
}

// Removes only the region starting exactly at physical: its entries first, then its backing.
void remove_region(std::uint32_t physical) {
    auto& list = regions();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->physical == physical) {
            vmm::page_table_unmap(linear_of(it->memory.mem), static_cast<std::uint32_t>(it->memory.length));
            vmm::unmap_guarded(it->memory);
            list.erase(it);
            return;
        }
    }
}

}  // namespace

namespace vmm {

// Frees the region backings, resets pages, GART and selectors, then maps the VGA window again, so
// A0000h-BFFFFh is mapped after every reset.
void reset_memory() {
    for (Region& r : regions()) unmap_guarded(r.memory);
    regions().clear();
    reset_pages();
    reset_gart();
    reset_selectors();
    add_physical_region(0xA0000, 0x20000);  // legacy VGA memory A0000h-BFFFFh
}

std::uint8_t* add_physical_region(std::uint32_t physical, std::uint32_t bytes) {
    // A region already at this address is replaced, so pointers into the old one become invalid.
    remove_region(physical);
    Region r{physical, bytes, map_guarded(bytes)};
    regions().push_back(r);
    page_table_map(linear_of(r.memory.mem), static_cast<std::uint32_t>(r.memory.length), physical);
    return r.memory.mem;
}

void set_video_rom(const std::vector<std::uint8_t>& image) {
    // Never less than 8000h bytes. Example: an 8800h-byte image gives a 9000h-byte region, and its
    // last 800h bytes stay FFh.
    const std::uint32_t bytes = image.size() < 0x8000 ? 0x8000u : static_cast<std::uint32_t>(image.size());
    // The image must end exactly at the guard page: round the ROM to whole pages.
    const std::uint32_t rounded = (bytes + kPage - 1) / kPage * kPage;
    std::uint8_t* mem = add_physical_region(0xC0000, rounded);
    std::memset(mem, 0xFF, rounded);
    if (!image.empty()) std::memcpy(mem, image.data(), image.size());
}

void remove_video_rom() { remove_region(0xC0000); }

}  // namespace vmm

// Fails with FFFFFFFFh unless the whole range lies in one region. Zero bytes count as one. The
// 64-bit end cannot wrap. Example: BFFFFh with 1 byte ends at C0000h, which is inside the VGA
// region; with 2 bytes the call fails.
std::uint32_t _MapPhysToLinear(std::uint32_t physical, std::uint32_t bytes, std::uint32_t) {
    if (fault::fails(fault::Kind::Service, "_MapPhysToLinear", vmm::hex(physical).c_str())) return 0xFFFFFFFFu;
    const std::uint64_t end = static_cast<std::uint64_t>(physical) + (bytes ? bytes : 1);
    for (const Region& r : regions()) {
        if (physical >= r.physical && end <= static_cast<std::uint64_t>(r.physical) + r.bytes)
            return linear_of(r.memory.mem + (physical - r.physical));
    }
    return 0xFFFFFFFFu;
}

// Each ring-0 registry call forwards to the matching Win32 ANSI function and returns its code.
LONG _RegOpenKey(HKEY key, const char* sub_key, PHKEY result) { return RegOpenKeyA(key, sub_key, result); }
LONG _RegCloseKey(HKEY key) { return RegCloseKey(key); }
LONG _RegQueryValueEx(HKEY key, const char* name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    return RegQueryValueExA(key, name, reserved, type, data, size);
}
LONG _RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    return RegSetValueExA(key, name, reserved, type, data, size);
}
LONG _RegCreateKey(HKEY key, const char* sub_key, PHKEY result) { return RegCreateKeyA(key, sub_key, result); }
LONG _RegDeleteKey(HKEY key, const char* sub_key) { return RegDeleteKeyA(key, sub_key); }
LONG _RegEnumKey(HKEY key, DWORD index, char* name, DWORD name_size) { return RegEnumKeyA(key, index, name, name_size); }
