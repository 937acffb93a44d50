// Every platform reset leaves the display driver stopped, as before its start.
#include "common/reset.h"
#include "platform/display16/display16.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, display16::stop};
}  // namespace
