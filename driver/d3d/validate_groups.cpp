// State validation of the render-state groups: target and clip, blend, alpha test and colour
// keys, fog, depth, stencil, anti-aliasing and texture factor.
#include <cmath>
#include <initializer_list>

#include "driver/core/driver_options.h"
#include "driver/d3d/fog_tables.h"
#include "driver/d3d/scene.h"
#include "driver/d3d/validation.h"
#include "driver/d3d/validation_internal.h"
#include "driver/ddraw/surface.h"

namespace {

constexpr std::uint32_t kKeyEnable = 1u << 20;     // units 0x20/0x21
constexpr std::uint32_t kAlphaTest = 1u << 31;     // register 0x36
constexpr std::uint32_t kDepthTest = 1u << 5;      // register 0x32
constexpr std::uint32_t kWScalingOff = 1u << 31;   // register 0x32
constexpr std::uint32_t kWRangeDefault = 1u << 30; // register 0x32

std::uint32_t round_up(std::uint32_t v, std::uint32_t unit) { return (v + unit - 1) / unit * unit; }

// Register 0x34's oversampling field: 1 for factor 2, 2 for factor 4, while anti-aliasing draws
// into the oversampled buffer.
std::uint32_t oversampling_field(D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    if (!(c->RenderFlags & rflag::AntiAlias) || !OversampledBufferServes(c)) return 0;
    const std::uint32_t factor = sdd::OversampleFactor.get(sd);
    return factor == 2 ? 1 : factor == 4 ? 2 : 0;
}

// v limited to 0..last.
std::int64_t clamp_to(std::int64_t v, std::int64_t last) { return v < 0 ? 0 : v > last ? last : v; }

void validate_target(D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    Mark(c, reg3d::ColourBuffer);
    Mark(c, reg3d::ClipTopLeft);
    Mark(c, reg3d::ClipBottomRight);
    const DDRAWI_DDRAWSURFACE_GBL* g = c->render_target ? c->render_target->lpGbl : nullptr;
    if (!g) return;
    c->last_target_address = g->fpVidMem;
    const std::uint32_t af = sdd::AppCompatFlags.get(sd);
    const bool aa = OversampledBufferServes(c);
    const float sx = aa ? sdd::AntiAliasScaleX.get(sd) : 1.0f, sy = aa ? sdd::AntiAliasScaleY.get(sd) : 1.0f;
    const std::uint32_t base = aa ? sdd::AntiAliasBuffer.get(sd) : g->fpVidMem;
    const std::uint32_t bits = SurfaceBits(c->render_target, sd);
    const std::uint32_t w = g->wWidth, h = g->wHeight;

    std::uint32_t v = (((base - sdd::VideoMemoryBase.get(sd)) / 2048) & 0x3FFF) << 8;
    if (bits == 16) v |= (round_up(w, 64) * 2 / 128) & 0x7F;
    if (bits == 32) v |= ((round_up(w, 32) * 4 / 128) & 0x7F) | (1u << 31);
    v |= oversampling_field(c) << 29;
    Reg(c, reg3d::ColourBuffer) = v;

    // The clip rectangle: the whole target (also before any viewport, all zero), the viewport
    // kept inside the target, or nothing (left above right, top above bottom) for a viewport with
    // one side 0.
    const std::int64_t width = aa ? static_cast<std::int64_t>(w * sx) : w;
    const std::int64_t height = aa ? static_cast<std::int64_t>(h * sy) : h;
    std::int64_t left = (af & 0x1000) ? 1 : 0, top = (af & 0x20000) ? 1 : 0;
    std::int64_t right = aa ? width - 1 : (af & 0x20000) ? w - 2 : w - 1;
    std::int64_t bottom = height - 1;
    const std::uint32_t* vp = c->viewport;
    const bool no_viewport = vp[0] == 0 && vp[1] == 0 && vp[2] == 0 && vp[3] == 0;
    if (!no_viewport && (vp[2] == 0 || vp[3] == 0)) {
        left = top = 1;
        right = bottom = 0;
    } else if (!no_viewport && !(vp[0] == 0 && vp[1] == 0 && vp[2] == w && vp[3] == h)) {
        left = clamp_to(static_cast<std::int64_t>(double(vp[0]) * sx), width - 1);
        top = clamp_to(static_cast<std::int64_t>(double(vp[1]) * sy), height - 1);
        right = clamp_to(static_cast<std::int64_t>((double(vp[0]) + vp[2]) * sx) - 1, width - 1);
        bottom = clamp_to(static_cast<std::int64_t>((double(vp[1]) + vp[3]) * sy) - 1, height - 1);
    }
    SetField(c, reg3d::ClipTopLeft, 0x7FF, 0, static_cast<std::uint32_t>(left));
    SetField(c, reg3d::ClipTopLeft, 0xFFF000, 12, static_cast<std::uint32_t>(top));
    SetField(c, reg3d::ClipBottomRight, 0x7FF, 0, static_cast<std::uint32_t>(right));
    SetField(c, reg3d::ClipBottomRight, 0xFFF000, 12, static_cast<std::uint32_t>(bottom));
}

// D3DBLEND as the chip's factor code: (value - 1) mod 8; as a source factor the destination colour
// and its inverse take (value + 1) mod 8.
std::uint32_t dest_factor(std::uint32_t blend) { return (blend - 1) & 7; }
std::uint32_t source_factor(std::uint32_t blend) { return (blend == 9 || blend == 10) ? (blend + 1) & 7 : (blend - 1) & 7; }
// A target without alpha of its own: destination alpha reads as one.
std::uint32_t without_destination_alpha(std::uint32_t code) { return code == 6 ? 1 : code == 7 ? 0 : code; }

void validate_blend(D3DContext* c) {
    Mark(c, reg3d::Pipeline);
    std::uint32_t src = 1, dst = 0;
    if (c->RenderFlags & rflag::AlphaBlend) {
        const std::uint32_t sb = c->src_blend, db = c->dest_blend;
        if (sb == 12 || db == 12) {
            src = 4;
            dst = 5;
        } else if (sb == 13 || db == 13) {
            src = 5;
            dst = 4;
        } else {
            src = source_factor(sb);
            dst = dest_factor(db);
            if (SurfaceBits(c->render_target, OwnerOf(c)) != 32) {
                src = without_destination_alpha(src);
                dst = without_destination_alpha(dst);
            }
        }
    }
    SetField(c, reg3d::Pipeline, 0x7, 0, dst);
    SetField(c, reg3d::Pipeline, 0x70, 4, src);
    SetBits(c, reg3d::Pipeline, 1u << 30, false);
}

void alpha_test_from_states(D3DContext* c) {
    SetField(c, reg3d::ClipTopLeft, 0xFF000000, 24, c->alpha_ref);
    SetBits(c, reg3d::ClipBottomRight, kAlphaTest, c->RenderFlags & rflag::AlphaTest);
    SetField(c, reg3d::ClipBottomRight, 0x70000000, 28, c->alpha_func - 1);
}

void validate_alpha_and_keys(D3DContext* c) {
    for (unsigned r : {reg3d::Pipeline, reg3d::Unit0, reg3d::Unit0 + 1, reg3d::ClipTopLeft, reg3d::ClipBottomRight})
        Mark(c, r);
    bool keyed = false;
    for (int s = 0; s < 2; ++s) {
        const HalTexture* t = StageTexture(c, s);
        const bool on = (c->RenderFlags & rflag::ColourKey) && t && (t->flags & texflag::Keyed);
        if (on) {
            SetField(c, reg3d::ColourKeys, s ? 0xFFFF0000 : 0xFFFF, s ? 16 : 0, t->colour_key);
            Mark(c, reg3d::ColourKeys);
        }
        SetBits(c, reg3d::Unit0 + s, kKeyEnable, on);
        keyed = keyed || on;
    }
    if (!keyed) return alpha_test_from_states(c);
    // Keyed 32-bit texels carry alpha 0: they are keyed by the alpha test, not by comparison.
    for (int s = 0; s < 2; ++s) {
        const HalTexture* t = StageTexture(c, s);
        if (t && t->format_code == texfmt::Argb8888) SetBits(c, reg3d::Unit0 + s, kKeyEnable, false);
    }
    if (sdd::AppCompatFlags2.get(OwnerOf(c)) & 0x20) return alpha_test_from_states(c);
    SetBits(c, reg3d::ClipBottomRight, kAlphaTest, true);
    SetField(c, reg3d::ClipTopLeft, 0xFF000000, 24, 0);
    SetField(c, reg3d::ClipBottomRight, 0x70000000, 28, 4);  // greater
}

void validate_fog(D3DContext* c) {
    Mark(c, reg3d::FogControl);
    const bool fog = c->RenderFlags & rflag::Fog;
    SetBits(c, reg3d::FogControl, 1u << 28, fog && !(sdd::DriverOptions.get(OwnerOf(c)) & opt::NF));
    SetBits(c, reg3d::FogControl, 1u << 29, fog && c->fog_table_mode == 0);
    SetField(c, reg3d::FogControl, 0xFFFFFF, 0, c->fog_color);
}

// A depth buffer the context can draw on: one given to it that still has memory (one lost while the
// oversampled buffer was made has none, its block given back).
bool has_depth_buffer(const D3DContext* c) {
    return c->depth_buffer && c->depth_buffer->lpGbl && c->depth_buffer->lpGbl->fpVidMem;
}

void validate_depth_buffer(D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    Mark(c, reg3d::DepthBuffer);
    if (!has_depth_buffer(c)) return;
    const DDRAWI_DDRAWSURFACE_GBL* g = c->depth_buffer->lpGbl;
    const std::uint32_t bits = SurfaceBits(c->depth_buffer, sd);
    std::uint32_t width = g->wWidth;
    if (bits == 16 && OversampledBufferServes(c)) width = static_cast<std::uint32_t>(width * sdd::AntiAliasScaleX.get(sd));
    std::uint32_t v = ((g->fpVidMem - sdd::VideoMemoryBase.get(sd)) / 2048) & 0x3FFF;
    if (bits == 16) v |= ((round_up(width, 64) / 64) & 0x3F) << 25;
    if (bits == 24 || bits == 32) v |= (((round_up(width, 32) / 32) & 0x3F) << 25) | (1u << 31);
    Reg(c, reg3d::DepthBuffer) = v;
}

// Depth test and write need a depth buffer: without one both are off, whatever the states say.
void validate_depth_control(D3DContext* c) {
    const bool depth = has_depth_buffer(c);
    SetBits(c, reg3d::DepthControl, 1u << 24, c->head.pacing_flags & 1);
    SetBits(c, reg3d::DepthControl, kDepthTest, depth && (c->RenderFlags & (rflag::ZBuffer | rflag::WBuffer)));
    SetBits(c, reg3d::Pipeline, 1u << 27, depth && (c->RenderFlags & rflag::ZWrite));
    SetBits(c, reg3d::Pipeline, 1u << 31, true);
    c->DirtyBits |= dirty::FogTable;
    const bool w = WScalingWanted(c);
    SetField(c, reg3d::DepthControl, 0x7F80, 7, w ? c->w_range_exponent : 0);
    SetBits(c, reg3d::DepthControl, kWRangeDefault, w && !(c->RenderFlags & rflag::WInfo));
    SetBits(c, reg3d::DepthControl, kWScalingOff, !w);
    Mark(c, reg3d::Pipeline);
    Mark(c, reg3d::DepthControl);
}

// Stencil lives in the depth buffer: without one there is no stencil test or write (bit 3 clear),
// and the latch neither acts nor is set until a depth buffer is given again.
void validate_stencil(D3DContext* c) {
    std::uint32_t v = ((c->stencil_func - 1) & 7) | (c->stencil_mask & 0xFF) << 4 | (c->stencil_write_mask & 0xFF) << 12 |
                      ((c->stencil_fail - 1) & 7) << 20 | ((c->stencil_zfail - 1) & 7) << 23 |
                      ((c->stencil_pass - 1) & 7) << 26;
    const bool enabled = c->RenderFlags & rflag::Stencil;
    const bool depth = has_depth_buffer(c);
    if (depth && (c->RenderFlags & rflag::StencilLatch)) {
        // Once used, stencil stays on; switched off it always passes and keeps the buffer.
        v = enabled ? v | 8 : 7 | 8 | 0xFF << 4 | 0xFF << 12;
    } else if (depth && enabled) {
        c->RenderFlags |= rflag::StencilLatch;
        v |= 8;
    }
    Reg(c, reg3d::Stencil) = v;
    SetField(c, reg3d::DepthControl, 0xFF0000, 16, c->stencil_ref);
    Mark(c, reg3d::Stencil);
    Mark(c, reg3d::DepthControl);
}

// Runs `step` when DirtyBits has `bits`, clearing them first.
template <typename Step>
void group(D3DContext* c, std::uint32_t bits, Step step) {
    if (!(c->DirtyBits & bits)) return;
    c->DirtyBits &= ~bits;
    step();
}

}  // namespace

