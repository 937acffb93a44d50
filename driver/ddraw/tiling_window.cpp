// The tiling window's register word.
#include "driver/ddraw/tiling_window.h"

#include "driver/core/register_access.h"

std::uint32_t TilingWindowWord(std::uint32_t offset, std::uint32_t width, std::uint32_t bits, bool block_form) {
    std::uint32_t tiles = 0, compressed_log = 0, size_code = 0;
    switch (bits) {
        case 4:
            tiles = width / 64;
            while ((2u << compressed_log) <= tiles) ++compressed_log;
            break;
        case 8: size_code = 1; tiles = (width + 63) / 64; break;
        case 16: size_code = 2; tiles = (width + 63) / 64; break;
        case 32: size_code = 3; tiles = (width + 31) / 32; break;
        default: break;
    }
    // A level in block form always takes one tile per row.
    if (block_form) tiles = 1;
    const bool narrow = bits > 8 && width <= 1024;
    // Compressed blocks: 6 bits of tiles and their log2 above; texels: 9 bits of tiles.
    const std::uint32_t tile_bits = size_code ? (tiles & 0x1FF) << 20 : ((tiles & 0x3F) << 20) | ((compressed_log & 7) << 26);
    // Offset 0x40000, 256 texels of 16 bits: 0x2000 | 4 << 20 | bit 29 | 2 << 30 = 0xA0402000.
    return ((offset / 32) & 0xFFFFF) | tile_bits | (narrow ? 1u << 29 : 0) | (size_code << 30);
}

void SelectTilingWindow(SharedDriverData* sd, std::uint32_t word) { WriteMmio(sd, kTilingWindowRegister, word); }

std::uint32_t TilingWindowBase(SharedDriverData* sd) { return sdd::VideoMemoryBase.get(sd) + kTilingWindowAperture; }
