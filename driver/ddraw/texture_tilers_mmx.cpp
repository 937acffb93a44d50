// The MMX forms of the tiling copies: whole sub-block rows and 64-byte pieces through MMX
// registers. They write what their plain twins write.
#include <mmintrin.h>

#include <cstring>

#include "driver/ddraw/texture_tilers.h"
#include "platform/chip/mmio.h"

namespace {

// Reads 8 bytes through memcpy, so the source needs no 8-byte alignment; store64 writes the same
// way.
__m64 load64(const std::uint8_t* p) {
    __m64 v;
    std::memcpy(&v, p, 8);
    return v;
}
void store64(std::uint8_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// One sub-block row: 4 texels of 1, 2 or 4 bytes.
void move_row(std::uint8_t* to, const std::uint8_t* from, std::uint32_t bytes) {
    // `bytes` is one sub-block row of 4 texels: 4 for 8-bit texels, 8 for 16-bit, and 16 for
    // 32-bit, which the default moves as two 8-byte halves.
    switch (bytes) {
        case 4: {
            std::int32_t v;
            std::memcpy(&v, from, 4);
            const std::int32_t out = _mm_cvtsi64_si32(_mm_cvtsi32_si64(v));
            std::memcpy(to, &out, 4);
            break;
        }
        case 8: store64(to, load64(from)); break;
        default:
            store64(to, load64(from));
            store64(to + 8, load64(from + 8));
            break;
    }
}

// Only levels made of whole tiles take the MMX walk; a level with any partial tile goes to a plain
// copy.
bool whole_tiles(std::uint32_t width, std::uint32_t height, std::uint32_t bits) {
    return width % TileWidth(bits) == 0 && height % TileHeight(bits) == 0;
}

// Walks the sub-block rows of every tile: `tiled` the row in the tiled layout, `row` the row's
// place in scan lines `pitch` apart.
template <typename Move>
void each_sub_block_row(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t pitch, Move move) {
    // Tiles follow each other `kTileBytes` apart, row of tiles by row of tiles; inside a tile,
    // bands of 8 texel rows hold `across` sub-blocks 4 texels wide, and each sub-block's 8 rows
    // lie together.
    const std::uint32_t bytes = bits / 8, tw = TileWidth(bits), th = TileHeight(bits);
    const std::uint32_t row_bytes = 4 * bytes, across = tw / 4;
    std::uint32_t tile_at = 0;
    for (std::uint32_t ty = 0; ty < height / th; ++ty)
        for (std::uint32_t tx = 0; tx < width / tw; ++tx, tile_at += kTileBytes)
            for (std::uint32_t band = 0; band < th / 8; ++band)
                for (std::uint32_t s = 0; s < across; ++s)
                    for (std::uint32_t r = 0; r < 8; ++r) {
                        // For 16-bit texels (8-byte rows), band 0, sub-block 1, row 2 lands (1 * 8
                        // + 2) * 8 = 80 bytes into its tile.
                        const std::uint32_t tiled = tile_at + ((band * across + s) * 8 + r) * row_bytes;
                        const std::uint32_t y = ty * th + band * 8 + r, x = tx * tw + s * 4;
                        move(tiled, y * pitch + x * bytes, row_bytes);
                    }
    // Clears the MMX state after every move has run, so floating-point code after the copy works.
    _mm_empty();
}

void write_window64(std::uint32_t to, __m64 v) {
    // Two 32-bit register writes, the low half at `to` and the high half at `to + 4`, keep the
    // bytes in memory order.
    chip::mmio_write32(to, static_cast<std::uint32_t>(_mm_cvtsi64_si32(v)));
    chip::mmio_write32(to + 4, static_cast<std::uint32_t>(_mm_cvtsi64_si32(_mm_srli_si64(v, 32))));
}

}  // namespace

void TileTexture(std::uint8_t* dest, std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                 std::uint32_t bits, std::uint32_t pitch) {
    // Widths or heights that are not whole tiles are tiled by the processor.
    if (!whole_tiles(width, height, bits)) return TileTextureCpu(dest, width, height, source, bits, pitch);
    each_sub_block_row(width, height, bits, pitch, [&](std::uint32_t tiled, std::uint32_t linear, std::uint32_t n) {
        move_row(dest + tiled, source + linear, n);
    });
}

void UntileTexture(std::uint8_t* dest, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                   const std::uint8_t* source, std::uint32_t bits) {
    // Uneven sizes go to the general de-tiler as uncompressed texels of `bits` bits.
    if (!whole_tiles(width, height, bits)) return TiledToLinearCopy(dest, pitch, source, width, height, {bits, BlockKind::None});
    each_sub_block_row(width, height, bits, pitch, [&](std::uint32_t tiled, std::uint32_t linear, std::uint32_t n) {
        move_row(dest + linear, source + tiled, n);
    });
}

void CopyTileRows(std::uint32_t aperture, std::uint32_t line, const std::uint8_t* source, std::uint32_t pitch,
                  std::uint32_t row_bytes, std::uint32_t rows) {
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* from = source + y * pitch;
        const std::uint32_t to = aperture + y * line;
        std::uint32_t i = 0;
        // Each source row goes to its own aperture line; with 200-byte rows, three 64-byte pieces
        // go through MMX and the last 8 bytes go through CopyRowsToWindow.
        for (; i + 64 <= row_bytes; i += 64) {
            __m64 v[8];
            for (int k = 0; k < 8; ++k) v[k] = load64(from + i + 8 * k);
            for (int k = 0; k < 8; ++k) write_window64(to + i + 8 * k, v[k]);
        }
        // The MMX state is cleared before the plain copy runs, which also takes a zero-byte
        // remainder.
        _mm_empty();
        CopyRowsToWindow(to + i, line, from + i, pitch, row_bytes - i, 1);
    }
}

void CopyBlocks64(std::uint8_t* dest, const std::uint8_t* source, std::uint32_t bytes) {
    std::uint32_t i = 0;
    for (; i + 64 <= bytes; i += 64)
        for (int k = 0; k < 8; ++k) store64(dest + i + 8 * k, load64(source + i + 8 * k));
    _mm_empty();
    // The tail below 64 bytes: with 100 bytes, 64 go through MMX and 36 through memcpy.
    std::memcpy(dest + i, source + i, bytes - i);
}
