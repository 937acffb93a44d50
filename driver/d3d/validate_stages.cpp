// State validation of the texture stages: which textures are used, their binding, filters,
// addressing, LOD bias and last mip level.
#include <cmath>
#include <cstring>

#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/validation.h"
#include "driver/d3d/validation_internal.h"

namespace {

constexpr std::uint32_t kMaskFilters = 0x70000;     // stage states 16-18
constexpr std::uint32_t kMaskAddressing = 0x7000;   // stage states 12-14
constexpr std::uint32_t kMaskLodBias = 1u << tss::MipMapLodBias;
constexpr std::uint32_t kMaskMaxLevel = 1u << tss::MaxMipLevel;
constexpr std::uint32_t kMaskMipFilter = 1u << tss::MipFilter;
constexpr std::uint32_t kTextureAlpha = 1u << 21;   // units 0x20/0x21
constexpr std::uint32_t kMipMapping = 1u << 2;
constexpr std::uint32_t kPalettised = 1u << 31;     // register 0x27
constexpr float kLodLimit = 15.9375f;

std::uint32_t limit_filter(std::uint32_t v) { return v < 1 ? 1 : v > 2 ? 2 : v; }

// Register 0x27 bits 29-31 of a palettised texture: the palette size class and the palettised bit.
void bind_palette(D3DContext* c, HalTexture* t) {
    Reg(c, reg3d::PaletteAddress) = t->first_slot_address;
    Mark(c, reg3d::PaletteAddress);
    const DDRAWI_DDRAWPALETTE_GBL* palette = TexturePalette(t);
    // A texture palettised by the driver has no palette object; its loaded palette holds up to
    // 256 entries.
    const std::uint32_t size_class = !palette || PaletteEntryCount(palette) == 256 ? 3 : 0;
    SetField(c, reg3d::TextureSetup, 0x60000000, 29, size_class);
    SetBits(c, reg3d::TextureSetup, kPalettised, true);
    Mark(c, reg3d::TextureSetup);
}

// Unit bit 21 (texture alpha in use): clear for a format without alpha unless its colour key
// is in force.
void apply_texture_alpha(D3DContext* c, int s, const HalTexture* t) {
    const bool keyed = (t->flags & texflag::Keyed) && (c->RenderFlags & rflag::ColourKey);
    SetBits(c, reg3d::Unit0 + s, kTextureAlpha, !((t->flags & texflag::NoAlpha) && !keyed));
}

void bind(D3DContext* c, int s, HalTexture* t) {
    std::uint32_t& m = c->StageDirtyMask[s];
    m &= ~1u;
    c->DirtyBits |= dirty::ColourKey;
    MakeTextureCurrent(c, t);
    const std::uint32_t before = Reg(c, reg3d::TextureSetup);
    SetBits(c, reg3d::TextureSetup, kPalettised, Palettised(t) || Palettised(StageTexture(c, 1 - s)));
    if (Reg(c, reg3d::TextureSetup) != before) Mark(c, reg3d::TextureSetup);
    if (Palettised(t)) bind_palette(c, t);
    if (t->flags & texflag::Keyed) {
        SetField(c, reg3d::ColourKeys, s ? 0xFFFF0000 : 0xFFFF, s ? 16 : 0, t->colour_key);
        Mark(c, reg3d::ColourKeys);
    }
    Reg(c, reg3d::Address0 + s) = t->address_word | 2;
    Mark(c, reg3d::Address0 + s);
    Mark(c, reg3d::TextureSetup);
    const std::uint32_t desc = t->descriptor & 0xFFF;
    if (s == 0) {
        SetField(c, reg3d::TextureSetup, 0xFFF, 0, desc);
        SetBits(c, reg3d::TextureSetup, 1u << 25, true);
        if (!(c->RenderFlags & rflag::StageMode)) SetBits(c, reg3d::TextureSetup, 1u << 26, false);
    } else {
        SetField(c, reg3d::TextureSetup, 0xFFF000, 12, desc);
        SetBits(c, reg3d::TextureSetup, 1u << 26, true);
        m |= 1u << tss::AlphaOp;
    }
    Mark(c, reg3d::Unit0 + s);
    m |= kMaskMipFilter;
}

// A stage whose texture went away: its texture bits cleared; stage 0's combiner passes diffuse.
void unbind(D3DContext* c, int s) {
    c->StageDirtyMask[s] &= ~1u;
    c->DirtyBits |= dirty::ColourKey;
    Mark(c, reg3d::TextureSetup);
    if (s == 0) {
        SetBits(c, reg3d::TextureSetup, 1u << 25, false);
        Reg(c, reg3d::Combiner0) = (Reg(c, reg3d::Combiner0) & 0xFE85E4E5) | 0x850405;
        Mark(c, reg3d::Combiner0);
    } else {
        SetBits(c, reg3d::TextureSetup, 1u << 26, false);
        const std::uint32_t alpha_op0 = AlphaOp(c, 0);
        if (StageTexture(c, 0) && alpha_op0 != 8 && alpha_op0 != 9) SetBits(c, reg3d::Combiner0 + 1, 1u << 15, false);
    }
    if (!StageTexture(c, 0) && !StageTexture(c, 1)) SetBits(c, reg3d::TextureSetup, kPalettised, false);
}

// log2 width or height above 4 (wider or taller than 16 texels) in register 0x27's descriptor.
bool larger_than_16(D3DContext* c, int s) {
    const std::uint32_t d = Reg(c, reg3d::TextureSetup) >> (s ? 12 : 0);
    return (d & 0xF) > 4 || ((d >> 4) & 0xF) > 4;
}

void validate_filters(D3DContext* c, int s, const HalTexture* t) {
    SharedDriverData* sd = OwnerOf(c);
    std::uint32_t& m = c->StageDirtyMask[s];
    const std::uint32_t* st = c->StageStates[s];
    const unsigned unit = reg3d::Unit0 + s;
    m &= ~kMaskFilters;
    Mark(c, unit);
    const std::uint32_t mag = limit_filter(st[tss::MagFilter]);
    std::uint32_t min = limit_filter(st[tss::MinFilter]);
    SetBits(c, unit, kMipMapping, false);
    if (t->surface->ddsCaps.dwCaps & DDSCAPS_MIPMAP) {
        if (st[tss::MipFilter] == 3) min = 3;
        if (st[tss::MipFilter] == 2 || st[tss::MipFilter] == 3) {
            SetBits(c, unit, kMipMapping, true);
            m |= kMaskMaxLevel;
        }
    }
    if (t->automatic_mips && !((t->flags & texflag::Keyed) && (c->RenderFlags & rflag::ColourKey))) {
        SetBits(c, unit, kMipMapping, true);
        m |= kMaskMaxLevel;
    }
    std::uint32_t filter;
    if (min == 3) filter = 3;
    else if (sdd::AppCompatFlags.get(sd) & 0x8000) filter = (mag > min ? mag : min) - 1;
    else filter = larger_than_16(c, s) ? min - 1 : mag - 1;
    const std::uint32_t af2 = sdd::AppCompatFlags2.get(sd);
    if (af2 & 0x2) SetBits(c, unit, kMipMapping, false);
    if ((af2 & 0x8) && filter == 0) filter = 1;
    SetField(c, unit, 0x3, 0, filter);
}

std::uint32_t address_code(D3DTEXTUREADDRESS mode) { return mode == 1 ? 0 : mode == 3 ? 1 : 2; }

// The stage's LOD bias with the pacing bias and option DB, limited to +-15.9375, in 4 fractional
// bits; a bias that is not a number counts as 0.
std::uint32_t lod_bias_field(D3DContext* c, int s) {
    float stage_bias;
    std::memcpy(&stage_bias, &c->StageStates[s][tss::MipMapLodBias], sizeof stage_bias);
    float bias = stage_bias + c->head.pacing_lod_bias + sdd::Db.get(OwnerOf(c));
    if (std::isnan(bias)) bias = 0.0f;
    if (bias >= kLodLimit) bias = kLodLimit;
    if (bias <= -kLodLimit) bias = -kLodLimit;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(bias * 16.0f)) & 0x1FF;
}

}  // namespace

