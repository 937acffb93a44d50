// Plug and play for the VIP bus at Device_Init: the devices found get entries under the display
// devnode's software key and under HKEY_LOCAL_MACHINE "Enum\DISPLAY", so that their drivers load.
#include <cstring>

#include "platform/vmm/configmg_keys.h"
#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/vip_bus.h"

namespace {

constexpr std::uint32_t kSettingBytes = 30;
// The loop below makes at most 20 enumerate-or-delete attempts, so any VIP_ keys beyond that are
// left in place.
constexpr int kDeleteAttempts = 20;
constexpr std::uint32_t kDevices = 4;

// True only when the value exists, is nonempty and starts with '1'; a missing key or value skips
// enumeration.
bool plug_and_play_on() {
    HKEY key = nullptr;
    if (_RegOpenKey(HKEY_CURRENT_CONFIG, "Display\\Settings", &key) != ERROR_SUCCESS) return false;
    char value[kSettingBytes] = {};
    DWORD size = sizeof value, type = 0;
    const LONG rc = _RegQueryValueEx(key, "VIPPlugAndPlay", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    _RegCloseKey(key);
    return rc == ERROR_SUCCESS && size > 0 && value[0] == '1';
}

// Removes the "VIP_" subkeys of the devnode's software key's ENUM key.
void delete_old_entries(DEVNODE devnode) {
    char path[256];
    if (_CONFIGMG_Get_DevNode_Key(devnode, "ENUM", path, sizeof path, CM_REGISTRY_SOFTWARE) != CR_SUCCESS) return;
    HKEY key = nullptr;
    if (_RegOpenKey(HKEY_LOCAL_MACHINE, path, &key) != ERROR_SUCCESS) return;
    DWORD index = 0;
    // After a delete, the index stays put, because the next key moves into that position. It
    // advances only past keys that are not VIP_ keys or that could not be deleted.
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        char name[64] = {};
        if (_RegEnumKey(key, index, name, sizeof name) != ERROR_SUCCESS) break;
        if (std::strncmp(name, "VIP_", 4) != 0 || _RegDeleteKey(key, name) != ERROR_SUCCESS) ++index;
    }
    _RegCloseKey(key);
}

// The ids in place of the zeros of "VIP_00000000_00000000" at `at`.
void put_ids(char* text, std::size_t at, std::uint32_t first, std::uint32_t second) {
    // Offset 4 skips "VIP_" and offset 13 skips "VIP_", eight digits and '_'.
    FormatHex32(text + at + 4, first);
    FormatHex32(text + at + 13, second);
}

// Writes two entries. The first is a PNPID value under the devnode's software key ENUM\VIP_x_y,
// written only when absent. The second is the key HKLM Enum\DISPLAY\VIP_x_y\VIP_x_y, with
// DeviceDesc and Class set only when the key is newly created.
void register_device(DEVNODE devnode, std::uint32_t first, std::uint32_t second) {
    char sub_key[] = "ENUM\\VIP_00000000_00000000";
    put_ids(sub_key, 5, first, second);
    char value[64];
    std::uint32_t length = sizeof value;
    if (_CONFIGMG_Read_Registry_Value(devnode, sub_key, "PNPID", REG_SZ, value, &length, CM_REGISTRY_SOFTWARE) ==
        CR_NO_SUCH_VALUE) {
        const char* pnpid = sub_key + 5;  // "VIP_" and the two ids joined by '_'
        _CONFIGMG_Write_Registry_Value(devnode, sub_key, "PNPID", REG_SZ, pnpid,
                                       static_cast<std::uint32_t>(std::strlen(pnpid) + 1), CM_REGISTRY_SOFTWARE);
    }
    char enum_key[] = "Enum\\DISPLAY\\VIP_00000000_00000000\\VIP_00000000_00000000";
    put_ids(enum_key, 13, first, second);
    // Offset 13 skips "Enum\DISPLAY\" and offset 35 adds the 21 characters of the first VIP_ name
    // plus its backslash.
    put_ids(enum_key, 35, first, second);
    HKEY key = nullptr;
    const LONG rc = _RegOpenKey(HKEY_LOCAL_MACHINE, enum_key, &key);
    if (rc == ERROR_SUCCESS) {
        _RegCloseKey(key);
        return;
    }
    // The key is created only when opening it failed with not-found; any other error leaves the
    // registry alone.
    if (rc != ERROR_FILE_NOT_FOUND || _RegCreateKey(HKEY_LOCAL_MACHINE, enum_key, &key) != ERROR_SUCCESS) return;
    static const char kDesc[] = "New VIP Device";
    static const char kClass[] = "MEDIA";
    // The sizes include the terminating zero, as REG_SZ data needs.
    _RegSetValueEx(key, "DeviceDesc", 0, REG_SZ, reinterpret_cast<const BYTE*>(kDesc), sizeof kDesc);
    _RegSetValueEx(key, "Class", 0, REG_SZ, reinterpret_cast<const BYTE*>(kClass), sizeof kClass);
    _RegCloseKey(key);
}

}  // namespace

// Digits are filled from out[7] backwards, so the most significant digit lands in out[0]. For
// example, 0x1A gives "0000001A".
void FormatHex32(char* out, std::uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 7; i >= 0; --i, value >>= 4) out[i] = kDigits[value & 0xF];
}

// Old VIP_ entries are deleted before devices 0 to 3 are read, so a device that is gone leaves no
// entry behind. An id of 0xFFFFFFFF counts as 0, and a device whose ids are both 0 is not
// registered. VipControl is set to 0 at the end.
void VipEnumerateDevices(std::uint32_t devnode) {
    if (!plug_and_play_on()) return;
    EnterHardwareAccess();
    WindowWrite(Window.VipControl, 0xD);
    WindowWrite(Window.VipTiming, (WindowReadIndexed(Window.CrtcIndex, 0x37) & 0x40) ? 0x40F : 0x0F);
    delete_old_entries(devnode);
    std::uint32_t ids[kDevices][2] = {};
    bool any = false;
    for (std::uint32_t device = 0; device < kDevices; ++device) {
        VipReadDeviceIds(device, &ids[device][0], &ids[device][1]);
        for (std::uint32_t& id : ids[device])
            if (id == 0xFFFFFFFF) id = 0;
        any = any || ids[device][0] || ids[device][1];
    }
    if (any) {
        for (const auto& id : ids)
            if (id[0] || id[1]) register_device(devnode, id[0], id[1]);
    }
    WindowWrite(Window.VipControl, 0);
    LeaveHardwareAccess();
}
