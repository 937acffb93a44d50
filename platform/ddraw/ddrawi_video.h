// The DirectDraw driver interface of overlays, colour controls and video ports: the HAL data
// records of their callbacks, the overlay effects, the colour-control, video-port description,
// information, connection and bandwidth records, and their flags. Sizes the driver's
// documentation gives (a connection entry 32 bytes, a bandwidth record 32 bytes, the capabilities
// 72 bytes) are checked; for the rest the i686 layout this stand-in hands to the driver is. The
// flag values are this stand-in's own where the documentation gives none; the driver only tests
// them by name.
#pragma once

#include <cstddef>

#include "platform/ddraw/ddrawi.h"

// ---- Overlays ---------------------------------------------------------------------------------
// UpdateOverlay flags.
constexpr DWORD DDOVER_ALPHADEST = 0x00000001;
constexpr DWORD DDOVER_ALPHADESTCONSTOVERRIDE = 0x00000002;
constexpr DWORD DDOVER_ALPHASRC = 0x00000004;
constexpr DWORD DDOVER_ALPHASRCCONSTOVERRIDE = 0x00000008;
constexpr DWORD DDOVER_HIDE = 0x00000010;
constexpr DWORD DDOVER_KEYDEST = 0x00000020;
constexpr DWORD DDOVER_KEYDESTOVERRIDE = 0x00000040;
constexpr DWORD DDOVER_KEYSRC = 0x00000080;
constexpr DWORD DDOVER_KEYSRCOVERRIDE = 0x00000100;
constexpr DWORD DDOVER_SHOW = 0x00000200;
constexpr DWORD DDOVER_DDFX = 0x00000400;
constexpr DWORD DDOVER_INTERLEAVED = 0x00000800;
constexpr DWORD DDOVER_BOB = 0x00001000;
constexpr DWORD DDOVER_AUTOFLIP = 0x00002000;

// SetColorKey flags.
constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;  // the key is a range in a colour space
constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
constexpr DWORD DDCKEY_DESTOVERLAY = 0x00000004;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDCKEY_SRCOVERLAY = 0x00000010;

// The effects of an UpdateOverlay call: constant alphas and override keys.
struct DDOVERLAYFX {
    DWORD dwSize;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConst;
    DDCOLORKEY dckDestColorkey;
    DDCOLORKEY dckSrcColorkey;
    DWORD dwDDFX;
    DWORD dwFlags;
};
static_assert(sizeof(DDOVERLAYFX) == 36);
static_assert(offsetof(DDOVERLAYFX, dwAlphaDestConst) == 4);
static_assert(offsetof(DDOVERLAYFX, dwAlphaSrcConst) == 8);
static_assert(offsetof(DDOVERLAYFX, dckDestColorkey) == 12);
static_assert(offsetof(DDOVERLAYFX, dckSrcColorkey) == 20);

struct DDHAL_SETCOLORKEYDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD dwFlags;  // DDCKEY_*
    DDCOLORKEY ckNew;
    HRESULT ddRVal;
    void* SetColorKey;
};
static_assert(sizeof(DDHAL_SETCOLORKEYDATA) == 28);
static_assert(offsetof(DDHAL_SETCOLORKEYDATA, lpDDSurface) == 4);
static_assert(offsetof(DDHAL_SETCOLORKEYDATA, dwFlags) == 8);
static_assert(offsetof(DDHAL_SETCOLORKEYDATA, ckNew) == 12);
static_assert(offsetof(DDHAL_SETCOLORKEYDATA, ddRVal) == 20);

struct DDHAL_UPDATEOVERLAYDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDDestSurface;  // the surface the overlay is shown on
    RECTL rDest;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSrcSurface;   // the overlay
    RECTL rSrc;
    DWORD dwFlags;  // DDOVER_*
    DDOVERLAYFX overlayFX;
    HRESULT ddRVal;
    void* UpdateOverlay;
};
static_assert(sizeof(DDHAL_UPDATEOVERLAYDATA) == 0x5C);
static_assert(offsetof(DDHAL_UPDATEOVERLAYDATA, lpDDDestSurface) == 0x04);
static_assert(offsetof(DDHAL_UPDATEOVERLAYDATA, rDest) == 0x08);
static_assert(offsetof(DDHAL_UPDATEOVERLAYDATA, lpDDSrcSurface) == 0x18);
static_assert(offsetof(DDHAL_UPDATEOVERLAYDATA, rSrc) == 0x1C);
static_assert(offsetof(DDHAL_UPDATEOVERLAYDATA, dwFlags) == 0x2C);
static_assert(offsetof(DDHAL_UPDATEOVERLAYDATA, overlayFX) == 0x30);
static_assert(offsetof(DDHAL_UPDATEOVERLAYDATA, ddRVal) == 0x54);