// A dropped texture's stage is marked for binding, so that its texture is unbound as if the
// application had taken it away.
void PruneTextureStages(D3DContext* c) {
    auto drop = [c](int s) {
        c->StageStates[s][tss::Texture] = 0;
        c->StageDirtyMask[s] |= 1;
    };
    for (int s = 0; s < 2; ++s) {
        const std::uint32_t handle = c->StageStates[s][tss::Texture];
        const HalTexture* t = FindTexture(c, handle);
        const DDRAWI_DDRAWSURFACE_GBL* g = t && t->surface ? t->surface->lpGbl : nullptr;
        if (handle && (!t || (g && g->dwReserved1 == 0))) drop(s);
    }
    if (Palettised(StageTexture(c, 0)) && Palettised(StageTexture(c, 1))) drop(1);
}

void ValidateStage(D3DContext* c, int s) {
    SharedDriverData* sd = OwnerOf(c);
    std::uint32_t& m = c->StageDirtyMask[s];
    HalTexture* t = StageTexture(c, s);
    if (!t) {
        if (m & 1) unbind(c, s);
        return;
    }
    // A texture whose surface moved gets its address again.
    const std::uint32_t vidmem = t->surface && t->surface->lpGbl ? t->surface->lpGbl->fpVidMem : 0;
    if (vidmem != t->last_surface_address && t->surface && t->surface->lpGbl) {
        t->last_surface_address = vidmem;
        t->address_word = TextureAddressWord(t, sd);
        Reg(c, reg3d::Address0 + s) = t->address_word | 2;
        Mark(c, reg3d::Address0 + s);
    }
    if (!Palettised(t) && m == 0 && !(c->DirtyBits & dirty::LegacyBlend)) return;

    if (m & 1) {
        bind(c, s, t);
    } else if (Palettised(t)) {
        MakeTextureCurrent(c, t);
        bind_palette(c, t);
    }
    apply_texture_alpha(c, s, t);
    Mark(c, reg3d::Unit0 + s);

    const unsigned unit = reg3d::Unit0 + s;
    if (m & kMaskFilters) validate_filters(c, s, t);
    if (m & kMaskAddressing) {
        m &= ~kMaskAddressing;
        Mark(c, unit);
        SetField(c, unit, 0x30000, 16, address_code(c->StageStates[s][tss::AddressU]));
        SetField(c, unit, 0xC0000, 18, address_code(c->StageStates[s][tss::AddressV]));
    }
    if (m & kMaskLodBias) {
        m &= ~kMaskLodBias;
        Mark(c, unit);
        SetField(c, unit, 0xFF8, 3, lod_bias_field(c, s));
    }
    if (m & kMaskMaxLevel) {
        m &= ~kMaskMaxLevel;
        Mark(c, unit);
        const std::uint32_t max = c->StageStates[s][tss::MaxMipLevel];
        const std::uint32_t last = max != 0 && max <= t->level_count ? max - 1 : t->level_count - 1;
        SetField(c, unit, 0xF000, 12, last);
    }
}
