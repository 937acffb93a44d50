// UploadTexture: one level into its stored form. Tiled levels go row by row through the tiling
// window's aperture, or through the processor tilers where the window cannot reach (non-local
// memory, option AA); smaller levels go 4 bytes at a time through the window or the software
// window; compressed levels of 64 x 64 and more stream their blocks through the window, every
// other compressed level is tiled by the processor.
#include "driver/ddraw/texture_upload.h"

#include <cstring>

#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_tilers.h"
#include "driver/ddraw/tiling_window.h"
#include "platform/chip/mmio.h"

namespace {

constexpr std::uint32_t kWaitIdleBeforeUpload = 0x100;  // AppCompatFlags bit 8


bool has_mmx(SharedDriverData* sd) { return (sdd::HardwareFlags.get(sd) & hwflag::HasMmx) != 0; }

// The source's line pitch: its lPitch, or tightly packed rows when it is a tiled surface in video
// memory (or names no pitch of a whole row).
std::uint32_t source_pitch(DDRAWI_DDRAWSURFACE_LCL* source, const LevelLayout& l, SharedDriverData* sd) {
    const std::uint32_t row = l.units_w * l.unit_bytes;
    if (IsCompressed(l.texels)) return row;
    const SurfaceNode* node = SurfaceNodeOf(source);
    const bool texture = HasCaps(source, DDSCAPS_TEXTURE);
    const bool tiled = HasCaps(source, DDSCAPS_LOCALVIDMEM) &&
                       (texture ? node && (node->texture_state & texstate::Tiled) : sdd::SurfacesTiled.get(sd) == 1);
    const LONG pitch = source->lpGbl->lPitch;
    return tiled || pitch < LONG(row) ? row : static_cast<std::uint32_t>(pitch);
}

// Every 4-byte group of a small level's stored area, from the source's texels (repeated where
// the level is narrower or shorter than its block), with its place in the tile grid.
template <typename Emit>
void each_group(const LevelLayout& l, const std::uint8_t* from, std::uint32_t pitch, Emit emit) {
    const std::uint32_t bytes = l.unit_bytes, per = 4 / bytes;
    for (std::uint32_t y = 0; y < l.stored_h; ++y) {
        const std::uint8_t* row = from + SourceUnitY(l, y) * pitch;
        for (std::uint32_t x = 0; x < l.stored_w; x += per) {
            std::uint32_t v = 0;
            for (std::uint32_t i = 0; i < per; ++i) {
                std::uint32_t t = 0;
                std::memcpy(&t, row + SourceUnitX(l, x + i) * bytes, bytes);
                v |= t << (8 * bytes * i);
            }
            emit(LevelGridPosition(l, x, y), v);
        }
    }
}

// A level smaller than a tile through the tiling window: the window is moved on by one tile
// (0x40 in its offset field) each time the writes reach the next tile.
void small_through_window(const LevelLayout& l, const std::uint8_t* from, std::uint32_t pitch, std::uint32_t word,
                          SharedDriverData* sd) {
    const std::uint32_t th = TileHeight(l.texels.bits), line = WindowLineBytes(word);
    const std::uint32_t aperture = TilingWindowBase(sd);
    std::uint32_t current = ~0u;
    each_group(l, from, pitch, [&](GridPosition p, std::uint32_t v) {
        const std::uint32_t tile = p.y / th;
        if (tile != current) {
            SelectTilingWindow(sd, word + tile * 0x40);
            current = tile;
        }
        chip::mmio_write32(aperture + (p.y % th) * line + p.x * l.unit_bytes, v);
    });
}

void small_through_software_window(const LevelLayout& l, const std::uint8_t* from, std::uint32_t pitch,
                                   std::uint32_t word, std::uint8_t* to) {
    const std::uint32_t line = WindowLineBytes(word);
    each_group(l, from, pitch,
               [&](GridPosition p, std::uint32_t v) { WindowWrite(word, to, p.y * line + p.x * l.unit_bytes, v); });
}

void upload_texels(const LevelLayout& l, const std::uint8_t* from, std::uint32_t pitch, std::uint8_t* to,
                   std::uint32_t offset, bool window, SharedDriverData* sd) {
    const std::uint32_t word = LevelWindowWord(l, offset);
    const std::uint32_t bits = l.texels.bits;
    const bool mmx = has_mmx(sd);
    if (l.form != LevelForm::Tiled) {
        if (window) small_through_window(l, from, pitch, word, sd);
        else small_through_software_window(l, from, pitch, word, to);
        return;
    }
    if (window) {
        SelectTilingWindow(sd, word);
        const std::uint32_t line = TiledStrideClass(l.width, bits);
        (mmx ? CopyTileRows : CopyRowsToWindow)(TilingWindowBase(sd), line, from, pitch, l.width * l.unit_bytes,
                                                l.height);
    } else {
        (mmx ? TileTexture : TileTextureCpu)(to, l.width, l.height, from, bits, pitch);
    }
}

void upload_blocks(const LevelLayout& l, const std::uint8_t* from, std::uint8_t* to, std::uint32_t offset, bool window,
                   SharedDriverData* sd) {
    const bool colour = l.texels.blocks == BlockKind::Colour;
    if (colour && l.width >= 64 && l.height >= 64) {
        if (!window) return TileDxt1Large(to, from, l.width, l.height);
        // The window stores the stream of blocks in its tile order.
        SelectTilingWindow(sd, LevelWindowWord(l, offset));
        const std::uint32_t bytes = l.units_w * l.units_h * l.unit_bytes;
        CopyRowsToWindow(TilingWindowBase(sd), bytes, from, bytes, bytes, 1);
        return;
    }
    if (colour && l.height < 64 && l.width > 64) return TileDxt1Short(to, from, l.width, l.height);
    LinearToTiledCopy(to, from, l.units_w * l.unit_bytes, l.width, l.height, l.texels);
}

// After the first level of an application's mip chain: is its second level a box-filtered copy?
void compare_chain(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd) {
    const std::uint32_t options = sdd::DriverOptions.get(sd);
    if (options & opt::NC) return;
    const std::uint32_t source_code = TexelFormatCode(SurfacePixelFormat(source, sd));
    if ((options & opt::AC) && (source_code == texel::Argb1555 || source_code == texel::Rgb565)) return;
    const SurfaceNode* node = SurfaceNodeOf(texture);
    const DDPIXELFORMAT pf = SurfacePixelFormat(texture, sd);
    if (!HasCaps(texture, DDSCAPS_MIPMAP) || !node || (node->texture_state & texstate::LaterLevel) ||
        (pf.dwFlags & DDPF_FOURCC) || pf.dwRGBBitCount < 8)
        return;
    if (pf.dwRGBBitCount > 8) return CheckMipChain(source, texture, sd);
    // An 8-bit chain compares its palette's colours: the source's palette, else the texture's.
    const DDRAWI_DDRAWPALETTE_GBL* palette = source->lpDDPalette ? source->lpDDPalette : texture->lpDDPalette;
    CheckMipChainPalettised(source, texture, sd, palette ? palette->lpColorTable : nullptr);
}

}  // namespace