struct DDHAL_SETOVERLAYPOSITIONDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSrcSurface;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDDestSurface;
    LONG lXPos;
    LONG lYPos;
    HRESULT ddRVal;
    void* SetOverlayPosition;
};
static_assert(sizeof(DDHAL_SETOVERLAYPOSITIONDATA) == 28);
static_assert(offsetof(DDHAL_SETOVERLAYPOSITIONDATA, lXPos) == 12);
static_assert(offsetof(DDHAL_SETOVERLAYPOSITIONDATA, lYPos) == 16);
static_assert(offsetof(DDHAL_SETOVERLAYPOSITIONDATA, ddRVal) == 20);

// The kernel callback that tells kernel-mode clients where a surface lies.
struct DDHAL_SYNCSURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD dwSurfaceOffset;  // the surface's offset from the video-memory base
    DWORD fpLockPtr;
    LONG lPitch;
    DWORD dwOverlayOffset;  // the offset the overlay shows
    DWORD dwDriverReserved1;
    DWORD dwDriverReserved2;
    DWORD dwDriverReserved3;
    HRESULT ddRVal;
};
static_assert(sizeof(DDHAL_SYNCSURFACEDATA) == 40);
static_assert(offsetof(DDHAL_SYNCSURFACEDATA, dwSurfaceOffset) == 8);
static_assert(offsetof(DDHAL_SYNCSURFACEDATA, dwOverlayOffset) == 20);
static_assert(offsetof(DDHAL_SYNCSURFACEDATA, ddRVal) == 36);

// ---- Colour controls ----------------------------------------------------------------------------
constexpr DWORD DDCOLOR_BRIGHTNESS = 0x00000001;
constexpr DWORD DDCOLOR_CONTRAST = 0x00000002;
constexpr DWORD DDCOLOR_HUE = 0x00000004;
constexpr DWORD DDCOLOR_SATURATION = 0x00000008;
constexpr DWORD DDRAWI_GETCOLOR = 0x00000001;
constexpr DWORD DDRAWI_SETCOLOR = 0x00000002;

// Brightness 0..10000, contrast and saturation 0..20000, hue -180..180 degrees.
struct DDCOLORCONTROL {
    DWORD dwSize;
    DWORD dwFlags;  // DDCOLOR_*: which values are given
    LONG lBrightness;
    LONG lContrast;
    LONG lHue;
    LONG lSaturation;
    LONG lSharpness;
    LONG lGamma;
    LONG lColorEnable;
    DWORD dwReserved1;
};
static_assert(sizeof(DDCOLORCONTROL) == 40);
static_assert(offsetof(DDCOLORCONTROL, lBrightness) == 8);
static_assert(offsetof(DDCOLORCONTROL, lSaturation) == 20);

struct DDHAL_COLORCONTROLDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DDCOLORCONTROL* lpColorData;
    DWORD dwFlags;  // DDRAWI_GETCOLOR or DDRAWI_SETCOLOR
    HRESULT ddRVal;
    void* ColorControl;
};
static_assert(sizeof(DDHAL_COLORCONTROLDATA) == 24);
static_assert(offsetof(DDHAL_COLORCONTROLDATA, lpColorData) == 8);
static_assert(offsetof(DDHAL_COLORCONTROLDATA, dwFlags) == 12);
static_assert(offsetof(DDHAL_COLORCONTROLDATA, ddRVal) == 16);

