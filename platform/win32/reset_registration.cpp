// Every platform reset puts the Win32 stand-in back to its start state.
#include "common/reset.h"
#include "platform/win32/control.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, win32::reset_all};
}  // namespace
