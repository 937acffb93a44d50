// Plain processor copies between scan-line order and the stored forms, and the software window.
#include "driver/ddraw/texture_tilers.h"

#include <cstring>

#include "platform/chip/mmio.h"

namespace {

// Unit (x, y) of a scan-line image (texels, or blocks in rows of blocks).
const std::uint8_t* linear_unit(const std::uint8_t* linear, std::uint32_t pitch, const LevelLayout& l, std::uint32_t x,
                                std::uint32_t y) {
    // For a block image, `x` counts blocks and `pitch` is a row of blocks.
    return linear + y * pitch + x * l.unit_bytes;
}

}  // namespace

// Copies each row in runs of up to four texels, each run placed at the grid offset of its first
// texel. The tile count per row rounds the width up to whole tiles.
void TileTextureCpu(std::uint8_t* dest, std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                    std::uint32_t bits, std::uint32_t pitch) {
    const std::uint32_t bytes = bits / 8, tw = TileWidth(bits);
    const std::uint32_t tiles_per_row = (width + tw - 1) / tw;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; x += 4) {
            // The last run of a row may be short: with width 10 the runs start at x = 0, 4 and 8,
            // and the last is 2 texels.
            const std::uint32_t run = (width - x < 4 ? width - x : 4) * bytes;
            std::memcpy(dest + TileGridOffset(x, y, tiles_per_row, bits), source + y * pitch + x * bytes, run);
        }
}

// Walks the stored extent of the level, not its visible units, taking each unit from the source
// unit the layout maps it to. For the block form, the texels within each copied block are then
// replicated. Nothing is written when the level has no layout.
void LinearToTiledCopy(std::uint8_t* tiled, const std::uint8_t* linear, std::uint32_t pitch, std::uint32_t width,
                       std::uint32_t height, StoredTexels texels) {
    LevelLayout l;
    if (!TextureLevelLayout(width, height, texels, &l)) return;
    for (std::uint32_t y = 0; y < l.stored_h; ++y)
        for (std::uint32_t x = 0; x < l.stored_w; ++x) {
            std::uint8_t* to = tiled + LevelUnitOffset(l, x, y);
            std::memcpy(to, linear_unit(linear, pitch, l, SourceUnitX(l, x), SourceUnitY(l, y)), l.unit_bytes);
            if (l.form == LevelForm::Blocks) ReplicateBlockTexels(to, texels.blocks, width, height);
        }
}

// Copies only the level's own units, so the linear image receives exactly units_w by units_h
// units.
void TiledToLinearCopy(std::uint8_t* linear, std::uint32_t pitch, const std::uint8_t* tiled, std::uint32_t width,
                       std::uint32_t height, StoredTexels texels) {
    LevelLayout l;
    if (!TextureLevelLayout(width, height, texels, &l)) return;
    for (std::uint32_t y = 0; y < l.units_h; ++y)
        for (std::uint32_t x = 0; x < l.units_w; ++x)
            std::memcpy(linear + y * pitch + x * l.unit_bytes, tiled + LevelUnitOffset(l, x, y), l.unit_bytes);
}

// Both orders of 8-byte blocks are the layout's: tiles of 16 x 16 blocks, or, for a level less
// high than that, tiles 16 blocks wide and as high as the level.
void TileDxt1Large(std::uint8_t* dest, const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height) {
    // The source has one 8-byte block per 4 texels of width, rounded up: width 10 gives 3 blocks
    // and 24 bytes.
    LinearToTiledCopy(dest, blocks, ((width + 3) / 4) * 8, width, height, {4, BlockKind::Colour});
}
void TileDxt1Short(std::uint8_t* dest, const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height) {
    TileDxt1Large(dest, blocks, width, height);
}

// The top two bits of `word` give the texel size. 0 means compressed blocks; 1, 2 and 3 mean 8, 16
// and 32 bits. Each 4-byte write at `offset` within the window lands at the matching byte of the
// tiled layout.
void WindowWrite(std::uint32_t word, std::uint8_t* base, std::uint32_t offset, std::uint32_t value) {
    const std::uint32_t size_code = word >> 30;
    std::uint32_t at;
    if (size_code == 0) {
        // Compressed blocks arrive in the order of the level's block rows, 64 x tiles texels wide.
        const std::uint32_t tiles = (word >> 20) & 0x3F;
        LevelLayout l;
        if (tiles == 0 || !TextureLevelLayout(tiles * 64, 64, {4, BlockKind::Colour}, &l)) return;
        const std::uint32_t block = offset / 8;
        // offset / 8 is the block's index in scan-line order and offset % 8 the byte within it:
        // offset 0x1A is byte 2 of block 3.
        at = LevelUnitOffset(l, block % l.units_w, block / l.units_w) + offset % 8;
    } else {
        const std::uint32_t bits = 8u << (size_code - 1);
        const std::uint32_t line = WindowLineBytes(word), column = offset % line;
        // Bits 20 to 28 of `word` give the tiles per row. The row is offset / line, and the texel
        // column is the byte column divided by the texel size.
        at = TileGridOffset(column / (bits / 8), offset / line, (word >> 20) & 0x1FF, bits) + column % (bits / 8);
    }
    std::memcpy(base + at, &value, 4);
}

// Rows go `pitch` apart in the source and `line` apart in the aperture. Each row is written as
// whole 32-bit words, then byte writes for the last 0 to 3 bytes: a 10-byte row takes words at 0
// and 4, then bytes 8 and 9.
void CopyRowsToWindow(std::uint32_t aperture, std::uint32_t line, const std::uint8_t* source, std::uint32_t pitch,
                      std::uint32_t row_bytes, std::uint32_t rows) {
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* from = source + y * pitch;
        const std::uint32_t to = aperture + y * line;
        std::uint32_t i = 0;
        for (; i + 4 <= row_bytes; i += 4) {
            std::uint32_t v;
            std::memcpy(&v, from + i, 4);
            chip::mmio_write32(to + i, v);
        }
        for (; i < row_bytes; ++i) chip::mmio_write8(to + i, from[i]);
    }
}