// ---- Video ports --------------------------------------------------------------------------------
// Capability bits the driver adds to the second caps word of the core capabilities.
constexpr DWORD DDCAPS2_VIDEOPORT = 0x00000004;
constexpr DWORD DDCAPS2_AUTOFLIPOVERLAY = 0x00000008;
constexpr DWORD DDCAPS2_CANBOBNONINTERLEAVED = 0x00000020;
// Video-port effects (DDVIDEOPORTCAPS.dwFX).
constexpr DWORD DDVPFX_INTERLEAVE = 0x00000008;
constexpr DWORD DDVPFX_PRESHRINKY = 0x00000080;
constexpr DWORD DDVPFX_PRESHRINKYS = 0x00000800;
// Connection flags.
constexpr DWORD DDVPCONNECT_INVERTPOLARITY = 0x00000004;
// DDVIDEOPORTINFO.dwVPFlags.
constexpr DWORD DDVP_AUTOFLIP = 0x00000001;
constexpr DWORD DDVP_CROP = 0x00000002;
constexpr DWORD DDVP_INTERLEAVE = 0x00000004;
constexpr DWORD DDVP_PRESCALE = 0x00000008;
constexpr DWORD DDVP_SKIPEVENFIELDS = 0x00000010;
constexpr DWORD DDVP_SKIPODDFIELDS = 0x00000020;
constexpr DWORD DDVP_VBICONVERT = 0x00000040;
constexpr DWORD DDVP_IGNOREVBIXCROP = 0x00000080;
// UpdateVideoPort requests.
constexpr DWORD DDRAWI_VPORTSTART = 1;
constexpr DWORD DDRAWI_VPORTSTOP = 2;
constexpr DWORD DDRAWI_VPORTUPDATE = 3;
// Format kinds of the format queries.
constexpr DWORD DDVPFORMAT_VIDEO = 0x00000001;
constexpr DWORD DDVPFORMAT_VBI = 0x00000002;
// Bandwidth queries and answers.
constexpr DWORD DDVPB_VIDEOPORT = 0x00000001;
constexpr DWORD DDVPB_OVERLAY = 0x00000002;
constexpr DWORD DDVPB_TYPE = 0x00000004;
constexpr DWORD DDVPBCAPS_SOURCE = 0x00000001;
constexpr DWORD DDVPBCAPS_DESTINATION = 0x00000002;
// WaitForVideoPortSync requests.
constexpr DWORD DDVPWAIT_BEGIN = 0x00000001;
constexpr DWORD DDVPWAIT_END = 0x00000002;
constexpr DWORD DDVPWAIT_LINE = 0x00000003;
// GetVideoSignalStatus answers.
constexpr DWORD DDVPSQ_NOSIGNAL = 0x00000001;
constexpr DWORD DDVPSQ_SIGNALOK = 0x00000002;

