// Loading a texture from a surface in the texture's stored form (as is, compressed, palettised,
// with a driver-built mip chain), the mip level generator, the source colour key of a surface and
// the one texture the frame pacing is switched off for.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// Loads `texture` from `source` (the application's texels in scan-line order at its fpVidMem,
// lPitch apart). Does nothing unless both are a power of two from 1 to 2048 on each side, the
// same size, and the source holds texels of the texture's own format. False when it could not get
// its working memory (nothing stored).
bool LoadTextureFromSurface(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd);
// Whether LoadTextureFromSurface loads `texture` from `source` (the sizes and formats above).
bool TextureLoadable(const DDRAWI_DDRAWSURFACE_LCL* source, const DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd);

// The next smaller level (half width, half height, each at least 1) of `width` x `height` texels
// of `bits` bits and texel format code `code` (rows `pitch` apart) as tightly packed rows; a
// source one texel wide or high repeats its edge. `dest` may be `source` (rows tightly packed).
void GenerateMipLevel(const std::uint8_t* source, std::uint32_t pitch, std::uint8_t* dest, std::uint32_t width,
                      std::uint32_t height, std::uint32_t bits, std::uint32_t code, SharedDriverData* sd);

// 1 and the key's low and high values when the surface has a source-blit colour key, else 0.
DWORD SurfaceColorKey(const DDRAWI_DDRAWSURFACE_LCL* surface, DWORD* low, DWORD* high);

// Ends the frame-pacing mode when the texels are those of the one texture it is not wanted for
// (only while it is on and before the tenth scene).
void CheckTextureFingerprint(const std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                             std::uint32_t code, SharedDriverData* sd);

// Debugging writers (nothing calls them): one line of hash values to "c:\hash<n>.log", and 16-bit
// texels as a 24-bit picture to "c:\ztx<n>.bmp".
void WriteHashLog(std::uint32_t hash_index, std::uint32_t n, std::uint32_t start, std::uint32_t mid, std::uint32_t end);
void DumpTextureBmp(std::uint32_t n, const std::uint16_t* texels, std::uint32_t width, std::uint32_t height, bool argb4444);
