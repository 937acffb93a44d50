// A texture level of the driver's own stored form back in the application's format: its palette
// indices mapped through the loaded palette, or its automatically compressed blocks decoded.
#include <cstring>

#include "codec/codec.h"
#include "driver/core/driver_globals.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_layout.h"
#include "driver/ddraw/texture_tilers.h"

namespace {


// The loaded palette's 16-bit entry as a texel of the application's format.
std::uint32_t expand_entry(std::uint16_t e, std::uint32_t code) {
    // A code other than the 32-bit one takes the 16-bit entry unchanged as its texel. For a 32-bit
    // texture each 4-bit field times 0x11 fills its byte, so entry 0xF84C becomes 0xFF8844CC.
    if (code != texel::Bits32) return e;
    // 4444 entries of a 32-bit texture: each nibble repeated into its byte.
    return ((e >> 12) & 0xF) * 0x11000000u | ((e >> 8) & 0xF) * 0x110000u | ((e >> 4) & 0xF) * 0x1100u | (e & 0xF) * 0x11u;
}

// Reads each texel's 8-bit index at the unit offset of the level's stored layout, looks it up in
// the loaded palette of 2-byte entries, and writes the entry in scan-line rows `pitch` apart.
// Texels are 4 bytes for the 32-bit code and 2 bytes for any other. False only when the level has
// no layout.
bool read_palettised(DDRAWI_DDRAWSURFACE_LCL* t, std::uint8_t* image, std::uint32_t pitch, std::uint32_t code) {
    const std::uint32_t w = t->lpGbl->wWidth, h = t->lpGbl->wHeight, bytes = code == texel::Bits32 ? 4 : 2;
    LevelLayout l;
    if (!TextureLevelLayout(w, h, {8, BlockKind::None}, &l)) return false;
    const SurfaceNode* node = SurfaceNodeOf(t);
    const std::uint8_t* palette = node && node->loaded_palette ? FlatBytes(node->loaded_palette) : nullptr;
    const std::uint8_t* indices = FlatBytes(t->lpGbl->fpVidMem);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint16_t e = 0;
            // With no node or no loaded palette, `e` stays 0, so every texel of the image comes
            // out 0.
            if (palette) std::memcpy(&e, palette + 2 * indices[LevelUnitOffset(l, x, y)], 2);
            const std::uint32_t v = expand_entry(e, code);
            std::memcpy(image + y * pitch + x * bytes, &v, bytes);
        }
    return true;
}

// The level's 8-byte colour blocks are copied out of their stored order into rows of blocks,
// decoded to 32-bit ARGB texels, then packed to 16 bits per texel. False when the level has no
// layout, the Direct3D heap is absent or either buffer cannot be had; nothing is written then.
bool read_compressed(DDRAWI_DDRAWSURFACE_LCL* t, std::uint8_t* image, std::uint32_t pitch, std::uint32_t code) {
    const std::uint32_t w = t->lpGbl->wWidth, h = t->lpGbl->wHeight;
    LevelLayout l;
    if (!TextureLevelLayout(w, h, {4, BlockKind::Colour}, &l) || !D3DHeap) return false;
    auto* blocks = static_cast<std::uint8_t*>(HeapAlloc(D3DHeap, 0, l.units_w * l.units_h * 8));
    auto* argb = static_cast<std::uint32_t*>(HeapAlloc(D3DHeap, 0, w * h * 4));
    const bool ok = blocks && argb;
    if (ok) {
        // The block rows are `units_w` blocks of 8 bytes apart, the pitch the decoder reads the
        // encoded image at.
        TiledToLinearCopy(blocks, l.units_w * 8, FlatBytes(t->lpGbl->fpVidMem), w, h, l.texels);
        DDSURFACEDESC encoded{}, decoded{};
        encoded.dwSize = decoded.dwSize = sizeof(DDSURFACEDESC);
        encoded.dwWidth = w;
        encoded.dwHeight = h;
        encoded.lpSurface = blocks;
        DecodeImage(&encoded, &decoded, argb, CodecBuild::Pallix);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t c = argb[y * w + x];
                const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                // 1555 takes its alpha bit from the top bit of the ARGB value; every code other
                // than 1555 gets 565. For example, 0xFF80FF40 packs to 0xC3E8 as 1555 and to
                // 0x87E8 as 565.
                const std::uint16_t v = code == texel::Argb1555
                                            ? static_cast<std::uint16_t>((c >> 31 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                                            : static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                std::memcpy(image + y * pitch + x * 2, &v, 2);
            }
    }
    // Both buffers are freed on every path, including when only one of them was allocated.
    if (blocks) HeapFree(D3DHeap, 0, blocks);
    if (argb) HeapFree(D3DHeap, 0, argb);
    return ok;
}

}  // namespace

// The pitch and row count of the image as the application sees it. A FourCC format counts rows of
// 4x4 blocks of 8 bytes for colour blocks, else 16 bytes: width 10 and height 6 with colour blocks
// give a pitch of 24 and 2 rows. Other formats get tight rows of 8, 16 or 32-bit texels.
bool ApplicationImage(DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd, std::uint32_t* pitch, std::uint32_t* rows) {
    const std::uint32_t w = texture->lpGbl->wWidth, h = texture->lpGbl->wHeight;
    const StoredTexels stored = StoredTexelsOf(texture, sd);
    const DDPIXELFORMAT pf = SurfacePixelFormat(texture, sd);
    if (pf.dwFlags & DDPF_FOURCC) {
        // A FourCC surface whose stored form is not compressed has no block image to describe.
        if (!IsCompressed(stored)) return false;
        *pitch = ((w + 3) / 4) * (stored.blocks == BlockKind::Colour ? 8 : 16);
        *rows = (h + 3) / 4;
        return true;
    }
    const std::uint32_t bits = pf.dwRGBBitCount;
    if (bits != 8 && bits != 16 && bits != 32) return false;
    *pitch = w * bits / 8;
    *rows = h;
    return true;
}

// Fills `image` (pitch times rows bytes, as ApplicationImage gives) from the driver's stored form.
// Palettised is tried before compressed. A texture with neither state, or with no node, gives
// false and writes nothing.
bool ReadTextureImage(DDRAWI_DDRAWSURFACE_LCL* texture, std::uint8_t* image, SharedDriverData* sd) {
    std::uint32_t pitch, rows;
    if (!ApplicationImage(texture, sd, &pitch, &rows)) return false;
    const SurfaceNode* node = SurfaceNodeOf(texture);
    const std::uint32_t state = node ? node->texture_state : 0;
    const std::uint32_t code = TexelFormatCode(SurfacePixelFormat(texture, sd));
    if (state & texstate::AutoPalettised) return read_palettised(texture, image, pitch, code);
    if (state & texstate::AutoCompressed) return read_compressed(texture, image, pitch, code);
    return false;
}
