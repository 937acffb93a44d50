// The stored forms of a texture level: one place for every texel and block.
#include "driver/ddraw/texture_layout.h"

#include <cstring>

#include "driver/ddraw/tiling_window.h"

namespace {

std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }
std::uint32_t max_of(std::uint32_t a, std::uint32_t b) { return a > b ? a : b; }
std::uint32_t min_of(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

// Bytes of one 4x4 block.
std::uint32_t block_bytes(BlockKind k) { return k == BlockKind::Colour ? 8 : 16; }

// A level at least one tile wide and one tile high is tiled; a smaller one uses a shared quadrant
// (4x4 and below) or block form. Any other bit depth returns false.
bool fill_uncompressed(LevelLayout& l) {
    const std::uint32_t bits = l.texels.bits;
    if (bits != 8 && bits != 16 && bits != 32) return false;
    const std::uint32_t tw = TileWidth(bits), th = TileHeight(bits);
    l.unit_bytes = bits / 8;
    l.units_w = l.width;
    l.units_h = l.height;
    if (l.width >= tw && l.height >= th) {
        l.form = LevelForm::Tiled;
        l.stored_w = l.width;
        l.stored_h = l.height;
        l.tiles_per_row = ceil_div(l.width, tw);
        // Partial tiles round up: a 16-bit 128 x 32 level takes 2 x 2 tiles, 8192 bytes.
        l.bytes = l.tiles_per_row * ceil_div(l.height, th) * kTileBytes;
        return true;
    }
    l.tiles_per_row = 1;
    const std::uint32_t block = 8 * bits;  // bytes of an 8x8 block
    if (l.width <= 4 && l.height <= 4) {
        l.form = LevelForm::SharedQuadrant;
        l.stored_w = l.stored_h = 4;
        const std::uint32_t side = max_of(l.width, l.height);
        // The larger side picks the quadrant, so a 4x1 level still sits top-left: side 4 gives (0,
        // 0), side 2 gives (4, 0) and side 1 gives (4, 4).
        l.quadrant_x = side == 4 ? 0 : 4;
        l.quadrant_y = side == 1 ? 4 : 0;
        l.bytes = block;
        return true;
    }
    l.form = LevelForm::BlockForm;
    l.stored_w = max_of(l.width, 8);
    l.stored_h = max_of(l.height, 8);
    // Only 8-bit levels exactly 16 rows high and wider than 64 use 16-row bands; LevelGridPosition
    // folds the level by these bands.
    l.band_rows = (bits == 8 && l.height == 16 && l.width > 64) ? 16 : 8;
    // A 16-bit 32 x 8 level is 4 x 1 blocks of 128 bytes, 512 bytes.
    l.bytes = ceil_div(l.stored_w, 8) * ceil_div(l.stored_h, 8) * block;
    return true;
}

void fill_blocks(LevelLayout& l) {
    const BlockKind k = l.texels.blocks;
    l.unit_bytes = block_bytes(k);
    l.units_w = ceil_div(l.width, 4);
    l.units_h = ceil_div(l.height, 4);
    l.form = LevelForm::Blocks;
    l.tiles_per_row = 1;
    if (l.width <= 4 && l.height <= 4) {
        // One block: its place in the 2x2-block group the small levels share.
        const std::uint32_t side = max_of(l.width, l.height);
        // Sides 4, 2 and 1 give slots 0, 2 and 3; the level reserves the whole 2x2 group of four
        // blocks.
        l.block_slot = side == 4 ? 0 : side == 2 ? 2 : 3;
        l.stored_w = l.stored_h = 1;
        l.tile_w = l.tile_h = 1;
        l.bytes = 4 * l.unit_bytes;
        return;
    }
    // At least two blocks each way, so a pair of block rows is always whole, and stored_w is 1
    // only in the single-block case that LevelUnitOffset tests.
    l.stored_w = max_of(l.units_w, 2);
    l.stored_h = max_of(l.units_h, 2);
    const bool colour = k == BlockKind::Colour;
    const std::uint32_t full_w = 16, full_h = colour ? 16 : 8;  // a whole tile, in blocks
    if (l.stored_w >= full_w && l.stored_h >= full_h) {
        l.tile_w = full_w;
        l.tile_h = full_h;
    } else if (colour) {
        // Narrower than a tile: one tile of its own size; lower (but wider): tiles 16 blocks wide.
        l.tile_w = min_of(l.stored_w, full_w);
        l.tile_h = l.stored_h;
    } else {
        l.tile_w = l.stored_w;
        l.tile_h = l.stored_h;
    }
    // A colour level of 128 x 16 texels is 32 x 4 blocks, in tiles of 16 x 4, two across, taking
    // 1024 bytes.
    l.tiles_per_row = l.stored_w / l.tile_w;
    l.bytes = l.stored_w * l.stored_h * l.unit_bytes;
}

}  // namespace

