// PrepareTextureObject: the words state validation binds a texture by, computed from its surface:
// sizes, chip format code, automatic mip levels, compression and palettisation, colour key,
// descriptor, palette slots and address word.
#include "driver/core/driver_options.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/hal_texture.h"
#include "driver/ddraw/surface.h"

namespace {

// Bounds the walk up the attach chain so a looping attach list cannot hang it.
constexpr int kMaxChainDepth = 16;

// At 0 or 4 bits the format is compressed: DXT2/DXT3 and DXT4/DXT5 share codes, and any other
// FourCC becomes Dxt1. 16-bit formats are told apart by the green mask (0x7E0 is 565, 0x3E0 is
// 1555, anything else 4444); an unknown depth keeps the code passed in.
std::uint32_t format_code_of(const DDPIXELFORMAT& pf, const DDRAWI_DDRAWPALETTE_GBL* palette, std::uint32_t code) {
    switch (pf.dwRGBBitCount) {
        case 0:
        case 4:
            if (IsFourCC(pf, fourcc::DXT2) || IsFourCC(pf, fourcc::DXT3)) return texfmt::Dxt23;
            if (IsFourCC(pf, fourcc::DXT4) || IsFourCC(pf, fourcc::DXT5)) return texfmt::Dxt45;
            return texfmt::Dxt1;
        case 8: return palette && (palette->dwFlags & DDRAWIPAL_ALPHA) ? texfmt::Pal4444 : texfmt::Pal565;
        case 16:
            if (pf.dwGBitMask == 0x7E0) return texfmt::Rgb565;
            if (pf.dwGBitMask == 0x3E0) return texfmt::Argb1555;
            return texfmt::Argb4444;
        case 32: return texfmt::Argb8888;
        default: return code;
    }
}

// The top level of the mip chain the surface belongs to.
DDRAWI_DDRAWSURFACE_LCL* top_of_chain(DDRAWI_DDRAWSURFACE_LCL* s) {
    for (int i = 0; i < kMaxChainDepth && s->lpAttachListFrom && s->lpAttachListFrom->lpAttached; ++i)
        s = s->lpAttachListFrom->lpAttached;
    return s;
}

// Wanted when option AM is on, the format code is 1 to 7, both sides are at least Tm and the
// DirectDraw caps bit is clear, or unconditionally under compat flag 0x4; never for a lower level
// or a surface already carrying two or more mip levels.
bool automatic_mips_wanted(HalTexture* t, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_LCL* s = t->surface;
    const std::uint32_t tm = sdd::Tm.get(sd);
    const DDRAWI_DIRECTDRAW_GBL* dd = s->lpGbl->lpDD;
    const bool withheld = dd && (dd->ddCaps.dwCaps2 & 4);
    const bool wanted = ((sdd::DriverOptions.get(sd) & opt::AM) && t->format_code >= 1 && t->format_code <= 7 &&
                         t->width >= tm && t->height >= tm && !withheld) ||
                        (sdd::AppCompatFlags2.get(sd) & 0x4);
    const bool lower_level = s->lpAttachListFrom != nullptr;
    const bool has_chain = s->lpSurfMore && s->lpSurfMore->dwMipMapCount >= 2;
    return wanted && !lower_level && !has_chain;
}

// A nonzero heap index, which PaletteSlotAddress reads as the AGP heap, only for non-local
// surfaces.
std::uint32_t agp_heap_or_zero(const SurfaceNode* node, SharedDriverData* sd) {
    return node && (node->texture_state & texstate::NonLocal) ? sdd::LocalHeapCount.get(sd) : 0;
}

}  // namespace

// Non-local surfaces give their physical address aligned down to 8 with low bits 3; local ones
// give their offset from the video memory base aligned down to 8, so an offset of 0x1234 gives
// 0x1230.
std::uint32_t TextureAddressWord(const HalTexture* t, SharedDriverData* sd) {
    DDRAWI_DDRAWSURFACE_GBL* g = t->surface->lpGbl;
    const SurfaceNode* node = SurfaceNodeOf(t->surface);
    if (node && (node->texture_state & texstate::NonLocal))
        return (GET_LPDDRAWSURFACE_GBL_MORE(g)->fpPhysicalVidMem & ~7u) + 3;
    return (g->fpVidMem - sdd::VideoMemoryBase.get(sd)) & ~7u;
}

// Slots lie 512 bytes apart from the block, so slot 2 is 1024 bytes past slot 0's address.
std::uint32_t PaletteSlotAddress(const HalTexture* t, SharedDriverData* sd, std::uint32_t slot) {
    if (t->palette_heap != 0)
        return t->palette_block - sdd::AgpHeapLinear.get(sd) + sdd::AgpHeapDevice.get(sd) + 512 * slot;
    return t->palette_block - sdd::VideoMemoryBase.get(sd) + 512 * slot;
}

