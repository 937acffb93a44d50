// Every platform reset puts the chip model back to its start state.
#include "common/reset.h"
#include "platform/chip/access_log.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, chip::reset};
}  // namespace
