// The registry options under HKEY_LOCAL_MACHINE "Software\Zq\ZqGL".
#include "opengl/context.h"

GlovanOptions g_options;

namespace {

// Pairs a registry value name with a pointer to the GlovanOptions field it fills, so one loop
// reads every option.
struct OptionValue {
    const char* name;
    std::uint32_t GlovanOptions::*field;
};

const OptionValue kOptionValues[] = {
    {"UpscaleLighting", &GlovanOptions::upscale_lighting},
    {"No Bilinear", &GlovanOptions::no_bilinear},
    {"Mipmapping", &GlovanOptions::mipmapping},
    {"TextureCache", &GlovanOptions::texture_cache},
    {"AutoZQTC", &GlovanOptions::auto_zqtc},
    {"ZQTCDiskCache", &GlovanOptions::zqtc_disk_cache},
    {"32Bit", &GlovanOptions::force_32bit},
};

}  // namespace

void ReadRegistryOptions() {
    // Every context starts from the defaults; stored values then replace them.
    g_options = GlovanOptions{};
    HKEY key;
    DWORD disposition = 0;
    char no_class[] = "";
    // RegCreateKeyExA opens the key or creates it when absent; if it fails, the options keep their
    // defaults.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", 0, no_class, 0, KEY_READ, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return;
    // A key created just now holds no values, so it is closed at once and the defaults stand.
    if (disposition == REG_CREATED_NEW_KEY) {
        RegCloseKey(key);
        return;
    }
    for (const OptionValue& option : kOptionValues) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        // Only a REG_DWORD of exactly four bytes replaces a field; a missing value, another type
        // or another size leaves the default in place.
        if (RegQueryValueExA(key, option.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof value)
            g_options.*option.field = value;
    }
    RegCloseKey(key);
}
