// Clear2 (and Clear, handed out nowhere): engine fills of the render target (or the oversampled
// buffer), the depth buffer and its stencil byte, written to the command port.
//
// Rectangles come from the application: each is clipped to the surface it fills (with the
// oversampling factor applied to its lines), and an empty one is skipped, so a fill never
// reaches outside its surface.
#include <algorithm>
#include <cmath>

#include "driver/core/cmdbuf_state.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/scene.h"
#include "driver/ddraw/surface.h"

namespace {

constexpr std::uint32_t kDepthWriteMask = 0xD7;  // the engine's write-mask register

// A surface to fill: its offset from video memory, its bitmap word and its size in pixels.
struct FillTarget {
    std::uint32_t offset;
    std::uint32_t bitmap;
    std::uint32_t width;
    std::uint32_t lines;
};

// Line stride rounded to 128 bytes, expressed in pixels, the bits per pixel and the depth code.
std::uint32_t bitmap_word(std::uint32_t width, std::uint32_t bits, std::uint32_t depth_code) {
    const std::uint32_t stride = (width * bits / 8 + 127) & ~127u;
    return stride * 8 / bits + (bits << 16) + (depth_code << 24);
}

// 0x00RRGGBB to 5:6:5.
std::uint32_t to_565(std::uint32_t c) { return ((c >> 19 & 0x1F) << 11) | ((c >> 10 & 0x3F) << 5) | (c >> 3 & 0x1F); }

// The oversampling factor while the context draws through the oversampled buffer, else 1.
std::uint32_t factor_of(D3DContext* c) {
    return OversampledBufferServes(c) ? sdd::OversampleFactor.get(OwnerOf(c)) : 1;
}

LONG clamp(LONG v, LONG high) { return v < 0 ? 0 : v > high ? high : v; }

// One fill per rectangle, its lines times `factor`; with a partial write mask the mask register
// is set around each fill. `flow` is the flow-control room asked for before each (0: none).
void fill_rects(SharedDriverData* sd, const FillTarget& t, std::uint32_t factor, std::uint32_t value,
                const D3DRECT* rects, DWORD count, std::uint32_t mask, std::uint32_t flow) {
    for (DWORD i = 0; i < count; ++i) {
        D3DRECT r = rects[i];
        const LONG x1 = clamp(r.x1, static_cast<LONG>(t.width)), x2 = clamp(r.x2, static_cast<LONG>(t.width));
        const std::int64_t lines = t.lines;
        const LONG y1 = static_cast<LONG>(std::clamp<std::int64_t>(std::int64_t(r.y1) * factor, 0, lines));
        const LONG y2 = static_cast<LONG>(std::clamp<std::int64_t>(std::int64_t(r.y2) * factor, 0, lines));
        if (x2 <= x1 || y2 <= y1) continue;
        if (flow) FlowControlWait(sd, flow);
        if (mask != 0xFFFFFFFF) {
            WriteCommandPort(CmdSetRegisters(kDepthWriteMask, 1));
            WriteCommandPort(mask);
        }
        WriteCommandPort(Cmd2DFill);
        WriteCommandPort(t.offset);
        WriteCommandPort(t.bitmap);
        WriteCommandPort(value);
        WriteCommandPort(Cmd2DPair(static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1)));
        WriteCommandPort(Cmd2DPair(static_cast<std::uint32_t>(x2 - x1), static_cast<std::uint32_t>(y2 - y1)));
        if (mask != 0xFFFFFFFF) {
            WriteCommandPort(CmdSetRegisters(kDepthWriteMask, 1));
            WriteCommandPort(0xFFFFFFFF);
        }
    }
}

// The render target, or the oversampled buffer while the context draws through it; false when it
// cannot be filled (no memory, or a depth the engine does not fill).
bool colour_target(D3DContext* c, SharedDriverData* sd, std::uint32_t depth_code, FillTarget* out, std::uint32_t* bits) {
    const DDRAWI_DDRAWSURFACE_GBL* g = c->render_target ? c->render_target->lpGbl : nullptr;
    if (!g || !g->fpVidMem) return false;
    *bits = SurfacePixelFormat(c->render_target, sd).dwRGBBitCount;
    if (*bits != 8 && *bits != 16 && *bits != 32) return false;
    const std::uint32_t address = OversampledBufferServes(c) ? sdd::AntiAliasBuffer.get(sd) : g->fpVidMem;
    const std::uint32_t code = depth_code ? depth_code : *bits / 16 + 1;
    *out = FillTarget{address - sdd::VideoMemoryBase.get(sd), bitmap_word(g->wWidth, *bits, code), g->wWidth,
                      std::uint32_t(g->wHeight) * factor_of(c)};
    return true;
}

