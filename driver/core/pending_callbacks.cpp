// Callbacks and set-up steps that the rest of the driver provides. Each is a placeholder until the
// code it stands for is built: the callbacks leave the work to the runtime (not handled), the
// set-up steps change nothing.
#include "driver/core/hal_callbacks.h"

// Placeholder until the blits are built.
DWORD WINAPI Blt(DDHAL_BLTDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetBltStatus(DDHAL_GETBLTSTATUSDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Placeholders until flips, vertical blank and the scan line are built.
DWORD WINAPI Flip(DDHAL_FLIPDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetFlipStatus(DDHAL_GETFLIPSTATUSDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI WaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetScanLine(DDHAL_GETSCANLINEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Placeholders until Lock and Unlock are built.
DWORD WINAPI Lock(DDHAL_LOCKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI Unlock(DDHAL_UNLOCKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Placeholders until the overlay is built.
DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI UpdateOverlay(DDHAL_UPDATEOVERLAYDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI SetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Placeholders until surface creation and destruction are built.
DWORD WINAPI DestroySurface(DDHAL_DESTROYSURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI CanCreateSurface(DDHAL_CANCREATESURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI CreateSurface(DDHAL_CREATESURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Placeholders until the per-application schemes are built.
DWORD WINAPI SetExclusiveMode(DDHAL_SETEXCLUSIVEMODEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
void LoadAppSettings(SharedDriverData*) {}
// Placeholder until GetDriverInfo and the capability tables are built.
DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Placeholder until the Direct3D driver data is built: no Direct3D data is offered.
void BuildD3DDriverData(void* global_driver_data, void* callbacks, SharedDriverData*) {
    rec::put<std::uint32_t>(global_driver_data, 0, 0);
    rec::put<std::uint32_t>(callbacks, 0, 0);
}
// Placeholder until the video ports are built.
void InitVideoPortCaps(SharedDriverData*) {}
