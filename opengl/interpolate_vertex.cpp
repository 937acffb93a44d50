// The clip interpolators of the x87 clippers: fill a new device vertex's colour and texture
// coordinates at t along the edge from one vertex to another.
#include <cmath>

#include "opengl/fast_paths.h"
#include "opengl/vertex_batch.h"

namespace {

// One masked channel of the two ARGB words: a + t (b - a) on the masked values, rounded to the
// nearest integer and masked again. Only blue sits at the units, so blue is rounded while the
// higher channels keep their whole part.
std::uint32_t MaskedChannel(std::uint32_t from, std::uint32_t to, std::uint32_t mask, float t) {
    const float a = static_cast<float>(static_cast<std::int32_t>(from & mask));
    const float b = static_cast<float>(static_cast<std::int32_t>(to & mask));
    return static_cast<std::uint32_t>(std::lrint(a + t * (b - a))) & mask;
}

// Alpha is moved down eight bits so that it fits the same arithmetic as red.
std::uint32_t InterpolateColour(std::uint32_t from, std::uint32_t to, float t) {
    const std::uint32_t alpha = MaskedChannel(from >> 8, to >> 8, 0xFF0000, t) << 8;
    return alpha | MaskedChannel(from, to, 0xFF0000, t) | MaskedChannel(from, to, 0xFF00, t) |
           MaskedChannel(from, to, 0xFF, t);
}

}  // namespace

void InterpolateVertexZ(void* vertices, int new_vertex, int from, int to, float t) {
    HwVertex* v = static_cast<HwVertex*>(vertices);
    HwVertex* n = v + new_vertex;
    const HwVertex* a = v + from;
    const HwVertex* b = v + to;
    hwv::ZColour::put(n, InterpolateColour(hwv::ZColour::get(a), hwv::ZColour::get(b), t));
    LerpField<hwv::ZS>(n, a, b, t);
    LerpField<hwv::ZT>(n, a, b, t);
}

// The Z layout has room for one unit's coordinates only (and goes with the one-unit device), so
// this form is the one-unit form.
void InterpolateVertexZTwoUnits(void* vertices, int new_vertex, int from, int to, float t) {
    InterpolateVertexZ(vertices, new_vertex, from, to, t);
}

void InterpolateVertexW(void* vertices, int new_vertex, int from, int to, float t) {
    HwVertex* v = static_cast<HwVertex*>(vertices);
    HwVertex* n = v + new_vertex;
    const HwVertex* a = v + from;
    const HwVertex* b = v + to;
    hwv::WColour::put(n, InterpolateColour(hwv::WColour::get(a), hwv::WColour::get(b), t));
    LerpField<hwv::WS0>(n, a, b, t);
    LerpField<hwv::WT0>(n, a, b, t);
}

void InterpolateVertexWTwoUnits(void* vertices, int new_vertex, int from, int to, float t) {
    InterpolateVertexW(vertices, new_vertex, from, to, t);
    HwVertex* v = static_cast<HwVertex*>(vertices);
    LerpField<hwv::WS1>(v + new_vertex, v + from, v + to, t);
    LerpField<hwv::WT1>(v + new_vertex, v + from, v + to, t);
}
