// Points and lines drawn as quads: a point as a one-pixel square, a line as a one-pixel-wide band
// extended by half a pixel at one end; each quad is a 4-vertex fan given to the solid emitters
// with culling off. The quads are built in private copies of the vertices.
#include <cmath>
#include <initializer_list>

#include "driver/d3d/draw_packet.h"
#include "driver/d3d/emitters.h"
#include "platform/ddraw/d3dhal.h"

namespace {

constexpr std::uint32_t kX = 0, kY = 4;

// Draws the four vertices of `quad` (stride bytes apart) as a fan with culling off.
void draw_quad(D3DContext* c, std::uint8_t* quad, const VertexLayout* layout) {
    const std::uint32_t saved = c->cull_mode;
    c->cull_mode = D3DCULL_NONE;
    DrawSolidPrimitive(c, D3DPT_TRIANGLEFAN, 4, quad, layout);
    c->cull_mode = saved;
}

void move(std::uint8_t* v, std::uint32_t offset, float by) { SetVertexFloat(v, offset, VertexFloat(v, offset) + by); }

}  // namespace

void DrawPointAsQuad(D3DContext* c, const void* vertex, const VertexLayout* layout) {
    const std::uint32_t stride = layout->size;
    if (stride > kMaxVertexBytes) return;
    std::uint8_t quad[4 * kMaxVertexBytes];
    static constexpr float kCorner[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (int i = 0; i < 4; ++i) {
        std::uint8_t* v = quad + i * stride;
        std::memcpy(v, vertex, stride);
        move(v, kX, kCorner[i][0]);
        move(v, kY, kCorner[i][1]);
    }
    draw_quad(c, quad, layout);
}

void DrawLineAsQuad(D3DContext* c, const void* a_in, const void* b_in, const void* flat, const VertexLayout* layout) {
    const std::uint32_t stride = layout->size;
    if (stride > kMaxVertexBytes) return;
    std::uint8_t a[kMaxVertexBytes], b[kMaxVertexBytes];
    std::memcpy(a, a_in, stride);
    std::memcpy(b, b_in, stride);
    const float dx = VertexFloat(b, kX) - VertexFloat(a, kX);
    float dy = VertexFloat(b, kY) - VertexFloat(a, kY);
    // Extend the end that d = (|dx|, dy) points to: b, unless the line runs to the left (or
    // straight up); then a, with dy turned round.
    std::uint8_t* end = b;
    if (dx < 0.0f || (dx == 0.0f && dy < 0.0f)) {
        end = a;
        dy = -dy;
    }
    const float adx = std::fabs(dx), ady = std::fabs(dy);
    if (adx == 0.0f && ady != 0.0f) {
        move(end, kY, 0.5f);
    } else if (ady > adx) {
        move(end, kX, 0.5f * adx / ady);
        move(end, kY, dy > 0.0f ? 0.5f : -0.5f);
    } else if (adx != 0.0f) {
        move(end, kX, 0.5f);
        move(end, kY, 0.5f * dy / adx);
    }
    if (c->shade_mode == D3DSHADE_FLAT) {
        for (std::uint8_t* v : {a, b}) {
            if (layout->diffuse) std::memcpy(v + layout->diffuse, static_cast<VertexPtr>(flat) + layout->diffuse, 4);
            if (layout->specular) std::memcpy(v + layout->specular, static_cast<VertexPtr>(flat) + layout->specular, 4);
        }
    }
    // a, b, b, a, widened across the line: in y for a line that runs more across than up.
    std::uint8_t quad[4 * kMaxVertexBytes];
    const std::uint8_t* order[4] = {a, b, b, a};
    const std::uint32_t across = adx > ady ? kY : kX;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t* v = quad + i * stride;
        std::memcpy(v, order[i], stride);
        move(v, across, i < 2 ? -0.5f : 0.5f);
    }
    draw_quad(c, quad, layout);
}

void DrawTriangleEdges(D3DContext* c, const void* a, const void* b, const void* v3, const VertexLayout* layout) {
    DrawLineAsQuad(c, a, b, a, layout);
    DrawLineAsQuad(c, b, v3, a, layout);
    DrawLineAsQuad(c, v3, a, a, layout);
}

void DrawFlaggedEdges(D3DContext* c, const void* v1, const void* v2, const void* v3, std::uint32_t flags,
                      const VertexLayout* layout) {
    if (flags & D3DTRIFLAG_EDGEENABLE1) DrawLineAsQuad(c, v1, v2, v1, layout);
    if (flags & D3DTRIFLAG_EDGEENABLE2) DrawLineAsQuad(c, v2, v3, v1, layout);
    if (flags & D3DTRIFLAG_EDGEENABLE3) DrawLineAsQuad(c, v3, v1, v1, layout);
}
