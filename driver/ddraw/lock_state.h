// What Lock hands out and Unlock takes back: the owners of the two general de-tiling windows,
// the locks that use TextureScratchBuffer, the lock buffers of textures whose image the scratch
// buffer cannot hold, and the application's image of a texture rebuilt from its stored form.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// The surfaces that hold general windows A and B (null: free).
extern const DDRAWI_DDRAWSURFACE_GBL* WindowOwner[2];
// Locks that use TextureScratchBuffer.
extern std::uint32_t ScratchLockCount;

// A texture's image as the application sees it: `pitch` bytes a row (compressed: a row of 4x4
// blocks), `rows` rows. False for a texture the driver does not keep (no format it stores).
bool ApplicationImage(DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd, std::uint32_t* pitch, std::uint32_t* rows);
// Writes the texture's level, read back from its stored form (de-tiled, or mapped through its
// palette, or decoded), into `image` as ApplicationImage describes it. False when its working
// memory cannot be had (the image is then left as it was).
bool ReadTextureImage(DDRAWI_DDRAWSURFACE_LCL* texture, std::uint8_t* image, SharedDriverData* sd);

// Lock buffers (from SurfaceHeap): one per locked texture at most.
std::uint8_t* TakeLockBuffer(const DDRAWI_DDRAWSURFACE_GBL* surface, std::uint32_t bytes);
std::uint8_t* LockBufferOf(const DDRAWI_DDRAWSURFACE_GBL* surface);
void ReleaseLockBuffer(const DDRAWI_DDRAWSURFACE_GBL* surface);
// Back to no window owners, no scratch locks and no lock buffers (blocks forgotten, not freed).
void ResetLockState();
