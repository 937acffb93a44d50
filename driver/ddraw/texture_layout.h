// Where a texture level's texels lie in video memory. The chip reads a level in one of these
// forms, and one function here places every texel (or 4x4 block) of a level: the upload, the
// processor tilers, the software window, the de-tiling for Lock and the tiling window's value
// all ask it, so that they agree byte for byte.
//
// - Tiled: 2048-byte tiles of 4-texel by 8-row sub-blocks (8 bits: 64 x 32 texels, 16 bits:
//   64 x 16, 32 bits: 32 x 16), tiles row-major across the level; a level that reaches one tile.
// - Block form: a smaller level, cut into 8x8-texel blocks (8-bit levels exactly 16 rows high and
//   wider than 64 texels: 8 x 16) taken left to right and top to bottom; the blocks fill the block
//   places of a tile in order and a new tile follows when one is full. A level narrower or
//   shorter than 8 is repeated to fill its block.
// - Shared quadrant: levels of 4x4 and smaller share one 8x8 block: the 4-texel level in its
//   top-left quadrant, the 2-texel level in its top-right and the 1-texel level in its
//   bottom-right, each repeated to fill its quadrant.
// - Blocks (compressed): 4x4 blocks of 8 bytes in tiles of 16 x 16 blocks (16-byte blocks: 16 x
//   8), within a tile for each pair of block rows, for each block column, the upper block and then
//   the lower one. A level narrower than a tile is one tile of its own size; an 8-byte level less
//   high than a tile (but wider) is cut into tiles 16 blocks wide and as high as the level. A level
//   one block wide or high repeats each block to fill its pair; a level of a single block (4x4
//   texels and smaller) lies in block 0, 2 or 3 of a 2x2-block group, by its size.
#pragma once

#include <cstdint>

constexpr std::uint32_t kTileBytes = 2048;

// Byte offset of texel (x, y) in the tiled layout of a level `width` texels wide.
std::uint32_t TiledOffset8(std::uint32_t x, std::uint32_t y, std::uint32_t width);
std::uint32_t TiledOffset16(std::uint32_t x, std::uint32_t y, std::uint32_t width);
std::uint32_t TiledOffset32(std::uint32_t x, std::uint32_t y, std::uint32_t width);
// The same with the number of tiles across given (`bits` 8, 16 or 32).
std::uint32_t TileGridOffset(std::uint32_t x, std::uint32_t y, std::uint32_t tiles_per_row, std::uint32_t bits);
// Tile width and height in texels for 8, 16 or 32 bits per texel.
std::uint32_t TileWidth(std::uint32_t bits);
std::uint32_t TileHeight(std::uint32_t bits);

// How a texture's texels are stored: uncompressed at 8, 16 or 32 bits per texel, or in 4x4 blocks:
// 8-byte colour blocks (4 bits per texel; "DXT1", "ZQTC" and automatic compression) or 16-byte
// blocks of an alpha half (explicit: "DXT2", "DXT3"; interpolated: "DXT4", "DXT5") followed by a
// colour half (8 bits per texel).
enum class BlockKind : std::uint8_t { None, Colour, ExplicitAlpha, InterpolatedAlpha };
struct StoredTexels {
    std::uint32_t bits;
    BlockKind blocks;
};
inline bool IsCompressed(StoredTexels t) { return t.blocks != BlockKind::None; }

enum class LevelForm : std::uint8_t { Tiled, BlockForm, SharedQuadrant, Blocks };

struct LevelLayout {
    LevelForm form;
    StoredTexels texels;
    std::uint32_t width, height;        // the level in texels
    std::uint32_t unit_bytes;           // bytes of one unit: a texel, or a block
    std::uint32_t units_w, units_h;     // the level in units (texels; blocks rounded up)
    std::uint32_t stored_w, stored_h;   // the units written, repetition included
    std::uint32_t tiles_per_row;        // tiles across the tile grid
    std::uint32_t band_rows;            // block form: rows of one block (8, or 16)
    std::uint32_t quadrant_x, quadrant_y;  // shared quadrant: its corner in the 8x8 block
    std::uint32_t tile_w, tile_h;       // blocks: a tile's size in blocks
    std::uint32_t block_slot;           // blocks: 0 or the slot (0, 2, 3) of a single-block level
    std::uint32_t bytes;                // storage the level takes
};

// The layout of a `width` x `height` level stored as `texels`; false for a texel size the chip
// does not store (uncompressed other than 8, 16, 32 bits) or an empty level.
bool TextureLevelLayout(std::uint32_t width, std::uint32_t height, StoredTexels texels, LevelLayout* out);

// Uncompressed levels: where texel (x, y) of the stored area (x < stored_w, y < stored_h) lies in
// the level's tile grid (the tiling window's coordinates, `tiles_per_row` tiles across).
struct GridPosition {
    std::uint32_t x, y;
};
GridPosition LevelGridPosition(const LevelLayout& l, std::uint32_t x, std::uint32_t y);
// Byte offset of unit (x, y) of the stored area: a texel, or a block.
std::uint32_t LevelUnitOffset(const LevelLayout& l, std::uint32_t x, std::uint32_t y);
// The unit of the level whose value stored unit (x, y) repeats.
inline std::uint32_t SourceUnitX(const LevelLayout& l, std::uint32_t x) { return x % l.units_w; }
inline std::uint32_t SourceUnitY(const LevelLayout& l, std::uint32_t y) { return y % l.units_h; }

// The tiling window's value for the level at `offset` from the video-memory base.
std::uint32_t LevelWindowWord(const LevelLayout& l, std::uint32_t offset);
// The tiling window's line length for a window word (bytes).
std::uint32_t WindowLineBytes(std::uint32_t word);

// A compressed level narrower or lower than 4 texels repeats the texel fields of each block
// (2-bit colour indices; in 16-byte blocks also the alpha half, explicit or interpolated) to fill
// the block: 1 wide, column 0 to all four; 2 wide, columns 0-1 to 2-3; likewise for rows.
void ReplicateBlockTexels(std::uint8_t* block, BlockKind kind, std::uint32_t width, std::uint32_t height);
// The colour block alone (8 bytes).
void ReplicateDxt1Indices(std::uint8_t* block, std::uint32_t width, std::uint32_t height);
