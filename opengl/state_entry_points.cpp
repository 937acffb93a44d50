// The state entry points that turn OpenGL tokens into device states at once: alpha test, blend
// factors, clear values, culling, depth writes, shading and stencil; and those that only log.
#include "opengl/context.h"
#include "opengl/device_codes.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/log.h"

// The one copy of the GL-side state, shared with glEnable and glDisable, which keep the capability
// flags here for the senders below to read.
GLState g_gl_state;

namespace {

constexpr std::uint32_t kCullNone = 4;
constexpr std::uint32_t kCullBack = 8;
constexpr std::uint32_t kCullOther = 12;
constexpr std::uint32_t kShadeSmooth = 16;
constexpr std::uint32_t kShadeFlat = 32;

// A colour or reference value held to 0..1 (a NaN counts as 0), times 255, truncated.
std::uint32_t UnitToByte(GLclampf value) {
    double v = value;
    // Written as "not greater than 0" so that a NaN, which fails every comparison, also becomes 0.
    // For example, 0.5 gives 127.5, truncated to 127.
    if (!(v > 0.0)) v = 0.0;
    if (v > 1.0) v = 1.0;
    return static_cast<std::uint32_t>(v * 255.0);
}

}  // namespace

void SendCullState() {
    const GLState& s = g_gl_state;
    // Culling off sends kCullNone whatever the stored mode. GL_BACK sends kCullBack, and every
    // other mode (GL_FRONT, GL_FRONT_AND_BACK) sends kCullOther.
    FrxSetState(kFrxStateCull, !s.cull_face ? kCullNone : s.cull_mode == GL_BACK ? kCullBack : kCullOther);
}

// With blending off, the fixed codes 1 and 0 go to the device in place of the stored factors. The
// stored factors are kept, so enabling blend later sends them again.
void SendBlendFactors() {
    const GLState& s = g_gl_state;
    FrxSetState(kFrxStateBlendSource, s.blend ? s.blend_source : 1);
    FrxSetState(kFrxStateBlendDestination, s.blend ? s.blend_destination : 0);
}

void glAlphaFunc(GLenum func, GLclampf ref) {
    if (!GlovanActive()) return;
    std::uint32_t code;
    // An unknown function leaves the device's alpha function as it was, but the reference below is
    // still sent.
    if (ComparisonCode(func, &code))
        FrxSetState(kFrxStateAlphaFunction, code);
    else
        LogPrintf("glAlphaFunc: Unknown %x", func);
    FrxSetState(kFrxStateAlphaReference, UnitToByte(ref));
}

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (!GlovanActive()) return;
    GLState& s = g_gl_state;
    // The factors are stored even while blending is off and reach the device only through
    // SendBlendFactors, either here or when GL_BLEND is enabled.
    if (!BlendSourceCode(sfactor, &s.blend_source)) LogPrintf("glBlendFunc: Unknown sfactor %x", sfactor);
    if (!BlendDestinationCode(dfactor, &s.blend_destination)) LogPrintf("glBlendFunc: Unknown dfactor %x", dfactor);
    if (s.blend) SendBlendFactors();
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf) {
    if (!GlovanActive()) return;
    LogPrintf("ClearColor");
    // Alpha is ignored and the colour is packed as 0xFFRRGGBB. For example, (1, 0.5, 0) gives
    // 0xFFFF7F00.
    g_gl_state.clear_colour = 0xFF000000u | UnitToByte(red) << 16 | UnitToByte(green) << 8 | UnitToByte(blue);
    FrxSetState(kFrxStateClearColor, g_gl_state.clear_colour);
}

void glClearStencil(GLint s) {
    if (!GlovanActive()) return;
    LogPrintf("glClearStencil %x", static_cast<unsigned>(s));
    FrxSetState(kFrxStateClearStencil, static_cast<std::uint32_t>(s));
}

void glCullFace(GLenum mode) {
    if (!GlovanActive()) return;
    // The mode is always stored, but it is sent only while culling is on. glEnable(GL_CULL_FACE)
    // sends it later.
    g_gl_state.cull_mode = mode;
    if (g_gl_state.cull_face) SendCullState();
}

void glDepthMask(GLboolean flag) {
    if (!GlovanActive()) return;
    g_gl_state.depth_write = flag != 0;
    FrxSetState(kFrxStateDepthWrite, flag ? 1 : 0);
}

// Both are no-ops that need no active context.
void glDrawBuffer(GLenum) {}
void glFinish() {}

void glHint(GLenum target, GLenum mode) {
    if (!GlovanActive()) return;
    LogPrintf("glHint %x, %x", target, mode);
}

void glPolygonMode(GLenum face, GLenum mode) {
    if (!GlovanActive()) return;
    if (mode != GL_FILL) LogPrintf("glPolygonMode: Unknown state %x on face %x", mode, face);
}

void glShadeModel(GLenum mode) {
    if (!GlovanActive()) return;
    // Every mode other than GL_SMOOTH is sent as flat.
    FrxSetState(kFrxStateShade, mode == GL_SMOOTH ? kShadeSmooth : kShadeFlat);
}

void glStencilFunc(GLenum func, GLint ref, GLuint mask) {
    if (!GlovanActive()) return;
    LogPrintf("glStencilFunc %x %d %x", func, ref, mask);
    std::uint32_t code;
    // Unlike glAlphaFunc, an unknown function sends nothing, so the device keeps its old function,
    // reference and mask together.
    if (!ComparisonCode(func, &code)) {
        LogPrintf("glStencilFunc: Unknown %x", func);
        return;
    }
    FrxSetState(kFrxStateStencilFunction, code);
    FrxSetState(kFrxStateStencilReference, static_cast<std::uint32_t>(ref));
    FrxSetState(kFrxStateStencilMask, mask);
}

void glStencilMask(GLuint mask) {
    if (!GlovanActive()) return;
    LogPrintf("glStencilMask %x", mask);
    FrxSetState(kFrxStateStencilWriteMask, mask);
}

void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
    if (!GlovanActive()) return;
    LogPrintf("glStencilOp %x, %x, %x", fail, zfail, zpass);
    const GLenum ops[3] = {fail, zfail, zpass};
    const std::uint32_t states[3] = {kFrxStateStencilFail, kFrxStateStencilDepthFail, kFrxStateStencilPass};
    for (int i = 0; i < 3; ++i) {
        // The code starts at 0 so that each of the three states is still sent a defined value when
        // the lookup fails.
        std::uint32_t code = 0;
        if (!StencilOpCode(ops[i], &code)) LogPrintf("glStencilOp: Unknown op %x", ops[i]);
        FrxSetState(states[i], code);
    }
}
