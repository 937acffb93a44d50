// The command buffer's size and memory type.
#include <cstring>

#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/crtc_access.h"

namespace {

constexpr char kMegaKey[] = "SOFTWARE\\Tarnwell\\Korv\\Options\\Mega Command Buffer";
constexpr char kMegaValue[] = "Current Setting";
constexpr char kSettingsKey[] = "Display\\Settings";
constexpr char kDmacbValue[] = "DMACB";
constexpr std::uint32_t kPagesPerMegabyte = 256;
constexpr std::uint32_t kLastVmmWithoutAgp = 0x0402;

// A string value of at most 3 characters, read into a zero-filled 4-byte buffer; false when the
// key or value is missing, unreadable or longer.
bool read_short_string(HKEY root, const char* key_name, const char* value, char (&text)[4]) {
    std::memset(text, 0, sizeof text);
    HKEY key = nullptr;
    if (_RegOpenKey(root, key_name, &key) != ERROR_SUCCESS) return false;
    DWORD size = sizeof text;
    const LONG rc = _RegQueryValueEx(key, value, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
    _RegCloseKey(key);
    if (rc == ERROR_SUCCESS && !(size == sizeof text && text[3] != 0)) return true;
    std::memset(text, 0, sizeof text);
    return false;
}

std::uint32_t pages_for_memory(bool mega) {
    DemandInfoStruc info;
    _GetDemandPageInfo(&info, 0);
    if (info.PhysicalPages >= 0x6E00) return mega ? 0x2000 : 0x400;  // 110 MB or more
    if (info.PhysicalPages >= 0x3600) return mega ? 0x800 : 0x400;   // 54 MB or more
    return 0x100;
}

// DMACB: digits give the size in megabytes (0: no command buffer); 'A' or 'a' asks for AGP memory
// and 'P' or 'p' for system pages, and ends the value. A value with any other character is
// ignored as a whole.
void apply_dmacb(const char (&text)[4], std::uint32_t* pages, std::uint32_t* type) {
    std::uint32_t megabytes = 0, new_pages = *pages, new_type = *type;
    for (std::size_t i = 0; i < sizeof text && text[i] != 0; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            megabytes = megabytes * 10 + static_cast<std::uint32_t>(c - '0');
            new_pages = megabytes * kPagesPerMegabyte;
        } else if (c == 'A' || c == 'a') {
            new_type = kMemoryAgp;
            break;
        } else if (c == 'P' || c == 'p') {
            new_type = kMemorySystemPages;
            break;
        } else {
            return;
        }
    }
    *pages = new_pages;
    *type = new_type;
}

}  // namespace

void ChooseCommandBuffer() {
    char mega[4];
    const bool large = read_short_string(HKEY_LOCAL_MACHINE, kMegaKey, kMegaValue, mega) && mega[0] == '1' && mega[1] == 0;
    std::uint32_t pages = pages_for_memory(large);
    std::uint32_t type = 0;
    char dmacb[4];
    if (read_short_string(HKEY_CURRENT_CONFIG, kSettingsKey, kDmacbValue, dmacb)) apply_dmacb(dmacb, &pages, &type);
    std::uint32_t word = type | ((ReadCrtc(0x37) & 0x40) ? kCr37Bit6 : kCr37Clear);
    // With CR37 bit 6 set, AGP memory unless system pages were asked for; AGP needs a VMM above 4.02.
    if (word == kCr37Bit6 || word == (kCr37Bit6 | kMemoryAgp))
        word = kCr37Bit6 | (Get_VMM_Version() <= kLastVmmWithoutAgp ? kMemorySystemPages : kMemoryAgp);
    CmdBuffers.CommandBufferPages = pages;
    CmdBuffers.CommandBufferMemoryType = word;
}
