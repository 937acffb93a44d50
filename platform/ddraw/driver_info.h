// The runtime's questions after DriverInit: GetDriverInfo's request record and the GUIDs it asks
// with, the optional callback tables and capability records it receives, and the records of the
// miscellaneous and exclusive-mode callbacks. Sizes are the driver interface's; fields are laid
// out in the order it names them, each size checked below its record.
#pragma once

#include <cstddef>

#include "platform/ddraw/ddrawi.h"

// The queries. The GUID values are this runtime's own; the driver only compares them.
namespace ddguid {
constexpr GUID Make(DWORD n) { return GUID{0x2D5F6A00u + n, 0x16A0, 0x11D3, {0x9C, 0x41, 0x00, 0x60, 0x08, 0x3E, 0x51, 0x7A}}; }
}  // namespace ddguid
inline constexpr GUID GUID_NonLocalVidMemCaps = ddguid::Make(1);
inline constexpr GUID GUID_D3DCallbacks2 = ddguid::Make(2);
inline constexpr GUID GUID_D3DExtendedCaps = ddguid::Make(3);
inline constexpr GUID GUID_MiscellaneousCallbacks = ddguid::Make(4);
inline constexpr GUID GUID_VideoPortCallbacks = ddguid::Make(5);
inline constexpr GUID GUID_VideoPortCaps = ddguid::Make(6);
inline constexpr GUID GUID_KernelCallbacks = ddguid::Make(7);
inline constexpr GUID GUID_KernelCaps = ddguid::Make(8);
inline constexpr GUID GUID_ColorControlCallbacks = ddguid::Make(9);
inline constexpr GUID GUID_D3DParseUnknownCommandCallback = ddguid::Make(10);
inline constexpr GUID GUID_D3DCallbacks3 = ddguid::Make(11);
inline constexpr GUID GUID_ZPixelFormats = ddguid::Make(12);
// Queries this driver does not answer (the runtime asks them too).
inline constexpr GUID GUID_MotionCompCallbacks = ddguid::Make(13);
inline constexpr GUID GUID_D3DCallbacks = ddguid::Make(14);

struct DDHAL_GETDRIVERINFODATA {
    DWORD dwSize;
    DWORD dwFlags;
    GUID guidInfo;
    DWORD dwExpectedSize;      // bytes the runtime's buffer holds
    LPVOID lpvData;
    DWORD dwActualSize;        // out
    HRESULT ddRVal;            // out
    DWORD dwContext;           // the record DriverInit answered (0: the driver's own)
};
static_assert(sizeof(DDHAL_GETDRIVERINFODATA) == 44);
static_assert(offsetof(DDHAL_GETDRIVERINFODATA, guidInfo) == 8);
static_assert(offsetof(DDHAL_GETDRIVERINFODATA, dwExpectedSize) == 24);
static_assert(offsetof(DDHAL_GETDRIVERINFODATA, lpvData) == 28);
static_assert(offsetof(DDHAL_GETDRIVERINFODATA, ddRVal) == 36);

// ---- Miscellaneous callbacks ------------------------------------------------------------------
// The alignment of one kind of surface in a heap.
struct SURFACEALIGNMENT {
    DWORD dwStartAlignment;
    DWORD dwPitchAlignment;
};
struct HEAPALIGNMENT {
    DWORD dwSize;
    DDSCAPS ddsCaps;           // the kinds of surface the record is valid for
    DWORD dwReserved;
    SURFACEALIGNMENT ExecuteBuffer;
    SURFACEALIGNMENT Overlay;
    SURFACEALIGNMENT Texture;
    SURFACEALIGNMENT ZBuffer;
    SURFACEALIGNMENT AlphaBuffer;
    SURFACEALIGNMENT Offscreen;
    SURFACEALIGNMENT FlipTarget;
};
static_assert(sizeof(HEAPALIGNMENT) == 68);

