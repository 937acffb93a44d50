// SetOneRenderState: each render state stored in the context, with the marks that tell state
// validation what to recompute; a few states write their register fields at once.
#include "driver/d3d/render_state.h"

#include <cstring>

#include "driver/core/driver_globals.h"

namespace {

// A boolean state kept in RenderFlags: on a change of zero/non-zero the flag follows the value;
// true when it changed.
bool set_flag(D3DContext* c, std::uint32_t flag, std::uint32_t value) {
    // Compares the flag's current zero/non-zero state with the new one, so a value of 5 on an
    // already-set flag counts as no change and the caller marks nothing.
    const bool on = value != 0;
    if (((c->RenderFlags & flag) != 0) == on) return false;
    c->RenderFlags = on ? (c->RenderFlags | flag) : (c->RenderFlags & ~flag);
    return true;
}
// A boolean state kept in RenderFlags, set on every call.
void put_flag(D3DContext* c, std::uint32_t flag, std::uint32_t value) {
    // Unlike set_flag this reports nothing, so its callers mark their dirty bits on every call,
    // even when the flag already had this value.
    c->RenderFlags = value ? (c->RenderFlags | flag) : (c->RenderFlags & ~flag);
}
// Stores a value; true when it changed.
bool store(std::uint32_t& field, std::uint32_t value) {
    // An equal value returns false without writing, which lets callers skip marking registers or
    // dirty bits for a repeated state.
    if (field == value) return false;
    field = value;
    return true;
}
// Fog table start, end and density arrive as the raw bits of a float in the 32-bit value; memcpy
// reinterprets them without conversion, so 0x3F800000 stores 1.0f.
void store_float(float& field, std::uint32_t bits) { std::memcpy(&field, &bits, sizeof field); }

// The legacy texture states are kept as texture stage 0's stage states, so they are read and
// written through this reference into StageStates[0].
std::uint32_t& stage0(D3DContext* c, int state) { return c->StageStates[0][state]; }

// TEXTUREMIN as stage 0's minification and mip filters.
struct MinMip {
    std::uint32_t min, mip;
};
// Each TEXTUREMIN value splits into a stored min and mip filter; for example value 6 gives min 2
// and mip 3, value 3 gives min 1 and mip 2, and 1 or any unlisted value falls to {1, 1}.
MinMip min_mip_of(std::uint32_t value) {
    switch (value) {
        case 2: return {2, 1};  // linear
        case 3: return {1, 2};  // mip nearest
        case 4: return {2, 2};  // mip linear
        case 5: return {1, 3};  // linear mip nearest
        case 6: return {2, 3};  // linear mip linear
        default: return {1, 1};
    }
}

// Indexed by state minus rs::StencilFail, so states 53..59 map in order to fail, zfail, pass,
// func, ref, mask and write mask; the seven entries match the range tested in SetOneRenderState's
// default case.
constexpr std::uint32_t D3DContext::*kStencilStates[7] = {
    &D3DContext::stencil_fail, &D3DContext::stencil_zfail,      &D3DContext::stencil_pass,
    &D3DContext::stencil_func, &D3DContext::stencil_ref,        &D3DContext::stencil_mask,
    &D3DContext::stencil_write_mask,
};

}  // namespace

