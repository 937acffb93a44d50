// The DirectDraw callbacks of surfaces, blits, flips and locks that DriverInit enters in the
// callback block, and GetDriverInfo, the entry through which the runtime asks for the optional
// callback tables and capability records.
#pragma once

#include "platform/ddraw/ddrawi.h"

DWORD WINAPI Blt(DDHAL_BLTDATA* data);
DWORD WINAPI GetBltStatus(DDHAL_GETBLTSTATUSDATA* data);
DWORD WINAPI Flip(DDHAL_FLIPDATA* data);
DWORD WINAPI GetFlipStatus(DDHAL_GETFLIPSTATUSDATA* data);
DWORD WINAPI WaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA* data);
DWORD WINAPI GetScanLine(DDHAL_GETSCANLINEDATA* data);
DWORD WINAPI Lock(DDHAL_LOCKDATA* data);
DWORD WINAPI Unlock(DDHAL_UNLOCKDATA* data);
DWORD WINAPI CanCreateSurface(DDHAL_CANCREATESURFACEDATA* data);
DWORD WINAPI CreateSurface(DDHAL_CREATESURFACEDATA* data);
DWORD WINAPI DestroySurface(DDHAL_DESTROYSURFACEDATA* data);
DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA* data);
// The miscellaneous callbacks GetDriverInfo hands out.
struct DDHAL_GETHEAPALIGNMENTDATA;
struct DDHAL_UPDATENONLOCALHEAPDATA;
DWORD WINAPI GetHeapAlignment(DDHAL_GETHEAPALIGNMENTDATA* data);
DWORD WINAPI UpdateNonLocalHeap(DDHAL_UPDATENONLOCALHEAPDATA* data);
