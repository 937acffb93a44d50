// The chip's tiling window: register 0x48C50 selects a surface, and its aperture at the
// video-memory base + 0x6000000 then reads and writes that surface's tiled layout as if it were
// linear, one aperture line per texel row. Every user builds the register word here.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"

constexpr std::uint32_t kTilingWindowRegister = 0x48C50;
constexpr std::uint32_t kTilingWindowAperture = 0x6000000;

// The window word for a surface at `offset` from the video-memory base (a multiple of 32),
// `width` texels wide, of `bits` bits per texel (4 for 8-byte compressed blocks): bits 0-19 the
// offset / 32; bits 20-25 the tiles per row (1 for a level in block form); bits 26-28 log2 of the
// 64-texel tiles per row of compressed blocks; bit 29 for narrow aperture lines (at most 1024
// texels of more than 8 bits); bits 30-31 the texel size (0 compressed, 1, 2, 3 for 8, 16, 32).
// For texels the tiles per row take bits 20-28 (a 2048-texel level of 32 bits has 64).
std::uint32_t TilingWindowWord(std::uint32_t offset, std::uint32_t width, std::uint32_t bits, bool block_form = false);
// Selects the window (writes the word to the register).
void SelectTilingWindow(SharedDriverData* sd, std::uint32_t word);
// The aperture's flat address.
std::uint32_t TilingWindowBase(SharedDriverData* sd);