// Most cases compare with the stored value first and mark nothing on a repeat; d gathers
// context-wide dirty bits for validation, m0 gathers stage 0's bits, one per stage state index.
std::uint32_t SetOneRenderState(D3DContext* c, std::uint32_t state, std::uint32_t value) {
    std::uint32_t& d = c->DirtyBits;
    std::uint32_t& m0 = c->StageDirtyMask[0];
    switch (state) {
        case rs::TextureHandle: {
            // StageMode is cleared even when the handle is unchanged; going from no texture to a
            // texture marks bits 1..6 (0x7E) besides bit 0, while a change between two textures,
            // or to 0, marks bit 0 only.
            c->RenderFlags &= ~rflag::StageMode;
            const std::uint32_t old = stage0(c, tss::Texture);
            if (old == value) break;
            m0 |= 0x1;
            if (old == 0 && value != 0) m0 |= 0x7E;
            stage0(c, tss::Texture) = value;
            break;
        }
        case rs::Antialias:
        case rs::EdgeAntialias:
            if (!store(c->antialias, value)) break;
            Mark(c, reg3d::ColourBuffer);
            put_flag(c, rflag::AntiAlias, value);
            d |= dirty::AntiAlias;
            break;
        case rs::TextureAddress:
            if (stage0(c, tss::Address) == value) break;
            // TEXTUREADDRESS also overwrites the separate U and V values and marks bits 12..14;
            // the repeat test looks only at the combined value, so it is skipped if that matches
            // even when U or V were set apart since.
            stage0(c, tss::Address) = stage0(c, tss::AddressU) = stage0(c, tss::AddressV) = value;
            m0 |= 0x7000;
            break;
        case rs::TexturePerspective:
            if (set_flag(c, rflag::Perspective, value)) d |= dirty::Perspective | dirty::DepthControl;
            break;
        // WRAPU and WRAPV set or clear bits 0 and 1 of wrap0 alone, while WRAP0 below replaces the
        // whole word; none of the three marks anything for validation.
        case rs::WrapU: c->wrap0 = value ? (c->wrap0 | 1) : (c->wrap0 & ~1u); break;
        case rs::WrapV: c->wrap0 = value ? (c->wrap0 | 2) : (c->wrap0 & ~2u); break;
        case rs::ZEnable:
            if (c->z_enable == value) break;
            // Without a depth buffer z_enable becomes 0 whatever the value, so the same request
            // sent again is still a change, and only the Specular dirty bit is marked.
            if (!c->depth_buffer) {
                c->z_enable = 0;
                d |= dirty::Specular;
                break;
            }
            d |= dirty::DepthBuffer | dirty::DepthControl;
            // Both W and Z flags are cleared and then the one the value selects is set: 1 gives Z
            // buffering, 2 W buffering, 0 or any other value neither.
            c->RenderFlags &= ~(rflag::WBuffer | rflag::ZBuffer);
            c->z_enable = value;
            if (value == 2) c->RenderFlags |= rflag::WBuffer;
            if (value == 1) c->RenderFlags |= rflag::ZBuffer;
            break;
        // FILLMODE is only stored: RenderPrimitive reads fill_mode at draw time to pick the
        // triangle path and the record step, so nothing is marked.
        case D3DRENDERSTATE_FILLMODE: c->fill_mode = value; break;
        case D3DRENDERSTATE_SHADEMODE:
            if (!store(c->shade_mode, value)) break;
            // Bit 28 of the pipeline register follows bit 0 of the shade mode, so values 1 and 3
            // set it and value 2 clears it.
            SetBits(c, reg3d::Pipeline, 1u << 28, (value & 1) != 0);
            Mark(c, reg3d::Pipeline);
            break;
        case rs::MonoEnable:
            // Only a non-zero MONOENABLE acts: it clears the specular flag and bit 29 of the
            // pipeline register; zero restores neither, that is left to SPECULARENABLE.
            if (!value) break;
            c->RenderFlags &= ~rflag::Specular;
            SetBits(c, reg3d::Pipeline, 1u << 29, false);
            Mark(c, reg3d::Pipeline);
            break;
        case rs::ZWriteEnable:
            if (set_flag(c, rflag::ZWrite, value)) d |= dirty::DepthControl;
            break;
        case rs::AlphaTestEnable:
            // Alpha test enable, like stencil enable below, marks its dirty bit on every call,
            // changed or not.
            put_flag(c, rflag::AlphaTest, value);
            d |= dirty::AlphaTest;
            break;
        case rs::TextureMag:
            // Any value other than 2 is stored as 1 before the comparison, so 3 after 1 is no
            // change.
            if (store(stage0(c, tss::MagFilter), value == 2 ? 2 : 1)) m0 |= 1u << tss::MagFilter;
            break;
        case rs::TextureMin: {
            const MinMip f = min_mip_of(value);
            if (store(stage0(c, tss::MinFilter), f.min)) m0 |= 1u << tss::MinFilter;
            if (store(stage0(c, tss::MipFilter), f.mip)) m0 |= 1u << tss::MipFilter;
            break;
        }
        case rs::SrcBlend:
            if (store(c->src_blend, value)) d |= dirty::Blend;
            break;
        case rs::DestBlend:
            if (store(c->dest_blend, value)) d |= dirty::Blend;
            break;
        case rs::TextureMapBlend:
            // Stored and marked on every call, and LegacyBlend is turned on; no case of this
            // switch turns that flag off.
            c->texture_map_blend = value;
            d |= dirty::LegacyBlend;
            c->RenderFlags |= rflag::LegacyBlend;
            break;
        case D3DRENDERSTATE_CULLMODE:
            if (!store(c->cull_mode, value)) break;
            // The constant 1 goes into bits 26..27 of the bottom-right clip register whatever the
            // new mode; the mode itself is kept only in cull_mode.
            SetField(c, reg3d::ClipBottomRight, 0x0C000000, 26, 1);
            Mark(c, reg3d::ClipBottomRight);
            break;
        case D3DRENDERSTATE_ZFUNC:
            if (store(c->z_func, value)) d |= dirty::DepthFunc;
            break;
        case rs::AlphaRef:
            if (!store(c->alpha_ref, value)) break;
            // The reference value goes into no register field here; the clip register is marked
            // and AlphaRef left for validation.
            Mark(c, reg3d::ClipTopLeft);
            d |= dirty::AlphaRef;
            break;
        case rs::AlphaFunc:
            if (!store(c->alpha_func, value)) break;
            // Bits 28..30 take the comparison function minus one, so D3DCMP_NEVER (1) writes 0 and
            // D3DCMP_ALWAYS (8) writes 7.
            SetField(c, reg3d::ClipBottomRight, 0x70000000, 28, value - 1);
            Mark(c, reg3d::ClipBottomRight);
            d |= dirty::AlphaRef;
            break;
        case rs::DitherEnable:
            if (!set_flag(c, rflag::Dither, value)) break;
            // Dither is written at once into bit 24 of the same bottom-right clip register.
            SetBits(c, reg3d::ClipBottomRight, 1u << 24, value != 0);
            Mark(c, reg3d::ClipBottomRight);
            break;
        case rs::AlphaBlendEnable:
            if (set_flag(c, rflag::AlphaBlend, value)) d |= dirty::Blend;
            break;
        case rs::FogEnable:
            // While FogTableFlag is zero FOGENABLE is ignored and the stored fog flag keeps
            // whatever it had.
            if (FogTableFlag && set_flag(c, rflag::Fog, value)) d |= dirty::Fog;
            break;
        case rs::SpecularEnable:
            if (set_flag(c, rflag::Specular, value)) d |= dirty::Specular;
            break;
        case D3DRENDERSTATE_ZVISIBLE:
            // RenderPrimitive tests this flag to skip drawing and report the primitive as visible.
            put_flag(c, rflag::ZVisible, value);
            d |= dirty::DepthControl;
            break;
        case rs::FogColor:
            if (!store(c->fog_color, value)) break;
            // The fog colour's low 24 bits go straight into the fog control register; the top byte
            // of the value is dropped.
            SetField(c, reg3d::FogControl, 0x00FFFFFF, 0, value);
            Mark(c, reg3d::FogControl);
            break;
        case rs::FogTableMode:
            if (store(c->fog_table_mode, value)) d |= dirty::Fog;
            break;
        case rs::FogTableStart:
            // The three fog table values are stored and marked on every call, with no comparison
            // against the old bits.
            store_float(c->fog_table_start, value);
            d |= dirty::DepthControl | dirty::FogTable;
            break;
        case rs::FogTableEnd:
            store_float(c->fog_table_end, value);
            d |= dirty::Fog | dirty::FogTable;
            break;
        case rs::FogTableDensity:
            store_float(c->fog_table_density, value);
            d |= dirty::Fog | dirty::FogTable;
            break;
        case rs::ColorKeyEnable:
            if (set_flag(c, rflag::ColourKey, value)) d |= dirty::ColourKey;
            break;
        case rs::TextureAddressU:
            // The separate U and V states leave the combined Address value as it was.
            if (store(stage0(c, tss::AddressU), value)) m0 |= 1u << tss::AddressU;
            break;
        case rs::TextureAddressV:
            if (store(stage0(c, tss::AddressV), value)) m0 |= 1u << tss::AddressV;
            break;
        case rs::MipMapLodBias:
            if (store(stage0(c, tss::MipMapLodBias), value)) m0 |= 1u << tss::MipMapLodBias;
            break;
        case rs::StencilEnable:
            put_flag(c, rflag::Stencil, value);
            d |= dirty::Stencil;
            break;
        case rs::TextureFactor:
            c->texture_factor = value;
            d |= dirty::TextureFactor;
            break;
        case D3DRENDERSTATE_WRAP0: c->wrap0 = value; break;
        case D3DRENDERSTATE_WRAP1: c->wrap1 = value; break;
        default:
            // States 53..59 reach here and are written through the member pointer table with the
            // Stencil mark; every other unlisted state is ignored, and every path returns 0.
            if (state >= rs::StencilFail && state <= rs::StencilWriteMask) {
                c->*kStencilStates[state - rs::StencilFail] = value;
                d |= dirty::Stencil;
            }
            break;
    }
    return 0;
}

void DepthBufferGiven(D3DContext* c) {
    // Both flags are set whatever ZENABLE and ZWRITEENABLE held before.
    c->RenderFlags |= rflag::ZBuffer | rflag::ZWrite;
    // W buffering still on (a ZENABLE without a depth buffer stored 0 but left the flag) stays on,
    // and the stored value says so: a later ZENABLE 1 is then a change that ends it.
    c->z_enable = (c->RenderFlags & rflag::WBuffer) ? 2u : 1u;  // W : Z
}

void SetPrivateRenderFlag(D3DContext* c, std::uint32_t state, std::uint32_t flag) {
    if (state != rs::PrivateFlag) return;
    // A non-zero flag sets the bit and zero clears it; no dirty bit is marked.
    c->RenderFlags = flag ? (c->RenderFlags | rflag::Private1000) : (c->RenderFlags & ~rflag::Private1000);
}