// Connection types (guidTypeID) with a name of their own.
constexpr GUID DDVPTYPE_E_HREFH_VREFH = {0x54F39980, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
constexpr GUID DDVPTYPE_E_HREFH_VREFL = {0x92783220, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
constexpr GUID DDVPTYPE_E_HREFL_VREFH = {0xA07A02E0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
constexpr GUID DDVPTYPE_E_HREFL_VREFL = {0xE09C77E0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
constexpr GUID DDVPTYPE_CCIR656 = {0xFCA326A0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
constexpr GUID DDVPTYPE_PHILIPS = {0x332CF160, 0xDA61, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};

// How a video source connects to the port (32 bytes).
struct DDVIDEOPORTCONNECT {
    DWORD dwSize;
    DWORD dwPortWidth;  // 8 or 16 bits
    GUID guidTypeID;    // the connection type
    DWORD dwFlags;      // DDVPCONNECT_*
    DWORD dwReserved1;
};
static_assert(sizeof(DDVIDEOPORTCONNECT) == 32);
static_assert(offsetof(DDVIDEOPORTCONNECT, dwPortWidth) == 4);
static_assert(offsetof(DDVIDEOPORTCONNECT, guidTypeID) == 8);
static_assert(offsetof(DDVIDEOPORTCONNECT, dwFlags) == 24);

// The video a port receives.
struct DDVIDEOPORTDESC {
    DWORD dwSize;
    DWORD dwFieldWidth;
    DWORD dwVBIWidth;
    DWORD dwFieldHeight;
    DWORD dwMicrosecondsPerField;
    DWORD dwMaxPixelsPerSecond;
    DWORD dwVideoPortID;
    DWORD dwReserved1;
    DDVIDEOPORTCONNECT VideoPortType;
    DWORD dwReserved2;
    DWORD dwReserved3;
};
static_assert(sizeof(DDVIDEOPORTDESC) == 72);
static_assert(offsetof(DDVIDEOPORTDESC, dwFieldHeight) == 12);
static_assert(offsetof(DDVIDEOPORTDESC, VideoPortType) == 32);

// How the port is to write the video: origin in the target, crop, prescale, formats, VBI lines.
struct DDVIDEOPORTINFO {
    DWORD dwSize;
    DWORD dwOriginX;
    DWORD dwOriginY;
    DWORD dwVPFlags;  // DDVP_*
    RECTL rCrop;
    DWORD dwPrescaleWidth;
    DWORD dwPrescaleHeight;
    DDPIXELFORMAT* lpddpfInputFormat;
    DDPIXELFORMAT* lpddpfVBIInputFormat;
    DDPIXELFORMAT* lpddpfVBIOutputFormat;
    DWORD dwVBIHeight;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
static_assert(sizeof(DDVIDEOPORTINFO) == 64);
static_assert(offsetof(DDVIDEOPORTINFO, rCrop) == 16);
static_assert(offsetof(DDVIDEOPORTINFO, lpddpfInputFormat) == 40);
static_assert(offsetof(DDVIDEOPORTINFO, dwVBIHeight) == 52);

// The bandwidth a port needs (32 bytes).
struct DDVIDEOPORTBANDWIDTH {
    DWORD dwSize;
    DWORD dwCaps;  // DDVPBCAPS_*
    DWORD dwOverlay;
    DWORD dwColorkey;
    DWORD dwYInterpolate;
    DWORD dwYInterpAndColorkey;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
static_assert(sizeof(DDVIDEOPORTBANDWIDTH) == 32);

// The runtime's object of a video port.
struct DDRAWI_DDVIDEOPORT_LCL {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DDVIDEOPORTDESC ddvpDesc;
    DDVIDEOPORTINFO ddvpInfo;
    LPDDRAWI_DDRAWSURFACE_LCL lpSurface;     // the video target
    LPDDRAWI_DDRAWSURFACE_LCL lpVBISurface;  // the VBI target, null when none
    DWORD dwNumAutoflip;
    DWORD dwNumVBIAutoflip;
    const DDVIDEOPORTCAPS* lpCaps;           // the capabilities the runtime keeps for the port
};
static_assert(offsetof(DDRAWI_DDVIDEOPORT_LCL, ddvpDesc) == 4);
static_assert(offsetof(DDRAWI_DDVIDEOPORT_LCL, ddvpInfo) == 76);
static_assert(offsetof(DDRAWI_DDVIDEOPORT_LCL, lpSurface) == 140);
typedef DDRAWI_DDVIDEOPORT_LCL* LPDDRAWI_DDVIDEOPORT_LCL;

struct DDHAL_CANCREATEVPORTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DDVIDEOPORTDESC* lpDDVideoPortDesc;
    HRESULT ddRVal;
    void* CanCreateVideoPort;
};
static_assert(sizeof(DDHAL_CANCREATEVPORTDATA) == 16);

struct DDHAL_CREATEVPORTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DDVIDEOPORTDESC* lpDDVideoPortDesc;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    HRESULT ddRVal;
    void* CreateVideoPort;
};
static_assert(sizeof(DDHAL_CREATEVPORTDATA) == 20);

struct DDHAL_FLIPVPORTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    LPDDRAWI_DDRAWSURFACE_LCL lpSurfCurr;
    LPDDRAWI_DDRAWSURFACE_LCL lpSurfTarg;
    HRESULT ddRVal;
    void* FlipVideoPort;
};
static_assert(sizeof(DDHAL_FLIPVPORTDATA) == 24);

struct DDHAL_GETVPORTBANDWIDTHDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    DDPIXELFORMAT* lpddpfFormat;
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwFlags;  // DDVPB_*
    DDVIDEOPORTBANDWIDTH* lpBandwidth;
    HRESULT ddRVal;
    void* GetVideoPortBandwidth;
};
static_assert(sizeof(DDHAL_GETVPORTBANDWIDTHDATA) == 36);

struct DDHAL_GETVPORTINPUTFORMATDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    DWORD dwFlags;                 // DDVPFORMAT_*
    DDPIXELFORMAT* lpddpfFormat;   // null: only the count is asked for
    DWORD dwNumFormats;            // with a buffer: how many it holds (in), how many were copied (out)
    HRESULT ddRVal;
    void* GetVideoPortInputFormats;
};
static_assert(sizeof(DDHAL_GETVPORTINPUTFORMATDATA) == 28);

struct DDHAL_GETVPORTOUTPUTFORMATDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    DWORD dwFlags;
    DDPIXELFORMAT* lpddpfInputFormat;
    DDPIXELFORMAT* lpddpfOutputFormats;  // null: only the count is asked for
    DWORD dwNumFormats;                  // with a buffer: how many it holds (in), how many were copied (out)
    HRESULT ddRVal;
    void* GetVideoPortOutputFormats;
};
static_assert(sizeof(DDHAL_GETVPORTOUTPUTFORMATDATA) == 32);

struct DDHAL_GETVPORTFIELDDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    BOOL bField;
    HRESULT ddRVal;
    void* GetVideoPortField;
};
static_assert(sizeof(DDHAL_GETVPORTFIELDDATA) == 20);

