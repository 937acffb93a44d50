// Device nodes' software keys, kept in the Win32 registry under HKEY_LOCAL_MACHINE
// "System\CurrentControlSet\Services\Class\Display\<4 hex digits: the devnode / 1000h>".
#include "platform/vmm/configmg_keys.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"
#include "platform/win32/registry.h"

namespace {

// Only bits 12 to 27 name the key: devnode 2345h gives (2345h >> 12) & FFFFh = 2,
// "...\Display\0002", the same key as devnode 2000h; sub_key "Modes" then appends "\Modes", while
// null or "" appends nothing.
std::string key_path(DEVNODE devnode, const char* sub_key) {
    char base[80];
    std::snprintf(base, sizeof base, "System\\CurrentControlSet\\Services\\Class\\Display\\%04X", (devnode >> 12) & 0xFFFF);
    std::string path = base;
    if (sub_key && *sub_key) path += std::string("\\") + sub_key;
    return path;
}

}  // namespace

namespace vmm {

std::string devnode_software_key(DEVNODE devnode) { return key_path(devnode, nullptr); }

CONFIGRET read_software_value(DEVNODE devnode, const char* sub_key, const char* name, std::uint32_t type, void* buffer,
                              std::uint32_t* length) {
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, key_path(devnode, sub_key).c_str(), &key) != ERROR_SUCCESS) return CR_NO_SUCH_VALUE;
    // size starts as the caller's buffer size and the registry call writes the value's length back
    // into it.
    DWORD actual_type = 0, size = *length;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &actual_type, static_cast<LPBYTE>(buffer), &size);
    // The key is closed before rc is looked at, so every return path has released it.
    RegCloseKey(key);
    // Both a missing key (above) and a missing value answer CR_NO_SUCH_VALUE, as the devnode's own
    // values do.
    if (rc == ERROR_FILE_NOT_FOUND) return CR_NO_SUCH_VALUE;
    if (rc == ERROR_MORE_DATA) {
        *length = size;
        return CR_BUFFER_SMALL;
    }
    if (rc != ERROR_SUCCESS) return CR_FAILURE;
    // The type is compared only after the read, so a value of another type may already be in the
    // buffer while *length stays as it was.
    if (actual_type != type) return CR_WRONG_TYPE;
    *length = size;
    return CR_SUCCESS;
}

}  // namespace vmm

CONFIGRET _CONFIGMG_Get_DevNode_Key(DEVNODE devnode, const char* sub_key, char* buffer, std::uint32_t size,
                                    std::uint32_t flags) {
    if (fault::fails(fault::Kind::Registry, "_CONFIGMG_Get_DevNode_Key", sub_key)) return CR_FAILURE;
    if (!buffer) return CR_INVALID_POINTER;
    // Asking for a hardware key always answers CR_FAILURE.
    if (!(flags & CM_REGISTRY_SOFTWARE)) return CR_FAILURE;  // only software keys are modelled
    const std::string path = key_path(devnode, sub_key);
    // The path needs room for its zero: a 50-character path needs size 51; a smaller buffer is
    // left untouched and the needed size is not reported.
    if (path.size() + 1 > size) return CR_BUFFER_SMALL;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return CR_SUCCESS;
}

CONFIGRET _CONFIGMG_Write_Registry_Value(DEVNODE devnode, const char* sub_key, const char* name, std::uint32_t type,
                                         const void* buffer, std::uint32_t length, std::uint32_t flags) {
    if (fault::fails(fault::Kind::Registry, "_CONFIGMG_Write_Registry_Value", name)) return CR_FAILURE;
    if (!name || (!buffer && length)) return CR_INVALID_POINTER;
    if (!(flags & CM_REGISTRY_SOFTWARE)) return CR_FAILURE;
    HKEY key = nullptr;
    // RegCreateKeyA opens the key or creates it, so a write to a new subkey succeeds.
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, key_path(devnode, sub_key).c_str(), &key) != ERROR_SUCCESS) return CR_FAILURE;
    const LONG rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(buffer), length);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? CR_SUCCESS : CR_FAILURE;
}