std::uint32_t TileWidth(std::uint32_t bits) { return bits == 32 ? 32 : 64; }
std::uint32_t TileHeight(std::uint32_t bits) { return bits == 8 ? 32 : 16; }

// Within a tile, texels lie in sub-blocks 4 texels wide and 8 rows high, placed in columns across
// and then in 8-row bands down. 16-bit example, texel (70, 20) with two tiles across: tile 3
// (6144) + band 0 + column 1 (64) + row 4 (32) + texel 2 (4) = 6244.
std::uint32_t TileGridOffset(std::uint32_t x, std::uint32_t y, std::uint32_t tiles_per_row, std::uint32_t bits) {
    switch (bits) {
        case 8: {
            const std::uint32_t tile = (y / 32) * tiles_per_row + x / 64;
            // 8 bits: four 512-byte bands of sixteen 32-byte sub-blocks.
            return tile * kTileBytes + ((y / 8) % 4) * 512 + ((x / 4) % 16) * 32 + (y % 8) * 4 + x % 4;
        }
        case 32: {
            const std::uint32_t tile = (y / 16) * tiles_per_row + x / 32;
            // 32 bits: two 1024-byte bands of eight 128-byte sub-blocks.
            return tile * kTileBytes + ((y / 8) % 2) * 1024 + ((x / 4) % 8) * 128 + (y % 8) * 16 + (x % 4) * 4;
        }
        default: {
            const std::uint32_t tile = (y / 16) * tiles_per_row + x / 64;
            return tile * kTileBytes + ((y / 8) % 2) * 1024 + ((x / 4) % 16) * 64 + (y % 8) * 8 + (x % 4) * 2;
        }
    }
}

// Tiles across are the width rounded up to whole tiles, as fill_uncompressed counts them.
std::uint32_t TiledOffset8(std::uint32_t x, std::uint32_t y, std::uint32_t width) {
    return TileGridOffset(x, y, (width + 63) / 64, 8);
}
std::uint32_t TiledOffset16(std::uint32_t x, std::uint32_t y, std::uint32_t width) {
    return TileGridOffset(x, y, (width + 63) / 64, 16);
}
std::uint32_t TiledOffset32(std::uint32_t x, std::uint32_t y, std::uint32_t width) {
    return TileGridOffset(x, y, (width + 31) / 32, 32);
}

bool TextureLevelLayout(std::uint32_t width, std::uint32_t height, StoredTexels texels, LevelLayout* out) {
    LevelLayout l{};
    l.texels = texels;
    l.width = width;
    l.height = height;
    // The check comes before *out is written, so a false return leaves *out as it was.
    if (width == 0 || height == 0) return false;
    if (IsCompressed(texels)) fill_blocks(l);
    else if (!fill_uncompressed(l)) return false;
    *out = l;
    return true;
}

GridPosition LevelGridPosition(const LevelLayout& l, std::uint32_t x, std::uint32_t y) {
    switch (l.form) {
        case LevelForm::SharedQuadrant: return {l.quadrant_x + x, l.quadrant_y + y};
        case LevelForm::BlockForm: {
            // Bands of block rows laid side by side, folded at the tile's width.
            const std::uint32_t tw = TileWidth(l.texels.bits);
            // Example, a 16-bit 128 x 8 level with 64-wide tiles: texel (100, y) gives run 100 and
            // lands at (36, 8 + y), below the first 64 columns.
            const std::uint32_t run = (y / l.band_rows) * l.stored_w + x;
            return {run % tw, (run / tw) * l.band_rows + y % l.band_rows};
        }
        default: return {x, y};
    }
}

