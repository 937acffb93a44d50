// Clipping whole triangles and whole polygons: the planes their vertices lie outside of are run
// in turn, each clipper reading one list and writing the other.
#include "opengl/clip.h"
#include "opengl/context.h"

std::uint16_t g_index_list[kIndexListEntries];
std::uint16_t g_polygon_lists[2][kPolygonListEntries];

namespace {

constexpr int kTriangleOrderX87[kPlaneCount] = {kPlaneNear, kPlaneFar, kPlaneRight, kPlaneLeft, kPlaneTop, kPlaneBottom};
constexpr int kTriangleOrder3DNow[kPlaneCount] = {kPlaneRight, kPlaneLeft, kPlaneTop, kPlaneBottom, kPlaneNear, kPlaneFar};
constexpr int kPolygonOrder[kPlaneCount] = {kPlaneRight, kPlaneLeft, kPlaneTop, kPlaneBottom, kPlaneNear, kPlaneFar};

// Runs the clipper of each plane of `order` that is in `planes` on the context's path. Answers
// the final list, or null when a list or the vertex room ran out.
const std::uint16_t* RunClippers(const int* order, ClipCode planes, std::uint16_t* lists[2], int capacity, int& count,
                                 ClipVertex* cv, HwVertex* vertices, int& next_vertex) {
    int current = 0;
    for (int k = 0; k < kPlaneCount; ++k) {
        const int plane = order[k];
        if (!(planes & (1u << plane))) continue;
        const std::uint16_t* in = lists[current];
        std::uint16_t* out = lists[current ^ 1];
        bool ok;
        if (g_context.has_3dnow) {
            g_clip_3dnow = Clip3DNowArgs{count, in, out, capacity, cv, vertices, next_vertex, false};
            (g_context.w_layout ? kPlaneClippers3DNowW : kPlaneClippers3DNowZ)[plane]();
            ok = g_clip_3dnow.ok;
            count = g_clip_3dnow.count;
            next_vertex = g_clip_3dnow.next_vertex;
        } else {
            ok = kPlaneClippers[plane](count, in, out, capacity, cv, vertices, next_vertex);
        }
        if (!ok) return nullptr;
        current ^= 1;
    }
    return lists[current];
}

// Whether every vertex of the list holds window coordinates: on the x87 path only inside vertices
// are projected; the 3DNow! path projects every vertex whose w is positive.
bool Projected(const std::uint16_t* list, int count, const ClipVertex* cv) {
    for (int i = 0; i < count; ++i) {
        const ClipVertex& v = cv[list[i]];
        if (g_context.has_3dnow ? !(v.w > 0.0f) : v.code != 0) return false;
    }
    return true;
}

void AppendTriangle(int& index_position, int a, int b, int c, int& triangles) {
    if (index_position + 3 > kIndexListEntries) return;
    g_index_list[index_position++] = static_cast<std::uint16_t>(a);
    g_index_list[index_position++] = static_cast<std::uint16_t>(b);
    g_index_list[index_position++] = static_cast<std::uint16_t>(c);
    ++triangles;
}

}  // namespace

void ClipTriangle(ClipVertex* cv, HwVertex* vertices, int& index_position, int a, int b, int c, int& next_vertex,
                  int& triangles) {
    const ClipCode ca = cv[a].code;
    const ClipCode cb = cv[b].code;
    const ClipCode cc = cv[c].code;
    if (ca & cb & cc) return;
    if ((ca | cb | cc) == 0) {
        AppendTriangle(index_position, a, b, c, triangles);
        return;
    }
    std::uint16_t list_a[kTriangleListEntries] = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                                                  static_cast<std::uint16_t>(c)};
    std::uint16_t list_b[kTriangleListEntries];
    std::uint16_t* lists[2] = {list_a, list_b};
    int count = 3;
    const int* order = g_context.has_3dnow ? kTriangleOrder3DNow : kTriangleOrderX87;
    const std::uint16_t* result =
        RunClippers(order, ca | cb | cc, lists, kTriangleListEntries, count, cv, vertices, next_vertex);
    // A result with a vertex that cannot be projected (w <= 0 after clipping) is not drawn.
    if (!result || count < 3 || !Projected(result, count, cv)) return;
    for (int k = 1; k + 1 < count; ++k) AppendTriangle(index_position, result[0], result[k], result[k + 1], triangles);
}

const std::uint16_t* ClipPolygon(ClipVertex* cv, HwVertex* vertices, int& count, int& next_vertex) {
    if (count > kPolygonListEntries) return nullptr;
    ClipCode planes = 0;
    for (int i = 0; i < count; ++i) {
        g_polygon_lists[0][i] = static_cast<std::uint16_t>(i);
        planes |= cv[i].code;
    }
    next_vertex = count;
    std::uint16_t* lists[2] = {g_polygon_lists[0], g_polygon_lists[1]};
    const std::uint16_t* result =
        RunClippers(kPolygonOrder, planes, lists, kPolygonListEntries, count, cv, vertices, next_vertex);
    if (result && count >= 3 && !Projected(result, count, cv)) return nullptr;
    return result;
}

void ClearSharedEdges(ClipVertex* cv, int count) {
    for (int i = 0; i < count; ++i) {
        cv[i].first_shared_edge = -1;
        cv[i].second_shared_edge = -1;
    }
}
