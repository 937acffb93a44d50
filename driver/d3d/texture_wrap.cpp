// The wrap correction of a triangle's texture coordinates: for each textured stage that wraps in u
// or v, the three coordinates are brought next to each other so that the short way round the
// texture is drawn. It works on private copies; the caller's vertices are never changed.
#include <cmath>

#include "driver/d3d/draw_packet.h"
#include "platform/ddraw/d3dhal.h"

namespace {

std::uint32_t wrap_of(const D3DContext* c, int stage) {
    return StageHasTexture(c, stage) ? (stage == 0 ? c->wrap0 : c->wrap1) & (D3DWRAP_U | D3DWRAP_V) : 0;
}

// A coordinate brought into [0, 1] (1 itself stays).
float reduce(float v) {
    const float t = std::trunc(v);
    if (v > 1.0f) return v - t;
    if (v < 0.0f) return v - t + 1.0f;
    return v;
}
bool far_apart(float a, float b) {
    const double d = static_cast<double>(a) - static_cast<double>(b);
    return d > 0.5 || d < -0.5;
}

// Corrects one coordinate (at `offset`) of the three vertex copies: the first coordinate far from
// both others is moved across the seam, itself when it lies below the one it is compared with,
// else the other two. The cases are tried for P2, P1, P0 in turn.
void correct(std::uint8_t* const v[3], std::uint32_t offset) {
    float c[3] = {reduce(VertexFloat(v[0], offset)), reduce(VertexFloat(v[1], offset)), reduce(VertexFloat(v[2], offset))};
    // The far one, the one it is compared with, the third.
    static constexpr int kCases[3][3] = {{2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
    for (const auto& k : kCases) {
        float &x = c[k[0]], &compared = c[k[1]], &third = c[k[2]];
        if (!far_apart(x, compared) || !far_apart(x, third)) continue;
        if (x < compared) {
            x += 1.0f;
        } else {
            compared += 1.0f;
            third += 1.0f;
        }
        break;
    }
    for (int i = 0; i < 3; ++i) SetVertexFloat(v[i], offset, c[i]);
}

}  // namespace

void WrapTriangle(const D3DContext* c, const VertexFormatRecord& f, VertexPtr p0, VertexPtr p1, VertexPtr p2,
                  WrappedTriangle* out) {
    out->v[0] = p0;
    out->v[1] = p1;
    out->v[2] = p2;
    // A stage whose coordinate set the vertex lacks has its pair read from offset 0, the position:
    // it is never corrected, so that the vertex stays where the caller put it.
    const std::uint32_t pair[2] = {f.pair0, f.pair1};
    const std::uint32_t wrap[2] = {pair[0] ? wrap_of(c, 0) : 0, pair[1] ? wrap_of(c, 1) : 0};
    if ((wrap[0] == 0 && wrap[1] == 0) || f.stride > kMaxVertexBytes) return;
    std::uint8_t* const v[3] = {out->copies[0], out->copies[1], out->copies[2]};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(v[i], out->v[i], f.stride);
        out->v[i] = v[i];
    }
    for (int s = 0; s < 2; ++s) {
        if (wrap[s] & D3DWRAP_U) correct(v, pair[s]);
        if (wrap[s] & D3DWRAP_V) correct(v, pair[s] + 4);
    }
}
