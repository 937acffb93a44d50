// Placeholders for the overlay and the video ports, not built yet: the overlay callbacks leave
// the work to the runtime (not handled) and the video-port set-up changes nothing.
#include "driver/video/video_callbacks.h"

DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI UpdateOverlay(DDHAL_UPDATEOVERLAYDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI SetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
void InitVideoPortCaps(SharedDriverData*) {}
