// CanCreateSurface: whether a requested pixel format and set of capabilities can be served.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_options.h"
#include "driver/ddraw/busmaster_apps.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/surface.h"

namespace {

// When this bit is set, 32-bit 888 RGB overlays are refused.
constexpr std::uint32_t kNo32BitRgbOverlays = 1u << 3;  // SharedDriverData +0x3C2

bool is_rgb(const DDPIXELFORMAT& pf) { return (pf.dwFlags & DDPF_RGB) != 0; }
// Masks must match exactly; the alpha mask is not looked at.
bool masks(const DDPIXELFORMAT& pf, DWORD r, DWORD g, DWORD b) {
    return pf.dwRBitMask == r && pf.dwGBitMask == g && pf.dwBBitMask == b;
}
bool rgb555(const DDPIXELFORMAT& pf) { return masks(pf, 0x7C00, 0x3E0, 0x1F); }
bool rgb565(const DDPIXELFORMAT& pf) { return masks(pf, 0xF800, 0x7E0, 0x1F); }
bool rgb888(const DDPIXELFORMAT& pf) { return masks(pf, 0xFF0000, 0xFF00, 0xFF); }

// The busmaster capture checks: a second capture overlay, and the programs listed for capture.
HRESULT busmaster_verdict(SharedDriverData* sd, DWORD caps) {
    // The checks apply only on hardware with the busmaster capture flag, and never to video port
    // surfaces.
    if (!(sdd::HardwareFlags.get(sd) & hwflag::BusmasterCapture) || (caps & DDSCAPS_VIDEOPORT)) return DD_OK;
    const bool capture_overlay = (sdd::AppCompatFlags.get(sd) & appcompat::BusmasterCaptureOverlay) != 0;
    if (capture_overlay && (caps & DDSCAPS_OVERLAY)) return DDERR_OUTOFVIDEOMEMORY;
    // A program on the Flip list is refused whatever it asks for. The Timer list applies only
    // under driver flag bit 1 and without the capture-overlay flag.
    if (ApplicationListed("Flip")) return DDERR_INVALIDPIXELFORMAT;
    CmdBufState* cb = sdd::CmdBuf.get(sd);
    if (cb && (cbs::DriverFlags.get(cb) & 0x2) && !capture_overlay && ApplicationListed("Timer"))
        return DDERR_INVALIDPIXELFORMAT;
    return DD_OK;
}

// A format other than the primary's. Answers DD_OK for an accepted format; `go_on` is set for a
// format that the remaining checks decide.
HRESULT format_verdict(SharedDriverData* sd, DWORD caps, DDPIXELFORMAT& pf, bool* go_on) {
    // There are three outcomes: DD_OK with go_on still false accepts outright, any other code
    // refuses, and DD_OK with go_on set hands the request on. YUY2, UYVY and compressed texture
    // codes also rewrite the caller's dwRGBBitCount, to 16 and 4 respectively.
    const bool four_cc = (pf.dwFlags & DDPF_FOURCC) != 0;
    if (caps & DDSCAPS_OVERLAY) {
        if (four_cc) {
            if (pf.dwFourCC == fourcc::YUY2 || pf.dwFourCC == fourcc::UYVY) {
                pf.dwRGBBitCount = 16;
                return DD_OK;
            }
            if (pf.dwFourCC == fourcc::MCZq)
                return (caps & (DDSCAPS_COMPLEX | DDSCAPS_FLIP)) ? DDERR_INVALIDCAPS : DD_OK;
            return DDERR_INVALIDPIXELFORMAT;
        }
        if ((pf.dwFlags & DDPF_PALETTEINDEXED8) || !is_rgb(pf)) return DDERR_INVALIDPIXELFORMAT;
        if (pf.dwRGBBitCount == 16 && (rgb555(pf) || rgb565(pf))) return DD_OK;
        if (pf.dwRGBBitCount == 32 && rgb888(pf))
            return (sdd::OverlayFlags.get(sd) & kNo32BitRgbOverlays) ? DDERR_INVALIDPIXELFORMAT : DD_OK;
        // RGB overlays at 16 or 32 bits with other masks fall through to the remaining checks.
        if (pf.dwRGBBitCount == 16 || pf.dwRGBBitCount == 32) {
            *go_on = true;
            return DD_OK;
        }
        return DDERR_INVALIDPIXELFORMAT;
    }
    if (caps & DDSCAPS_ALPHA)
        return is_rgb(pf) && pf.dwRGBBitCount == 16 && rgb555(pf) ? DD_OK : DDERR_INVALIDPIXELFORMAT;
    if (caps & DDSCAPS_ZBUFFER) {
        const DWORD bits = pf.dwRGBBitCount;
        if (is_rgb(pf)) return bits == 16 || bits == 32 ? DD_OK : DDERR_INVALIDPIXELFORMAT;
        // Stencil formats need 32 bits. A plain Z format takes 16 bits, or 32 with the ZB option.
        if (pf.dwFlags & DDPF_STENCILBUFFER) return bits == 32 ? DD_OK : DDERR_INVALIDPIXELFORMAT;
        if (pf.dwFlags & DDPF_ZBUFFER) {
            const bool deep_z = (sdd::DriverOptions.get(sd) & opt::ZB) != 0;
            return bits == 16 || (bits == 32 && deep_z) ? DD_OK : DDERR_INVALIDPIXELFORMAT;
        }
        return DDERR_INVALIDPIXELFORMAT;
    }
    if (caps & DDSCAPS_TEXTURE) {
        // Palette-8 or RGB textures are taken at any depth but 24.
        if (!four_cc && ((pf.dwFlags & DDPF_PALETTEINDEXED8) || is_rgb(pf)))
            return pf.dwRGBBitCount != 24 ? DD_OK : DDERR_INVALIDPIXELFORMAT;
        const DWORD code = pf.dwFourCC;
        if (four_cc && (code == fourcc::ZQTC || code == fourcc::DXT1 || code == fourcc::DXT2 || code == fourcc::DXT3 ||
                        code == fourcc::DXT4 || code == fourcc::DXT5)) {
            pf.dwRGBBitCount = 4;
            return DD_OK;
        }
        return DDERR_INVALIDPIXELFORMAT;
    }
    const DWORD plain = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    // Anything else is accepted only as a VBID surface that is both offscreen plain and in video
    // memory.
    return (caps & plain) == plain && four_cc && pf.dwFourCC == fourcc::VBID ? DD_OK : DDERR_INVALIDPIXELFORMAT;
}

HRESULT verdict(SharedDriverData* sd, DDHAL_CANCREATESURFACEDATA* data) {
    DDSURFACEDESC* desc = data->lpDDSurfaceDesc;
    const DWORD caps = desc->ddsCaps.dwCaps;
    // Any overlay is refused while another one exists.
    if ((caps & DDSCAPS_OVERLAY) && sdd::OverlayCount.get(sd) != 0) return DDERR_OUTOFVIDEOMEMORY;
    HRESULT r = busmaster_verdict(sd, caps);
    if (r != DD_OK) return r;
    if (data->bIsDifferentPixelFormat) {
        bool go_on = false;
        r = format_verdict(sd, caps, desc->ddpfPixelFormat, &go_on);
        // A format accepted outright returns here, so it skips the non-local check below.
        if (r != DD_OK || !go_on) return r;
    }
    if ((caps & DDSCAPS_NONLOCALVIDMEM) && !(caps & DDSCAPS_TEXTURE)) return DDERR_OUTOFVIDEOMEMORY;
    return DD_OK;
}

}  // namespace

DWORD WINAPI CanCreateSurface(DDHAL_CANCREATESURFACEDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    // A null data pointer is left unhandled. A missing driver record or surface description is
    // answered with DDERR_INVALIDPARAMS.
    data->ddRVal = sd && data->lpDDSurfaceDesc ? verdict(sd, data) : DDERR_INVALIDPARAMS;
    return DDHAL_DRIVER_HANDLED;
}
