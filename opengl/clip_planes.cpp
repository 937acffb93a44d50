// The x87 plane clippers. Each walks the edges of its input list and keeps what lies inside its
// plane. A crossing point is cached on the edge's inside vertex under the outside neighbour, so a
// neighbouring triangle that clips the same edge reuses it instead of making it again.
#include "opengl/clip.h"
#include "opengl/fast_paths.h"

namespace {

// The crossing point cached on `inside` for the edge to `outside`, or -1.
int CachedCrossing(const ClipVertex& inside, int outside) {
    if (inside.first_shared_edge == outside) return inside.first_new_vertex;
    if (inside.second_shared_edge == outside) return inside.second_new_vertex;
    return -1;
}

// Records a crossing in the first free slot; with both slots taken nothing is recorded.
void CacheCrossing(ClipVertex& inside, int outside, int crossing) {
    if (inside.first_shared_edge == -1) {
        inside.first_shared_edge = outside;
        inside.first_new_vertex = static_cast<std::uint16_t>(crossing);
    } else if (inside.second_shared_edge == -1) {
        inside.second_shared_edge = outside;
        inside.second_new_vertex = static_cast<std::uint16_t>(crossing);
    }
}

// Makes the point where edge p -> q crosses the plane, at next_vertex; -1 when there is no room.
int MakeCrossing(int plane, int p, int q, ClipVertex* cv, HwVertex* vertices, int& next_vertex) {
    if (next_vertex >= kBatchVertices) return -1;
    const int n = next_vertex++;
    const ClipVertex& a = cv[p];
    const ClipVertex& b = cv[q];
    const float dp = PlaneDistance(plane, a);
    const float denominator = dp - PlaneDistance(plane, b);
    // The distances have opposite signs, so the denominator is zero only for a point that is
    // outside merely because its w is not positive; it is then dropped later anyway.
    const float t = denominator != 0.0f ? dp / denominator : 0.0f;
    ClipVertex& v = cv[n];
    v.x = a.x + t * (b.x - a.x);
    v.y = a.y + t * (b.y - a.y);
    v.z = a.z + t * (b.z - a.z);
    v.w = a.w + t * (b.w - a.w);
    g_interpolate_vertex(vertices, n, p, q, t);
    // The planes either end is outside of, but this one, tested again on the new point.
    ClipCode code = (a.code | b.code) & ~(1u << plane);
    for (int other = 0; other < kPlaneCount; ++other)
        if ((code & (1u << other)) && PlaneDistance(other, v) >= 0.0f) code &= ~(1u << other);
    if (code == 0 && !(v.w > 0.0f)) code = kClipAll;
    v.code = code;
    v.first_shared_edge = -1;
    v.second_shared_edge = -1;
    if (code == 0) ProjectVertex(vertices + n, v);
    return n;
}

template <int kPlane>
bool ClipAgainst(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* cv,
                 HwVertex* vertices, int& next_vertex) {
    // The crossing is cached on the edge's inside end under its outside end; t runs from p to q
    // whichever end is inside.
    auto crossing = [&](int p, int q) {
        const bool p_inside = (cv[p].code & (1u << kPlane)) == 0;
        ClipVertex& inside = cv[p_inside ? p : q];
        const int outside = p_inside ? q : p;
        int index = CachedCrossing(inside, outside);
        if (index < 0) {
            index = MakeCrossing(kPlane, p, q, cv, vertices, next_vertex);
            if (index >= 0) CacheCrossing(inside, outside, index);
        }
        return index;
    };
    return WalkEdges(1u << kPlane, count, in, out, capacity, cv, crossing);
}

}  // namespace

bool ClipRight(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* cv,
               HwVertex* vertices, int& next_vertex) {
    return ClipAgainst<kPlaneRight>(count, in, out, capacity, cv, vertices, next_vertex);
}
bool ClipLeft(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* cv,
              HwVertex* vertices, int& next_vertex) {
    return ClipAgainst<kPlaneLeft>(count, in, out, capacity, cv, vertices, next_vertex);
}
bool ClipTop(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* cv,
             HwVertex* vertices, int& next_vertex) {
    return ClipAgainst<kPlaneTop>(count, in, out, capacity, cv, vertices, next_vertex);
}
bool ClipBottom(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* cv,
                HwVertex* vertices, int& next_vertex) {
    return ClipAgainst<kPlaneBottom>(count, in, out, capacity, cv, vertices, next_vertex);
}
bool ClipFar(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* cv,
             HwVertex* vertices, int& next_vertex) {
    return ClipAgainst<kPlaneFar>(count, in, out, capacity, cv, vertices, next_vertex);
}
bool ClipNear(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* cv,
              HwVertex* vertices, int& next_vertex) {
    return ClipAgainst<kPlaneNear>(count, in, out, capacity, cv, vertices, next_vertex);
}

const PlaneClipper kPlaneClippers[kPlaneCount] = {ClipRight, ClipLeft, ClipTop, ClipBottom, ClipFar, ClipNear};