HRESULT UploadTexture(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, DWORD width, DWORD height,
                      SharedDriverData* sd) {
    if (!source || !source->lpGbl || !texture || !texture->lpGbl || !sd) return DDERR_INVALIDPARAMS;
    LevelLayout l;
    if (!TextureLevelLayout(width, height, StoredTexelsOf(texture, sd), &l)) return E_NOTIMPL;
    const bool local = InLocalVideoMemory(texture);
    const bool window = local && !(sdd::DriverOptions.get(sd) & opt::AA);
    if (sdd::AppCompatFlags.get(sd) & kWaitIdleBeforeUpload) WaitForEngineIdle();

    const std::uint8_t* from = FlatBytes(source->lpGbl->fpVidMem);
    std::uint8_t* to = FlatBytes(texture->lpGbl->fpVidMem);
    const std::uint32_t offset = SurfaceOffset(texture, sd);
    if (IsCompressed(l.texels)) upload_blocks(l, from, to, offset, window, sd);
    else upload_texels(l, from, source_pitch(source, l, sd), to, offset, window, sd);
    compare_chain(source, texture, sd);
    return DD_OK;
}

DWORD DetileTextureForLock(DDRAWI_DDRAWSURFACE_LCL* tiled, DDRAWI_DDRAWSURFACE_LCL* linear, DWORD width, DWORD height,
                           SharedDriverData* sd) {
    LevelLayout l;
    if (!TextureLevelLayout(width, height, StoredTexelsOf(tiled, sd), &l)) return 0;
    const std::uint32_t row = l.units_w * l.unit_bytes;
    const LONG lpitch = linear->lpGbl->lPitch;
    const std::uint32_t pitch = lpitch < LONG(row) ? row : static_cast<std::uint32_t>(lpitch);
    std::uint8_t* to = FlatBytes(linear->lpGbl->fpVidMem);
    const std::uint8_t* from = FlatBytes(tiled->lpGbl->fpVidMem);
    if (has_mmx(sd) && l.form == LevelForm::Tiled) UntileTexture(to, pitch, width, height, from, l.texels.bits);
    else TiledToLinearCopy(to, pitch, from, width, height, l.texels);
    return 0;
}
