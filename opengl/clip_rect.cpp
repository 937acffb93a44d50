// The scissor box and the clip rectangle the device limits drawing to.
#include <algorithm>
#include <cstring>

#include "opengl/context.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/transform.h"

namespace {

// Window coordinates are computed wide and held to the device's signed 32-bit range, so no
// scissor box overflows.
std::uint32_t DeviceCoordinate(std::int64_t value) {
    const std::int64_t held = std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(held));
}

}  // namespace

void UpdateClipRect() {
    const ViewportState& v = g_viewport_state;
    const GLState& s = g_gl_state;
    std::int64_t left = v.left, top = v.top, right = v.right, bottom = v.bottom;
    if (s.scissor_test) {
        // The box counts rows from the bottom; the device counts them from the top.
        const std::int64_t box_top = std::int64_t{g_context.height} - s.scissor_y - s.scissor_height;
        left = std::max<std::int64_t>(left, s.scissor_x);
        top = std::max(top, box_top);
        right = std::min(right, std::int64_t{s.scissor_x} + s.scissor_width - 1);
        bottom = std::min(bottom, box_top + s.scissor_height - 1);
    }
    FrxSetState(kFrxStateClipLeft, DeviceCoordinate(left));
    FrxSetState(kFrxStateClipTop, DeviceCoordinate(top));
    FrxSetState(kFrxStateClipRight, DeviceCoordinate(right));
    FrxSetState(kFrxStateClipBottom, DeviceCoordinate(bottom));
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (!GlovanActive()) return;
    GLState& s = g_gl_state;
    s.scissor_x = x;
    s.scissor_y = y;
    s.scissor_width = width;
    s.scissor_height = height;
    UpdateClipRect();
}

void ResetGLStateDefaults(std::int32_t width, std::int32_t height) {
    // A new device starts with its own defaults, which the copies a scissored clear puts back
    // follow; the palette buffer stays as it is.
    GLState fresh;
    fresh.scissor_width = width;
    fresh.scissor_height = height;
    std::memcpy(fresh.palette, g_gl_state.palette, sizeof fresh.palette);
    g_gl_state = fresh;
    g_depth_function = kDepthCodeLess;
}
