// The core's DirectDraw callbacks (AddAttachedSurface, the four palette callbacks, the
// exclusive-mode callback of the per-application schemes), the set-up step DriverInit ends with,
// and the record lookup every callback uses.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

DWORD WINAPI AddAttachedSurface(DDHAL_ADDATTACHEDSURFACEDATA* data);
DWORD WINAPI CreatePalette(DDHAL_CREATEPALETTEDATA* data);
DWORD WINAPI SetPalette(DDHAL_SETPALETTEDATA* data);
DWORD WINAPI DestroyPalette(DDHAL_DESTROYPALETTEDATA* data);
DWORD WINAPI SetEntries(DDHAL_SETENTRIESDATA* data);
DWORD WINAPI SetExclusiveMode(DDHAL_SETEXCLUSIVEMODEDATA* data);

// Applies the running application's scheme (the last step of DriverInit).
void LoadAppSettings(SharedDriverData* sd);

// The record of a DirectDraw object: its reserved word (+0x430), else the one DriverInit stored.
SharedDriverData* GetDriverData(DDRAWI_DIRECTDRAW_GBL* dd);
// Entry (index AND 0xFF) of the current 8-bit palette, masked with 0xFCFCFC.
std::uint32_t LookupPaletteColor(SharedDriverData* sd, std::uint32_t index);
