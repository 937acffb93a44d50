// The stored depth function and its sending, which glDepthFunc and the depth range share.
#include "opengl/frx_device.h"
#include "opengl/gl_state.h"
#include "opengl/transform.h"

std::uint32_t g_depth_function = kDepthFunctionUnset;

namespace {

constexpr std::uint32_t kDepthLess = 1;

// A reversed depth range swaps the order comparisons: less with greater, less-or-equal with
// greater-or-equal.
std::uint32_t Reversed(std::uint32_t code) {
    switch (code) {
        case 1: return 4;
        case 4: return 1;
        case 3: return 6;
        case 6: return 3;
        default: return code;
    }
}

}  // namespace

void SendDepthFunction() {
    // Before the application chose a function the device is given OpenGL's default rather than
    // code 0, which would make every depth test fail.
    std::uint32_t code = g_depth_function == kDepthFunctionUnset ? kDepthLess : g_depth_function;
    if (g_viewport_state.depth_reversed) code = Reversed(code);
    FrxSetState(kFrxStateDepthFunction, code);
}
