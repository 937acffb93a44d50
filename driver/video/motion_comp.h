// Motion-compensated video surfaces (FourCC "MCZq"), as surface creation and destruction hand
// them over.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

DWORD McCreateSurface(DDHAL_CREATESURFACEDATA* data);
DWORD McDestroySurface(DDHAL_DESTROYSURFACEDATA* data);

// The requests a client leaves in the interface record for Unlock: submit the picture's command
// lists (0 when no list buffer came free in time), a 3D-engine pass over a decoded picture, show
// a picture on the overlay, wait for the engine.
std::uint32_t McRunPicture(SharedDriverData* sd);
void McComposite(SharedDriverData* sd);
void McDisplayPicture(DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd);
void McWaitIdle(SharedDriverData* sd);
