// Lock and Unlock of textures: where the application's pointer to a texture comes from for each
// way the texture is kept, and how Unlock writes back what the application wrote.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "driver/core/surface_node.h"
#include "platform/ddraw/ddrawi.h"

// Lock of a texture of `bits` bits per pixel (as Lock counts them). True when the lock is
// answered (the answer in `handled`, ddRVal set); false when the texture is reached through the
// tiling window like any other tiled surface.
bool LockTexture(DDHAL_LOCKDATA* data, SharedDriverData* sd, SurfaceNode* node, std::uint32_t bits, DWORD* handled);
// Unlock of a texture: the levels or the image the application wrote go back into the stored form.
void UnlockTexture(DDRAWI_DDRAWSURFACE_LCL* texture, SurfaceNode* node, std::uint32_t bits, SharedDriverData* sd);
