// HalCallbackBlock: the 20 DirectDraw callbacks that DriverInit enters in SharedDriverData
// (+0x2EA) and the display driver copies into the tables it hands to the runtime.
//
// Each slot is typed by its callback's data record, so a slot can only take its own callback:
// a swapped pair, or a callback in the wrong slot, does not compile. The slot offsets are
// checked where the block's field is declared (shared_driver_data.h).
#pragma once

#include <cstddef>

#include "platform/ddraw/ddrawi.h"

template <typename Data>
using HalCallback = DWORD(WINAPI*)(Data*);

struct HalCallbackBlock {
    HalCallback<DDHAL_BLTDATA> Blt;
    HalCallback<DDHAL_FLIPDATA> Flip;
    HalCallback<DDHAL_LOCKDATA> Lock;
    HalCallback<DDHAL_UNLOCKDATA> Unlock;
    HalCallback<DDHAL_GETBLTSTATUSDATA> GetBltStatus;
    HalCallback<DDHAL_GETFLIPSTATUSDATA> GetFlipStatus;
    HalCallback<DDHAL_SETCOLORKEYDATA> SetColorKey;
    HalCallback<DDHAL_UPDATEOVERLAYDATA> UpdateOverlay;
    HalCallback<DDHAL_SETOVERLAYPOSITIONDATA> SetOverlayPosition;
    HalCallback<DDHAL_DESTROYSURFACEDATA> DestroySurface;
    HalCallback<DDHAL_ADDATTACHEDSURFACEDATA> AddAttachedSurface;
    HalCallback<DDHAL_WAITFORVERTICALBLANKDATA> WaitForVerticalBlank;
    HalCallback<DDHAL_CANCREATESURFACEDATA> CanCreateSurface;
    HalCallback<DDHAL_CREATESURFACEDATA> CreateSurface;
    HalCallback<DDHAL_GETSCANLINEDATA> GetScanLine;
    HalCallback<DDHAL_CREATEPALETTEDATA> CreatePalette;
    HalCallback<DDHAL_SETPALETTEDATA> SetPalette;
    HalCallback<DDHAL_DESTROYPALETTEDATA> DestroyPalette;
    HalCallback<DDHAL_SETENTRIESDATA> SetEntries;
    HalCallback<DDHAL_SETEXCLUSIVEMODEDATA> SetExclusiveMode;
};
static_assert(sizeof(HalCallbackBlock) == 20 * 4);
