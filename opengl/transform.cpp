// The x87 path's transform: clip coordinates, clip codes and the projection of inside vertices.
#include "opengl/transform.h"

#include "opengl/context.h"

ClipVertex g_clip_vertices[kBatchVertices];

namespace {

// Window coordinates of an inside point, with r = 1 / w.
template <bool kWLayout>
inline void Project(HwVertex* v, float x, float y, float z, float w, const ViewportRecord& vp) {
    ProjectWithReciprocal<kWLayout>(v, x, y, z, 1.0f / w, vp);
}

// Matrix in column order: element 4j + i multiplies component j into row i.
template <bool kWLayout>
int Transform(const float* m, HwVertex* vertices, ClipVertex* clip, int count) {
    const ViewportRecord vp = g_viewport;
    ClipCode all_and = kClipAll;
    ClipCode all_or = 0;
    for (int i = 0; i < count; ++i) {
        HwVertex* v = vertices + i;
        const float x = hwv::X::get(v);
        const float y = hwv::Y::get(v);
        const float z = hwv::ObjectZ::get(v);
        ClipVertex& c = clip[i];
        c.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        c.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        c.z = m[2] * x + m[6] * y + m[10] * z + m[14];
        c.w = m[3] * x + m[7] * y + m[11] * z + m[15];
        c.first_shared_edge = -1;
        c.second_shared_edge = -1;
        const ClipCode code = ComputeClipCode(c.x, c.y, c.z, c.w);
        c.code = code;
        if (code == 0) Project<kWLayout>(v, c.x, c.y, c.z, c.w, vp);
        all_or |= code;
        all_and &= code;
    }
    return all_and != 0 ? -1 : static_cast<int>(all_or);
}

}  // namespace

int TransformVertices(const float* matrix, HwVertex* vertices, ClipVertex* clip_vertices, int count) {
    return g_context.w_layout ? Transform<true>(matrix, vertices, clip_vertices, count)
                              : Transform<false>(matrix, vertices, clip_vertices, count);
}

void ProjectVertex(HwVertex* vertex, const ClipVertex& c) {
    if (g_context.w_layout)
        Project<true>(vertex, c.x, c.y, c.z, c.w, g_viewport);
    else
        Project<false>(vertex, c.x, c.y, c.z, c.w, g_viewport);
}
