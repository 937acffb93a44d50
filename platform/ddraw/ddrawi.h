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
// fpVidMem of a surface whose block the runtime is to allocate (dwBlockSizeX x dwBlockSizeY).
constexpr FLATPTR DDHAL_PLEASEALLOC_BLOCKSIZE = 2;

// Result codes.
constexpr HRESULT DD_OK = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = static_cast<HRESULT>(0x88760028);
constexpr HRESULT DDERR_INVALIDCAPS = static_cast<HRESULT>(0x88760064);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091);
constexpr HRESULT DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017C);
constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = static_cast<HRESULT>(0x88760219);
constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021C);
constexpr HRESULT DDERR_WRONGMODE = static_cast<HRESULT>(0x8876024B);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = static_cast<HRESULT>(0x88760231);
// Codes whose values this stand-in chose itself: the driver only passes them on.
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x887600F0);
constexpr HRESULT DDERR_OUTOFCAPS = static_cast<HRESULT>(0x887600F1);
constexpr HRESULT DDERR_VIDEONOTACTIVE = static_cast<HRESULT>(0x887600F2);

constexpr DWORD DDHALINFO_GETDRIVERINFOSET = 0x00000004;

// Surface capability bits.
constexpr DWORD DDSCAPS_ALPHA = 0x00000002;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_OVERLAY = 0x00000080;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;
constexpr DWORD DDSCAPS_LIVEVIDEO = 0x00100000;  // fed by a live video source
constexpr DWORD DDSCAPS_HWCODEC = 0x00200000;    // fed by a hardware codec
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
constexpr DWORD DDSCAPS_VIDEOPORT = 0x08000000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;

// Surface local object flags.
constexpr DWORD DDRAWISURF_HASCKEYSRCBLT = 0x00000800;  // ddckCKSrcBlt holds a key
constexpr DWORD DDRAWISURF_HASPIXELFORMAT = 0x00002000;  // ddpfSurface is the surface's own

// Effect capability bits of the core capabilities.
constexpr DWORD DDFXCAPS_OVERLAYSHRINKX = 0x00080000;
constexpr DWORD DDFXCAPS_OVERLAYSHRINKY = 0x00200000;

// Blt flags and raster operations.
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_DDROPS = 0x00001000;
constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr DWORD DDBLT_ROP = 0x00020000;
constexpr DWORD DDBLT_DEPTHFILL = 0x02000000;
constexpr DWORD SRCCOPY = 0x00CC0020;

// GetBltStatus and GetFlipStatus questions.
constexpr DWORD DDGBS_CANBLT = 0x00000001;
constexpr DWORD DDGBS_ISBLTDONE = 0x00000002;
constexpr DWORD DDGFS_CANFLIP = 0x00000001;
constexpr DWORD DDGFS_ISFLIPDONE = 0x00000002;

// Flip flags.
constexpr DWORD DDFLIP_EVEN = 0x00000002;
constexpr DWORD DDFLIP_ODD = 0x00000004;
constexpr DWORD DDFLIP_NOVSYNC = 0x00000008;

// WaitForVerticalBlank requests.
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;
constexpr DWORD DDWAITVB_BLOCKEND = 0x00000004;
constexpr DWORD DDWAITVB_I_TESTVB = 0x80000006;

// A four-character code as the pixel format stores it.
constexpr DWORD MAKEFOURCC(char a, char b, char c, char d) {
    return DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24);
}

// The runtime's core capabilities of a driver (the fields the system uses).
struct DDCORECAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;                 // bit 2 withholds the driver's automatic mip levels
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    BYTE reserved14[0x14];
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
    DWORD dwMinHwCodecStretch;
    DWORD dwMaxHwCodecStretch;
    BYTE reserved38[8];
};
static_assert(sizeof(DDCORECAPS) == 0x40);
static_assert(offsetof(DDCORECAPS, dwCaps2) == 0x08);
static_assert(offsetof(DDCORECAPS, dwFXCaps) == 0x10);
static_assert(offsetof(DDCORECAPS, dwMinOverlayStretch) == 0x28);
static_assert(offsetof(DDCORECAPS, dwMinHwCodecStretch) == 0x30);

