// The codec's one setting kept between calls, back to its value at load. Every library reset
// runs this; the working buffers are filled afresh by each call and need nothing.
#include "codec/codec.h"
#include "common/reset.h"

namespace {
void CodecResetState() { SetAlphaReference(0); }
const zq::ResetRegistration registration{zq::ResetLayer::Library, CodecResetState};
}  // namespace
