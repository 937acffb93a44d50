// One triangle of any vertex format as its own list packet, optionally with the texture
// coordinates of wrapping stages brought next to each other so that the short way round is drawn.
#include <cmath>

#include "driver/d3d/draw_packet.h"
#include "driver/d3d/emitters.h"

namespace {

constexpr std::uint32_t kTriangleReserve = 32;  // 1 header word and at most 30 vertex words
constexpr std::uint32_t kWrapU = 0x1;
constexpr std::uint32_t kWrapV = 0x2;

void write_triangle(D3DContext* c, const void* p0, const void* p1, const void* p2, const VertexFormatRecord& f) {
    const VertexPtr v[3] = {static_cast<VertexPtr>(p1), static_cast<VertexPtr>(p2), static_cast<VertexPtr>(p0)};
    WritePacket(c, drawhdr::List | DrawAbsenceBits(c), v, 3, f, kTriangleReserve);
}

std::uint32_t wrap_of(const D3DContext* c, int stage) {
    return StageHasTexture(c, stage) ? (stage == 0 ? c->wrap0 : c->wrap1) & (kWrapU | kWrapV) : 0;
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

void EmitFvfTriangle(D3DContext* c, const void* p0, const void* p1, const void* p2, const VertexLayout* layout) {
    write_triangle(c, p0, p1, p2, VertexFormatFor(c, layout));
}

void EmitFvfTriangleWrap(D3DContext* c, const void* p0, const void* p1, const void* p2, const VertexLayout* layout) {
    const VertexFormatRecord f = VertexFormatFor(c, layout);
    const std::uint32_t wrap[2] = {wrap_of(c, 0), wrap_of(c, 1)};
    if ((wrap[0] == 0 && wrap[1] == 0) || f.stride > kMaxVertexBytes) {
        write_triangle(c, p0, p1, p2, f);
        return;
    }
    std::uint8_t copies[3][kMaxVertexBytes];
    std::memcpy(copies[0], p0, f.stride);
    std::memcpy(copies[1], p1, f.stride);
    std::memcpy(copies[2], p2, f.stride);
    std::uint8_t* const v[3] = {copies[0], copies[1], copies[2]};
    const std::uint32_t pair[2] = {f.pair0, f.pair1};
    for (int s = 0; s < 2; ++s) {
        if (wrap[s] & kWrapU) correct(v, pair[s]);
        if (wrap[s] & kWrapV) correct(v, pair[s] + 4);
    }
    write_triangle(c, copies[0], copies[1], copies[2], f);
}
