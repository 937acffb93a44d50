// Every library reset puts the device image's load-time state back.
#include "common/reset.h"
#include "vxd/vexdrel/device_frame.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Library, DisplayMiniResetState};
}  // namespace
