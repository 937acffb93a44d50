// The solid emitters of non-indexed runs: lists joined into strips, strips and fans, culled in
// software and cut into packets of bounded size; and the triangle records of edge-flag input.
#include "driver/d3d/emit_runs.h"
#include "platform/ddraw/d3dhal.h"

namespace {

// Each edge-flag triangle record holds three u16 vertex indices and a u16 flags word, so record t
// starts at byte t × 8.
constexpr std::uint32_t kTriangleRecordBytes = 8;

// Gives the byte address of vertex i as vertices + i × stride, with no bounds check; for example,
// stride 32 and i 3 give offset 96.
VertexPtr at(const void* vertices, std::uint32_t i, const VertexLayout* layout) {
    return static_cast<VertexPtr>(vertices) + i * layout->size;
}

// Strips and fans share the first flag and the run bound and differ only in the second flag. The
// unculled variants clear both flags and bound packets by kListRunMax instead.
constexpr emit_runs::RunRules kStripRules{true, true, emit_runs::kStripRunMax};
constexpr emit_runs::RunRules kFanRules{true, false, emit_runs::kStripRunMax};

}  // namespace

void EmitTriListAsStrips(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    emit_runs::ListAsStrips(c, count, layout, [&](std::uint32_t i) { return at(vertices, i, layout); });
}

void EmitTriStrip(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    emit_runs::StripOrFan(c, drawhdr::Strip, count, layout, kStripRules,
                          emit_runs::StripCorners([=](std::uint32_t i) { return at(vertices, i, layout); }));
}

void EmitTriFan(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    emit_runs::StripOrFan(c, drawhdr::Fan, count, layout, kFanRules,
                          emit_runs::FanCorners([=](std::uint32_t i) { return at(vertices, i, layout); }));
}

// Dispatches on the primitive type. Any other type emits nothing but still calls MarkDrawn, the
// call DrawSolidTriangles makes before its loop.
void DrawSolidPrimitive(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                        const VertexLayout* layout) {
    switch (type) {
        case D3DPT_TRIANGLELIST: EmitTriListAsStrips(c, count, vertices, layout); break;
        case D3DPT_TRIANGLESTRIP: EmitTriStrip(c, count, vertices, layout); break;
        case D3DPT_TRIANGLEFAN: EmitTriFan(c, count, vertices, layout); break;
        default: MarkDrawn(c); break;
    }
}

// The flags word of each record is never read here. Every record is culled by TriangleVisible, and
// each triangle that survives becomes its own three-vertex list packet.
void DrawSolidTriangles(D3DContext* c, const void* header, void* vertices, const void* records,
                        const VertexLayout* layout) {
    MarkDrawn(c);
    // The u16 at byte 2 of the header, so at most 65535 records.
    const std::uint16_t count = IndexAt(header, 1);
    // Read once, before the loop, so one call uses the same emitter for every triangle.
    const bool per_triangle = PerTriangleMode(c);
    for (std::uint32_t t = 0; t < count; ++t) {
        const auto* r = static_cast<const std::uint8_t*>(records) + t * kTriangleRecordBytes;
        VertexPtr a = at(vertices, IndexAt(r, 0), layout), b = at(vertices, IndexAt(r, 1), layout),
                  d = at(vertices, IndexAt(r, 2), layout);
        // The visibility test takes the corners in record order (a, b, d), whatever order the
        // emitter writes them.
        if (!TriangleVisible(c, a, b, d)) continue;
        if (per_triangle) EmitFvfTriangleWrap(c, a, b, d, layout);
        else EmitFvfTriangle(c, a, b, d, layout);
    }
}
