// In-place texture tilers (nothing in the library calls them; textures are tiled on upload):
// texels rewritten into the chip's 2048-byte tiles, tiles numbered across the width first.
//
// Only power-of-two sizes of at least one tile each way are tiled; a mip level smaller than a
// tile keeps its linear layout after the levels before it.
#include <cstring>

#include "driver/core/driver_globals.h"
#include "driver/d3d/legacy_draw.h"

namespace {

constexpr std::uint32_t kTileBytes = 2048;

bool power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

struct TileShape {
    std::uint32_t width, height;  // texels
};

// The tile of 8, 16 and 32 bits per texel (64 x 32, 64 x 16, 32 x 16); 0 x 0 for other depths.
TileShape tile_shape(std::uint32_t bits) {
    switch (bits) {
        case 8: return {64, 32};
        case 16: return {64, 16};
        case 32: return {32, 16};
        default: return {0, 0};
    }
}

// A scratch copy from the Direct3D heap, copied back over `texels` and freed by `done`.
std::uint8_t* scratch(std::uint32_t bytes) { return static_cast<std::uint8_t*>(HeapAlloc(D3DHeap, 0, bytes)); }
void done(std::uint8_t* copy, void* texels, std::uint32_t bytes) {
    std::memcpy(texels, copy, bytes);
    HeapFree(D3DHeap, 0, copy);
}

// One level of `w` x `h` texels of `bytes_per_texel` from `src` into tiles at `dst`.
void tile_level(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t w, std::uint32_t h, std::uint32_t bpt,
                TileShape t) {
    const std::uint32_t tiles_across = w / t.width, row_bytes = t.width * bpt;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t tx = 0; tx < tiles_across; ++tx) {
            const std::uint32_t tile = (y / t.height) * tiles_across + tx;
            std::memcpy(dst + tile * kTileBytes + (y % t.height) * row_bytes, src + (y * w + tx * t.width) * bpt,
                        row_bytes);
        }
}

}  // namespace

std::uint32_t TileDxt1Texture(void* texels, std::uint32_t width, std::uint32_t height) {
    if (!texels || !power_of_two(width) || !power_of_two(height) || width < 64 || height < 64) return 0;
    const std::uint64_t size = std::uint64_t(width) * height / 2;
    if (size > 0xFFFFFFFFu) return 0;
    const std::uint32_t bytes = static_cast<std::uint32_t>(size);
    std::uint8_t* copy = scratch(bytes);
    if (!copy) return 0;
    const auto* src = static_cast<const std::uint8_t*>(texels);
    const std::uint32_t blocks_across = width / 4, tiles_across = blocks_across / 16;
    for (std::uint32_t r = 0; r < height / 4; ++r)
        for (std::uint32_t j = 0; j < blocks_across; ++j) {
            const std::uint32_t tile = (r / 16) * tiles_across + j / 16;
            const std::uint32_t rr = r % 16, jj = j % 16;
            std::memcpy(copy + tile * kTileBytes + (rr / 2) * 256 + jj * 16 + (rr % 2) * 8,
                        src + (r * blocks_across + j) * 8, 8);
        }
    done(copy, texels, bytes);
    return 1;
}

std::uint32_t TileTextureByDepth(void* texels, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                 bool mip_levels) {
    if (bits == 4) return TileDxt1Texture(texels, width, height);
    const TileShape t = tile_shape(bits);
    if (!texels || !t.width || !power_of_two(width) || !power_of_two(height) || width < t.width || height < t.height)
        return 0;
    const std::uint32_t bpt = bits / 8;
    std::uint32_t levels = 1;
    if (mip_levels)
        for (std::uint32_t side = width > height ? width : height; side > 1; side >>= 1) ++levels;
    std::uint64_t total = 0;
    for (std::uint32_t k = 0; k < levels; ++k) {
        const std::uint32_t w = width >> k ? width >> k : 1, h = height >> k ? height >> k : 1;
        total += std::uint64_t(w) * h * bpt;
    }
    if (total > 0xFFFFFFFFu) return 0;
    std::uint8_t* copy = scratch(static_cast<std::uint32_t>(total));
    if (!copy) return 0;
    const auto* src = static_cast<const std::uint8_t*>(texels);
    std::uint32_t at = 0;
    for (std::uint32_t k = 0; k < levels; ++k) {
        const std::uint32_t w = width >> k ? width >> k : 1, h = height >> k ? height >> k : 1;
        if (w >= t.width && h >= t.height) tile_level(src + at, copy + at, w, h, bpt, t);
        else std::memcpy(copy + at, src + at, w * h * bpt);
        at += w * h * bpt;
    }
    done(copy, texels, static_cast<std::uint32_t>(total));
    return 1;
}