// A surface whose size the chip cannot address (a side that is no power of two from 1 to 2048)
// is refused: the texture stays unprepared.
void PrepareTextureObject(HalTexture* t, D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    const std::uint32_t options = sdd::DriverOptions.get(sd);
    DDRAWI_DDRAWSURFACE_LCL* s = t->surface;
    // A refused surface loses Prepared, so TextureBits falls back to the surface's format.
    if (!s || !s->lpGbl || !InLog2Table(s->lpGbl->wWidth) || !InLog2Table(s->lpGbl->wHeight)) {
        t->flags &= ~texflag::Prepared;
        return;
    }
    // 1. Sizes and levels.
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const DDPIXELFORMAT pf = SurfacePixelFormat(s, sd);
    t->last_surface_address = g->fpVidMem;
    t->width = g->wWidth;
    t->height = g->wHeight;
    t->bits_per_texel = pf.dwRGBBitCount;
    t->log2_width = Log2Table[t->width];
    t->log2_height = Log2Table[t->height];
    // level_count changes only for mip-mapped surfaces; otherwise it keeps its previous value.
    if ((s->ddsCaps.dwCaps & DDSCAPS_MIPMAP) && s->lpSurfMore) t->level_count = s->lpSurfMore->dwMipMapCount;
    // 2. Chip format code.
    t->format_code = format_code_of(pf, TexturePalette(t), t->format_code);
    // NoAlpha makes the colour key rewrite give unkeyed texels full alpha.
    if ((t->format_code == texfmt::Argb1555 || t->format_code == texfmt::Argb8888) && pf.dwRGBAlphaBitMask == 0)
        t->flags |= texflag::NoAlpha;
    // 3. Mip levels the driver builds itself.
    t->automatic_mips = 0;
    if (automatic_mips_wanted(t, sd)) {
        t->automatic_mips = 1;
        // The chain runs down to the smaller side: log2 sizes 8 and 6 give 7 levels.
        t->level_count = (t->log2_width < t->log2_height ? t->log2_width : t->log2_height) + 1;
    }
    // 4. Automatic compression, else 5. automatic palettisation.
    const std::uint32_t code = t->format_code;
    bool compressed = false;
    if ((options & opt::AC) && (code == texfmt::Rgb565 || code == texfmt::Argb1555)) {
        // Compression moves t->surface to the top of the chain, so the node, key and address word
        // below come from the top level while s stays the level given.
        t->surface = top_of_chain(s);
        const std::uint32_t tc = sdd::Tc.get(sd);
        if (t->surface->lpGbl && t->surface->lpGbl->wWidth >= tc && t->surface->lpGbl->wHeight >= tc) {
            t->bits_per_texel = 4;
            t->format_code = texfmt::Dxt1;
            compressed = true;
        }
    }
    // Palettisation is skipped for compressed or mip-mapped surfaces; 565 maps to Pal565, 1555 to
    // Pal1555, and 4444 and 8888 both to Pal4444.
    if (!compressed && (options & opt::AP) && !(s->ddsCaps.dwCaps & DDSCAPS_MIPMAP) &&
        (code == texfmt::Rgb565 || code == texfmt::Argb1555 || code == texfmt::Argb4444 || code == texfmt::Argb8888)) {
        t->format_code = code == texfmt::Rgb565 ? texfmt::Pal565 : code == texfmt::Argb1555 ? texfmt::Pal1555 : texfmt::Pal4444;
        t->bits_per_texel = 8;
        const SurfaceNode* node = SurfaceNodeOf(s);
        t->palette_block = node ? node->loaded_palette : 0;
        t->palette_heap = agp_heap_or_zero(node, sd);
    }
    // 6. Only surfaces of the driver's own placement carry the rest.
    t->two_unit_trilinear = 0;
    SurfaceNode* node = SurfaceNodeOf(t->surface);
    // Without a node the key, descriptor, palette slots and address word keep their previous
    // values.
    if (!node) return;
    const std::uint32_t state = node->texture_state;
    t->two_unit_trilinear = (state & texstate::ChainUnlike) || (!(state & texstate::ChainCompared) && t->format_code != 0);
    // 7. Colour key; 8. descriptor.
    ApplyTextureColourKey(t, c, true);
    // The log2 width fills bits 0-3, the log2 height bits 4-7 and the format code bits 8 up: log2
    // sizes 8 and 6 with code 1 give 0x168.
    t->descriptor = t->log2_width | (t->log2_height << 4) | (t->format_code << 8);
    // 9. Palette slots.
    if (t->bits_per_texel == 8) {
        t->palette_heap = agp_heap_or_zero(node, sd);
        t->current_slot = 0;
        if (TexturePalette(t)) {
            t->palette_block = node->palette_block;
            // The block holds the slots of the PS in effect when the surface was made, which
            // another process's DriverInit may since have raised.
            if (t->palette_block && node->palette_slots < t->slot_count) t->slot_count = node->palette_slots;
            // The palette is converted into slot 0 only after waiting for that slot.
            WaitForPaletteSlot(t, c);
            ConvertPaletteIntoSlot(t, 0);
        } else if (!t->palette_block) {
            t->palette_block = node->palette_block;
        }
        const std::uint32_t slots = PaletteSlotCount(t);
        // slot_addresses must hold PaletteSlotCount entries.
        for (std::uint32_t i = 0; i < slots; ++i) t->slot_addresses[i] = PaletteSlotAddress(t, sd, i);
        t->first_slot_address = PaletteSlotAddress(t, sd, 0);
    }
    // 10. Address word.
    t->address_word = TextureAddressWord(t, sd);
}
