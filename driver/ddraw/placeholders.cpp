// Placeholders for the DirectDraw callbacks not built yet: each leaves the work to the runtime
// (not handled).
#include "driver/ddraw/ddraw_callbacks.h"

// Blits.
DWORD WINAPI Blt(DDHAL_BLTDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetBltStatus(DDHAL_GETBLTSTATUSDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Flips, vertical blank and the scan line.
DWORD WINAPI Flip(DDHAL_FLIPDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetFlipStatus(DDHAL_GETFLIPSTATUSDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI WaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetScanLine(DDHAL_GETSCANLINEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Lock and Unlock.
DWORD WINAPI Lock(DDHAL_LOCKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI Unlock(DDHAL_UNLOCKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Surface creation and destruction.
DWORD WINAPI CanCreateSurface(DDHAL_CANCREATESURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI CreateSurface(DDHAL_CREATESURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI DestroySurface(DDHAL_DESTROYSURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// GetDriverInfo and the capability tables.
DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA*) { return DDHAL_DRIVER_NOTHANDLED; }
