// The video area's callbacks: the overlay callbacks that DriverInit enters in the callback block,
// the colour-control, video-port and kernel callbacks that GetDriverInfo hands out, and the
// video-port set-up step of DriverInit.
#pragma once

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"
#include "platform/ddraw/ddrawi_video.h"

DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA* data);
DWORD WINAPI UpdateOverlay(DDHAL_UPDATEOVERLAYDATA* data);
DWORD WINAPI SetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA* data);

// The kernel callbacks.
DWORD WINAPI SyncSurfaceData(DDHAL_SYNCSURFACEDATA* data);
DWORD WINAPI SyncVideoPortData(DDHAL_SYNCVIDEOPORTDATA* data);

// The colour-control callback.
DWORD WINAPI ColorControl(DDHAL_COLORCONTROLDATA* data);

// The video-port callbacks, in the order of their table.
DWORD WINAPI CanCreateVideoPort(DDHAL_CANCREATEVPORTDATA* data);
DWORD WINAPI CreateVideoPort(DDHAL_CREATEVPORTDATA* data);
DWORD WINAPI FlipVideoPort(DDHAL_FLIPVPORTDATA* data);
DWORD WINAPI GetVideoPortBandwidth(DDHAL_GETVPORTBANDWIDTHDATA* data);
DWORD WINAPI GetVideoPortInputFormats(DDHAL_GETVPORTINPUTFORMATDATA* data);
DWORD WINAPI GetVideoPortOutputFormats(DDHAL_GETVPORTOUTPUTFORMATDATA* data);
DWORD WINAPI GetVideoPortField(DDHAL_GETVPORTFIELDDATA* data);
DWORD WINAPI GetVideoPortLine(DDHAL_GETVPORTLINEDATA* data);
DWORD WINAPI GetVideoPortConnectInfo(DDHAL_GETVPORTCONNECTDATA* data);
DWORD WINAPI DestroyVideoPort(DDHAL_DESTROYVPORTDATA* data);
DWORD WINAPI GetVideoPortFlipStatus(DDHAL_GETVPORTFLIPSTATUSDATA* data);
DWORD WINAPI UpdateVideoPort(DDHAL_UPDATEVPORTDATA* data);
DWORD WINAPI WaitForVideoPortSync(DDHAL_WAITFORVPORTSYNCDATA* data);
DWORD WINAPI GetVideoSignalStatus(DDHAL_GETVPORTSIGNALDATA* data);
DWORD WINAPI VideoPortColorControl(DDHAL_VPORTCOLORDATA* data);

// Fills the video-port capabilities and reads the video-port switches (called by DriverInit).
void InitVideoPortCaps(SharedDriverData* sd);