// The runtime's global object of a DirectDraw driver instance.
struct DDRAWI_DIRECTDRAW_GBL {
    BYTE reserved0[0x0C];
    DDCORECAPS ddCaps;             // +0x00C; its dwCaps2 is the u32 at +0x014
    BYTE reserved1[0x3FC - 0x4C];
    DWORD dwModeStamp;             // +0x3FC: display-mode stamp kept for the surfaces
    BYTE reserved2[0x430 - 0x400];
    DWORD dwDriverRecord;          // +0x430: reserved for the display driver's SharedDriverData
    BYTE reserved3[0x10];
};
static_assert(offsetof(DDRAWI_DIRECTDRAW_GBL, ddCaps) + offsetof(DDCORECAPS, dwCaps2) == 0x14);
static_assert(offsetof(DDRAWI_DIRECTDRAW_GBL, dwModeStamp) == 0x3FC);
static_assert(offsetof(DDRAWI_DIRECTDRAW_GBL, dwDriverRecord) == 0x430);
static_assert(sizeof(DDRAWI_DIRECTDRAW_GBL) == 0x444);
typedef DDRAWI_DIRECTDRAW_GBL* LPDDRAWI_DIRECTDRAW_GBL;

// The global-more object: lies directly in front of a surface's global object.
struct DDRAWI_DDRAWSURFACE_GBL_MORE {
    DWORD dwSize;
    DWORD* lpPageTable;            // physical page addresses of a locked system-memory surface
    DWORD dwPageCount;
    FLATPTR fpPhysicalVidMem;      // the surface as the chip sees it (AGP surfaces)
    DWORD dwContentsStamp;         // changed by the runtime whenever the surface's contents change
    DWORD dwDriverReserved;        // the driver's own word (a contents stamp it has seen)
};
static_assert(sizeof(DDRAWI_DDRAWSURFACE_GBL_MORE) == 24);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL_MORE, lpPageTable) == 4);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL_MORE, dwPageCount) == 8);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL_MORE, fpPhysicalVidMem) == 12);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL_MORE, dwContentsStamp) == 16);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL_MORE, dwDriverReserved) == 20);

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
    union {
        LONG lPitch;
        DWORD dwLinearSize;        // an execute buffer's size in bytes
    };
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
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, dwLinearSize) == 0x18);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, wHeight) == 0x1C);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, wWidth) == 0x1E);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, dwReserved1) == 0x20);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_GBL, ddpfSurface) == 0x24);
typedef DDRAWI_DDRAWSURFACE_GBL* LPDDRAWI_DDRAWSURFACE_GBL;

// The global-more object of a surface's global object.
inline DDRAWI_DDRAWSURFACE_GBL_MORE* GET_LPDDRAWSURFACE_GBL_MORE(DDRAWI_DDRAWSURFACE_GBL* gbl) {
    return reinterpret_cast<DDRAWI_DDRAWSURFACE_GBL_MORE*>(gbl) - 1;
}

// The surface-more object of a local object.
struct DDRAWI_DDRAWSURFACE_MORE {
    DWORD dwSize;
    DWORD dwMipMapCount;           // levels of a mip chain, kept on its first level
    BYTE reserved08[8];
};
static_assert(sizeof(DDRAWI_DDRAWSURFACE_MORE) == 16);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_MORE, dwMipMapCount) == 4);

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
static_assert(sizeof(RECTL) == 16);

// A palette's global object: its entries, the size and alpha flags, and the contents stamp the
// runtime changes whenever the entries change.
constexpr DWORD DDRAWIPAL_256 = 0x00000001;    // 256 entries
constexpr DWORD DDRAWIPAL_16 = 0x00000002;     // 16 entries
constexpr DWORD DDRAWIPAL_4 = 0x00000004;      // 4 entries
constexpr DWORD DDRAWIPAL_2 = 0x00000008;      // 2 entries
constexpr DWORD DDRAWIPAL_ALPHA = 0x00000010;  // peFlags holds each entry's alpha
struct DDRAWI_DDRAWPALETTE_GBL {
    DWORD dwRefCnt;
    DWORD dwFlags;                 // DDRAWIPAL_*
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    PALETTEENTRY* lpColorTable;
    DWORD dwContentsStamp;
    DWORD dwReserved1;             // the driver's own word
};
static_assert(sizeof(DDRAWI_DDRAWPALETTE_GBL) == 24);
static_assert(offsetof(DDRAWI_DDRAWPALETTE_GBL, dwFlags) == 4);
static_assert(offsetof(DDRAWI_DDRAWPALETTE_GBL, lpDD) == 8);
static_assert(offsetof(DDRAWI_DDRAWPALETTE_GBL, lpColorTable) == 12);
static_assert(offsetof(DDRAWI_DDRAWPALETTE_GBL, dwContentsStamp) == 16);
static_assert(offsetof(DDRAWI_DDRAWPALETTE_GBL, dwReserved1) == 20);
typedef DDRAWI_DDRAWPALETTE_GBL* LPDDRAWI_DDRAWPALETTE_GBL;

