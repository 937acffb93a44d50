// The scheme's gamma ramp around exclusive mode: set on entry (the screen's ramp saved first),
// the saved ramp put back once on exit.
#include <cstring>

#include "driver/core/app_schemes.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "platform/ddraw/driver_info.h"

namespace {
WORD SavedGammaRamp[kGammaRampBytes / 2];
WORD* SavedGammaRampPointer = nullptr;  // null while nothing is saved
}  // namespace

void ForgetSavedGammaRamp() {
    std::memset(SavedGammaRamp, 0, sizeof SavedGammaRamp);
    SavedGammaRampPointer = nullptr;
}

void ApplySchemeGamma(bool enter) {
    if (!enter) {
        if (!SavedGammaRampPointer) return;
        if (HDC dc = GetDC(nullptr)) {
            SetDeviceGammaRamp(dc, SavedGammaRampPointer);
            ReleaseDC(nullptr, dc);
        }
        SavedGammaRampPointer = nullptr;
        return;
    }
    char key[kSchemeKeyChars];
    WORD ramp[kGammaRampBytes / 2];
    DWORD size = kGammaRampBytes;
    if (!OpenAppScheme(key) || !RegReadValue(HKEY_LOCAL_MACHINE, key, "GammaRamp", REG_BINARY, ramp, &size) ||
        size != kGammaRampBytes)
        return;
    HDC dc = GetDC(nullptr);
    if (!dc) return;
    // The screen's ramp is changed only when it could be saved, so that leaving can restore it.
    if (!SavedGammaRampPointer && GetDeviceGammaRamp(dc, SavedGammaRamp)) SavedGammaRampPointer = SavedGammaRamp;
    if (SavedGammaRampPointer) SetDeviceGammaRamp(dc, ramp);
    ReleaseDC(nullptr, dc);
}

void ApplySchemeGammaWrapper(bool enter) { ApplySchemeGamma(enter); }

DWORD WINAPI SetExclusiveMode(DDHAL_SETEXCLUSIVEMODEDATA* data) {
    ApplySchemeGamma(data->dwEnterExcl != 0);
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}
