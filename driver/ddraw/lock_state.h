// What Lock and Unlock hand out and take back: the owners of the two general de-tiling windows,
// the locks that use TextureScratchBuffer and the texture whose image it holds, the lock buffers
// of textures whose rebuilt image the scratch buffer cannot hold, and the application's image of
// a texture rebuilt from the driver's own stored form.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// The surfaces that hold general windows A and B (null: free).
extern const DDRAWI_DDRAWSURFACE_GBL* WindowOwner[2];
// TextureScratchBuffer's bytes.
std::uint8_t* ScratchBytes();
// Locks that use TextureScratchBuffer.
extern std::uint32_t ScratchLockCount;
// The texture whose image TextureScratchBuffer holds, as the texture now stores it (null: none).
extern const DDRAWI_DDRAWSURFACE_GBL* ScratchImageOf;
// Forgets that the scratch buffer holds the image of `texture` (its contents change, or it goes).
void ForgetScratchImage(const DDRAWI_DDRAWSURFACE_GBL* texture);
struct SurfaceNode;
// Ends the scratch buffer's lock when `node`'s texture holds it (its Unlock, or its destruction).
void EndScratchLock(SurfaceNode* node);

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

// Lock buffers (from SurfaceHeap): one per locked texture at most.
std::uint8_t* TakeLockBuffer(const DDRAWI_DDRAWSURFACE_GBL* surface, std::uint32_t bytes);
std::uint8_t* LockBufferOf(const DDRAWI_DDRAWSURFACE_GBL* surface);
void ReleaseLockBuffer(const DDRAWI_DDRAWSURFACE_GBL* surface);
// Back to no window owners, no scratch locks or image and no lock buffers (blocks forgotten, not freed).
void ResetLockState();
