// Every platform reset gives the form library a fresh application.
#include "common/reset.h"
#include "platform/vcl/control.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, vcl::reset};
}  // namespace
