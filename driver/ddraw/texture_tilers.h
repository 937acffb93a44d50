// The processor's side of texture tiling: copies between scan-line order and a level's stored
// form, the software tiling window, and the row copies into the tiling window's aperture. Each
// copy has an MMX form (HardwareFlags bit 15) and a plain one that writes the same bytes.
// Destinations are the level's storage (`LevelLayout::bytes` from its address).
#pragma once

#include <cstdint>

#include "driver/ddraw/texture_layout.h"

// Whole tiles of a tiled level from scan lines `pitch` bytes apart into the tiled layout.
void TileTexture(std::uint8_t* dest, std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                 std::uint32_t bits, std::uint32_t pitch);
void TileTextureCpu(std::uint8_t* dest, std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                    std::uint32_t bits, std::uint32_t pitch);
// The reverse of TileTexture: whole tiles into scan lines `pitch` bytes apart.
void UntileTexture(std::uint8_t* dest, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                   const std::uint8_t* source, std::uint32_t bits);

// Any level between scan-line order (rows `pitch` bytes apart; compressed: rows of blocks) and its
// stored form, by the processor. De-tiling writes the level's real width and height only and is
// the exact inverse of tiling.
void LinearToTiledCopy(std::uint8_t* tiled, const std::uint8_t* linear, std::uint32_t pitch, std::uint32_t width,
                       std::uint32_t height, StoredTexels texels);
void TiledToLinearCopy(std::uint8_t* linear, std::uint32_t pitch, const std::uint8_t* tiled, std::uint32_t width,
                       std::uint32_t height, StoredTexels texels);

// 8-byte blocks by the processor: levels of at least 64 x 64 texels, and levels wider than 64
// and less than 64 high. Source blocks in scan-line order of blocks.
void TileDxt1Large(std::uint8_t* dest, const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height);
void TileDxt1Short(std::uint8_t* dest, const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height);

// The software tiling window: stores a 32-bit value where the chip would store it when written
// at `offset` of the aperture while the window holds `word`, for a texture at `base`.
void WindowWrite(std::uint32_t word, std::uint8_t* base, std::uint32_t offset, std::uint32_t value);

// Rows of `row_bytes` bytes, `pitch` apart in the source, into the tiling window's aperture at
// `aperture`, one aperture line (`line` bytes) each; CopyTileRows moves 64 bytes at a time (MMX).
void CopyRowsToWindow(std::uint32_t aperture, std::uint32_t line, const std::uint8_t* source, std::uint32_t pitch,
                      std::uint32_t row_bytes, std::uint32_t rows);
void CopyTileRows(std::uint32_t aperture, std::uint32_t line, const std::uint8_t* source, std::uint32_t pitch,
                  std::uint32_t row_bytes, std::uint32_t rows);

// Copies in 64-byte pieces (MMX); nothing calls it.
void CopyBlocks64(std::uint8_t* dest, const std::uint8_t* source, std::uint32_t bytes);