struct DDHAL_GETHEAPALIGNMENTDATA {
    DWORD dwInstance;
    DWORD dwHeap;
    HRESULT ddRVal;
    LPVOID GetHeapAlignment;
    HEAPALIGNMENT Alignment;
};
static_assert(sizeof(DDHAL_GETHEAPALIGNMENTDATA) == 84);

struct DDHAL_UPDATENONLOCALHEAPDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DWORD dwHeap;
    FLATPTR fpGARTLin;
    FLATPTR fpGARTDev;
    DWORD ulPolicyMaxBytes;
    HRESULT ddRVal;
    LPVOID UpdateNonLocalHeap;
};
static_assert(sizeof(DDHAL_UPDATENONLOCALHEAPDATA) == 28);

struct DDHAL_SETEXCLUSIVEMODEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DWORD dwEnterExcl;         // non-zero: entering exclusive mode
    DWORD dwReserved;
    HRESULT ddRVal;
    LPVOID SetExclusiveMode;
};
static_assert(sizeof(DDHAL_SETEXCLUSIVEMODEDATA) == 20);

// ---- The optional tables ------------------------------------------------------------------------
template <typename Data>
using DDHAL_CALLBACK = DWORD(WINAPI*)(Data*);

struct DDHAL_DDMISCELLANEOUSCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    LPVOID GetAvailDriverMemory;
    DDHAL_CALLBACK<DDHAL_UPDATENONLOCALHEAPDATA> UpdateNonLocalHeap;
    DDHAL_CALLBACK<DDHAL_GETHEAPALIGNMENTDATA> GetHeapAlignment;
    LPVOID GetSysmemBltStatus;
};
static_assert(sizeof(DDHAL_DDMISCELLANEOUSCALLBACKS) == 24);

// The kernel, colour-control and video-port tables hold the addresses of callbacks whose records
// belong to the overlay and video-port interfaces.
struct DDHAL_DDKERNELCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    LPVOID SyncSurfaceData;
    LPVOID SyncVideoPortData;
};
static_assert(sizeof(DDHAL_DDKERNELCALLBACKS) == 16);

struct DDHAL_DDCOLORCONTROLCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    LPVOID ColorControl;
};
static_assert(sizeof(DDHAL_DDCOLORCONTROLCALLBACKS) == 12);

struct DDHAL_DDVIDEOPORTCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    LPVOID CanCreateVideoPort;
    LPVOID CreateVideoPort;
    LPVOID FlipVideoPort;
    LPVOID GetVideoPortBandwidth;
    LPVOID GetVideoPortInputFormats;
    LPVOID GetVideoPortOutputFormats;
    LPVOID lpReserved1;
    LPVOID GetVideoPortField;
    LPVOID GetVideoPortLine;
    LPVOID GetVideoPortConnectInfo;
    LPVOID DestroyVideoPort;
    LPVOID GetVideoPortFlipStatus;
    LPVOID UpdateVideoPort;
    LPVOID WaitForVideoPortSync;
    LPVOID GetVideoSignalStatus;
    LPVOID ColorControl;
};
static_assert(sizeof(DDHAL_DDVIDEOPORTCALLBACKS) == 72);
static_assert(offsetof(DDHAL_DDVIDEOPORTCALLBACKS, GetVideoPortField) == 36);
static_assert(offsetof(DDHAL_DDVIDEOPORTCALLBACKS, ColorControl) == 68);

// Capabilities of blits from non-local (AGP) video memory.
struct DDNONLOCALVIDMEMCAPS {
    DWORD dwSize;
    DWORD dwNLVBCaps;
    DWORD dwNLVBCaps2;
    DWORD dwNLVBCKeyCaps;
    DWORD dwNLVBFXCaps;
    DWORD dwNLVBRops[8];       // one bit per raster operation (bits 16-23 of its code)
};
static_assert(sizeof(DDNONLOCALVIDMEMCAPS) == 52);
static_assert(offsetof(DDNONLOCALVIDMEMCAPS, dwNLVBRops) == 20);