std::uint32_t LevelUnitOffset(const LevelLayout& l, std::uint32_t x, std::uint32_t y) {
    if (l.form != LevelForm::Blocks) {
        const GridPosition p = LevelGridPosition(l, x, y);
        return TileGridOffset(p.x, p.y, l.tiles_per_row, l.texels.bits);
    }
    const std::uint32_t b = l.unit_bytes;
    // Only the single-block level has stored_w 1; it lies in its slot of the 2x2 group.
    if (l.stored_w == 1) return l.block_slot * b;
    const std::uint32_t tile = (y / l.tile_h) * l.tiles_per_row + x / l.tile_w;
    const std::uint32_t tx = x % l.tile_w, ty = y % l.tile_h;
    // 8-byte blocks in a 16 x 16 tile: block (3, 5) is row pair 2 (512) + column 3 (48) + the
    // lower block (8), 568.
    return tile * l.tile_w * l.tile_h * b + (ty / 2) * l.tile_w * 2 * b + tx * 2 * b + (ty % 2) * b;
}

std::uint32_t LevelWindowWord(const LevelLayout& l, std::uint32_t offset) {
    // Compressed levels pass 4, while uncompressed ones pass their bits per texel and whether the
    // level is untiled.
    if (l.form == LevelForm::Blocks) return TilingWindowWord(offset, l.width, 4);
    return TilingWindowWord(offset, l.width, l.texels.bits, l.form != LevelForm::Tiled);
}

std::uint32_t WindowLineBytes(std::uint32_t word) {
    const bool narrow = (word >> 29) & 1;
    // The top two bits choose the line length, and bit 29 halves it for values 2 and 3; values 0
    // and 1 give 8192 whatever bit 29 holds.
    switch (word >> 30) {
        case 2: return narrow ? 2048 : 4096;
        case 3: return narrow ? 4096 : 8192;
        default: return 8192;
    }
}

namespace {

// Repeats the `field_bits`-wide fields of the 16 texels in `v` (texel t in bits field_bits * t).
std::uint64_t replicate_fields(std::uint64_t v, std::uint32_t field_bits, std::uint32_t w, std::uint32_t h) {
    const std::uint64_t mask = (std::uint64_t(1) << field_bits) - 1;
    std::uint64_t out = 0;
    for (std::uint32_t t = 0; t < 16; ++t) {
        const std::uint32_t r = t / 4, c = t % 4;
        // Texel (r, c) takes the field of (r mod h, c mod w): with w 2, columns 2 and 3 copy
        // columns 0 and 1; with w 1, every column copies column 0.
        const std::uint32_t from = (r % h) * 4 + c % w;
        out |= ((v >> (field_bits * from)) & mask) << (field_bits * t);
    }
    return out;
}

std::uint64_t load(const std::uint8_t* p, std::uint32_t bytes) {
    std::uint64_t v = 0;
    // Only the low `bytes` bytes are filled; the rest stay zero.
    std::memcpy(&v, p, bytes);
    return v;
}
void store(std::uint8_t* p, std::uint64_t v, std::uint32_t bytes) { std::memcpy(p, &v, bytes); }

}  // namespace

void ReplicateDxt1Indices(std::uint8_t* block, std::uint32_t width, std::uint32_t height) {
    // A level at least 4 texels in both directions fills its blocks and needs no repetition.
    if (width >= 4 && height >= 4) return;
    const std::uint32_t w = width < 4 ? width : 4, h = height < 4 ? height : 4;
    // The 2-bit indices are the block's last four bytes, after its two colours.
    store(block + 4, replicate_fields(load(block + 4, 4), 2, w, h), 4);
}

void ReplicateBlockTexels(std::uint8_t* block, BlockKind kind, std::uint32_t width, std::uint32_t height) {
    if (width >= 4 && height >= 4) return;
    const std::uint32_t w = width < 4 ? width : 4, h = height < 4 ? height : 4;
    switch (kind) {
        case BlockKind::Colour: ReplicateDxt1Indices(block, width, height); return;
        // Explicit alpha: all 8 bytes are sixteen 4-bit alphas.
        case BlockKind::ExplicitAlpha: store(block, replicate_fields(load(block, 8), 4, w, h), 8); break;
        // Interpolated alpha: bytes 2 to 7 hold sixteen 3-bit indices after the two alpha bytes.
        case BlockKind::InterpolatedAlpha: store(block + 2, replicate_fields(load(block + 2, 6), 3, w, h), 6); break;
        case BlockKind::None: return;
    }
    // The 16-byte kinds have their colour half after the 8-byte alpha half.
    ReplicateDxt1Indices(block + 8, width, height);
}
