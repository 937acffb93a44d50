// Points: each vertex of a GL_POINTS batch is drawn as a screen-aligned square fan textured with
// the round spot of the points texture, sized by its distance; and the point size and the
// point-parameter procedures.
#include <cmath>

#include "opengl/context.h"
#include "opengl/extension_procs.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/log.h"
#include "opengl/matrices.h"
#include "opengl/points.h"
#include "opengl/texture_manager.h"
#include "opengl/transform.h"

PointState g_points = kInitialPointState;

namespace {

// The four corners of the square being drawn, reused for every point.
HwVertex g_point_quad[4];

constexpr std::uint32_t kPointFlag = 0x1000000;        // a point's square, x87 path
constexpr std::uint32_t kPointFlag3DNow = 0x10000;     // the same on the 3DNow! path
constexpr float kSizeScaleW = 200.0f;
constexpr float kSizeScaleZ = 10.0f;
constexpr float kHalfSizeScale3DNow = 100.0f;
constexpr float kMinimumSizeFloor = 2.0f;
constexpr std::uint32_t kModulate = 0xC000000;
constexpr std::uint32_t kCullNone = 4;
constexpr std::uint32_t kBlendSourceAlpha = 4;
constexpr std::uint32_t kBlendOneMinusSourceAlpha = 5;

struct ClipPoint {
    float x, y, z, w;
};

ClipPoint ToClip(const float* m, const HwVertex& v) {
    const float x = hwv::X::get(&v), y = hwv::Y::get(&v), z = hwv::ObjectZ::get(&v);
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]};
}

float Clamped(float size) {
    if (size < g_points.minimum_size) size = g_points.minimum_size;
    if (size > g_points.maximum_size) size = g_points.maximum_size;
    return size;
}

void SetUpPointStates() {
    if (BindPointsTexture()) {
        EnableTexturing();
        FrxSetState(kFrxStateTextureEnvironment, kModulate);
        FrxSetState(kFrxStateFilterMin, 1);
        FrxSetState(kFrxStateFilterMag, 1);
        FrxSetState(kFrxStatePointDrawing, 1);
        FrxSetState(kFrxStateBlendSource, kBlendSourceAlpha);
        FrxSetState(kFrxStateBlendDestination, kBlendOneMinusSourceAlpha);
        if (g_context.two_texture_units) {
            FrxSetState(kFrxStateStage, 1);
            DisableTexturing();
            FrxSetState(kFrxStateStage, 0);
        }
    }
    FrxSetState(kFrxStateCull, kCullNone);
}

// Draws one square of half size `half` about window (x, y).
void DrawSquare(const HwVertex& v, float x, float y, float half, float r, float depth, std::uint32_t code) {
    static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    const bool w_layout = g_context.w_layout;
    const std::uint32_t colour = w_layout ? hwv::WColour::get(&v) : hwv::ZColour::get(&v);
    for (int k = 0; k < 4; ++k) {
        HwVertex& q = g_point_quad[k];
        const float s = kCorners[k][0] < 0 ? 0.0f : 1.0f;
        const float t = kCorners[k][1] < 0 ? 0.0f : 1.0f;
        hwv::X::put(&q, x + kCorners[k][0] * half);
        hwv::Y::put(&q, y + kCorners[k][1] * half);
        if (w_layout) {
            hwv::WRhw::put(&q, r);
            hwv::WColour::put(&q, colour);
            hwv::WS0::put(&q, s);
            hwv::WT0::put(&q, t);
        } else {
            hwv::ZDepth::put(&q, depth);
            hwv::ZRhw::put(&q, r);
            hwv::ZColour::put(&q, colour);
            hwv::ZS::put(&q, s);
            hwv::ZT::put(&q, t);
        }
    }
    FrxDrawPrimitive(code, 4, g_point_quad);
}