struct DDRAWI_DDRAWSURFACE_LCL;
// One link of a surface's attachment list.
struct ATTACHLIST {
    ATTACHLIST* lpLink;            // the next link
    DDRAWI_DDRAWSURFACE_LCL* lpAttached;
};
static_assert(sizeof(ATTACHLIST) == 8);

// A surface's local object (one per interface).
struct DDRAWI_DDRAWSURFACE_LCL {
    LPDDRAWI_DDRAWSURFACE_GBL lpGbl;
    DWORD dwFlags;                 // DDRAWISURF_*
    DDSCAPS ddsCaps;
    DDRAWI_DDRAWSURFACE_MORE* lpSurfMore;
    ATTACHLIST* lpAttachList;      // surfaces attached to this one (a mip chain: the next level)
    ATTACHLIST* lpAttachListFrom;  // surfaces this one is attached to (a mip level: the larger one)
    DWORD dwBackBufferCount;       // a flipping chain's front surface: its back buffers
    DDCOLORKEY ddckCKSrcBlt;
    LPDDRAWI_DDRAWPALETTE_GBL lpDDPalette;  // the palette attached to the surface, or null
    DDCOLORKEY ddckCKSrcOverlay;   // an overlay's source key
    DDCOLORKEY ddckCKDestOverlay;  // the destination key of overlays shown on this surface
    RECTL rcOverlaySrc;            // the overlay's source and destination rectangles
    RECTL rcOverlayDest;
};
static_assert(sizeof(DDRAWI_DDRAWSURFACE_LCL) == 0x58);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, lpGbl) == 0x00);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, dwFlags) == 0x04);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, ddsCaps) == 0x08);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, lpSurfMore) == 0x0C);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, lpAttachList) == 0x10);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, lpAttachListFrom) == 0x14);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, dwBackBufferCount) == 0x18);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, ddckCKSrcBlt) == 0x1C);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, lpDDPalette) == 0x24);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, ddckCKSrcOverlay) == 0x28);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, ddckCKDestOverlay) == 0x30);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, rcOverlaySrc) == 0x38);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_LCL, rcOverlayDest) == 0x48);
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
struct DDHAL_LOCKDATA;
struct DDHAL_SETCOLORKEYDATA;
struct DDHAL_UPDATEOVERLAYDATA;
struct DDHAL_SETOVERLAYPOSITIONDATA;
struct DDHAL_SETEXCLUSIVEMODEDATA;
struct DDHAL_GETDRIVERINFODATA;

// ---- Surface creation and destruction ---------------------------------------------------------
struct DDHAL_CANCREATESURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DDSURFACEDESC* lpDDSurfaceDesc;
    DWORD bIsDifferentPixelFormat;
    HRESULT ddRVal;
    void* CanCreateSurface;
};
static_assert(sizeof(DDHAL_CANCREATESURFACEDATA) == 20);
static_assert(offsetof(DDHAL_CANCREATESURFACEDATA, lpDDSurfaceDesc) == 4);
static_assert(offsetof(DDHAL_CANCREATESURFACEDATA, bIsDifferentPixelFormat) == 8);
static_assert(offsetof(DDHAL_CANCREATESURFACEDATA, ddRVal) == 12);

struct DDHAL_CREATESURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DDSURFACEDESC* lpDDSurfaceDesc;
    LPDDRAWI_DDRAWSURFACE_LCL* lplpSList;  // the surfaces to create, dwSCnt of them
    DWORD dwSCnt;
    HRESULT ddRVal;
    void* CreateSurface;
};
static_assert(sizeof(DDHAL_CREATESURFACEDATA) == 24);
static_assert(offsetof(DDHAL_CREATESURFACEDATA, lpDDSurfaceDesc) == 4);
static_assert(offsetof(DDHAL_CREATESURFACEDATA, lplpSList) == 8);
static_assert(offsetof(DDHAL_CREATESURFACEDATA, dwSCnt) == 12);
static_assert(offsetof(DDHAL_CREATESURFACEDATA, ddRVal) == 16);

