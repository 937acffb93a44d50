// Placeholders for the motion-compensated surfaces, not built yet: their surfaces are left to the
// runtime and showing a picture changes nothing.
#include "driver/video/motion_comp.h"

DWORD McCreateSurface(DDHAL_CREATESURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD McDestroySurface(DDHAL_DESTROYSURFACEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
void McDisplayPicture(SharedDriverData*, DDRAWI_DDRAWSURFACE_LCL*) {}
std::uint32_t McRunPicture(SharedDriverData*) { return 0; }
void McComposite(SharedDriverData*) {}
void McWaitIdle(SharedDriverData*) {}
