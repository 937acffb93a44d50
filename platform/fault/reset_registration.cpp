// Every platform reset disarms the fault gate and forgets its counts.
#include "common/reset.h"
#include "platform/fault/control.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, fault::reset};
}  // namespace
