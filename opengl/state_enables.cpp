// glEnable and glDisable: each capability's flag and device states.
#include "opengl/context.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/log.h"
#include "opengl/transform.h"
#include "opengl/vertex_batch.h"

namespace {

// Answers false for a capability Glovan does not know, which the caller logs.
bool SetCapability(GLenum cap, bool on) {
    GLState& s = g_gl_state;
    switch (cap) {
        case GL_ALPHA_TEST:
            s.alpha_test = on;
            FrxSetState(kFrxStateAlphaTest, on);
            FrxSetState(kFrxStateAlphaTest29, on);
            return true;
        case GL_BLEND:
            s.blend = on;
            SendBlendFactors();
            return true;
        case GL_CULL_FACE:
            s.cull_face = on;
            SendCullState();
            return true;
        case GL_DEPTH_TEST:
            s.depth_test = on;
            FrxSetState(kFrxStateDepthTest, on);
            return true;
        case GL_SCISSOR_TEST:
            s.scissor_test = on;
            UpdateClipRect();
            return true;
        case GL_STENCIL_TEST:
            FrxSetState(kFrxStateStencil, on);
            return true;
        case GL_TEXTURE_2D:
            g_batch.unit_enabled[g_batch.active_unit] = on;
            g_batch.texture_state_valid = false;
            return true;
        case GL_POLYGON_OFFSET_FILL:
            SetPolygonOffsetEnabled(on);
            return true;
        default:
            return false;
    }
}

}  // namespace

void glEnable(GLenum cap) {
    if (!GlovanActive()) return;
    // Smooth points and the shared palette need nothing to be turned on.
    if (cap == GL_POINT_SMOOTH || cap == GL_SHARED_TEXTURE_PALETTE_EXT) return;
    if (!SetCapability(cap, true)) LogPrintf("glEnable: Unknown capability %x", cap);
}

void glDisable(GLenum cap) {
    if (!GlovanActive()) return;
    // Fog and the clip plane are never on, so turning them off needs nothing.
    if (cap == GL_FOG || cap == GL_CLIP_PLANE0) return;
    if (!SetCapability(cap, false)) LogPrintf("glDisable: Unknown capability %x", cap);
}
