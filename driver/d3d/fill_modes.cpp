// Point and wireframe fill of triangles, and the fill-mode dispatch table through which the draw
// entries reach the triangle drawers.
#include <utility>

#include "driver/d3d/draw_packet.h"
#include "driver/d3d/emitters.h"
#include "platform/ddraw/d3dhal.h"

namespace {

// Records are three u16 indices and a u16 flags word, so record t starts at byte t × 8.
constexpr std::uint32_t kTriangleRecordBytes = 8;

// Gives vertex k at vertices + k × stride; for indexed input, k is the index read from the index
// buffer, not the position in it.
VertexPtr at(const void* vertices, std::uint32_t k, const VertexLayout* layout) {
    return static_cast<VertexPtr>(vertices) + k * layout->size;
}

// The three vertices of a triangle as points.
void draw_points(D3DContext* c, VertexPtr a, VertexPtr b, VertexPtr d, const VertexLayout* layout) {
    // Each corner becomes its own one-pixel quad, so a vertex shared by adjacent triangles is
    // drawn once per triangle that uses it.
    DrawPointAsQuad(c, a, layout);
    DrawPointAsQuad(c, b, layout);
    DrawPointAsQuad(c, d, layout);
}

// Calls `draw` for every visible triangle of a list, strip or fan whose vertex i is vertex_of(i):
// lists (A, B, C); strips (Pk, Pk+1, Pk+2) for even k and (Pk, Pk+2, Pk+1) for odd k; fans
// (P0, Pk+1, Pk+2); each tested in that order.
template <typename VertexOf, typename Draw>
void each_visible_triangle(D3DContext* c, std::uint32_t type, std::uint32_t count, VertexOf vertex_of, Draw draw) {
    // A list has count / 3 triangles and any 1 or 2 leftover vertices are ignored; for example,
    // count 7 gives triangles 0-2 and 3-5.
    if (type == D3DPT_TRIANGLELIST) {
        for (std::uint32_t t = 0; t < count / 3; ++t) {
            VertexPtr a = vertex_of(3 * t), b = vertex_of(3 * t + 1), d = vertex_of(3 * t + 2);
            if (TriangleVisible(c, a, b, d)) draw(a, b, d);
        }
        return;
    }
    // Other types draw nothing. The count < 3 test keeps an empty strip or fan from running the
    // loop.
    if ((type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN) || count < 3) return;
    // A strip or fan of count vertices has count − 2 triangles; for example, count 5 gives k = 0,
    // 1, 2.
    for (std::uint32_t k = 0; k + 2 < count; ++k) {
        VertexPtr a = vertex_of(type == D3DPT_TRIANGLEFAN ? 0 : k), b = vertex_of(k + 1), d = vertex_of(k + 2);
        // Swapping the last two corners of odd strip triangles gives every triangle the same
        // winding, so TriangleVisible culls them alike; k = 1 tests (P1, P3, P2).
        if (type == D3DPT_TRIANGLESTRIP && (k & 1)) std::swap(b, d);
        if (TriangleVisible(c, a, b, d)) draw(a, b, d);
    }
}

// Reads the record count from the u16 at byte 2 of the header and hands each record's three
// indices and flags to `draw`, with no visibility test.
template <typename Draw>
void each_record(const void* header, const void* records, Draw draw) {
    const std::uint16_t count = IndexAt(header, 1);
    for (std::uint32_t t = 0; t < count; ++t) {
        const auto* r = static_cast<const std::uint8_t*>(records) + t * kTriangleRecordBytes;
        draw(IndexAt(r, 0), IndexAt(r, 1), IndexAt(r, 2), IndexAt(r, 3));
    }
}

}  // namespace

void DrawPrimitivePoint(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                        const VertexLayout* layout) {
    // Culls first, then draws all three corners of each surviving triangle as points.
    each_visible_triangle(
        c, type, count, [&](std::uint32_t i) { return at(vertices, i, layout); },
        [&](VertexPtr a, VertexPtr b, VertexPtr d) { draw_points(c, a, b, d, layout); });
}

