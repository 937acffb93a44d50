// Loading a texture from a surface in the texture's stored form (as is, compressed, palettised,
// with a driver-built mip chain).
#pragma once

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

void LoadTextureFromSurface(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd);

// The surface's source-blit colour key: 1 with its low and high values when it has one, else 0.
std::uint32_t SurfaceColorKey(const DDRAWI_DDRAWSURFACE_LCL* surface, DWORD* low, DWORD* high);