struct DDHAL_DESTROYSURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    HRESULT ddRVal;
    void* DestroySurface;
};
static_assert(sizeof(DDHAL_DESTROYSURFACEDATA) == 16);
static_assert(offsetof(DDHAL_DESTROYSURFACEDATA, lpDDSurface) == 4);
static_assert(offsetof(DDHAL_DESTROYSURFACEDATA, ddRVal) == 8);

// ---- Blt -----------------------------------------------------------------------------------

// The blit's effects: raster operation, fill colour (or depth), colour keys, pattern.
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;                   // bits 16-23: the raster operation
    DWORD dwDDROP;
    DWORD dwFillColor;             // also the depth of a depth fill
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSPattern;
};
static_assert(sizeof(DDBLTFX) == 0x28);
static_assert(offsetof(DDBLTFX, dwROP) == 0x08);
static_assert(offsetof(DDBLTFX, dwDDROP) == 0x0C);
static_assert(offsetof(DDBLTFX, dwFillColor) == 0x10);
static_assert(offsetof(DDBLTFX, ddckSrcColorkey) == 0x1C);
static_assert(offsetof(DDBLTFX, lpDDSPattern) == 0x24);

struct DDHAL_BLTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDDestSurface;
    RECTL rDest;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSrcSurface;
    RECTL rSrc;
    DWORD dwFlags;                 // DDBLT_*
    DWORD dwROPFlags;
    DDBLTFX bltFX;
    HRESULT ddRVal;
    void* Blt;
};
static_assert(sizeof(DDHAL_BLTDATA) == 0x64);
static_assert(offsetof(DDHAL_BLTDATA, lpDDDestSurface) == 0x04);
static_assert(offsetof(DDHAL_BLTDATA, rDest) == 0x08);
static_assert(offsetof(DDHAL_BLTDATA, lpDDSrcSurface) == 0x18);
static_assert(offsetof(DDHAL_BLTDATA, rSrc) == 0x1C);
static_assert(offsetof(DDHAL_BLTDATA, dwFlags) == 0x2C);
static_assert(offsetof(DDHAL_BLTDATA, bltFX) == 0x34);
static_assert(offsetof(DDHAL_BLTDATA, ddRVal) == 0x5C);

struct DDHAL_GETBLTSTATUSDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD dwFlags;                 // DDGBS_*
    HRESULT ddRVal;
    void* GetBltStatus;
};
static_assert(sizeof(DDHAL_GETBLTSTATUSDATA) == 20);
static_assert(offsetof(DDHAL_GETBLTSTATUSDATA, lpDDSurface) == 4);
static_assert(offsetof(DDHAL_GETBLTSTATUSDATA, dwFlags) == 8);
static_assert(offsetof(DDHAL_GETBLTSTATUSDATA, ddRVal) == 12);

// ---- Lock and Unlock ---------------------------------------------------------------------------
struct DDHAL_LOCKDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD bHasRect;                // rArea is valid
    RECTL rArea;
    LPVOID lpSurfData;             // the pointer the application receives (when handled)
    HRESULT ddRVal;
    void* Lock;
};
static_assert(sizeof(DDHAL_LOCKDATA) == 0x28);
static_assert(offsetof(DDHAL_LOCKDATA, lpDDSurface) == 0x04);
static_assert(offsetof(DDHAL_LOCKDATA, bHasRect) == 0x08);
static_assert(offsetof(DDHAL_LOCKDATA, rArea) == 0x0C);
static_assert(offsetof(DDHAL_LOCKDATA, lpSurfData) == 0x1C);
static_assert(offsetof(DDHAL_LOCKDATA, ddRVal) == 0x20);

struct DDHAL_UNLOCKDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    HRESULT ddRVal;
    void* Unlock;
};
static_assert(sizeof(DDHAL_UNLOCKDATA) == 16);
static_assert(offsetof(DDHAL_UNLOCKDATA, lpDDSurface) == 4);
static_assert(offsetof(DDHAL_UNLOCKDATA, ddRVal) == 8);

