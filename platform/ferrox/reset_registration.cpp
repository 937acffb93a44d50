// Every platform reset puts the Ferrox stand-in back to its start state.
#include "common/reset.h"
#include "platform/ferrox/control.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, ferrox::reset};
}  // namespace
