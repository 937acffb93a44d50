// The solid emitters of non-indexed runs: lists joined into strips, strips and fans, culled in
// software and cut into packets of bounded size; and the triangle records of edge-flag input.
#include <algorithm>

#include "driver/d3d/draw_packet.h"
#include "driver/d3d/emitters.h"
#include "platform/ddraw/d3dhal.h"

namespace {

constexpr std::uint32_t kListRunMax = 30;
constexpr std::uint32_t kStripRunMax = 28;
constexpr std::uint32_t kTriangleRecordBytes = 8;

// The run of vertices a packet is built from.
struct Run {
    VertexPtr v[kListRunMax];
    std::uint32_t n = 0;
    void open(VertexPtr a, VertexPtr b, VertexPtr c) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
        n = 3;
    }
    void append(VertexPtr p) { v[n++] = p; }
};

VertexPtr at(const void* vertices, std::uint32_t i, const VertexLayout* layout) {
    return static_cast<VertexPtr>(vertices) + i * layout->size;
}

bool same_pair(VertexPtr x, VertexPtr y, VertexPtr p, VertexPtr q) { return (x == p && y == q) || (x == q && y == p); }

// The join rules of a list triangle (a, b, c) with the run's last three vertices G, I, E: true
// when the triangle was appended (the run possibly rearranged first), false when it does not join.
bool join(Run& run, VertexPtr a, VertexPtr b, VertexPtr c) {
    const std::uint32_t n = run.n;
    VertexPtr& g = run.v[n - 3];
    VertexPtr& i = run.v[n - 2];
    VertexPtr& e = run.v[n - 1];
    VertexPtr next = nullptr;
    if (a == i && b == e) next = c;
    else if (b == i && c == e) next = a;
    else if (a == e && b == i) next = c;
    else if (b == e && c == i) next = a;
    else if ((a == i && c == e) || (a == e && c == i)) next = b;
    else if (n == 3 && (same_pair(a, b, g, i) || same_pair(b, c, g, i) || same_pair(a, c, g, i))) {
        next = same_pair(a, b, g, i) ? c : same_pair(b, c, g, i) ? a : b;
        std::swap(g, e);  // the run becomes (E, I, G)
    } else if (n <= 4 && (same_pair(a, b, g, e) || same_pair(b, c, g, e) || same_pair(a, c, g, e))) {
        next = same_pair(a, b, g, e) ? c : same_pair(b, c, g, e) ? a : b;
        std::swap(g, i);
    } else {
        return false;
    }
    run.append(next);
    return true;
}

}  // namespace

void EmitTriListAsStrips(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    MarkDrawn(c);
    const std::uint32_t triangles = count / 3;
    if (PerTriangleMode(c)) {
        for (std::uint32_t t = 0; t < triangles; ++t) {
            VertexPtr a = at(vertices, 3 * t, layout), b = at(vertices, 3 * t + 1, layout), d = at(vertices, 3 * t + 2, layout);
            if (TriangleVisible(c, a, b, d)) EmitFvfTriangleWrap(c, a, b, d, layout);
        }
        return;
    }
    const std::uint32_t header = drawhdr::Strip | DrawAbsenceBits(c);
    SelectVertexLayout(c, layout);
    Run run;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        VertexPtr a = at(vertices, 3 * t, layout), b = at(vertices, 3 * t + 1, layout), d = at(vertices, 3 * t + 2, layout);
        if (!TriangleVisible(c, a, b, d)) continue;
        if (run.n == 0) {
            run.open(a, b, d);
            continue;
        }
        if (!join(run, a, b, d)) {
            WritePacket(c, header, run.v, run.n);
            run.open(a, b, d);
            continue;
        }
        if (run.n == kListRunMax) {
            WritePacket(c, header, run.v, run.n);
            run.open(a, b, d);
        }
    }
    if (run.n) WritePacket(c, header, run.v, run.n);
}

namespace {

// Strips and fans: triangle k is (first(k), second(k), Pk+2); a visible triangle extends the run
// by Pk+2, a culled one ends it, and a full run is written with the continuation bit set for the
// packets after it.
template <typename Corners>
void emit_run(D3DContext* c, std::uint32_t type_header, std::uint32_t count, const VertexLayout* layout,
              bool alternate, Corners corners) {
    MarkDrawn(c);
    if (count < 3) return;
    const std::uint32_t triangles = count - 2;
    if (PerTriangleMode(c)) {
        for (std::uint32_t k = 0; k < triangles; ++k) {
            VertexPtr p[3];
            corners(k, p);
            if (TriangleVisible(c, p[0], p[1], p[2], alternate && (k & 1))) EmitFvfTriangleWrap(c, p[0], p[1], p[2], layout);
        }
        return;
    }
    const std::uint32_t header = type_header | DrawAbsenceBits(c);
    std::uint32_t continuation = 0;
    SelectVertexLayout(c, layout);
    Run run;
    for (std::uint32_t k = 0; k < triangles; ++k) {
        VertexPtr p[3];
        corners(k, p);
        if (!TriangleVisible(c, p[0], p[1], p[2], alternate && (k & 1))) {
            if (run.n) {
                WritePacket(c, header | continuation, run.v, run.n);
                continuation = 0;
                run.n = 0;
            }
            continue;
        }
        if (run.n == 0) run.open(p[0], p[1], p[2]);
        else run.append(p[2]);
        if (run.n == kStripRunMax) {
            WritePacket(c, header | continuation, run.v, run.n);
            continuation = drawhdr::Continuation;
            run.n = 0;
        }
    }
    if (run.n) WritePacket(c, header | continuation, run.v, run.n);
}

}  // namespace

void EmitTriStrip(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    emit_run(c, drawhdr::Strip, count, layout, true, [&](std::uint32_t k, VertexPtr* p) {
        p[0] = at(vertices, k, layout);
        p[1] = at(vertices, k + 1, layout);
        p[2] = at(vertices, k + 2, layout);
    });
}

void EmitTriFan(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout) {
    emit_run(c, drawhdr::Fan, count, layout, false, [&](std::uint32_t k, VertexPtr* p) {
        p[0] = at(vertices, 0, layout);
        p[1] = at(vertices, k + 1, layout);
        p[2] = at(vertices, k + 2, layout);
    });
}

void DrawSolidPrimitive(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                        const VertexLayout* layout) {
    switch (type) {
        case D3DPT_TRIANGLELIST: EmitTriListAsStrips(c, count, vertices, layout); break;
        case D3DPT_TRIANGLESTRIP: EmitTriStrip(c, count, vertices, layout); break;
        case D3DPT_TRIANGLEFAN: EmitTriFan(c, count, vertices, layout); break;
        default: MarkDrawn(c); break;
    }
}

void DrawSolidTriangles(D3DContext* c, const void* header, void* vertices, const void* records,
                        const VertexLayout* layout) {
    MarkDrawn(c);
    const std::uint16_t count = IndexAt(header, 1);
    const bool per_triangle = PerTriangleMode(c);
    for (std::uint32_t t = 0; t < count; ++t) {
        const auto* r = static_cast<const std::uint8_t*>(records) + t * kTriangleRecordBytes;
        VertexPtr a = at(vertices, IndexAt(r, 0), layout), b = at(vertices, IndexAt(r, 1), layout),
                  d = at(vertices, IndexAt(r, 2), layout);
        if (!TriangleVisible(c, a, b, d)) continue;
        if (per_triangle) EmitFvfTriangleWrap(c, a, b, d, layout);
        else EmitFvfTriangle(c, a, b, d, layout);
    }
}
