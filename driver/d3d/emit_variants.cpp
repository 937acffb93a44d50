// Emitter variants the library holds besides those the draw entries reach: unculled lists, strips
// and fans in packets of at most 30 vertices, the indexed counterparts of the culling, joining run
// emitters, and an older unculled indexed emitter. No table or draw entry calls them.
#include "driver/d3d/emit_runs.h"
#include "platform/ddraw/d3dhal.h"

namespace {

constexpr emit_runs::RunRules kUnculled{false, false, emit_runs::kListRunMax};
constexpr emit_runs::RunRules kStripRules{true, true, emit_runs::kStripRunMax};
constexpr emit_runs::RunRules kFanRules{true, false, emit_runs::kStripRunMax};
// Triangles per list packet of the older indexed emitter in per-triangle mode.
constexpr std::uint32_t kLegacyListTriangles = 10;
constexpr std::uint32_t kLegacyStripTriangles = 8;
constexpr std::uint32_t kLegacyFanTriangles = 10;

auto positions(const void* vertices, const VertexLayout* layout) {
    return [=](std::uint32_t i) { return static_cast<VertexPtr>(vertices) + i * layout->size; };
}
auto indexed(const void* vertices, const void* indices, const VertexLayout* layout) {
    return [=](std::uint32_t i) { return static_cast<VertexPtr>(vertices) + IndexAt(indices, i) * layout->size; };
}

}  // namespace

void EmitTriListSimple(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    emit_runs::ListInListPackets(c, count, layout, positions(vertices, layout));
}
void EmitIndexedTriListSimple(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                              const VertexLayout* layout) {
    emit_runs::ListInListPackets(c, count, layout, indexed(vertices, indices, layout));
}
void EmitTriStripSimple(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    emit_runs::StripOrFan(c, drawhdr::Strip, count, layout, kUnculled, emit_runs::StripCorners(positions(vertices, layout)));
}
void EmitIndexedTriStripSimple(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                               const VertexLayout* layout) {
    emit_runs::StripOrFan(c, drawhdr::Strip, count, layout, kUnculled,
                          emit_runs::StripCorners(indexed(vertices, indices, layout)));
}
void EmitTriFanSimple(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    emit_runs::StripOrFan(c, drawhdr::Fan, count, layout, kUnculled, emit_runs::FanCorners(positions(vertices, layout)));
}
void EmitIndexedTriFanSimple(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                             const VertexLayout* layout) {
    emit_runs::StripOrFan(c, drawhdr::Fan, count, layout, kUnculled, emit_runs::FanCorners(indexed(vertices, indices, layout)));
}

void EmitIndexedTriList(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                        const VertexLayout* layout) {
    emit_runs::ListAsStrips(c, count, layout, indexed(vertices, indices, layout));
}
void EmitIndexedTriStrip(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                         const VertexLayout* layout) {
    emit_runs::StripOrFan(c, drawhdr::Strip, count, layout, kStripRules,
                          emit_runs::StripCorners(indexed(vertices, indices, layout)));
}
void EmitIndexedTriFan(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                       const VertexLayout* layout) {
    emit_runs::StripOrFan(c, drawhdr::Fan, count, layout, kFanRules, emit_runs::FanCorners(indexed(vertices, indices, layout)));
}

// Unculled indexed lists, strips and fans in packets of their own type (the unculled variants
// above); in per-triangle mode every triangle, in the primitive's own vertex order and with its
// texture coordinates wrap-corrected, goes into list packets of 10 (lists, fans) or 8 (strips)
// triangles.
void DrawSolidIndexedLegacy(D3DContext* c, std::uint32_t type, std::uint32_t count, const void* vertices,
                            const void* indices, const VertexLayout* layout) {
    if (!PerTriangleMode(c)) {
        switch (type) {
            case D3DPT_TRIANGLELIST: EmitIndexedTriListSimple(c, count, vertices, indices, layout); break;
            case D3DPT_TRIANGLESTRIP: EmitIndexedTriStripSimple(c, count, vertices, indices, layout); break;
            case D3DPT_TRIANGLEFAN: EmitIndexedTriFanSimple(c, count, vertices, indices, layout); break;
            default: MarkDrawn(c); break;
        }
        return;
    }
    MarkDrawn(c);
    const auto vertex_of = indexed(vertices, indices, layout);
    const std::uint32_t strip_triangles = count < 3 ? 0 : count - 2;
    switch (type) {
        case D3DPT_TRIANGLELIST:
            emit_runs::TrianglesInListPackets(c, count / 3, kLegacyListTriangles, layout, emit_runs::ListCorners(vertex_of));
            break;
        case D3DPT_TRIANGLESTRIP:
            emit_runs::TrianglesInListPackets(c, strip_triangles, kLegacyStripTriangles, layout,
                                              emit_runs::StripCorners(vertex_of));
            break;
        case D3DPT_TRIANGLEFAN:
            emit_runs::TrianglesInListPackets(c, strip_triangles, kLegacyFanTriangles, layout,
                                              emit_runs::FanCorners(vertex_of));
            break;
        default: break;
    }
}
