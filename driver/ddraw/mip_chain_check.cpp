// The mip chain comparison: is an application's second level a box-filtered copy of its first?
// The answer (texture state bit 31) lets the Direct3D side choose how it filters between levels.
#include <cstdlib>
#include <cstring>

#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_upload.h"

namespace {

// Each index is one colour channel, giving its bit position and width within a texel word.
struct Channels {
    std::uint32_t shift[3], bits[3];  // red, green, blue
};

// The component layout of a format (8 bits: none, the palette gives the components).
Channels channels_of(std::uint32_t code) {
    switch (code) {
        case texel::Argb1555: return {{10, 5, 0}, {5, 5, 5}};
        case texel::Argb4444: return {{8, 4, 0}, {4, 4, 4}};
        case texel::Bits32: return {{16, 8, 0}, {8, 8, 8}};
        // Any other code, including the 8-bit one, gets the 565 layout; for 8-bit texels
        // ReadTexelBlock uses the palette and ignores this layout.
        default: return {{11, 5, 0}, {5, 6, 5}};
    }
}

DDRAWI_DDRAWSURFACE_LCL* next_level(DDRAWI_DDRAWSURFACE_LCL* s) {
    // The next mip level is the first surface attached to this one, or null when none is attached.
    return s->lpAttachList ? s->lpAttachList->lpAttached : nullptr;
}

void compare(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd,
             const PALETTEENTRY* palette, std::uint32_t tolerance) {
    DDRAWI_DDRAWSURFACE_LCL* next = next_level(source);
    SurfaceNode* node = SurfaceNodeOf(texture);
    if (!next || !next->lpGbl || !node) return;
    const DDRAWI_DDRAWSURFACE_GBL* g = source->lpGbl;
    // The 2x2 averaging needs a first level of at least 4x4 and a next level of at least 2x2.
    // Smaller chains leave the state bits untouched, so not even ChainCompared is set.
    if (g->wWidth < 4 || g->wHeight < 4 || next->lpGbl->wWidth < 2 || next->lpGbl->wHeight < 2) return;
    // The compared bit is set before the outcome is known, so a chain judged alike ends with
    // ChainCompared set and ChainUnlike clear.
    node->texture_state |= texstate::ChainCompared;
    std::uint16_t top[16][3], below[4][3];
    // Only the top-left 4x4 texels of the first level and the top-left 2x2 of the next level are
    // sampled.
    ReadTexelBlock(top, source, 4, sd, palette);
    ReadTexelBlock(below, next, 2, sd, palette);
    bool unlike = false, equal = true;
    for (std::uint32_t gy = 0; gy < 2; ++gy)
        for (std::uint32_t gx = 0; gx < 2; ++gx)
            for (int c = 0; c < 3; ++c) {
                // t is the top-left texel of a 2x2 group in the row-major 4x4 block. Example: gx =
                // 1 and gy = 1 give t = 10, so the group is texels 10, 11, 14 and 15.
                const std::uint32_t t = (2 * gy) * 4 + 2 * gx;
                // The mean is truncated. Example: 3, 4, 4, 4 sums to 15, and 15 >> 2 is 3.
                const int mean = (top[t][c] + top[t + 1][c] + top[t + 4][c] + top[t + 5][c]) >> 2;
                const int diff = std::abs(mean - below[gy * 2 + gx][c]);
                // One channel beyond the tolerance marks the chain unlike; equal holds only if all
                // twelve differences are zero.
                if (static_cast<std::uint32_t>(diff) > tolerance) unlike = true;
                if (diff != 0) equal = false;
            }
    // Two applications ship 256 x 256 chains whose levels agree exactly yet must be taken as unlike.
    const DDPIXELFORMAT pf = SurfacePixelFormat(source, sd);
    const bool known = g->wWidth == 256 && g->wHeight == 256 &&
                       ((pf.dwBBitMask == 0x0F && g->lPitch == 512) || (pf.dwBBitMask == 0xFF && g->lPitch == 1024));
    if (unlike || (known && equal)) node->texture_state |= texstate::ChainUnlike;
}

}  // namespace

void ReadTexelBlock(std::uint16_t (*out)[3], DDRAWI_DDRAWSURFACE_LCL* surface, std::uint32_t n, SharedDriverData* sd,
                    const PALETTEENTRY* palette) {
    const DDPIXELFORMAT pf = SurfacePixelFormat(surface, sd);
    const std::uint32_t code = TexelFormatCode(pf);
    const std::uint32_t bytes = pf.dwRGBBitCount / 8;
    // fpVidMem is used directly as the address of the level's texel bytes.
    const auto* base = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(surface->lpGbl->fpVidMem));
    const Channels ch = channels_of(code);
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            std::uint32_t v = 0;
            // Only the texel's own bytes are copied into v, so any higher bytes stay 0.
            std::memcpy(&v, base + y * surface->lpGbl->lPitch + x * bytes, bytes);
            std::uint16_t* o = out[y * n + x];
            if (code == texel::Bits8) {
                // Without a palette, an 8-bit texel reads as black.
                const PALETTEENTRY e = palette ? palette[v & 0xFF] : PALETTEENTRY{};
                o[0] = e.peRed;
                o[1] = e.peGreen;
                o[2] = e.peBlue;
            } else {
                // Example (565): texel 0xF81F gives red (v >> 11) & 31 = 31, green (v >> 5) & 63 =
                // 0 and blue 31.
                for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint16_t>((v >> ch.shift[c]) & ((1u << ch.bits[c]) - 1));
            }
        }
}

void CheckMipChain(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd) {
    // A blue mask of 0xFF marks 8-bit channels, which get a tolerance of 200; other formats get
    // 32.
    const std::uint32_t tolerance = SurfacePixelFormat(source, sd).dwBBitMask == 0xFF ? 200 : 32;
    compare(source, texture, sd, nullptr, tolerance);
}

void CheckMipChainPalettised(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd,
                             const PALETTEENTRY* palette) {
    // Palette components are 8-bit values, so a tolerance of 254 flags only a difference of 255.
    // Without a palette, nothing is compared or marked.
    if (palette) compare(source, texture, sd, palette, 254);
}
