// Clipping against the six planes of the view volume. Crossing points are added after the batch
// in both vertex arrays; the result is a list of 16-bit indices.
#pragma once

#include <cstdint>

#include "opengl/transform.h"

constexpr int kIndexListEntries = 65536;
constexpr int kPolygonListEntries = 200;
constexpr int kTriangleListEntries = 40;
// A GL_POLYGON with fewer vertices is clipped whole; a larger one as a fan of triangles.
constexpr int kPolygonClipLimit = 66;
// Clipping a triangle against all six planes adds at most two vertices a plane and gives at most
// nine vertices, seven triangles.
constexpr int kTriangleClipVertices = 12;
constexpr int kTriangleClipIndices = 21;

extern std::uint16_t g_index_list[kIndexListEntries];
extern std::uint16_t g_polygon_lists[2][kPolygonListEntries];

// Planes in code-bit order: right, left, top, bottom, far, near.
enum ClipPlane : int { kPlaneRight, kPlaneLeft, kPlaneTop, kPlaneBottom, kPlaneFar, kPlaneNear, kPlaneCount };

// The signed distance of a point from a plane: inside when 0 or more.
inline float PlaneDistance(int plane, const ClipVertex& v) {
    switch (plane) {
        case kPlaneRight: return v.w - v.x;
        case kPlaneLeft: return v.x + v.w;
        case kPlaneTop: return v.w - v.y;
        case kPlaneBottom: return v.y + v.w;
        case kPlaneFar: return v.w - v.z;
        default: return v.z + v.w;
    }
}

// The edge walk both clipper forms share: for each edge p -> q of the list, starting from the last
// vertex round to the first, p is kept when it lies inside the plane, and the edge's crossing point
// (crossing (p, q), -1 when there is no room) is kept when exactly one end is inside. False when
// the output list or the vertex room runs out.
template <typename Crossing>
bool WalkEdges(ClipCode bit, int& count, const std::uint16_t* in, std::uint16_t* out, int capacity,
               const ClipVertex* clip_vertices, Crossing crossing) {
    int written = 0;
    auto emit = [&](int index) {
        if (index < 0 || written == capacity) return false;
        out[written++] = static_cast<std::uint16_t>(index);
        return true;
    };
    int p = count > 0 ? in[count - 1] : 0;
    for (int i = 0; i < count; ++i) {
        const int q = in[i];
        const bool p_outside = (clip_vertices[p].code & bit) != 0;
        const bool q_outside = (clip_vertices[q].code & bit) != 0;
        if (!p_outside) {
            if (!emit(p)) return false;
            if (q_outside && !emit(crossing(p, q))) return false;
        } else if (!q_outside) {
            if (!emit(crossing(p, q))) return false;
        }
        p = q;
    }
    count = written;
    return true;
}

// x87 plane clippers: clip the count indices of `in` into `out` (room for `capacity`), adding
// crossing points at next_vertex. False when the output list or the vertex arrays have no room
// left; the count is then undefined.
typedef bool (*PlaneClipper)(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity,
                             ClipVertex* clip_vertices, HwVertex* vertices, int& next_vertex);
bool ClipRight(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* clip_vertices,
               HwVertex* vertices, int& next_vertex);
bool ClipLeft(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* clip_vertices,
              HwVertex* vertices, int& next_vertex);
bool ClipTop(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* clip_vertices,
             HwVertex* vertices, int& next_vertex);
bool ClipBottom(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* clip_vertices,
                HwVertex* vertices, int& next_vertex);
bool ClipFar(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* clip_vertices,
             HwVertex* vertices, int& next_vertex);
bool ClipNear(int& count, const std::uint16_t* in, std::uint16_t* out, int capacity, ClipVertex* clip_vertices,
              HwVertex* vertices, int& next_vertex);
extern const PlaneClipper kPlaneClippers[kPlaneCount];

// 3DNow! plane clippers: the same inputs and outputs, passed through g_clip_3dnow.
struct Clip3DNowArgs {
    int count;
    const std::uint16_t* in;
    std::uint16_t* out;
    int capacity;
    ClipVertex* clip_vertices;
    HwVertex* vertices;
    int next_vertex;
    bool ok;  // false when a list or the vertex arrays ran out of room
};
extern Clip3DNowArgs g_clip_3dnow;
void ClipRight3DNowZ();
void ClipLeft3DNowZ();
void ClipTop3DNowZ();
void ClipBottom3DNowZ();
void ClipFar3DNowZ();
void ClipNear3DNowZ();
void ClipRight3DNowW();
void ClipLeft3DNowW();
void ClipTop3DNowW();
void ClipBottom3DNowW();
void ClipFar3DNowW();
void ClipNear3DNowW();
extern void (*const kPlaneClippers3DNowZ[kPlaneCount])();
extern void (*const kPlaneClippers3DNowW[kPlaneCount])();

// Clips triangle (a, b, c) on the context's path and appends the surviving triangles to the
// index list at index_position. A triangle wholly outside one plane, or clipped to less than a
// triangle, adds nothing. The caller keeps kTriangleClipVertices of vertex room and
// kTriangleClipIndices of index room free.
void ClipTriangle(ClipVertex* clip_vertices, HwVertex* vertices, int& index_position, int a, int b, int c,
                  int& next_vertex, int& triangles);

// Clips the polygon of vertices 0 .. count-1 whole; answers the final index list and sets count to
// its length, or answers null when a list would overflow (the polygon is then drawn as a fan).
const std::uint16_t* ClipPolygon(ClipVertex* clip_vertices, HwVertex* vertices, int& count, int& next_vertex);

// Forgets the crossing points cached on the first `count` vertices (before the vertex space after
// the batch is used again).
void ClearSharedEdges(ClipVertex* clip_vertices, int count);
