// The DirectDraw driver interface as the driver library sees it: result codes, the runtime's
// global and surface objects, the HAL data records of the core callbacks, and the runtime's
// video-memory allocator. Only the fields the system uses are named; the rest are reserved so
// the offsets that matter stay fixed. Every record's size and field offsets are checked below
// it: the offsets the driver's documentation gives (the DirectDraw object's +0x14, +0x3FC and
// +0x430, the kernel and video-port capability sizes) and, for the records it gives no layout
// for, the i686 layout this stand-in hands to the driver.
#pragma once

#include <cstddef>

#include "platform/ddraw/ddraw.h"
#include "platform/win32/win32.h"

typedef DWORD FLATPTR;
typedef LONG HRESULT_DD;

constexpr DWORD DDHAL_DRIVER_NOTHANDLED = 0;
constexpr DWORD DDHAL_DRIVER_HANDLED = 1;

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = static_cast<HRESULT>(0x88760028);
constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021C);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017C);

constexpr DWORD DDHALINFO_GETDRIVERINFOSET = 0x00000004;

// Surface capability bits.
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_OVERLAY = 0x00000080;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;

// The runtime's global object of a DirectDraw driver instance.
struct DDRAWI_DIRECTDRAW_GBL {
    BYTE reserved0[0x14];
    DWORD dwFlags;                 // +0x014; bit 2 read by Lock's automatic mip rule
    BYTE reserved1[0x3FC - 0x18];
    DWORD dwModeStamp;             // +0x3FC: display-mode stamp kept for the surfaces
    BYTE reserved2[0x430 - 0x400];
    DWORD dwDriverRecord;          // +0x430: reserved for the display driver's SharedDriverData
    BYTE reserved3[0x10];
};
static_assert(offsetof(DDRAWI_DIRECTDRAW_GBL, dwFlags) == 0x14);
static_assert(offsetof(DDRAWI_DIRECTDRAW_GBL, dwModeStamp) == 0x3FC);
static_assert(offsetof(DDRAWI_DIRECTDRAW_GBL, dwDriverRecord) == 0x430);
static_assert(sizeof(DDRAWI_DIRECTDRAW_GBL) == 0x444);
typedef DDRAWI_DIRECTDRAW_GBL* LPDDRAWI_DIRECTDRAW_GBL;

// A surface's global object (shared by every interface to the surface).
struct DDRAWI_DDRAWSURFACE_GBL {
    DWORD dwRefCnt;
    DWORD dwGlobalFlags;           // bit 2: the display's own surface
    union {
        DWORD lpVidMemHeap;        // the heap the runtime allocated from
        DWORD dwBlockSizeX;        // or the heap index when the driver allocated itself
    };
    DWORD dwBlockSizeY;
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    FLATPTR fpVidMem;
    LONG lPitch;
    WORD wHeight;
    WORD wWidth;
    DWORD dwReserved1;             // the driver's SurfaceNode
    DDPIXELFORMAT ddpfSurface;
};
static_assert(sizeof(DDRAWI_DDRAWSURFACE_GBL) == 0x44);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, dwRefCnt) == 0x00);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, dwGlobalFlags) == 0x04);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, lpVidMemHeap) == 0x08);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, dwBlockSizeX) == 0x08);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, dwBlockSizeY) == 0x0C);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, lpDD) == 0x10);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, fpVidMem) == 0x14);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, lPitch) == 0x18);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, wHeight) == 0x1C);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, wWidth) == 0x1E);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, dwReserved1) == 0x20);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, ddpfSurface) == 0x24);
typedef DDRAWI_DDRAWSURFACE_GBL* LPDDRAWI_DDRAWSURFACE_GBL;

// A surface's local object (one per interface).
struct DDRAWI_DDRAWSURFACE_LCL {
    LPDDRAWI_DDRAWSURFACE_GBL lpGbl;
    DWORD dwFlags;
    DDSCAPS ddsCaps;
};
static_assert(sizeof(DDRAWI_DDRAWSURFACE_LCL) == 12);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, lpGbl) == 0);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, dwFlags) == 4);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, ddsCaps) == 8);
typedef DDRAWI_DDRAWSURFACE_LCL* LPDDRAWI_DDRAWSURFACE_LCL;

struct DDHAL_ADDATTACHEDSURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    LPDDRAWI_DDRAWSURFACE_LCL lpSurfAttached;
    HRESULT ddRVal;
    void* AddAttachedSurface;
};
static_assert(sizeof(DDHAL_ADDATTACHEDSURFACEDATA) == 20);
static_assert(offsetof(DDHAL_ADDATTACHEDSURFACEDATA, lpDD) == 0);
static_assert(offsetof(DDHAL_ADDATTACHEDSURFACEDATA, lpDDSurface) == 4);
static_assert(offsetof(DDHAL_ADDATTACHEDSURFACEDATA, lpSurfAttached) == 8);
static_assert(offsetof(DDHAL_ADDATTACHEDSURFACEDATA, ddRVal) == 12);
static_assert(offsetof(DDHAL_ADDATTACHEDSURFACEDATA, AddAttachedSurface) == 16);

