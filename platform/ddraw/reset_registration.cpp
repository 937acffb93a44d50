// Every platform reset forgets the loaded driver and empties the heaps.
#include "common/reset.h"
#include "platform/ddraw/ddraw_control.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, ddraw::reset};
}  // namespace
