// The twelve scheme settings: read from a program's scheme, written when a scheme is created,
// and the two the library applies at DriverInit (the vertical-blank and fog-table switches).
#include "common/reset.h"
#include "driver/core/app_schemes.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"

// Value names in setting-index order; index i also selects bit i of a record's mask.
const char* const SchemeValueNames[kSchemeSettingCount] = {
    "ANTIALIASENABLE", "AAMETHOD", "USERMIPMAPS", "MIPMAPLEVELS",   "AUTOMIPMAPMETHOD", "DX6ENABLE",
    "ZBFENABLE",       "TEXHEAP",  "FOGTABLEENABLE", "Vsync",     "CmdBufSizeWords",  "RenderQualityFlags",
};

namespace {
// The first two words are all ones; the settings follow the name order, e.g. FOGTABLEENABLE 1,
// Vsync 1, CmdBufSizeWords 65536.
constexpr SchemeSettings kDefaults = {0xFFFFFFFF, 0xFFFFFFFF, {0, 1, 1, 0, 0, 1, 1, 5, 1, 1, 65536, 0}};
}  // namespace

// Starts at the defaults; in this file only SetSchemeDefaults and ResetSchemeState change it.
SchemeSettings CurrentSchemeSettings = kDefaults;

void ReadSchemeSettings(SchemeSettings* record) {
    char key[kSchemeKeyChars];
    // Without a scheme every setting is copied from CurrentSchemeSettings and the mask is ignored;
    // with one, only masked settings are read, and each keeps its preset value when the registry
    // value is missing or is not 4 bytes long.
    if (!OpenAppScheme(key)) {
        for (std::uint32_t i = 0; i < kSchemeSettingCount; ++i) record->settings[i] = CurrentSchemeSettings.settings[i];
        return;
    }
    for (std::uint32_t i = 0; i < kSchemeSettingCount; ++i) {
        if (!(record->mask & (1u << i))) continue;
        DWORD value = 0, size = sizeof value;
        if (RegReadValue(HKEY_LOCAL_MACHINE, key, SchemeValueNames[i], REG_DWORD, &value, &size) && size == sizeof value)
            record->settings[i] = value;
    }
}

// Writes all twelve values from CurrentSchemeSettings, ignoring any mask; failed writes are not
// reported.
void WriteSchemeSettings(const char* key_path) {
    for (std::uint32_t i = 0; i < kSchemeSettingCount; ++i) {
        const DWORD value = CurrentSchemeSettings.settings[i];
        RegWriteValue(HKEY_LOCAL_MACHINE, key_path, SchemeValueNames[i], REG_DWORD, &value, sizeof value);
    }
}

void SetSchemeDefaults(const SchemeSettings* record) {
    for (std::uint32_t i = 0; i < kSchemeSettingCount; ++i)
        if (record->mask & (1u << i)) CurrentSchemeSettings.settings[i] = record->settings[i];
}

// Returns 1 only when a scheme opens and its BOOST value reads.
std::uint32_t ReadSchemeBoost(DWORD* boost) {
    char key[kSchemeKeyChars];
    DWORD size = sizeof *boost;
    return OpenAppScheme(key) && RegReadValue(HKEY_LOCAL_MACHINE, key, "BOOST", REG_DWORD, boost, &size) ? 1 : 0;
}

void LoadAppSettings(SharedDriverData* sd) {
    // The preset is the current Vsync option, so a program with no scheme or no Vsync value keeps
    // it; a scheme Vsync of 1 also clears ATB, as ReadDriverOptions does.
    SchemeSettings vsync{1u << scheme::Vsync, 0, {}};
    vsync.settings[scheme::Vsync] = (sdd::DriverOptions.get(sd) & opt::Vsync) ? 1 : 0;
    ReadSchemeSettings(&vsync);
    if (vsync.settings[scheme::Vsync]) {
        sdd::DriverOptions.set_bits(sd, opt::Vsync);
        sdd::DriverOptions.clear_bits(sd, opt::ATB);
    } else {
        sdd::DriverOptions.clear_bits(sd, opt::Vsync);
    }
    // Fog defaults to on when no scheme value says otherwise, and any nonzero value counts as on.
    SchemeSettings fog{1u << scheme::FogTableEnable, 0, {}};
    fog.settings[scheme::FogTableEnable] = 1;
    ReadSchemeSettings(&fog);
    FogTableFlag = fog.settings[scheme::FogTableEnable] != 0 ? 1 : 0;
}

// Puts the settings, the fog switch and the saved gamma ramp back to their load-time state; the
// registration below runs it with every library reset.
void ResetSchemeState() {
    CurrentSchemeSettings = kDefaults;
    FogTableFlag = 1;
    ForgetSavedGammaRamp();
}

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Library, ResetSchemeState};
}  // namespace