void DrawPrimitiveWire(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                       const VertexLayout* layout) {
    each_visible_triangle(
        c, type, count, [&](std::uint32_t i) { return at(vertices, i, layout); },
        [&](VertexPtr a, VertexPtr b, VertexPtr d) { DrawTriangleEdges(c, a, b, d, layout); });
}

void DrawIndexedPoint(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices, const void* indices,
                      const VertexLayout* layout) {
    // Vertex i is found through the u16 index at position i, then scaled by the stride.
    each_visible_triangle(
        c, type, count, [&](std::uint32_t i) { return at(vertices, IndexAt(indices, i), layout); },
        [&](VertexPtr a, VertexPtr b, VertexPtr d) { draw_points(c, a, b, d, layout); });
}

void DrawIndexedWire(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices, const void* indices,
                     const VertexLayout* layout) {
    each_visible_triangle(
        c, type, count, [&](std::uint32_t i) { return at(vertices, IndexAt(indices, i), layout); },
        [&](VertexPtr a, VertexPtr b, VertexPtr d) { DrawTriangleEdges(c, a, b, d, layout); });
}

// Triangle records: no culling; the edge flags choose the edges, V1 gives the flat colour.
void DrawTrianglesWire(D3DContext* c, const void* header, void* vertices, const void* records,
                       const VertexLayout* layout) {
    // These records are not culled, unlike ExecuteTrianglesWire; only the edges whose flags are
    // set are drawn.
    each_record(header, records, [&](std::uint16_t i1, std::uint16_t i2, std::uint16_t i3, std::uint16_t flags) {
        DrawFlaggedEdges(c, at(vertices, i1, layout), at(vertices, i2, layout), at(vertices, i3, layout), flags, layout);
    });
}

void DrawTrianglesPoint(D3DContext* c, const void* header, void* vertices, const void* records,
                        const VertexLayout* layout) {
    // The flags word is ignored, so all three vertices of every record are drawn.
    each_record(header, records, [&](std::uint16_t i1, std::uint16_t i2, std::uint16_t i3, std::uint16_t) {
        draw_points(c, at(vertices, i1, layout), at(vertices, i2, layout), at(vertices, i3, layout), layout);
    });
}

// Columns 0, 1 and 2 hold point, wireframe and solid, matching fill modes 1, 2 and 3 minus one.
const FillModeTable FillModeDispatch = {
    {DrawTrianglesPoint, DrawTrianglesWire, DrawSolidTriangles},
    {DrawPrimitivePoint, DrawPrimitiveWire, DrawSolidPrimitive},
    {DrawIndexedPoint, DrawIndexedWire, DrawSolidIndexedPrimitive},
};

namespace {
// The column of the context's fill mode, or -1 for a mode outside 1-3.
int fill_column(const D3DContext* c) { return c->fill_mode >= 1 && c->fill_mode <= 3 ? static_cast<int>(c->fill_mode) - 1 : -1; }
}  // namespace

void DrawTrianglesByFill(D3DContext* c, const void* header, void* vertices, const void* records,
                         const VertexLayout* layout) {
    // A fill mode outside 1-3 returns without calling any drawer, so MarkDrawn is not called
    // either.
    const int col = fill_column(c);
    if (col >= 0) FillModeDispatch.triangles[col](c, header, vertices, records, layout);
}

void DrawPrimitiveByFill(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                         const VertexLayout* layout) {
    const int col = fill_column(c);
    if (col >= 0) FillModeDispatch.primitive[col](c, type, count, vertices, layout);
}

void DrawIndexedByFill(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices, const void* indices,
                       const VertexLayout* layout) {
    const int col = fill_column(c);
    if (col >= 0) FillModeDispatch.indexed[col](c, type, count, vertices, indices, layout);
}
