// The video area's library-wide state as the library is loaded: the capture worker forgotten
// (the platform reset that goes with this one ends its thread), the motion-compensation state
// the overlay shares cleared.
#include "driver/video/load_state.h"

#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
#include "driver/video/streams.h"

McState McOverlayState{};

void ResetMcOverlayState() { McOverlayState = McState{}; }

void ResetVideoLoadState() {
    ForgetCaptureWorker();
    ResetMcOverlayState();
    Mc = McLibrary{};
    McFlip = McFlipState{};
}
