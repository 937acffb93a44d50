// What Lock and Unlock hand out and take back: the owners of the two general de-tiling windows,
// the locks that hold TextureScratchBuffer and the texture whose stored image it keeps a copy of,
// and the application's image of a texture rebuilt from the driver's own stored form.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// The surfaces that hold general windows A and B (null: free).
extern const DDRAWI_DDRAWSURFACE_GBL* WindowOwner[2];
// TextureScratchBuffer's bytes.
std::uint8_t* ScratchBytes();
// Locks that hold TextureScratchBuffer (all of one texture level; another takes it only at 0).
extern std::uint32_t ScratchLockCount;
// The texture whose stored image TextureScratchBuffer keeps a copy of, de-tiled at the pitch its
// last lock handed out, while no lock holds the buffer (null: none). The level records forget it
// when the texture's image or place changes.
extern const DDRAWI_DDRAWSURFACE_GBL* ScratchImageOf;

// Bits per pixel as Lock counts them: "DXT2" to "DXT5" 8, packed YUV 16, other FourCC codes 4.
std::uint32_t LockBits(const DDPIXELFORMAT& pf);
// The pitch a locked image's rows lie apart: the surface's lPitch, at least a whole row.
std::uint32_t LockPitch(const DDRAWI_DDRAWSURFACE_GBL* surface, std::uint32_t bits);
// Bytes from a locked image's start to the first pixel of the lock's rectangle (0 without one).
std::uint32_t LockRectOffset(const DDHAL_LOCKDATA* data, std::uint32_t pitch, std::uint32_t bits);

// A texture's image as the application sees it: `pitch` bytes a row (compressed: a row of 4x4
// blocks), `rows` rows. False for a texture the driver does not keep (no format it stores).
bool ApplicationImage(DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd, std::uint32_t* pitch, std::uint32_t* rows);
// Writes the level of a texture of the driver's own stored form (palette indices mapped through
// its loaded palette, or its 4-bit blocks decoded) into `image` as ApplicationImage describes it.
// False for another texture, or when its working memory cannot be had.
bool ReadTextureImage(DDRAWI_DDRAWSURFACE_LCL* texture, std::uint8_t* image, SharedDriverData* sd);

// The lock buffer a texture's open locks use (null: none).
std::uint8_t* LockBufferOf(const DDRAWI_DDRAWSURFACE_GBL* surface);
// Back to no window owners, no scratch locks or image and no level records (blocks forgotten, not freed).
void ResetLockState();
