// Draw packets: header bits, packet vertex words, the back-face test and the packet writer.
#include "driver/d3d/draw_packet.h"

#include <cmath>

#include "driver/core/cmdbuf_state.h"
#include "platform/ddraw/d3dhal.h"

VertexFormatRecord EmitVertexFormat = {};

namespace {

// Offset of coordinate set `index` in the layout. An index beyond the eight sets a layout holds
// names no set of the vertex: like a set the format lacks, it reads the vertex's first words.
std::uint32_t set_offset(const VertexLayout* layout, std::uint32_t index) {
    return index < 8 ? layout->texcoord[index] : 0;
}

// Writes one packet vertex at `out`; answers the word after it. Every word is copied as bits.
std::uint32_t* write_vertex(std::uint32_t* out, VertexPtr v, const VertexFormatRecord& f) {
    std::memcpy(out, v, 12);
    out += 3;
    *out++ = (f.mask & vfmask::Rhw) ? VertexWord(v, f.rhw) : kOneBits;
    if (f.mask & vfmask::Diffuse) *out++ = VertexWord(v, f.diffuse);
    if (f.mask & vfmask::Specular) *out++ = VertexWord(v, f.specular);
    if (f.mask & vfmask::Pair0) {
        std::memcpy(out, v + f.pair0, 8);
        out += 2;
    }
    if (f.mask & vfmask::Pair1) {
        std::memcpy(out, v + f.pair1, 8);
        out += 2;
    }
    return out;
}

}  // namespace

bool PerTriangleMode(const D3DContext* c) {
    return c->shade_mode == D3DSHADE_FLAT || (StageHasTexture(c, 0) && (c->wrap0 & (D3DWRAP_U | D3DWRAP_V))) ||
           (StageHasTexture(c, 1) && (c->wrap1 & (D3DWRAP_U | D3DWRAP_V)));
}

std::uint32_t DrawAbsenceBits(const D3DContext* c) {
    std::uint32_t bits = 0;
    if (!(c->vertex_format & D3DFVF_DIFFUSE)) bits |= drawhdr::NoDiffuse;
    if (!(c->vertex_format & D3DFVF_SPECULAR)) bits |= drawhdr::NoSpecular;
    const int textured = (StageHasTexture(c, 0) ? 1 : 0) + (StageHasTexture(c, 1) ? 1 : 0);
    if (textured == 0) bits |= drawhdr::NoPairs;
    if (textured == 1) bits |= drawhdr::NoSecondPair;
    return bits;
}

VertexFormatRecord VertexFormatFor(const D3DContext* c, const VertexLayout* layout) {
    VertexFormatRecord f{};
    f.words = 4;
    if ((c->RenderFlags & rflag::Perspective) && layout->rhw) {
        f.mask |= vfmask::Rhw;
        f.rhw = layout->rhw;
    }
    if (layout->diffuse) {
        f.mask |= vfmask::Diffuse;
        f.diffuse = layout->diffuse;
        f.words += 1;
    }
    if (layout->specular) {
        f.mask |= vfmask::Specular;
        f.specular = layout->specular;
        f.words += 1;
    }
    if (StageHasTexture(c, 0)) {
        f.mask |= vfmask::Pair0;
        f.pair0 = set_offset(layout, c->StageStates[0][D3DTSS_TEXCOORDINDEX]);
        f.words += 2;
    }
    if (StageHasTexture(c, 1)) {
        f.mask |= vfmask::Pair1;
        f.pair1 = set_offset(layout, c->StageStates[1][D3DTSS_TEXCOORDINDEX]);
        f.words += 2;
    }
    f.stride = layout->size;
    return f;
}

void SelectVertexLayout(D3DContext* c, const VertexLayout* layout) { EmitVertexFormat = VertexFormatFor(c, layout); }

// A = (x2 - x0)(y1 - y0) and B = (x1 - x0)(y2 - y0), both products and their comparison kept in
// extended precision. Clockwise culling draws when A > B, counter-clockwise when A < B; odd strip
// triangles take the other comparison. A > B is false for an unordered pair (NaN), so that test
// culls it; the A < B test is made as "not A >= B" and draws it.
//
// Most triangles are decided in double first, with the same answer: a product of differences of
// floats computed in double lies within a relative 2^-51 of its exact value (in extended precision
// within 2^-62), so when the two double products differ by more than 2^-48 (|A| + |B|), the exact,
// the extended and the double comparison all agree. Close calls, equal products, infinities and
// NaNs are left to extended precision.
bool TriangleVisible(const D3DContext* c, VertexPtr p0, VertexPtr p1, VertexPtr p2, bool odd) {
    const std::uint32_t mode = c->cull_mode;
    if (mode != D3DCULL_CW && mode != D3DCULL_CCW) return true;
    const bool draw_when_greater = (mode == D3DCULL_CW) != odd;
    const float fx0 = VertexFloat(p0, 0), fy0 = VertexFloat(p0, 4);
    const float fx1 = VertexFloat(p1, 0), fy1 = VertexFloat(p1, 4);
    const float fx2 = VertexFloat(p2, 0), fy2 = VertexFloat(p2, 4);
    const double da = (double(fx2) - fx0) * (double(fy1) - fy0);
    const double db = (double(fx1) - fx0) * (double(fy2) - fy0);
    const double margin = 0x1p-48 * (std::fabs(da) + std::fabs(db));
    if (da - db > margin) return draw_when_greater;
    if (db - da > margin) return !draw_when_greater;
    const long double x0 = fx0, y0 = fy0, x1 = fx1, y1 = fy1, x2 = fx2, y2 = fy2;
    const long double a = (x2 - x0) * (y1 - y0);
    const long double b = (x1 - x0) * (y2 - y0);
    return draw_when_greater ? a > b : !(a >= b);
}

void WritePacket(D3DContext* c, std::uint32_t header, const VertexPtr* vertices, std::uint32_t n,
                 const VertexFormatRecord& format, std::uint32_t reserve) {
    SharedDriverData* sd = OwnerOf(c);
    if (!CmdBufReserve(sd, reserve ? reserve : n * format.words + 1)) return;
    CmdBufState* cb = sdd::CmdBuf.get(sd);
    const std::uint32_t at = cbs::WritePos.get(cb);
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(at));
    *out++ = header | (n << drawhdr::CountShift);
    for (std::uint32_t i = 0; i < n; ++i) out = write_vertex(out, vertices[i], format);
    cbs::WritePos.put(cb, at + 4 * (1 + n * format.words));
}

void MarkDrawn(D3DContext* c) { sdd::HardwareFlags.set_bits(OwnerOf(c), hwflag::RunAheadLimiter); }
