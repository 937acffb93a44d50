// Texture upload: a level in scan-line order written into the stored form the chip reads, by the
// chip's tiling window where it can and by the processor otherwise; the way back for Lock; and
// the comparison of an application's mip chain with a box-filtered one.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// Writes the `width` x `height` level held by `source` (scan lines `lPitch` apart; compressed:
// blocks in scan-line order of blocks) into `texture` as it is stored. 0, or E_NOTIMPL for an
// uncompressed texel size other than 8, 16 or 32 bits (nothing written).
HRESULT UploadTexture(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, DWORD width, DWORD height,
                      SharedDriverData* sd);
// Reads the `width` x `height` level of `tiled` back into scan-line order at `linear`'s memory
// (rows its `lPitch` apart, at least a row; compressed: rows of blocks). Returns 0.
DWORD DetileTextureForLock(DDRAWI_DDRAWSURFACE_LCL* tiled, DDRAWI_DDRAWSURFACE_LCL* linear, DWORD width, DWORD height,
                           SharedDriverData* sd);

// The top-left n x n texels of `surface` (scan lines `lPitch` apart) as red, green and blue
// components of its format's widths (8-bit texels: the palette's 8-bit components).
void ReadTexelBlock(std::uint16_t (*out)[3], DDRAWI_DDRAWSURFACE_LCL* surface, std::uint32_t n, SharedDriverData* sd,
                    const PALETTEENTRY* palette = nullptr);
// Compares the level below `source` with the box-filtered top-left of `source` and records the
// result in `texture`'s texture state (bit 30 compared, bit 31 unlike). Levels below 4x4 are not
// compared; an 8-bit chain needs its palette (none: not compared).
void CheckMipChain(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd);
void CheckMipChainPalettised(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd,
                             const PALETTEENTRY* palette);
