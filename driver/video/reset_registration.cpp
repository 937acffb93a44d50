// Every library reset puts the video area's state back to its state at load.
#include "common/reset.h"
#include "driver/video/load_state.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Library, ResetVideoLoadState};
}  // namespace
