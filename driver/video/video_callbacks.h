// The overlay callbacks that DriverInit enters in the callback block, and the video-port set-up
// step of DriverInit.
#pragma once

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA* data);
DWORD WINAPI UpdateOverlay(DDHAL_UPDATEOVERLAYDATA* data);
DWORD WINAPI SetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA* data);

// Fills the video-port capabilities and reads the video-port switches (called by DriverInit).
void InitVideoPortCaps(SharedDriverData* sd);
