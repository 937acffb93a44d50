// The two queries of the display driver's registration entry: the BIOS identification texts and
// the refresh rate of a resolution.
#include <cstring>

#include "platform/vmm/vdd.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/registration.h"

namespace {

constexpr char kSettingsKey[] = "Display\\Settings";
constexpr char kResolution[] = "Resolution";
constexpr std::uint32_t kResolutionBytes = 16;
constexpr std::uint32_t kIdentificationBytes = 35;
constexpr std::uint32_t kBadSelector = 0xFFFFFFFFu;

// A segment's limit from its descriptor words: 20 bits, counting 4 KB pages when the granularity
// bit (23 of the high word) is set.
std::uint32_t segment_limit(std::uint32_t low, std::uint32_t high) {
    const std::uint32_t field = (low & 0xFFFF) | (high & 0xF0000);
    return (high & (1u << 23)) ? field << 12 | 0xFFF : field;
}

// Whether a descriptor's segment holds a buffer the query may use: present, code or data (bit 12),
// not expand-down data (its limit is where it starts), and writable data, or for reading also
// readable code (type bits 8-11 of the high word).
bool usable_segment(std::uint32_t high, bool writes) {
    const std::uint32_t type = high >> 8 & 0xF;
    if (!(high & 1u << 15) || !(high & 1u << 12)) return false;
    if (type & 8) return !writes && (type & 2);  // code: readable only
    return !(type & 4) && (!writes || (type & 2));
}

// The flat address of `length` bytes at a client's segment:offset; as for a bad selector when the
// segment cannot be mapped, is not usable for the access or ends before the last of them.
std::uint32_t map_client_bytes(const Client_Reg_Struc* client, std::uint8_t segment, std::uint8_t offset,
                               std::uint32_t length, bool writes) {
    const std::uint32_t flat = Map_Flat(client, segment, offset);
    if (flat == kBadSelector) return kBadSelector;
    std::uint16_t selector = 0, first = 0;
    std::memcpy(&selector, reinterpret_cast<const std::uint8_t*>(client) + segment, 2);
    std::memcpy(&first, reinterpret_cast<const std::uint8_t*>(client) + offset, 2);
    std::uint32_t low = 0, high = 0;
    _GetDescriptor(selector, Get_Cur_VM_Handle(), 0, &low, &high);  // none: zeros, a limit of 0
    if (!usable_segment(high, writes)) return kBadSelector;
    return first + length - 1 <= segment_limit(low, high) ? flat : kBadSelector;
}

// Display\Settings of the current user, or of the current configuration when that fails.
bool open_settings(HKEY* key) {
    return _RegOpenKey(HKEY_CURRENT_USER, kSettingsKey, key) == ERROR_SUCCESS ||
           _RegOpenKey(HKEY_CURRENT_CONFIG, kSettingsKey, key) == ERROR_SUCCESS;
}

struct SavedResolution {
    bool replaced = false;
    DWORD type = REG_SZ;
    DWORD size = kResolutionBytes;
    BYTE bytes[kResolutionBytes] = {};
};

// Puts the client's resolution in place of the current one, keeping that as it was read.
SavedResolution swap_in(const Client_Reg_Struc* client) {
    SavedResolution saved;
    HKEY key = nullptr;
    if (!open_settings(&key)) return saved;
    if (_RegQueryValueEx(key, kResolution, nullptr, &saved.type, saved.bytes, &saved.size) == ERROR_SUCCESS) {
        const std::uint32_t flat =
            map_client_bytes(client, CLIENT_REG(Client_ES), CLIENT_REG(Client_EDI), kResolutionBytes, false);
        if (flat != kBadSelector) {
            const std::uint8_t* text = pointer_of<std::uint8_t>(flat);
            // The client's string with its own length and a terminator.
            char value[kResolutionBytes + 1] = {};
            std::memcpy(value, text, kResolutionBytes);
            const DWORD length = static_cast<DWORD>(std::strlen(value) + 1);
            saved.replaced =
                _RegSetValueEx(key, kResolution, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), length) == ERROR_SUCCESS;
        }
    }
    _RegCloseKey(key);
    return saved;
}

// Writes the saved resolution back exactly as it was read.
void swap_back(const SavedResolution& saved) {
    HKEY key = nullptr;
    if (!open_settings(&key)) return;
    _RegSetValueEx(key, kResolution, 0, saved.type, saved.bytes, saved.size);
    _RegCloseKey(key);
}

}  // namespace

std::uint8_t* MapClient(const Client_Reg_Struc* client, std::uint8_t segment, std::uint8_t offset) {
    const std::uint32_t flat = Map_Flat(client, segment, offset);
    return flat == kBadSelector ? nullptr : pointer_of<std::uint8_t>(flat);
}

void CopyIdentificationTexts(Client_Reg_Struc* client) {
    if (Device.BiosIdMissing || (client->Client_ES == 0 && (client->Client_EDI & 0xFFFF) == 0)) return;
    const std::uint32_t flat =
        map_client_bytes(client, CLIENT_REG(Client_ES), CLIENT_REG(Client_EDI), kIdentificationBytes, true);
    client->Client_EAX = flat;
    if (flat == kBadSelector) return;
    std::uint8_t* out = pointer_of<std::uint8_t>(flat);
    std::memcpy(out, Device.BiosIdText1, 16);
    out[16] = 0;
    std::memcpy(out + 17, Device.BiosIdText2, 16);
    out[33] = 0;
    out[34] = 0;
}

void ReportRefreshRate(Client_Reg_Struc* client) {
    const SavedResolution saved = swap_in(client);
    DISPLAYINFO info{};
    info.diHdrSize = sizeof(DISPLAYINFO);
    VDD_Get_DISPLAYINFO(&info);
    client->Client_EAX = info.diRefreshRateMax;
    if (saved.replaced) swap_back(saved);
}
