// Per-application schemes: settings a control-panel tool keeps for each program under the display
// driver's registry key, and the gamma ramp applied while the program holds exclusive mode.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/win32/win32.h"

constexpr std::uint32_t kSchemeSettingCount = 12;
constexpr DWORD kSchemeKeyChars = 260;   // key paths, with their terminating zero
constexpr DWORD kGammaRampBytes = 1536;  // 3 x 256 u16

// A read mask (bit i selects setting i), a reserved word, then the twelve settings.
struct SchemeSettings {
    std::uint32_t mask;
    std::uint32_t reserved;
    std::uint32_t settings[kSchemeSettingCount];
};
static_assert(sizeof(SchemeSettings) == 14 * 4);

namespace scheme {
constexpr int AntiAliasEnable = 0, AaMethod = 1, UserMipmaps = 2, MipmapLevels = 3, AutoMipmapMethod = 4,
              Dx6Enable = 5, ZbfEnable = 6, TexHeap = 7, FogTableEnable = 8, Vsync = 9, CmdBufSizeWords = 10,
              RenderQualityFlags = 11;
}
// The settings value names, in setting order.
extern const char* const SchemeValueNames[kSchemeSettingCount];
// The library's current settings (new schemes are written from them).
extern SchemeSettings CurrentSchemeSettings;
// Load-time state: the default settings, the fog-table switch on, no saved gamma ramp.
void ResetSchemeState();
void ForgetSavedGammaRamp();

// Registry helpers: 1 success, 0 failure. RegReadValue requires the value's type to be `type`.
std::uint32_t RegReadValue(HKEY root, const char* path, const char* name, DWORD type, void* data, DWORD* size);
// Creates or opens the key and sets the value; null data deletes the value and answers 0.
std::uint32_t RegWriteValue(HKEY root, const char* path, const char* name, DWORD type, const void* data, DWORD size);
void RegDeleteNamedValue(HKEY root, const char* path, const char* name);

// The display driver's registry path (relative to HKEY_LOCAL_MACHINE) through display escape 0x8000;
// non-zero on success. `out` holds `length` bytes and is always terminated.
int GetDriverRegPath(HDC dc, char* out, DWORD length);
// The full path of the program that uses DirectDraw, found from DirectDraw's helper process.
void FindDirectDrawApp(char* out, DWORD length);
// The key path of the running program's scheme settings (`out`: kSchemeKeyChars); 1 found or
// created, 0 failure.
std::uint32_t OpenAppScheme(char* out);

void ReadSchemeSettings(SchemeSettings* record);
void WriteSchemeSettings(const char* key_path);
void SetSchemeDefaults(const SchemeSettings* record);
// The scheme's BOOST value; 1 when it was read.
std::uint32_t ReadSchemeBoost(DWORD* boost);

// Entering exclusive mode sets the scheme's gamma ramp (saving the screen's first); leaving puts
// the saved ramp back once.
void ApplySchemeGamma(bool enter);
void ApplySchemeGammaWrapper(bool enter);
