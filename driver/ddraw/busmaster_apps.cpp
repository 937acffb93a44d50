// The busmaster application lists under HKEY_LOCAL_MACHINE "Software\Zq\BusmasterDevices".
#include "driver/ddraw/busmaster_apps.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/win32.h"

namespace {
constexpr DWORD kPathBytes = 1024;
}  // namespace

// The base name is the text after the last backslash of the module path, or the whole path if it
// has no backslash.
bool ApplicationListed(const char* list) {
    char path[kPathBytes];
    if (GetModuleFileNameA(nullptr, path, kPathBytes) == 0) return false;
    const char* slash = std::strrchr(path, '\\');
    const char* base = slash ? slash + 1 : path;

    char key_path[64];
    std::snprintf(key_path, sizeof key_path, "Software\\Zq\\BusmasterDevices\\%s", list);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    bool listed = false;
    char name[kPathBytes];
    // Stops at the first match, or at the first error other than ERROR_MORE_DATA.
    // ERROR_NO_MORE_ITEMS after the last subkey is such an error.
    for (DWORD i = 0; !listed; ++i) {
        const LONG r = RegEnumKeyA(key, i, name, kPathBytes);
        if (r == ERROR_MORE_DATA) continue;  // longer than any base name the path buffer can hold
        if (r != ERROR_SUCCESS) break;
        listed = std::strcmp(name, base) == 0;
    }
    RegCloseKey(key);
    return listed;
}