// The four palette callbacks' records: the driver only answers them.
struct DDHAL_CREATEPALETTEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    void* lpDDPalette;
    PALETTEENTRY* lpColorTable;
    HRESULT ddRVal;
    void* CreatePalette;
    BOOL is_excl;
};
static_assert(sizeof(DDHAL_CREATEPALETTEDATA) == 24);
static_assert(offsetof(DDHAL_CREATEPALETTEDATA, lpDDPalette) == 4);
static_assert(offsetof(DDHAL_CREATEPALETTEDATA, lpColorTable) == 8);
static_assert(offsetof(DDHAL_CREATEPALETTEDATA, ddRVal) == 12);
static_assert(offsetof(DDHAL_CREATEPALETTEDATA, is_excl) == 20);
struct DDHAL_SETPALETTEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    void* lpDDPalette;
    HRESULT ddRVal;
    void* SetPalette;
    BOOL Attach;
};
static_assert(sizeof(DDHAL_SETPALETTEDATA) == 24);
static_assert(offsetof(DDHAL_SETPALETTEDATA, lpDDSurface) == 4);
static_assert(offsetof(DDHAL_SETPALETTEDATA, lpDDPalette) == 8);
static_assert(offsetof(DDHAL_SETPALETTEDATA, ddRVal) == 12);
static_assert(offsetof(DDHAL_SETPALETTEDATA, Attach) == 20);
struct DDHAL_DESTROYPALETTEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    void* lpDDPalette;
    HRESULT ddRVal;
    void* DestroyPalette;
};
static_assert(sizeof(DDHAL_DESTROYPALETTEDATA) == 16);
static_assert(offsetof(DDHAL_DESTROYPALETTEDATA, lpDDPalette) == 4);
static_assert(offsetof(DDHAL_DESTROYPALETTEDATA, ddRVal) == 8);
struct DDHAL_SETENTRIESDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    void* lpDDPalette;
    DWORD dwBase;
    DWORD dwNumEntries;
    PALETTEENTRY* lpEntries;
    HRESULT ddRVal;
    void* SetEntries;
};
static_assert(sizeof(DDHAL_SETENTRIESDATA) == 28);
static_assert(offsetof(DDHAL_SETENTRIESDATA, lpDDPalette) == 4);
static_assert(offsetof(DDHAL_SETENTRIESDATA, dwBase) == 8);
static_assert(offsetof(DDHAL_SETENTRIESDATA, dwNumEntries) == 12);
static_assert(offsetof(DDHAL_SETENTRIESDATA, lpEntries) == 16);
static_assert(offsetof(DDHAL_SETENTRIESDATA, ddRVal) == 20);

// Records of the callbacks that other parts of the driver answer; declared here so the callback
// block can name them.
struct DDHAL_BLTDATA;
struct DDHAL_FLIPDATA;
struct DDHAL_LOCKDATA;
struct DDHAL_UNLOCKDATA;
struct DDHAL_GETBLTSTATUSDATA;
struct DDHAL_GETFLIPSTATUSDATA;
struct DDHAL_SETCOLORKEYDATA;
struct DDHAL_UPDATEOVERLAYDATA;
struct DDHAL_SETOVERLAYPOSITIONDATA;
struct DDHAL_DESTROYSURFACEDATA;
struct DDHAL_WAITFORVERTICALBLANKDATA;
struct DDHAL_CANCREATESURFACEDATA;
struct DDHAL_CREATESURFACEDATA;
struct DDHAL_GETSCANLINEDATA;
struct DDHAL_SETEXCLUSIVEMODEDATA;
struct DDHAL_GETDRIVERINFODATA;

// Kernel capabilities record (12 bytes).
struct DDKERNELCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwIRQCaps;
};
static_assert(sizeof(DDKERNELCAPS) == 12);
static_assert(offsetof(DDKERNELCAPS, dwSize) == 0);
static_assert(offsetof(DDKERNELCAPS, dwCaps) == 4);
static_assert(offsetof(DDKERNELCAPS, dwIRQCaps) == 8);

// Video-port capabilities (72 bytes), kept in the display driver's record and answered to the
// runtime. Only the leading size and flags words are named so far; the video-port code fills
// the rest from its template.
struct DDVIDEOPORTCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    BYTE reserved08[64];
};
static_assert(sizeof(DDVIDEOPORTCAPS) == 72);
static_assert(offsetof(DDVIDEOPORTCAPS, dwSize) == 0);
static_assert(offsetof(DDVIDEOPORTCAPS, dwFlags) == 4);

// The runtime's video-memory allocator.
FLATPTR WINAPI DDHAL32_VidMemAlloc(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, DWORD width, DWORD height);
void WINAPI DDHAL32_VidMemFree(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, FLATPTR memory);
