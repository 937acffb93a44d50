// The library's load-time state.
#include "driver/core/reset_state.h"

#include "common/reset.h"
#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/core/frame_pacing.h"

// Clears the process count, the heaps, the driver-data pointer, the surface list, the whole flip
// tag queue and the surface-create words, the counters and the command port, and gives the pacing
// state its default values.
void DriverResetState() {
    AttachCount = 0;
    SurfaceHeap = nullptr;
    D3DHeap = nullptr;
    GlobalDriverData = nullptr;
    SurfaceNodeList = nullptr;
    for (std::uint32_t& tag : FlipTagQueue) tag = 0;
    ClearSurfaceCreateWords();
    D3DFrameCounter = 0;
    CommandPort = 0;
    FifoThreshold = 0;
    Pacing = FramePacingState{};
}

namespace {
// Created during static initialisation on the library reset layer, so DriverResetState runs with
// every library reset without being called by name.
const zq::ResetRegistration registration{zq::ResetLayer::Library, DriverResetState};
}  // namespace
