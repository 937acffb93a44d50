// Control side of the DirectDraw runtime stand-in: it loads the driver (calls DriverInit with the
// display driver's 16:16 pointer), keeps what DriverInit handed back, and runs the video-memory
// heaps. Tests and the demonstration use it; the system's code never does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw/ddrawi.h"

namespace ddraw {

void reset();  // forgets the driver and empties the heaps

// A heap of the video-memory allocator: [base, base + size) in flat addresses.
void heap_setup(int index, FLATPTR base, DWORD size, DWORD pitch);
struct Freed {
    int heap;
    FLATPTR memory;
};
const std::vector<Freed>& freed_blocks();  // every DDHAL32_VidMemFree call, in order

// Loads the driver: calls DriverInit(segmented) and keeps the result. On success it keeps, as
// the display driver hands them over, the 20 callback addresses of the record's callback block
// (+0x2EA), the GetDriverInfo entry (+0x36E) and the DDHALINFO flags (+0x2D2).
typedef DWORD(WINAPI* DriverInitProc)(DWORD);
DWORD load_driver(DriverInitProc driver_init, DWORD segmented);
DWORD driver_record();  // the flat record pointer DriverInit returned (0 on failure)
// The callback block slot by slot, in the order the display driver copies it from the record.
struct CallbackSlots {
    DWORD Blt, Flip, Lock, Unlock, GetBltStatus, GetFlipStatus, SetColorKey, UpdateOverlay, SetOverlayPosition,
        DestroySurface, AddAttachedSurface, WaitForVerticalBlank, CanCreateSurface, CreateSurface, GetScanLine,
        CreatePalette, SetPalette, DestroyPalette, SetEntries, SetExclusiveMode;
};
static_assert(sizeof(CallbackSlots) == 80);
struct DriverCallbacks {
    CallbackSlots slots;
    DWORD get_driver_info;
    DWORD hal_flags;
};
const DriverCallbacks& driver_callbacks();

// The runtime's global object for the driver; +0x430 holds `record` (0: none).
DDRAWI_DIRECTDRAW_GBL* direct_draw(DWORD record);

}  // namespace ddraw