// The square lies wholly outside the viewport.
bool OutsideViewport(float x, float y, float half) {
    const ViewportRecord& vp = g_viewport;
    const float reach_x = std::fabs(vp.scale_x), reach_y = std::fabs(vp.scale_y);
    return x - half > vp.offset_x + reach_x || x + half < vp.offset_x - reach_x || y - half > vp.offset_y + reach_y ||
           y + half < vp.offset_y - reach_y;
}

void DrawPoint(const HwVertex& v) {
    const ClipPoint c = ToClip(g_matrices.combined, v);
    const bool three_d_now = g_context.has_3dnow;
    // Only depth is tested; the clip rectangle trims squares at the other edges. The x87 paths
    // test the depth planes, the 3DNow! path the window depth, which moves with the depth range.
    if (!three_d_now && !(-c.w <= c.z && c.z <= c.w)) return;
    const float r = three_d_now ? Reciprocal3DNow(c.w) : 1.0f / c.w;
    const ViewportRecord& vp = g_viewport;
    if (three_d_now) {
        const float window_depth = c.z * r * vp.scale_z + vp.offset_z;
        if (window_depth < 0.0f || window_depth > 1.0f) return;
    }
    const float x = c.x * r * vp.scale_x + vp.offset_x;
    const float y = c.y * r * vp.scale_y + vp.offset_y;
    float half;
    if (three_d_now) {
        half = Clamped(g_points.size * r * kHalfSizeScale3DNow);
    } else {
        const float scale = g_context.w_layout ? kSizeScaleW : kSizeScaleZ;
        half = Clamped(g_points.size * r * scale) / 2.0f;
    }
    const float depth = vp.scale_z * c.z * r + vp.offset_z;
    // A point at the eye (w = 0) or so near it that 1 / w overflows has no window position; the
    // viewport test compares false for such values, so they are refused here.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(half) || !std::isfinite(depth)) return;
    if (OutsideViewport(x, y, half)) return;
    const std::uint32_t code = g_context.primitive_fan | (three_d_now ? kPointFlag3DNow : kPointFlag);
    DrawSquare(v, x, y, half, r, depth, code);
}

}  // namespace

void DrawPoints(HwVertex* vertices, int count) {
    SetUpPointStates();
    if (g_matrices.combined_stale) {
        UpdateCombinedMatrix();
        if (g_context.has_3dnow) TransposeMatrix();
    }
    for (int i = 0; i < count; ++i) DrawPoint(vertices[i]);
    if (g_gl_state.cull_face) SendCullState();
    DisableTexturing();
    SendBlendFactors();
    // The texture states the squares changed are sent again at the next glBegin.
    g_batch.texture_state_valid = false;
}

void glPointSize(GLfloat size) {
    if (size == g_points.size) return;
    LogPrintf("Change to point size: %f", static_cast<double>(size));
    g_points.size = size;
}

void glPointParameterfEXT(GLenum pname, GLfloat value) {
    switch (pname) {
        case GL_POINT_SIZE_MIN_EXT:
            g_points.minimum_size =
                g_context.w_layout ? value * 0.5f : (value < kMinimumSizeFloor ? kMinimumSizeFloor : value);
            break;
        case GL_POINT_SIZE_MAX_EXT: g_points.maximum_size = value; break;
        default: LogPrintf("glPointParameterfEXT: Unknown state %x (%f)", pname, static_cast<double>(value));
    }
}

void glPointParameterfvEXT(GLenum pname, const GLfloat* values) {
    if (!values) return;
    switch (pname) {
        case GL_POINT_SIZE_MIN_EXT:
            g_points.minimum_size = values[0] < kMinimumSizeFloor ? kMinimumSizeFloor : values[0];
            break;
        case GL_POINT_SIZE_MAX_EXT: g_points.maximum_size = values[0]; break;
        case GL_DISTANCE_ATTENUATION_EXT:
            for (int i = 0; i < 3; ++i) g_points.attenuation[i] = values[i];
            break;
        default: LogPrintf("glPointParameterfvEXT: Unknown state %x (%f)", pname, static_cast<double>(values[0]));
    }
}