// The depth buffer, when the context has one with memory.
bool depth_target(D3DContext* c, SharedDriverData* sd, std::uint32_t depth_code, FillTarget* out, std::uint32_t* bits) {
    const DDRAWI_DDRAWSURFACE_GBL* g = c->depth_buffer ? c->depth_buffer->lpGbl : nullptr;
    if (!g || !g->fpVidMem) return false;
    *bits = SurfacePixelFormat(c->depth_buffer, sd).dwRGBBitCount;
    if (*bits != 16 && *bits != 32) return false;
    const std::uint32_t code = depth_code ? depth_code : *bits / 16 + 1;
    *out = FillTarget{g->fpVidMem - sdd::VideoMemoryBase.get(sd), bitmap_word(g->wWidth, *bits, code), g->wWidth,
                      std::uint32_t(g->wHeight) * factor_of(c)};
    return true;
}

// trunc(depth x scale), limited to [0, scale - 1]; NaN gives 0.
std::uint32_t depth_value(float depth, double scale) {
    const double v = static_cast<double>(depth) * scale;
    if (!(v > 0)) return 0;
    return v >= scale ? static_cast<std::uint32_t>(scale - 1) : static_cast<std::uint32_t>(v);
}

}  // namespace

DWORD WINAPI Clear2(D3DHAL_CLEAR2DATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    SharedDriverData* sd = OwnerOf(c);
    CmdBufKick(sd);
    std::uint8_t* lock = cbs::LockByte.get(sdd::CmdBuf.get(sd));
    *lock = 0xFF;
    const D3DRECT* rects = data->lpRects;
    const DWORD count = rects ? data->dwNumRects : 0;
    std::uint32_t& pacing = c->head.pacing_flags;
    FillTarget t{};
    std::uint32_t bits = 0;

    if (data->dwFlags & D3DCLEAR_TARGET) {
        if (pacing & 1) {
            pacing &= ~1u;
            c->DirtyBits |= dirty::DepthControl;
        }
        if (colour_target(c, sd, 0, &t, &bits)) {
            const std::uint32_t colour = data->dwFillColor & 0xFFFFFF;
            fill_rects(sd, t, factor_of(c), bits == 16 ? to_565(colour) : colour, rects, count, 0xFFFFFFFF, 16);
        }
    }
    if (data->dwFlags & D3DCLEAR_STENCIL) c->RenderFlags |= rflag::StencilLatch;
    const DWORD depth_flags = data->dwFlags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    // A 16-bit depth buffer holds no stencil bits: a clear of stencil alone has nothing to fill
    // there, and so is no depth clear for the pacing mode either.
    const bool has_depth = depth_target(c, sd, 0, &t, &bits);
    bool skip = depth_flags == 0 || (has_depth && bits == 16 && depth_flags == D3DCLEAR_STENCIL);
    if (!skip) {
        if (sdd::AppCompatFlags.get(sd) & appcompat::NoPacing) pacing &= ~1u;
        if (pacing & 1) {
            pacing |= 2;
            if (pacing & 4) skip = true;
            pacing |= 4;
        }
    }
    if (!skip && has_depth) {
        std::uint32_t value, mask = 0xFFFFFFFF;
        if (bits == 16) {
            value = depth_value(data->dvFillDepth, 65536.0);
        } else {
            value = depth_value(data->dvFillDepth, 16777216.0) | (data->dwFillStencil << 24);
            if (depth_flags == D3DCLEAR_STENCIL) mask = 0xFF000000;
            else if (depth_flags == D3DCLEAR_ZBUFFER) mask = 0x00FFFFFF;
        }
        fill_rects(sd, t, factor_of(c), value, rects, count, mask, mask == 0xFFFFFFFF ? 16 : 20);
    }
    *lock = 0;
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI Clear(D3DHAL_CLEARDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    SharedDriverData* sd = OwnerOf(c);
    const D3DRECT* rects = data->lpRects;
    const DWORD count = rects ? data->dwNumRects : 0;
    FillTarget t{};
    std::uint32_t bits = 0;
    if ((data->dwFlags & D3DCLEAR_TARGET) && colour_target(c, sd, 2, &t, &bits))
        fill_rects(sd, t, factor_of(c), data->dwFillColor & 0xFFFFFF, rects, count, 0xFFFFFFFF, 0);
    if ((data->dwFlags & D3DCLEAR_ZBUFFER) && depth_target(c, sd, 0, &t, &bits))
        fill_rects(sd, t, factor_of(c), bits == 16 ? data->dwFillDepth : 0x7F7FFF, rects, count, 0xFFFFFFFF, 0);
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}
