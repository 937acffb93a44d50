// The point, line and emulated triangle instructions of execute buffers: D3DTLVERTEX vertices
// with the fixed pre-transformed layout, instruction records bSize bytes apart.
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/draw_packet.h"
#include "driver/d3d/emitters.h"
#include "platform/ddraw/d3dhal.h"

namespace {

// The instruction's records: calls `each` with the address of each of its wCount records.
template <typename Each>
void each_record(const void* instruction, const void* records, Each each) {
    D3DINSTRUCTION ins;
    std::memcpy(&ins, instruction, sizeof ins);
    for (std::uint32_t i = 0; i < ins.wCount; ++i) each(static_cast<const std::uint8_t*>(records) + i * ins.bSize);
}

VertexPtr tl_vertex(const void* vertices, std::uint32_t k) {
    return static_cast<VertexPtr>(vertices) + k * TlVertexLayout.size;
}

}  // namespace

// D3DPOINT records (u16 wCount, u16 wFirst): wCount points from vertex wFirst (a run may pass
// vertex 65535).
void ExecutePoints(D3DContext* c, const void* instruction, void* vertices, const void* records) {
    each_record(instruction, records, [&](const std::uint8_t* r) {
        const std::uint32_t count = IndexAt(r, 0), first = IndexAt(r, 1);
        for (std::uint32_t i = 0; i < count; ++i)
            DrawPointAsQuad(c, tl_vertex(vertices, first + i), &TlVertexLayout);
    });
}

// D3DLINE records (u16 wV1, u16 wV2): the line from wV1 to wV2, flat colour from wV1.
void ExecuteLines(D3DContext* c, const void* instruction, void* vertices, const void* records) {
    each_record(instruction, records, [&](const std::uint8_t* r) {
        VertexPtr v1 = tl_vertex(vertices, IndexAt(r, 0)), v2 = tl_vertex(vertices, IndexAt(r, 1));
        DrawLineAsQuad(c, v1, v2, v1, &TlVertexLayout);
    });
}

// D3DTRIANGLE records (three u16 vertices and the u16 flags), culled: the vertices the flags name
// as points (0x100 the third, 0x200 the second, 0x400 the first).
void ExecuteTrianglesPoint(D3DContext* c, const void* instruction, void* vertices, const void* records) {
    each_record(instruction, records, [&](const std::uint8_t* r) {
        VertexPtr v1 = tl_vertex(vertices, IndexAt(r, 0)), v2 = tl_vertex(vertices, IndexAt(r, 1)),
                  v3 = tl_vertex(vertices, IndexAt(r, 2));
        const std::uint16_t flags = IndexAt(r, 3);
        if (!TriangleVisible(c, v1, v2, v3)) return;
        if (flags & D3DTRIFLAG_EDGEENABLE1) DrawPointAsQuad(c, v3, &TlVertexLayout);
        if (flags & D3DTRIFLAG_EDGEENABLE2) DrawPointAsQuad(c, v2, &TlVertexLayout);
        if (flags & D3DTRIFLAG_EDGEENABLE3) DrawPointAsQuad(c, v1, &TlVertexLayout);
    });
}

// D3DTRIANGLE records, culled: the enabled edges, flat colour from V1.
void ExecuteTrianglesWire(D3DContext* c, const void* instruction, void* vertices, const void* records) {
    each_record(instruction, records, [&](const std::uint8_t* r) {
        VertexPtr v1 = tl_vertex(vertices, IndexAt(r, 0)), v2 = tl_vertex(vertices, IndexAt(r, 1)),
                  v3 = tl_vertex(vertices, IndexAt(r, 2));
        const std::uint16_t flags = IndexAt(r, 3);
        if (TriangleVisible(c, v1, v2, v3)) DrawFlaggedEdges(c, v1, v2, v3, flags, &TlVertexLayout);
    });
}
