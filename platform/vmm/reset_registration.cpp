// Every platform reset puts the VMM stand-in back to its start state.
#include "common/reset.h"
#include "platform/vmm/control.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, vmm::reset};
}  // namespace
