// The 3DNow! plane clippers in portable form, one for each plane and vertex layout. They walk the
// edges as the x87 clippers do but share nothing: every crossing makes a new vertex, coded afresh
// against all six planes and projected at once; colours are interpolated as floats and truncated.
#include <cmath>

#include "opengl/clip.h"

// The caller fills in the inputs, calls a clipper with no arguments, then reads count, next_vertex
// and ok from it.
Clip3DNowArgs g_clip_3dnow = {};

namespace {

// One channel (0..255) of each colour at `shift`, interpolated, truncated and clamped.
std::uint32_t Channel(std::uint32_t from, std::uint32_t to, int shift, float t) {
    const float a = static_cast<float>((from >> shift) & 0xFF);
    const float b = static_cast<float>((to >> shift) & 0xFF);
    float v = a + t * (b - a);
    // The negated test also sends a NaN to 0. Example: from 0x10, to 0x20 and t 0.5 give 24,
    // stored as 0x18.
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    return static_cast<std::uint32_t>(v) << shift;
}

std::uint32_t Colour(std::uint32_t from, std::uint32_t to, float t) {
    // Four channels at bits 24, 16, 8 and 0, each clamped on its own, so no channel carries into
    // the next.
    return Channel(from, to, 24, t) | Channel(from, to, 16, t) | Channel(from, to, 8, t) | Channel(from, to, 0, t);
}

template <bool kWLayout>
int MakeCrossing(int plane, int p, int q) {
    Clip3DNowArgs& g = g_clip_3dnow;
    // With no vertex room left, -1 makes WalkEdges fail and sets ok to false.
    if (g.next_vertex >= kBatchVertices) return -1;
    const int n = g.next_vertex++;
    ClipVertex* cv = g.clip_vertices;
    const ClipVertex& a = cv[p];
    const ClipVertex& b = cv[q];
    const float dp = PlaneDistance(plane, a);
    const float denominator = dp - PlaneDistance(plane, b);
    // t runs from p toward q; a zero denominator gives t = 0, so the new point copies p.
    const float t = denominator != 0.0f ? dp * Reciprocal3DNow(denominator) : 0.0f;
    ClipVertex& v = cv[n];
    v.x = a.x + t * (b.x - a.x);
    v.y = a.y + t * (b.y - a.y);
    v.z = a.z + t * (b.z - a.z);
    v.w = a.w + t * (b.w - a.w);
    // The crossing is coded against all six planes, not just the ones either end was outside of.
    v.code = ComputeClipCode(v.x, v.y, v.z, v.w);
    // No crossings are cached on the new vertex.
    v.first_shared_edge = -1;
    v.second_shared_edge = -1;
    HwVertex* hn = g.vertices + n;
    const HwVertex* ha = g.vertices + p;
    const HwVertex* hb = g.vertices + q;
    // The layout is fixed by the template: the W layout interpolates two texture pairs, the Z
    // layout one.
    if (kWLayout) {
        hwv::WColour::put(hn, Colour(hwv::WColour::get(ha), hwv::WColour::get(hb), t));
        LerpField<hwv::WS0>(hn, ha, hb, t);
        LerpField<hwv::WT0>(hn, ha, hb, t);
        LerpField<hwv::WS1>(hn, ha, hb, t);
        LerpField<hwv::WT1>(hn, ha, hb, t);
        // Only points with positive w are projected; the others keep an unprojected copy.
        if (v.w > 0.0f) ProjectVertex3DNowW(hn, v.x, v.y, v.w);
    } else {
        hwv::ZColour::put(hn, Colour(hwv::ZColour::get(ha), hwv::ZColour::get(hb), t));
        LerpField<hwv::ZS>(hn, ha, hb, t);
        LerpField<hwv::ZT>(hn, ha, hb, t);
        if (v.w > 0.0f) ProjectVertex3DNowZ(hn, v.x, v.y, v.z, v.w);
    }
    return n;
}

template <int kPlane, bool kWLayout>
void ClipAgainst3DNow() {
    Clip3DNowArgs& g = g_clip_3dnow;
    // Nothing is cached, so an edge shared by two triangles gets a separate crossing vertex for
    // each.
    auto crossing = [](int p, int q) { return MakeCrossing<kWLayout>(kPlane, p, q); };
    g.ok = WalkEdges(1u << kPlane, g.count, g.in, g.out, g.capacity, g.clip_vertices, crossing);
}

}  // namespace

void ClipRight3DNowZ() { ClipAgainst3DNow<kPlaneRight, false>(); }
void ClipLeft3DNowZ() { ClipAgainst3DNow<kPlaneLeft, false>(); }
void ClipTop3DNowZ() { ClipAgainst3DNow<kPlaneTop, false>(); }
void ClipBottom3DNowZ() { ClipAgainst3DNow<kPlaneBottom, false>(); }
void ClipFar3DNowZ() { ClipAgainst3DNow<kPlaneFar, false>(); }
void ClipNear3DNowZ() { ClipAgainst3DNow<kPlaneNear, false>(); }
void ClipRight3DNowW() { ClipAgainst3DNow<kPlaneRight, true>(); }
void ClipLeft3DNowW() { ClipAgainst3DNow<kPlaneLeft, true>(); }
void ClipTop3DNowW() { ClipAgainst3DNow<kPlaneTop, true>(); }
void ClipBottom3DNowW() { ClipAgainst3DNow<kPlaneBottom, true>(); }
void ClipFar3DNowW() { ClipAgainst3DNow<kPlaneFar, true>(); }
void ClipNear3DNowW() { ClipAgainst3DNow<kPlaneNear, true>(); }

// Indexed by ClipPlane, in the same order as kPlaneClippers.
void (*const kPlaneClippers3DNowZ[kPlaneCount])() = {ClipRight3DNowZ, ClipLeft3DNowZ, ClipTop3DNowZ,
                                                      ClipBottom3DNowZ, ClipFar3DNowZ, ClipNear3DNowZ};
void (*const kPlaneClippers3DNowW[kPlaneCount])() = {ClipRight3DNowW, ClipLeft3DNowW, ClipTop3DNowW,
                                                      ClipBottom3DNowW, ClipFar3DNowW, ClipNear3DNowW};
