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
            MapClientBytes(client, CLIENT_REG(Client_ES), CLIENT_REG(Client_EDI), kResolutionBytes, false);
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

void CopyIdentificationTexts(Client_Reg_Struc* client) {
    if (Device.BiosIdMissing || (client->Client_ES == 0 && (client->Client_EDI & 0xFFFF) == 0)) return;
    const std::uint32_t flat =
        MapClientBytes(client, CLIENT_REG(Client_ES), CLIENT_REG(Client_EDI), kIdentificationBytes, true);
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
