// CmdDraw packets: the header word, the vertex words each packet vertex carries, the back-face
// test and the helpers every emitter writes its packets with.
#pragma once

#include <cstdint>
#include <cstring>

#include "driver/d3d/d3d_context.h"

// A vertex in the caller's buffer (or a private copy): its first bytes are f32 x, y, z.
using VertexPtr = const std::uint8_t*;

// The largest vertex a flexible vertex format describes: x, y, z, reciprocal W, two colours and
// eight coordinate sets. Private vertex copies are this large.
constexpr std::uint32_t kMaxVertexBytes = 16 + 4 + 4 + 8 * 8;

// Header word.
namespace drawhdr {
constexpr std::uint32_t List = 0x80000000;
constexpr std::uint32_t Strip = 0x82000000;
constexpr std::uint32_t Fan = 0x84000000;
constexpr std::uint32_t Continuation = 0x01000000;
constexpr unsigned CountShift = 16;
constexpr std::uint32_t NoDiffuse = 0x04;
constexpr std::uint32_t NoSpecular = 0x08;
constexpr std::uint32_t NoPairs = 0xF0;    // neither coordinate pair
constexpr std::uint32_t NoSecondPair = 0xC0;
}  // namespace drawhdr

// Vertex words per packet vertex, and where they come from: filled by SelectVertexLayout before a
// packet-building emitter runs (one record for the whole library).
struct VertexFormatRecord {
    std::uint32_t mask;      // vfmask::*
    std::uint32_t rhw;       // byte offsets in the vertex
    std::uint32_t diffuse;
    std::uint32_t specular;
    std::uint32_t pair0;     // the set stage 0's TEXCOORDINDEX selects
    std::uint32_t pair1;     // the set stage 1's selects
    std::uint32_t stride;
    std::uint32_t words;     // 4, plus 1 per colour, plus 2 per pair
};
extern VertexFormatRecord EmitVertexFormat;

namespace vfmask {
constexpr std::uint32_t Rhw = 1;
constexpr std::uint32_t Diffuse = 2;
constexpr std::uint32_t Specular = 4;
constexpr std::uint32_t Pair0 = 8;
constexpr std::uint32_t Pair1 = 16;
}  // namespace vfmask

constexpr std::uint32_t kOneBits = 0x3F800000;  // 1.0f, the w of a vertex without one

// A stage has a texture when its handle (entry 0 of its block of stage states) is not 0.
inline bool StageHasTexture(const D3DContext* c, int stage) { return c->StageStates[stage][tss::Texture] != 0; }
// Flat shading or a textured stage that wraps: each triangle is sent as its own packet.
bool PerTriangleMode(const D3DContext* c);
// The header's absence bits from the current vertex format and the textured stages.
std::uint32_t DrawAbsenceBits(const D3DContext* c);
// The words of a packet vertex for this context and layout.
VertexFormatRecord VertexFormatFor(const D3DContext* c, const VertexLayout* layout);
void SelectVertexLayout(D3DContext* c, const VertexLayout* layout);

// The back-face test of the triangle (p0, p1, p2) in drawing order under the context's cull mode;
// `odd` asks for the opposite comparison (odd triangles of a strip).
bool TriangleVisible(const D3DContext* c, VertexPtr p0, VertexPtr p1, VertexPtr p2, bool odd = false);

// Writes one packet of `n` vertices with `format`'s words, reserving `reserve` words first (0:
// exactly the packet). Every emitter writes through this.
void WritePacket(D3DContext* c, std::uint32_t header, const VertexPtr* vertices, std::uint32_t n,
                 const VertexFormatRecord& format, std::uint32_t reserve = 0);
// The same with the record SelectVertexLayout filled.
inline void WritePacket(D3DContext* c, std::uint32_t header, const VertexPtr* vertices, std::uint32_t n) {
    WritePacket(c, header, vertices, n, EmitVertexFormat);
}

// A triangle ready to be written: v points at the caller's vertices, or at `copies` whose texture
// coordinates the wrap correction changed.
struct WrappedTriangle {
    std::uint8_t copies[3][kMaxVertexBytes];
    VertexPtr v[3];
};
// The wrap correction of (p0, p1, p2) for the stages `f` carries pairs of: with no textured stage
// wrapping, v is (p0, p1, p2) unchanged.
void WrapTriangle(const D3DContext* c, const VertexFormatRecord& f, VertexPtr p0, VertexPtr p1, VertexPtr p2,
                  WrappedTriangle* out);

// Sets HardwareFlags bit 21 (the emitters have written draw packets).
void MarkDrawn(D3DContext* c);

// f32 fields of a vertex, read and written as their bits.
inline float VertexFloat(VertexPtr v, std::uint32_t offset) {
    float f;
    std::memcpy(&f, v + offset, 4);
    return f;
}
inline void SetVertexFloat(std::uint8_t* v, std::uint32_t offset, float f) { std::memcpy(v + offset, &f, 4); }
inline std::uint32_t VertexWord(VertexPtr v, std::uint32_t offset) {
    std::uint32_t w;
    std::memcpy(&w, v + offset, 4);
    return w;
}
// Index i of a u16 index list at any byte address.
inline std::uint16_t IndexAt(const void* indices, std::uint32_t i) {
    std::uint16_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(indices) + 2 * i, 2);
    return v;
}
