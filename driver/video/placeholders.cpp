// Placeholders for the overlay, the streams processor, the capture worker, motion compensation
// and the video ports, not built yet: the overlay callbacks leave the work to the runtime (not
// handled), the register sequences and the video-port set-up change nothing, the capture worker
// ends at once and motion-compensated surfaces are left to the runtime.
#include "driver/video/motion_comp.h"
#include "driver/video/streams.h"
#include "driver/video/video_callbacks.h"

DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI UpdateOverlay(DDHAL_UPDATEOVERLAYDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI SetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
void InitVideoPortCaps(SharedDriverData*) {}

// Streams processor and panel.
void StreamsOn(SharedDriverData*) {}
void PanelOverlayEnter(SharedDriverData*) {}
void PanelOverlayOrigin(SharedDriverData*) {}
void PanelOverlayLeave(SharedDriverData*) {}
void StreamsOff(SharedDriverData*) {}

// Capture worker.
DWORD WINAPI WorkerThread(LPVOID) { return 0; }
std::uint32_t CaptureOverlayOffset = 0;

// Motion compensation.
DWORD McCreateSurface(DDHAL_CREATESURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD McDestroySurface(DDHAL_DESTROYSURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }

// Kernel, colour-control and video-port callbacks: left to the runtime.
DWORD WINAPI SyncSurfaceData(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI SyncVideoPortData(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI ColorControl(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI CanCreateVideoPort(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI CreateVideoPort(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI FlipVideoPort(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetVideoPortBandwidth(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetVideoPortInputFormats(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetVideoPortOutputFormats(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetVideoPortField(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetVideoPortLine(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetVideoPortConnectInfo(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI DestroyVideoPort(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetVideoPortFlipStatus(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI UpdateVideoPort(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI WaitForVideoPortSync(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI GetVideoSignalStatus(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI VideoPortColorControl(void*) { return DDHAL_DRIVER_NOTHANDLED; }
