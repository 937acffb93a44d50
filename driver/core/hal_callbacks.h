// The DirectDraw callbacks that DriverInit enters in HalCallbackBlock, GetDriverInfo, and the
// other functions DriverInit calls.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// HalCallbackBlock: 20 u32 function addresses at SharedDriverData +0x2EA, in this slot order.
enum HalSlot : int {
    SlotBlt, SlotFlip, SlotLock, SlotUnlock, SlotGetBltStatus, SlotGetFlipStatus, SlotSetColorKey,
    SlotUpdateOverlay, SlotSetOverlayPosition, SlotDestroySurface, SlotAddAttachedSurface,
    SlotWaitForVerticalBlank, SlotCanCreateSurface, SlotCreateSurface, SlotGetScanLine, SlotCreatePalette,
    SlotSetPalette, SlotDestroyPalette, SlotSetEntries, SlotSetExclusiveMode, kHalSlots
};
static_assert(sdd::HalCallbackBlock + 4 * kHalSlots == 0x33A);

DWORD WINAPI Blt(DDHAL_BLTDATA* data);
DWORD WINAPI Flip(DDHAL_FLIPDATA* data);
DWORD WINAPI Lock(DDHAL_LOCKDATA* data);
DWORD WINAPI Unlock(DDHAL_UNLOCKDATA* data);
DWORD WINAPI GetBltStatus(DDHAL_GETBLTSTATUSDATA* data);
DWORD WINAPI GetFlipStatus(DDHAL_GETFLIPSTATUSDATA* data);
DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA* data);
DWORD WINAPI UpdateOverlay(DDHAL_UPDATEOVERLAYDATA* data);
DWORD WINAPI SetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA* data);
DWORD WINAPI DestroySurface(DDHAL_DESTROYSURFACEDATA* data);
DWORD WINAPI AddAttachedSurface(DDHAL_ADDATTACHEDSURFACEDATA* data);
DWORD WINAPI WaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA* data);
DWORD WINAPI CanCreateSurface(DDHAL_CANCREATESURFACEDATA* data);
DWORD WINAPI CreateSurface(DDHAL_CREATESURFACEDATA* data);
DWORD WINAPI GetScanLine(DDHAL_GETSCANLINEDATA* data);
DWORD WINAPI CreatePalette(DDHAL_CREATEPALETTEDATA* data);
DWORD WINAPI SetPalette(DDHAL_SETPALETTEDATA* data);
DWORD WINAPI DestroyPalette(DDHAL_DESTROYPALETTEDATA* data);
DWORD WINAPI SetEntries(DDHAL_SETENTRIESDATA* data);
DWORD WINAPI SetExclusiveMode(DDHAL_SETEXCLUSIVEMODEDATA* data);
DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA* data);

// Called by DriverInit.
// Stores the Direct3D global driver data and callback table pointers at the two (unaligned)
// u32 fields given by address.
void BuildD3DDriverData(void* global_driver_data, void* callbacks, SharedDriverData* sd);
void InitVideoPortCaps(SharedDriverData* sd);
void LoadAppSettings(SharedDriverData* sd);

// The record of a DirectDraw object: its reserved word (+0x430), else the one DriverInit stored.
SharedDriverData* GetDriverData(DDRAWI_DIRECTDRAW_GBL* dd);
// Entry (index AND 0xFF) of the current 8-bit palette, masked with 0xFCFCFC.
std::uint32_t LookupPaletteColor(SharedDriverData* sd, std::uint32_t index);
