// Control side of the DirectDraw runtime stand-in: it loads the driver (calls DriverInit with the
// display driver's 16:16 pointer), keeps what DriverInit handed back, runs the video-memory
// heaps, builds surfaces and does the runtime's share of creating, destroying and flipping them.
// Tests and the demonstration use it; the system's code never does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw/d3dhal.h"
#include "platform/ddraw/ddrawi.h"

namespace ddraw {

void reset();  // forgets the driver, the surfaces and the heaps

// ---- Video-memory heaps ----------------------------------------------------------------------
// A linear heap of the allocator: [base, base + size) in flat addresses. A block of width x
// height is width * height bytes, aligned to 32 bytes. Heaps 0 .. n-1 lie in local video memory
// and heap n (n = the record's local heap count) is the non-local (AGP) heap; the runtime places
// surfaces only in local heaps.
void heap_setup(int index, FLATPTR base, DWORD size, bool non_local = false);
// Memory the stand-in owns for a non-local heap: one arena, zeroed (and grown) at each call;
// its flat base.
FLATPTR agp_arena(DWORD bytes);

struct Block {
    int heap;
    FLATPTR memory;
    DWORD bytes;
};
std::vector<Block> live_blocks();          // allocated and not given back, by heap and address
struct Freed {
    int heap;
    FLATPTR memory;
};
const std::vector<Freed>& freed_blocks();  // every DDHAL32_VidMemFree call, in order
// A free that does not give back a block the heap handed out: the heap is unknown, the address
// is no block's, it lies inside a block, or the block was given back already. Such frees change
// nothing and are kept here.
enum class BadFree : std::uint8_t { UnknownHeap, NotABlock, Interior, Double };
struct BadFreeRecord {
    BadFree kind;
    int heap;
    FLATPTR memory;
};
const std::vector<BadFreeRecord>& bad_frees();
std::uint32_t alloc_calls();               // DDHAL32_VidMemAlloc calls, failed ones included

// ---- Loading the driver -----------------------------------------------------------------------
// Calls DriverInit(segmented) and keeps the result. On success it keeps, as the display driver
// hands them over, the 20 callback addresses of the record's callback block (+0x2EA), the
// GetDriverInfo entry (+0x36E) and the DDHALINFO flags (+0x2D2).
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

// The runtime's global object for the driver; +0x430 holds `record` (0: none). Zeroed each call.
DDRAWI_DIRECTDRAW_GBL* direct_draw(DWORD record);

// ---- Surfaces -----------------------------------------------------------------------------------
// A surface as the runtime builds it before creation: local, global (with its global-more object
// directly in front) and surface-more objects, all zeroed but for the fields below. Owned by the
// stand-in until reset().
struct SurfaceSpec {
    DWORD caps = 0;
    DWORD width = 0, height = 0;
    const DDPIXELFORMAT* format = nullptr;  // null: the primary's format (no format of its own)
    DWORD mip_count = 0;                    // the surface-more object's dwMipMapCount
    DDRAWI_DIRECTDRAW_GBL* dd = nullptr;
};
DDRAWI_DDRAWSURFACE_LCL* new_surface(const SurfaceSpec& spec);
// The surface's interface object (what the Direct3D runtime passes), null for an unknown surface.
DDRAWI_DDRAWSURFACE_INT* interface_of(DDRAWI_DDRAWSURFACE_LCL* surface);
// A palette with up to 256 entries and its DDRAWIPAL_* flags, contents stamp 1; attach it by
// setting a surface's lpDDPalette. Owned by the stand-in until reset().
DDRAWI_DDRAWPALETTE_GBL* new_palette(DWORD flags, const std::vector<PALETTEENTRY>& entries);
// Changes entries from `first` on and moves the palette's contents stamp on, as SetEntries does.
void set_palette_entries(DDRAWI_DDRAWPALETTE_GBL* palette, DWORD first, const std::vector<PALETTEENTRY>& entries);
// Attaches `smaller` below `larger` (a mip level, or a back buffer behind its front surface).
void attach(DDRAWI_DDRAWSURFACE_LCL* larger, DDRAWI_DDRAWSURFACE_LCL* smaller);
// Takes `smaller` off `larger` without telling the driver (the runtime's DeleteAttachedSurface,
// or its parent's release).
void detach(DDRAWI_DDRAWSURFACE_LCL* larger, DDRAWI_DDRAWSURFACE_LCL* smaller);

// The display's own memory: where the runtime puts a primary surface (0: leaves it alone).
void display_setup(FLATPTR primary);

// The runtime's share of surface creation: asks the driver's CanCreateSurface and CreateSurface
// (through the loaded callback block), then places every surface the driver asked it to (fpVidMem
// = DDHAL_PLEASEALLOC_BLOCKSIZE: a block of dwBlockSizeX x dwBlockSizeY from the first local heap
// that has room, its heap index kept in lpVidMemHeap) and the primary at the display's memory.
// A failure destroys what was created. Answers the first error, or DD_OK.
HRESULT create_surfaces(DDSURFACEDESC* desc, const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& list,
                        bool different_format);
// DestroySurface through the driver; when the driver leaves it to the runtime (not handled), the
// block the runtime placed is given back. Answers the driver's ddRVal.
HRESULT destroy_surface(DDRAWI_DDRAWSURFACE_LCL* surface);
// Flip through the driver from `front` to the first surface attached to it; on DD_OK the memory
// of the chain moves one place forward (the front shows what its first back buffer held).
HRESULT flip(DDRAWI_DDRAWSURFACE_LCL* front, DWORD flags);

}  // namespace ddraw
