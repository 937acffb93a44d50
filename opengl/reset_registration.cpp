// Every library reset puts Glovan's globals back to their state at load.
#include "common/reset.h"
#include "opengl/context.h"

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Library, GlovanReset};
}  // namespace
