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

// The kernel, colour-control and video-port callbacks that GetDriverInfo hands out. Their
// records belong to the overlay and video-port interfaces.
DWORD WINAPI SyncSurfaceData(void* data);
DWORD WINAPI SyncVideoPortData(void* data);
DWORD WINAPI ColorControl(void* data);
DWORD WINAPI CanCreateVideoPort(void* data);
DWORD WINAPI CreateVideoPort(void* data);
DWORD WINAPI FlipVideoPort(void* data);
DWORD WINAPI GetVideoPortBandwidth(void* data);
DWORD WINAPI GetVideoPortInputFormats(void* data);
DWORD WINAPI GetVideoPortOutputFormats(void* data);
DWORD WINAPI GetVideoPortField(void* data);
DWORD WINAPI GetVideoPortLine(void* data);
DWORD WINAPI GetVideoPortConnectInfo(void* data);
DWORD WINAPI DestroyVideoPort(void* data);
DWORD WINAPI GetVideoPortFlipStatus(void* data);
DWORD WINAPI UpdateVideoPort(void* data);
DWORD WINAPI WaitForVideoPortSync(void* data);
DWORD WINAPI GetVideoSignalStatus(void* data);
DWORD WINAPI VideoPortColorControl(void* data);
