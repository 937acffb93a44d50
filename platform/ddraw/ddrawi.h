// The DirectDraw driver interface as the driver library sees it: result codes, the runtime's
// global and surface objects, the HAL data records of the core callbacks, and the runtime's
// video-memory allocator. Only the fields the system uses are named; the rest are reserved so
// the offsets that matter stay fixed.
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
typedef DDRAWI_DDRAWSURFACE_GBL* LPDDRAWI_DDRAWSURFACE_GBL;

// A surface's local object (one per interface).
struct DDRAWI_DDRAWSURFACE_LCL {
    LPDDRAWI_DDRAWSURFACE_GBL lpGbl;
    DWORD dwFlags;
    DDSCAPS ddsCaps;
};
typedef DDRAWI_DDRAWSURFACE_LCL* LPDDRAWI_DDRAWSURFACE_LCL;

struct DDHAL_ADDATTACHEDSURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    LPDDRAWI_DDRAWSURFACE_LCL lpSurfAttached;
    HRESULT ddRVal;
    void* AddAttachedSurface;
};

// The four palette callbacks' records: the driver only answers them.
struct DDHAL_CREATEPALETTEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    void* lpDDPalette;
    PALETTEENTRY* lpColorTable;
    HRESULT ddRVal;
    void* CreatePalette;
    BOOL is_excl;
};
struct DDHAL_SETPALETTEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    void* lpDDPalette;
    HRESULT ddRVal;
    void* SetPalette;
    BOOL Attach;
};
struct DDHAL_DESTROYPALETTEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    void* lpDDPalette;
    HRESULT ddRVal;
    void* DestroyPalette;
};
struct DDHAL_SETENTRIESDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    void* lpDDPalette;
    DWORD dwBase;
    DWORD dwNumEntries;
    PALETTEENTRY* lpEntries;
    HRESULT ddRVal;
    void* SetEntries;
};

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

// The runtime's video-memory allocator.
FLATPTR WINAPI DDHAL32_VidMemAlloc(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, DWORD width, DWORD height);
void WINAPI DDHAL32_VidMemFree(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, FLATPTR memory);