std::uint32_t SurfaceBits(const DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd) {
    return SurfacePixelFormat(surface, sd).dwRGBBitCount;
}

// W buffering scales by W whatever the range (before a WINFO the exponent is 0 and register 0x32
// says the range was not supplied); table fog only with a usable range from WINFO.
bool WScalingWanted(D3DContext* c) {
    const std::uint32_t r = c->RenderFlags;
    const bool table_fog = (r & rflag::Fog) && c->fog_table_mode != 0 && c->w_range_exponent >= 1 &&
                           c->w_range_exponent <= 15 && !(sdd::AppCompatFlags.get(OwnerOf(c)) & 0x80000000);
    return (r & rflag::Perspective) && ((r & rflag::WBuffer) || table_fog);
}

void ValidateRenderStateGroups(D3DContext* c) {
    const std::uint32_t af = sdd::AppCompatFlags.get(OwnerOf(c));
    group(c, dirty::Target, [&] { validate_target(c); });
    group(c, dirty::Blend, [&] { validate_blend(c); });
    group(c, dirty::AlphaTest | dirty::AlphaRef | dirty::ColourKey, [&] { validate_alpha_and_keys(c); });
    group(c, dirty::Fog, [&] { validate_fog(c); });
    group(c, dirty::DepthBuffer, [&] { validate_depth_buffer(c); });
    group(c, dirty::DepthFunc, [&] {
        SetField(c, reg3d::DepthControl, 0x7, 0, c->z_func - 1);
        Mark(c, reg3d::DepthControl);
    });
    group(c, dirty::DepthControl, [&] { validate_depth_control(c); });
    group(c, dirty::FogTable, [&] { WScalingWanted(c) ? BuildTableFog(c) : BuildLinearFogTable(c); });
    group(c, dirty::Cull, [&] {
        SetField(c, reg3d::ClipBottomRight, 0x0C000000, 26, 1);
        Mark(c, reg3d::ClipBottomRight);
    });
    group(c, dirty::Dither, [&] {
        SetBits(c, reg3d::ClipBottomRight, 1u << 24, c->RenderFlags & rflag::Dither);
        Mark(c, reg3d::ClipBottomRight);
    });
    group(c, dirty::Shade, [&] {
        SetBits(c, reg3d::Pipeline, 1u << 28, c->shade_mode & 1);
        Mark(c, reg3d::Pipeline);
    });
    group(c, dirty::Specular, [&] {
        SetBits(c, reg3d::Pipeline, 1u << 29, (c->RenderFlags & rflag::Specular) && !(af & 0x40000000));
        Mark(c, reg3d::Pipeline);
    });
    group(c, dirty::Perspective, [&] { Mark(c, reg3d::TextureSetup); });
    group(c, dirty::Stencil, [&] { validate_stencil(c); });
    group(c, dirty::AntiAlias, [&] {
        SetField(c, reg3d::ColourBuffer, 0x60000000, 29, oversampling_field(c));
        Mark(c, reg3d::ColourBuffer);
    });
    group(c, dirty::TextureFactor, [&] {
        Reg(c, reg3d::TextureFactor) = c->texture_factor;
        Mark(c, reg3d::TextureFactor);
    });
}
