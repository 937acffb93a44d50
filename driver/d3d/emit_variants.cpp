// Emitter variants the library holds besides those the draw entries reach: unculled lists, strips
// and fans in packets of at most 30 vertices, and the indexed counterparts of the culling,
// joining run emitters. No table or draw entry calls them.
#include "driver/d3d/emit_runs.h"

namespace {

constexpr emit_runs::RunRules kUnculled{false, false, emit_runs::kListRunMax};
constexpr emit_runs::RunRules kStripRules{true, true, emit_runs::kStripRunMax};
constexpr emit_runs::RunRules kFanRules{true, false, emit_runs::kStripRunMax};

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