// ---- Flip, vertical blank, scan line -----------------------------------------------------------
struct DDHAL_FLIPDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpSurfCurr;  // the surface shown now
    LPDDRAWI_DDRAWSURFACE_LCL lpSurfTarg;  // the surface to show
    DWORD dwFlags;                         // DDFLIP_*
    HRESULT ddRVal;
    void* Flip;
};
static_assert(sizeof(DDHAL_FLIPDATA) == 24);
static_assert(offsetof(DDHAL_FLIPDATA, lpSurfCurr) == 4);
static_assert(offsetof(DDHAL_FLIPDATA, lpSurfTarg) == 8);
static_assert(offsetof(DDHAL_FLIPDATA, dwFlags) == 12);
static_assert(offsetof(DDHAL_FLIPDATA, ddRVal) == 16);

struct DDHAL_GETFLIPSTATUSDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD dwFlags;                 // DDGFS_*
    HRESULT ddRVal;
    void* GetFlipStatus;
};
static_assert(sizeof(DDHAL_GETFLIPSTATUSDATA) == 20);
static_assert(offsetof(DDHAL_GETFLIPSTATUSDATA, lpDDSurface) == 4);
static_assert(offsetof(DDHAL_GETFLIPSTATUSDATA, dwFlags) == 8);
static_assert(offsetof(DDHAL_GETFLIPSTATUSDATA, ddRVal) == 12);

struct DDHAL_WAITFORVERTICALBLANKDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DWORD dwFlags;                 // DDWAITVB_*
    DWORD bIsInVB;
    DWORD hEvent;
    HRESULT ddRVal;
    void* WaitForVerticalBlank;
};
static_assert(sizeof(DDHAL_WAITFORVERTICALBLANKDATA) == 24);
static_assert(offsetof(DDHAL_WAITFORVERTICALBLANKDATA, dwFlags) == 4);
static_assert(offsetof(DDHAL_WAITFORVERTICALBLANKDATA, bIsInVB) == 8);
static_assert(offsetof(DDHAL_WAITFORVERTICALBLANKDATA, ddRVal) == 16);

struct DDHAL_GETSCANLINEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DWORD dwScanLine;
    HRESULT ddRVal;
    void* GetScanLine;
};
static_assert(sizeof(DDHAL_GETSCANLINEDATA) == 16);
static_assert(offsetof(DDHAL_GETSCANLINEDATA, dwScanLine) == 4);
static_assert(offsetof(DDHAL_GETSCANLINEDATA, ddRVal) == 8);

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
// runtime: the capability template's words in order, then the two 16-bit filter-tap counts.
struct DDVIDEOPORTCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxWidth;
    DWORD dwMaxVBIWidth;
    DWORD dwMaxHeight;
    DWORD dwVideoPortID;
    DWORD dwCaps;
    DWORD dwFX;                           // DDVPFX_*
    DWORD dwNumAutoFlipSurfaces;
    DWORD dwAlignVideoPortBoundary;
    DWORD dwAlignVideoPortPrescaleWidth;
    DWORD dwAlignVideoPortCropBoundary;
    DWORD dwAlignVideoPortCropWidth;
    DWORD dwPreshrinkXStep;
    DWORD dwPreshrinkYStep;
    DWORD dwNumVBIAutoFlipSurfaces;
    DWORD dwNumPreferredAutoflip;
    WORD wNumFilterTapsX;
    WORD wNumFilterTapsY;
};
static_assert(sizeof(DDVIDEOPORTCAPS) == 72);
static_assert(offsetof(DDVIDEOPORTCAPS, dwSize) == 0);
static_assert(offsetof(DDVIDEOPORTCAPS, dwFlags) == 4);
static_assert(offsetof(DDVIDEOPORTCAPS, dwFX) == 0x1C);
static_assert(offsetof(DDVIDEOPORTCAPS, dwNumAutoFlipSurfaces) == 0x20);
static_assert(offsetof(DDVIDEOPORTCAPS, dwPreshrinkYStep) == 0x38);
static_assert(offsetof(DDVIDEOPORTCAPS, dwNumVBIAutoFlipSurfaces) == 0x3C);
static_assert(offsetof(DDVIDEOPORTCAPS, dwNumPreferredAutoflip) == 0x40);
static_assert(offsetof(DDVIDEOPORTCAPS, wNumFilterTapsX) == 0x44);

// The runtime's video-memory allocator: a block of `width` bytes by `height` rows from heap
// `heap` (the local heaps first, then the non-local one), 0 when it does not fit.
FLATPTR WINAPI DDHAL32_VidMemAlloc(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, DWORD width, DWORD height);
void WINAPI DDHAL32_VidMemFree(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, FLATPTR memory);