struct DDHAL_GETVPORTLINEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    DWORD dwLine;
    HRESULT ddRVal;
    void* GetVideoPortLine;
};
static_assert(sizeof(DDHAL_GETVPORTLINEDATA) == 20);

struct DDHAL_GETVPORTCONNECTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DWORD dwPortId;
    DDVIDEOPORTCONNECT* lpConnect;  // null: only the count is asked for
    DWORD dwNumEntries;             // with a buffer: how many it holds (in), how many were written (out)
    HRESULT ddRVal;
    void* GetVideoPortConnectInfo;
};
static_assert(sizeof(DDHAL_GETVPORTCONNECTDATA) == 24);

struct DDHAL_DESTROYVPORTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    HRESULT ddRVal;
    void* DestroyVideoPort;
};
static_assert(sizeof(DDHAL_DESTROYVPORTDATA) == 16);

struct DDHAL_GETVPORTFLIPSTATUSDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    FLATPTR fpSurface;
    HRESULT ddRVal;
    void* GetVideoPortFlipStatus;
};
static_assert(sizeof(DDHAL_GETVPORTFLIPSTATUSDATA) == 16);

struct DDHAL_UPDATEVPORTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    LPDDRAWI_DDRAWSURFACE_LCL* lplpDDSurface;     // the video target, or the auto-flip surfaces
    LPDDRAWI_DDRAWSURFACE_LCL* lplpDDVBISurface;  // the VBI target(s), null when none
    DDVIDEOPORTINFO* lpVideoInfo;
    DWORD dwFlags;  // DDRAWI_VPORTSTART, DDRAWI_VPORTSTOP or DDRAWI_VPORTUPDATE
    DWORD dwNumAutoflip;
    DWORD dwNumVBIAutoflip;
    HRESULT ddRVal;
    void* UpdateVideoPort;
};
static_assert(sizeof(DDHAL_UPDATEVPORTDATA) == 40);

struct DDHAL_WAITFORVPORTSYNCDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    DWORD dwFlags;  // DDVPWAIT_*
    DWORD dwLine;
    DWORD dwTimeOut;  // milliseconds
    HRESULT ddRVal;
    void* WaitForVideoPortSync;
};
static_assert(sizeof(DDHAL_WAITFORVPORTSYNCDATA) == 28);

struct DDHAL_GETVPORTSIGNALDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    DWORD dwStatus;  // DDVPSQ_*
    HRESULT ddRVal;
    void* GetVideoSignalStatus;
};
static_assert(sizeof(DDHAL_GETVPORTSIGNALDATA) == 20);

struct DDHAL_VPORTCOLORDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    DWORD dwFlags;
    DDCOLORCONTROL* lpColorData;
    HRESULT ddRVal;
    void* ColorControl;
};
static_assert(sizeof(DDHAL_VPORTCOLORDATA) == 24);

// The kernel callback that tells kernel-mode clients where the port writes.
struct DDHAL_SYNCVIDEOPORTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDVIDEOPORT_LCL lpVideoPort;
    DWORD dwOriginOffset;
    DWORD dwHeight;
    DWORD dwVBIHeight;
    DWORD dwDriverReserved1;
    DWORD dwDriverReserved2;
    DWORD dwDriverReserved3;
    HRESULT ddRVal;
};
static_assert(sizeof(DDHAL_SYNCVIDEOPORTDATA) == 36);
static_assert(offsetof(DDHAL_SYNCVIDEOPORTDATA, dwOriginOffset) == 8);
static_assert(offsetof(DDHAL_SYNCVIDEOPORTDATA, dwDriverReserved1) == 20);
