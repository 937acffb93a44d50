// The overlay drawn onto the screen by the 3D engine: the source rectangle UpdateOverlay kept on
// the surface, stretched into its destination rectangle in vertical bands that the engine's
// texture fetch can take (810 source columns of YUV, 540 of RGB), each band's block written
// straight to the command port once the FIFO has room for it.
#include "driver/ddraw/overlay_unlock.h"

#include <algorithm>

#include "driver/core/cmdbuf_state.h"
#include "driver/ddraw/engine_stretch.h"
#include "driver/ddraw/surface.h"

namespace {

constexpr std::uint32_t kYuvBandColumns = 810, kRgbBandColumns = 540;
constexpr std::uint32_t kSourceCopy = 0xCC;

bool usable(const RECTL& r) { return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top; }

// The screen as a surface: the display memory's start, the mode's size and line pitch, the
// primary's format (a record without a format of its own).
struct Screen {
    DDRAWI_DDRAWSURFACE_GBL gbl;
    DDRAWI_DDRAWSURFACE_LCL lcl;
};
void describe_screen(DDRAWI_DIRECTDRAW_GBL* dd, SharedDriverData* sd, Screen* s) {
    s->gbl = DDRAWI_DDRAWSURFACE_GBL{};
    s->gbl.lpDD = dd;
    s->gbl.fpVidMem = sdd::VideoMemoryBase.get(sd);
    s->gbl.lPitch = static_cast<LONG>(sdd::ModePitch.get(sd));
    s->gbl.wWidth = static_cast<WORD>(sdd::ModeWidth.get(sd));
    s->gbl.wHeight = static_cast<WORD>(sdd::ModeHeight.get(sd));
    s->lcl = DDRAWI_DDRAWSURFACE_LCL{};
    s->lcl.lpGbl = &s->gbl;
    s->lcl.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
}

}  // namespace

void DrawOverlayOnScreen(DDRAWI_DIRECTDRAW_GBL* dd, DDRAWI_DDRAWSURFACE_LCL* overlay, SharedDriverData* sd) {
    const RECTL src = overlay->rcOverlaySrc, dst = overlay->rcOverlayDest;
    const DDRAWI_DDRAWSURFACE_GBL* g = overlay->lpGbl;
    if (!usable(src) || !usable(dst)) return;
    if (static_cast<std::uint32_t>(src.right) > g->wWidth || static_cast<std::uint32_t>(src.bottom) > g->wHeight) return;
    // Only what lies on the screen is drawn: the right and bottom are cut at the mode's edges.
    const std::uint32_t screen_w = sdd::ModeWidth.get(sd), screen_h = sdd::ModeHeight.get(sd);
    const std::uint32_t left = static_cast<std::uint32_t>(dst.left), top = static_cast<std::uint32_t>(dst.top);
    if (left >= screen_w || top >= screen_h) return;

    Screen screen;
    describe_screen(dd, sd, &screen);
    DDHAL_BLTDATA d{};
    d.lpDD = dd;
    d.lpDDDestSurface = &screen.lcl;
    d.lpDDSrcSurface = overlay;
    d.rSrc = src;
    d.rDest = dst;

    const bool yuv = (SurfacePixelFormat(overlay, sd).dwFlags & DDPF_FOURCC) != 0;
    const std::uint64_t band = yuv ? kYuvBandColumns : kRgbBandColumns;
    const std::uint64_t sw = static_cast<std::uint64_t>(src.right - src.left);
    const std::uint64_t dw = static_cast<std::uint64_t>(dst.right - dst.left);
    const std::uint32_t visible_h = std::min<std::uint32_t>(static_cast<std::uint32_t>(dst.bottom - dst.top), screen_h - top);
    const std::uint32_t code = StretchOperationCode(kSourceCopy);
    for (std::uint64_t s0 = 0; s0 < sw; s0 += band) {
        // Source columns [s0, s1) of the rectangle onto destination columns [d0, d1) in proportion.
        const std::uint64_t s1 = std::min(s0 + band, sw), d0 = s0 * dw / sw, d1 = s1 * dw / sw;
        if (d1 == d0) continue;  // the band shrinks to no column
        const std::uint32_t x = left + static_cast<std::uint32_t>(d0);
        if (x >= screen_w) break;
        const StretchPass pass{static_cast<std::uint32_t>(src.left + s0), static_cast<std::uint32_t>(src.left + s1), x,
                               static_cast<std::uint32_t>(d1 - d0), true};
        StretchBlock b;
        if (!BuildStretchPass(&d, sd, pass, code, &b)) return;  // a format the engine does not stretch
        b.dest_w = std::min(b.dest_w, screen_w - x);
        b.dest_h = visible_h;
        WaitForFifoSpace(kStretchBlockWords);
        WriteStretchBlock(b);
    }
}
