// The 3DNow! path's transform in portable form: packed dot products on the transposed matrix,
// packed compares for the codes, and the reciprocal estimate with its two refinement steps.
// Every vertex that can be projected is projected, inside or not.
#include <bit>

#include "opengl/matrices.h"
#include "opengl/transform.h"

ClipCode g_transform_and = 0;
ClipCode g_transform_or = 0;

namespace {

// One packed dot product of a transposed-matrix row with (x, y, z, w): the two lane products
// (x r0 + z r2, y r1 + w r3) are added across.
inline float PackedDot(const float* row, float x, float y, float z, float w) {
    const float lane0 = row[0] * x + row[2] * z;
    const float lane1 = row[1] * y + row[3] * w;
    return lane0 + lane1;
}

// The codes by packed greater-than compares: x > w for 1, -x > w for 2, and so on; a point with
// w <= 0 is outside like on the x87 path.
inline ClipCode PackedCode(float x, float y, float z, float w) {
    ClipCode code = (x > w ? kClipRight : 0u) | (-x > w ? kClipLeft : 0u) | (y > w ? kClipTop : 0u) |
                    (-y > w ? kClipBottom : 0u) | (z > w ? kClipFar : 0u) | (-z > w ? kClipNear : 0u);
    if (code == 0 && !(w > 0.0f)) code = kClipAll;
    return code;
}

template <bool kWLayout>
void Transform3DNow() {
    const float* t = g_matrices.combined_transposed;
    ClipCode all_and = kClipAll;
    ClipCode all_or = 0;
    const int count = g_batch.count;
    for (int i = 0; i < count; ++i) {
        HwVertex* v = g_vertices + i;
        const float x = hwv::X::get(v);
        const float y = hwv::Y::get(v);
        const float z = hwv::ObjectZ::get(v);
        // The Z form reads the w its writers set at offset 12; the W form takes w as 1.
        const float w = kWLayout ? 1.0f : hwv::ZRhw::get(v);
        ClipVertex& c = g_clip_vertices[i];
        c.x = PackedDot(t, x, y, z, w);
        c.y = PackedDot(t + 4, x, y, z, w);
        c.z = PackedDot(t + 8, x, y, z, w);
        c.w = PackedDot(t + 12, x, y, z, w);
        c.first_shared_edge = -1;
        c.second_shared_edge = -1;
        const ClipCode code = PackedCode(c.x, c.y, c.z, c.w);
        c.code = code;
        if (c.w > 0.0f) {
            if (kWLayout)
                ProjectVertex3DNowW(v, c.x, c.y, c.w);
            else
                ProjectVertex3DNowZ(v, c.x, c.y, c.z, c.w);
        }
        all_or |= code;
        all_and &= code;
    }
    g_transform_and = all_and;
    g_transform_or = all_or;
}

}  // namespace

float Reciprocal3DNow(float d) {
    // The estimate keeps the 14 leading bits of the quotient.
    const float estimate = std::bit_cast<float>(std::bit_cast<std::uint32_t>(1.0f / d) & ~0x1FFu);
    // First step: the product d x estimate; second step: estimate (2 - product).
    const float product = d * estimate;
    return estimate * (2.0f - product);
}

void ProjectVertex3DNowZ(HwVertex* v, float x, float y, float z, float w) {
    const ViewportRecord& vp = g_viewport;
    const float r = Reciprocal3DNow(w);
    hwv::X::put(v, x * r * vp.scale_x + vp.offset_x);
    hwv::Y::put(v, y * r * vp.scale_y + vp.offset_y);
    hwv::ZDepth::put(v, z * r * vp.scale_z + vp.offset_z);
    hwv::ZRhw::put(v, r);
}

void ProjectVertex3DNowW(HwVertex* v, float x, float y, float w) {
    const ViewportRecord& vp = g_viewport;
    const float r = Reciprocal3DNow(w);
    hwv::X::put(v, x * r * vp.scale_x + vp.offset_x);
    hwv::Y::put(v, y * r * vp.scale_y + vp.offset_y);
    hwv::WRhw::put(v, r);
}

void TransformVertices3DNowZ() { Transform3DNow<false>(); }
void TransformVertices3DNowW() { Transform3DNow<true>(); }

void TransposeMatrix() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) g_matrices.combined_transposed[4 * i + j] = g_matrices.combined[4 * j + i];
}
