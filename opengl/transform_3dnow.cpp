// The 3DNow! path's transform in portable form: packed dot products on the transposed matrix and
// the reciprocal estimate with its two refinement steps.
// Every vertex that can be projected is projected, inside or not.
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

// Window coordinates from the reciprocal estimate; the viewport record is read in pairs.
template <bool kWLayout>
inline void Project3DNow(HwVertex* v, float x, float y, float z, float w, const ViewportRecord& vp) {
    ProjectWithReciprocal<kWLayout>(v, x, y, z, Reciprocal3DNow(w), vp);
}

template <bool kWLayout>
void Transform3DNow() {
    const ViewportRecord vp = g_viewport;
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
        // The packed compares (x > w for 1, -x > w for 2, ...) give the x87 path's codes.
        const ClipCode code = ComputeClipCode(c.x, c.y, c.z, c.w);
        c.code = code;
        if (c.w > 0.0f) Project3DNow<kWLayout>(v, c.x, c.y, c.z, c.w, vp);
        all_or |= code;
        all_and &= code;
    }
    g_transform_and = all_and;
    g_transform_or = all_or;
}

}  // namespace

void ProjectVertex3DNowZ(HwVertex* v, float x, float y, float z, float w) {
    Project3DNow<false>(v, x, y, z, w, g_viewport);
}
void ProjectVertex3DNowW(HwVertex* v, float x, float y, float w) { Project3DNow<true>(v, x, y, 0.0f, w, g_viewport); }

void TransformVertices3DNowZ() { Transform3DNow<false>(); }
void TransformVertices3DNowW() { Transform3DNow<true>(); }

void TransposeMatrix() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) g_matrices.combined_transposed[4 * i + j] = g_matrices.combined[4 * j + i];
}
