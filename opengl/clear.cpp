// glClear: the whole buffers through the device, or the scissor box by drawing a quad.
#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/texture_manager.h"
#include "opengl/vertex_batch.h"

namespace {

constexpr std::uint32_t kDepthAlways = 7;
constexpr std::uint32_t kCullNone = 4;

bool ScissorIsWholeWindow() {
    const GLState& s = g_gl_state;
    return s.scissor_x == 0 && s.scissor_y == 0 && s.scissor_width == g_context.width &&
           s.scissor_height == g_context.height;
}

// A window-covering fan in the context's layout, at the depth buffer's far end: the clip
// rectangle limits it to the scissor box.
void DrawClearQuad() {
    const float width = static_cast<float>(g_context.width);
    const float height = static_cast<float>(g_context.height);
    const float corners[4][2] = {{0.0f, 0.0f}, {width, 0.0f}, {width, height}, {0.0f, height}};
    HwVertex quad[4] = {};
    for (int i = 0; i < 4; ++i) {
        HwVertex* v = &quad[i];
        hwv::X::put(v, corners[i][0]);
        hwv::Y::put(v, corners[i][1]);
        if (g_context.w_layout) {
            hwv::WRhw::put(v, 0.0f);  // an infinitely distant point: the far end of a w buffer
            hwv::WColour::put(v, g_gl_state.clear_colour);
        } else {
            hwv::ZDepth::put(v, 1.0f);
            hwv::ZRhw::put(v, 1.0f);
            hwv::ZColour::put(v, g_gl_state.clear_colour);
        }
    }
    FrxDrawPrimitive(g_context.primitive_fan, 4, quad);
}

// Clears the scissor box: the colour through the blend factors (one and zero to write it, zero
// and one to keep what is there), the depth by writing the far value with the depth test always
// passing. Every device state changed for the quad is put back afterwards.
void ClearScissorBox(GLbitfield mask) {
    const GLState& s = g_gl_state;
    const bool colour = (mask & GL_COLOR_BUFFER_BIT) != 0;
    const bool depth = (mask & GL_DEPTH_BUFFER_BIT) != 0;
    FrxSetState(kFrxStateBlendSource, colour ? 1 : 0);
    FrxSetState(kFrxStateBlendDestination, colour ? 0 : 1);
    FrxSetState(kFrxStateDepthFunction, kDepthAlways);
    // Depth is written only when it is cleared; the device writes it only with the test on.
    FrxSetState(kFrxStateDepthWrite, depth);
    if (depth != s.depth_test) FrxSetState(kFrxStateDepthTest, depth);
    // Neither culling nor the alpha test may drop the quad.
    if (s.cull_face) FrxSetState(kFrxStateCull, kCullNone);
    if (s.alpha_test) {
        FrxSetState(kFrxStateAlphaTest, 0);
        FrxSetState(kFrxStateAlphaTest29, 0);
    }
    DisableTexturing();

    DrawClearQuad();

    SendDepthFunction();
    FrxSetState(kFrxStateDepthWrite, s.depth_write);
    if (depth != s.depth_test) FrxSetState(kFrxStateDepthTest, s.depth_test);
    if (s.cull_face) SendCullState();
    if (s.alpha_test) {
        FrxSetState(kFrxStateAlphaTest, 1);
        FrxSetState(kFrxStateAlphaTest29, 1);
    }
    SendBlendFactors();
    // The next glBegin binds its textures again.
    g_batch.texture_state_valid = false;
}

}  // namespace

void glClear(GLbitfield mask) {
    GlovanContext& c = g_context;
    if (!GlovanActive() || c.focus_lost) return;
    if (g_gl_state.scissor_test && !ScissorIsWholeWindow()) {
        ClearScissorBox(mask);
        return;
    }
    if (c.scene_open) FrxEndScene();
    std::uint32_t flags = 0;
    if (mask & GL_COLOR_BUFFER_BIT) flags |= kFrxClearColor;
    if (mask & GL_DEPTH_BUFFER_BIT) flags |= kFrxClearDepth;
    if (flags && !FrxClear(flags)) ReportDeviceError();
    // The scene is open only when the device began it.
    c.scene_open = FrxBeginScene() != 0;
}
