// The viewport mapping, the depth range (with the W device's rules) and the polygon offset.
#include "opengl/context.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/log.h"
#include "opengl/matrices.h"
#include "opengl/transform.h"

float g_wbuffer_scale = 20.0f;
ViewportRecord g_viewport = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
ViewportState g_viewport_state = {};

namespace {

constexpr float kDefaultWBufferScale = 20.0f;
constexpr float kPolygonOffsetUnit = 1.0f / 65536.0f;

void RecomputeOffsetZ() {
    const ViewportState& s = g_viewport_state;
    g_viewport.offset_z = s.polygon_offset_enabled ? s.depth_centre + s.polygon_offset : s.depth_centre;
}

// The W-buffer scale for the far value of the depth range: the reciprocal w the device stores
// shrinks as the range narrows; a range pinned at 1 gets a scale that puts everything at the back.
float WBufferScale(double near_value, double far_value) {
    double scale = kDefaultWBufferScale;
    if (far_value > 0.01) scale = 20.0 * (1.0 - (1.0 - far_value) * (1.0 - far_value));
    if (far_value == near_value && near_value > 0.99) scale = 100000.0;
    return static_cast<float>(scale);
}

void ClearDepth() {
    GlovanContext& c = g_context;
    // The display is left and there is no buffer to clear: the clear waits for the focus.
    if (c.focus_lost) {
        g_viewport_state.depth_clear_due = true;
        return;
    }
    if (c.scene_open) {
        FrxEndScene();
        FrxClear(kFrxClearDepth);
        c.scene_open = FrxBeginScene() != 0;
    } else {
        FrxClear(kFrxClearDepth);
    }
}

// The W device keeps a reciprocal-w buffer: its depth range always starts at 0, a range that
// starts at 1 is turned round (and the depth function with it), and its far value becomes the
// W-buffer scale.
void DepthRangeW(double near_value, double far_value) {
    ViewportState& s = g_viewport_state;
    bool clear_due = false;
    if (far_value != near_value) {
        if (near_value == 1.0) {
            if (!s.depth_reversed) clear_due = true;
            far_value = 2.0 * (1.0 - far_value);
            near_value = 0.0;
            s.depth_reversed = true;
            s.depth_halved = true;
        } else {
            if (s.depth_halved) {
                if (far_value <= 0.5)
                    far_value *= 2.0;
                else
                    s.depth_halved = false;
            }
            if (s.depth_reversed) clear_due = true;
            s.depth_reversed = false;
            if (near_value != 0.0)
                LogPrintf("glDepthRange: can't set non-zero near plane in W-buffered cases: near=%f far=%f",
                          near_value, far_value);
        }
    }
    SendDepthFunction();
    g_matrices.combined_stale = true;
    g_wbuffer_scale = WBufferScale(near_value, far_value);
    if (clear_due) ClearDepth();
}

}  // namespace

void ClearDueDepth() {
    if (!g_viewport_state.depth_clear_due || g_context.focus_lost) return;
    g_viewport_state.depth_clear_due = false;
    ClearDepth();
}

void ResetTransformDefaults() {
    g_viewport.scale_z = 1.0f;
    g_viewport.offset_z = 0.0f;
    g_viewport.one = 1.0f;
    g_viewport.zero = 0.0f;
    g_viewport_state = ViewportState{};
    g_wbuffer_scale = kDefaultWBufferScale;
}

void SetPolygonOffsetEnabled(bool enabled) {
    g_viewport_state.polygon_offset_enabled = enabled;
    RecomputeOffsetZ();
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (!GlovanActive()) return;
    ViewportState& s = g_viewport_state;
    // Window rows run downwards; computed wide so that no argument overflows.
    const std::int64_t top = static_cast<std::int64_t>(g_context.height) - y - height;
    s.left = x;
    s.top = static_cast<std::int32_t>(top);
    s.right = static_cast<std::int32_t>(static_cast<std::int64_t>(x) + width - 1);
    s.bottom = static_cast<std::int32_t>(static_cast<std::int64_t>(g_context.height) - y - 1);
    const float half_width = static_cast<float>(width) * 0.5f;
    const float half_height = static_cast<float>(height) * 0.5f;
    g_viewport.scale_x = half_width;
    g_viewport.scale_y = -half_height;
    g_viewport.offset_x = static_cast<float>(x) + half_width;
    g_viewport.offset_y = static_cast<float>(top) + half_height;
    UpdateClipRect();
    // Pixel centres lie at half-integer window coordinates.
    g_viewport.offset_x -= 0.5f;
    g_viewport.offset_y -= 0.5f;
}

void glDepthRange(GLclampd near_value, GLclampd far_value) {
    if (!GlovanActive()) return;
    if (g_context.w_layout) {
        DepthRangeW(near_value, far_value);
        return;
    }
    const double scale = (far_value - near_value) / 2.0;
    g_viewport.scale_z = static_cast<float>(scale);
    g_viewport_state.depth_centre = static_cast<float>(scale + near_value);
    RecomputeOffsetZ();
}

void glPolygonOffset(GLfloat, GLfloat units) {
    if (!GlovanActive()) return;
    g_viewport_state.polygon_offset = units * kPolygonOffsetUnit;
    RecomputeOffsetZ();
}
