// The stored depth function, glDepthFunc and its sending, which the depth range and the
// scissored clear share.
#include "opengl/context.h"
#include "opengl/device_codes.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/log.h"
#include "opengl/transform.h"

std::uint32_t g_depth_function = kDepthCodeLess;

namespace {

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
    std::uint32_t code = g_depth_function;
    if (g_viewport_state.depth_reversed) code = Reversed(code);
    FrxSetState(kFrxStateDepthFunction, code);
}

void glDepthFunc(GLenum func) {
    if (!GlovanActive()) return;
    std::uint32_t code;
    if (!ComparisonCode(func, &code)) {
        LogPrintf("glDepthFunc: Unknown %x", func);
        return;
    }
    g_depth_function = code;
    SendDepthFunction();
}
