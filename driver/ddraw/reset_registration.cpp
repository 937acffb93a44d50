// Every library reset puts the DirectDraw area's state back to its state at load.
#include "common/reset.h"
#include "driver/ddraw/load_state.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Library, ResetDdrawLoadState};
}  // namespace
