// One triangle of any vertex format as its own list packet, optionally with the texture
// coordinates of wrapping stages corrected.
#include "driver/d3d/draw_packet.h"
#include "driver/d3d/emitters.h"

namespace {

constexpr std::uint32_t kTriangleReserve = 32;  // 1 header word and at most 30 vertex words

void write_triangle(D3DContext* c, VertexPtr p0, VertexPtr p1, VertexPtr p2, const VertexFormatRecord& f) {
    const VertexPtr v[3] = {p1, p2, p0};
    WritePacket(c, drawhdr::List | DrawAbsenceBits(c), v, 3, f, kTriangleReserve);
}

}  // namespace

void EmitFvfTriangle(D3DContext* c, const void* p0, const void* p1, const void* p2, const VertexLayout* layout) {
    write_triangle(c, static_cast<VertexPtr>(p0), static_cast<VertexPtr>(p1), static_cast<VertexPtr>(p2),
                   VertexFormatFor(c, layout));
}

void EmitFvfTriangleWrap(D3DContext* c, const void* p0, const void* p1, const void* p2, const VertexLayout* layout) {
    const VertexFormatRecord f = VertexFormatFor(c, layout);
    WrappedTriangle t;
    WrapTriangle(c, f, static_cast<VertexPtr>(p0), static_cast<VertexPtr>(p1), static_cast<VertexPtr>(p2), &t);
    write_triangle(c, t.v[0], t.v[1], t.v[2], f);
}
