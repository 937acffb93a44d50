// The solid emitter of u16-indexed lists, strips and fans. Lists are joined into strip packets of
// up to 127 vertices; strips and fans go as one list packet per visible triangle.
#include <initializer_list>
#include <utility>

#include "driver/d3d/draw_packet.h"
#include "driver/d3d/emitters.h"
#include "platform/ddraw/d3dhal.h"

namespace {

constexpr std::uint32_t kIndexedRunMax = 127;
constexpr std::uint32_t kJustBelowOne = 0x3F7FFFFF;  // the largest single below 1.0

struct Indexed {
    std::uint8_t* vertices;
    const void* indices;
    std::uint32_t stride;
    std::uint16_t index(std::uint32_t i) const { return IndexAt(indices, i); }
    std::uint8_t* vertex(std::uint16_t k) const { return vertices + k * stride; }
};

// With W buffering of an untextured, perspective-correct list, a triangle whose three vertices
// all have a reciprocal W of exactly 1.0 gets the largest single below 1.0 instead, in the
// caller's buffer, before it is tested.
bool substitution_applies(const D3DContext* c, const VertexLayout* layout) {
    const std::uint32_t both = rflag::WBuffer | rflag::Perspective;
    return !StageHasTexture(c, 0) && !StageHasTexture(c, 1) && (c->RenderFlags & both) == both &&
           c->w_range_exponent != 0 && layout->rhw != 0 && c->z_func == D3DCMP_LESSEQUAL;
}
void substitute(std::uint8_t* a, std::uint8_t* b, std::uint8_t* d, std::uint32_t rhw) {
    if (VertexWord(a, rhw) != kOneBits || VertexWord(b, rhw) != kOneBits || VertexWord(d, rhw) != kOneBits) return;
    for (std::uint8_t* v : {a, b, d}) std::memcpy(v + rhw, &kJustBelowOne, 4);
}

// Triangle t of the list as indices.
struct Tri {
    std::uint16_t i0, i1, i2;
};
Tri list_triangle(const Indexed& x, std::uint32_t t) { return {x.index(3 * t), x.index(3 * t + 1), x.index(3 * t + 2)}; }

void indexed_list(D3DContext* c, std::uint32_t count, const Indexed& x, const VertexLayout* layout) {
    const std::uint32_t triangles = count / 3;
    if (PerTriangleMode(c)) {
        for (std::uint32_t t = 0; t < triangles; ++t) {
            const Tri tr = list_triangle(x, t);
            VertexPtr a = x.vertex(tr.i0), b = x.vertex(tr.i1), d = x.vertex(tr.i2);
            if (TriangleVisible(c, a, b, d)) EmitFvfTriangleWrap(c, a, b, d, layout);
        }
        return;
    }
    const bool substituting = substitution_applies(c, layout);
    const std::uint32_t header = drawhdr::Strip | DrawAbsenceBits(c);
    std::uint32_t continuation = 0;
    SelectVertexLayout(c, layout);
    VertexPtr packet[kIndexedRunMax];
    std::uint32_t n = 0;
    bool open = false;
    std::uint16_t p = 0, l = 0;  // the run's last two indices
    for (std::uint32_t t = 0; t < triangles; ++t) {
        const Tri tr = list_triangle(x, t);
        std::uint8_t *a = x.vertex(tr.i0), *b = x.vertex(tr.i1), *d = x.vertex(tr.i2);
        if (substituting) substitute(a, b, d, layout->rhw);
        if (!TriangleVisible(c, a, b, d)) continue;
        if (open && ((tr.i0 == p && tr.i1 == l) || (tr.i0 == l && tr.i1 == p))) {
            packet[n++] = d;
            p = l;
            l = tr.i2;
            if (n == kIndexedRunMax) {
                WritePacket(c, header | continuation, packet, n);
                continuation = drawhdr::Continuation;
                n = 0;
            }
            continue;
        }
        if (!open && t + 1 == triangles) {  // the only visible triangle is the last one
            EmitFvfTriangle(c, a, b, d, layout);
            return;
        }
        if (n) WritePacket(c, header | continuation, packet, n);
        // Open a run; when the next triangle continues across the edge (i0, i2), start with i1 so
        // that edge is the run's last.
        Tri run = tr;
        if (t + 1 < triangles) {
            const Tri next = list_triangle(x, t + 1);
            if (next.i0 == tr.i0 && next.i1 == tr.i2) run = {tr.i1, tr.i0, tr.i2};
        }
        packet[0] = x.vertex(run.i0);
        packet[1] = x.vertex(run.i1);
        packet[2] = x.vertex(run.i2);
        n = 3;
        p = run.i1;
        l = run.i2;
        open = true;
    }
    if (n) WritePacket(c, header | continuation, packet, n);
}

// Strips and fans: triangle k as indices in drawing order.
void indexed_triangles(D3DContext* c, std::uint32_t type, std::uint32_t count, const Indexed& x,
                       const VertexLayout* layout) {
    if (count < 3) return;
    const bool per_triangle = PerTriangleMode(c);
    const std::uint32_t header = drawhdr::List | DrawAbsenceBits(c);
    if (!per_triangle) SelectVertexLayout(c, layout);
    for (std::uint32_t k = 0; k + 2 < count; ++k) {
        const bool odd = (k & 1) != 0;
        VertexPtr v[3];
        v[0] = x.vertex(x.index(type == D3DPT_TRIANGLEFAN ? 0 : k));
        v[1] = x.vertex(x.index(k + 1));
        v[2] = x.vertex(x.index(k + 2));
        if (per_triangle) {
            if (TriangleVisible(c, v[0], v[1], v[2], type == D3DPT_TRIANGLESTRIP && odd))
                EmitFvfTriangleWrap(c, v[0], v[1], v[2], layout);
            continue;
        }
        if (type == D3DPT_TRIANGLESTRIP && odd) std::swap(v[1], v[2]);
        if (TriangleVisible(c, v[0], v[1], v[2])) WritePacket(c, header, v, 3);
    }
}

}  // namespace

void DrawSolidIndexedPrimitive(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                               const void* indices, const VertexLayout* layout) {
    const Indexed x{static_cast<std::uint8_t*>(vertices), indices, layout->size};
    switch (type) {
        case D3DPT_TRIANGLELIST: indexed_list(c, count, x, layout); break;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: indexed_triangles(c, type, count, x, layout); break;
        default: break;
    }
    MarkDrawn(c);
}
