// Back to the state the library is loaded with. A scratch block still held is forgotten, not
// freed: the platform reset that goes with this one frees global memory as a whole.
#include "driver/ddraw/load_state.h"

#include "driver/ddraw/flip_status.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/surface.h"

void ResetDdrawLoadState() {
    PrimarySurfaceNode = SurfaceNode{};
    TextureSurfaceCount = 0;
    TextureScratchBuffer = nullptr;
    CaptureActive = 0;
    DisplayStartSelect = 0xD0000000;
    ResetLockState();
}
