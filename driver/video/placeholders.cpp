// Placeholders for the overlay, the streams processor, the capture worker, motion compensation
// and the video ports, not built yet: the overlay callbacks leave the work to the runtime (not
// handled), the register sequences and the video-port set-up change nothing, the capture worker
// ends at once, motion-compensated surfaces are left to the runtime and their requests do nothing.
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
std::uint32_t McRunPicture(SharedDriverData*) { return 0; }
void McComposite(SharedDriverData*) {}
void McDisplayPicture(DDRAWI_DDRAWSURFACE_LCL*, SharedDriverData*) {}
void McWaitIdle(SharedDriverData*) {}
