// Transform and projection: the clip-space copy of each batch vertex with its clip code, the
// viewport mapping, the depth range and the W-buffer scale.
#pragma once

#include <bit>
#include <cstdint>

#include "opengl/vertex_batch.h"

// Multiplies every element of the combined matrix (default 20.0).
extern float g_wbuffer_scale;

// ClipCode bits: the planes a vertex lies outside of; 0 means inside.
typedef std::uint32_t ClipCode;
enum : ClipCode {
    kClipRight = 1,    // x > w
    kClipLeft = 2,     // x < -w
    kClipTop = 4,      // y > w
    kClipBottom = 8,   // y < -w
    kClipFar = 16,     // z > w
    kClipNear = 32,    // z < -w
    kClipAll = 63,
};

// One for each batch index: clip coordinates, the code, and the shared-edge cache of the x87
// clipper (an outside neighbour whose crossing point is already made, and that point's index).
struct ClipVertex {
    float x, y, z, w;
    std::int32_t first_shared_edge;   // -1 for none
    std::int32_t second_shared_edge;  // -1 for none
    ClipCode code;
    std::uint16_t first_new_vertex;
    std::uint16_t second_new_vertex;
};
static_assert(sizeof(ClipVertex) == 32);
extern ClipVertex g_clip_vertices[kBatchVertices];

// The viewport mapping, read in pairs by the 3DNow! path.
struct ViewportRecord {
    float scale_x, scale_y, scale_z, one;
    float offset_x, offset_y, offset_z, zero;
};
extern ViewportRecord g_viewport;

struct ViewportState {
    // The viewport rectangle in window coordinates (inclusive), for the clip rectangle.
    std::int32_t left, top, right, bottom;
    float depth_centre;    // (far + near) / 2, without the polygon offset
    float polygon_offset;  // units / 65536
    bool polygon_offset_enabled;
    // W device: the depth range runs from 1 to 0, and its far value was halved.
    bool depth_reversed;
    bool depth_halved;
    // A depth clear came due while the focus was away: it is done when the focus returns.
    bool depth_clear_due;
};
extern ViewportState g_viewport_state;
// Does the depth clear that came due while the focus was away (on focus return).
void ClearDueDepth();

// The code of a clip-space point. A point with w <= 0 (or a NaN) is always outside: it cannot be
// projected.
inline ClipCode ComputeClipCode(float x, float y, float z, float w) {
    // Most vertices lie inside: three magnitude tests settle them.
    if (__builtin_fabsf(x) <= w && __builtin_fabsf(y) <= w && __builtin_fabsf(z) <= w && w > 0.0f) return 0;
    ClipCode code = (x > w ? kClipRight : 0u) | (x < -w ? kClipLeft : 0u) | (y > w ? kClipTop : 0u) |
                    (y < -w ? kClipBottom : 0u) | (z > w ? kClipFar : 0u) | (z < -w ? kClipNear : 0u);
    if (code == 0 && !(w > 0.0f)) code = kClipAll;
    return code;
}

// Window coordinates of a clip-space point whose reciprocal w is r: x r scale + offset, and on the
// Z layout the depth and r; on the W layout r where the depth would be.
template <bool kWLayout>
inline void ProjectWithReciprocal(HwVertex* v, float x, float y, float z, float r, const ViewportRecord& vp) {
    hwv::X::put(v, x * r * vp.scale_x + vp.offset_x);
    hwv::Y::put(v, y * r * vp.scale_y + vp.offset_y);
    if (kWLayout) {
        hwv::WRhw::put(v, r);
    } else {
        hwv::ZDepth::put(v, z * r * vp.scale_z + vp.offset_z);
        hwv::ZRhw::put(v, r);
    }
}

// x87 path: multiplies the count vertices by the matrix, codes them and projects the inside ones
// in place. Answers -1 when every vertex lies outside one and the same plane, else the OR of the
// codes.
int TransformVertices(const float* matrix, HwVertex* vertices, ClipVertex* clip_vertices, int count);
// Projects an inside clip-space point into its device vertex as the x87 transform does.
void ProjectVertex(HwVertex* vertex, const ClipVertex& clip);

// 3DNow! path: the transposed combined matrix, the batch and its count come from globals; the
// AND and the OR of the codes are left in two globals.
void TransformVertices3DNowZ();
void TransformVertices3DNowW();
extern ClipCode g_transform_and;
extern ClipCode g_transform_or;
// Copies the combined matrix transposed into the 3DNow! path's copy.
void TransposeMatrix();
// The 3DNow! reciprocal: an estimate good to 14 bits (the quotient's leading bits), then the two
// refinement steps: the product d x estimate, and estimate x (2 - product).
inline float Reciprocal3DNow(float d) {
    const float estimate = std::bit_cast<float>(std::bit_cast<std::uint32_t>(1.0f / d) & ~0x1FFu);
    const float product = d * estimate;
    return estimate * (2.0f - product);
}
// Projects a clip-space point with w > 0 into its device vertex as the 3DNow! path does.
void ProjectVertex3DNowZ(HwVertex* vertex, float x, float y, float z, float w);
void ProjectVertex3DNowW(HwVertex* vertex, float x, float y, float w);

// Viewport and depth state at context creation: scale z 1, offset z 0, no polygon offset, the
// W device's flags clear and a W-buffer scale of 20.
void ResetTransformDefaults();
// Turns polygon offset on or off (GL_POLYGON_OFFSET_FILL) and recomputes offset z.
void SetPolygonOffsetEnabled(bool enabled);
