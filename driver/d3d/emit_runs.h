// The run builders the solid emitters share, over any way of finding vertex i (a position in the
// buffer or an index): lists joined into strips, strips and fans cut into packets, and lists in
// list packets. Vertex identity is the vertex's address, so two indices name the same vertex
// exactly when they are equal.
#pragma once

#include <algorithm>

#include "driver/d3d/draw_packet.h"
#include "driver/d3d/emitters.h"

namespace emit_runs {

constexpr std::uint32_t kListRunMax = 30;
constexpr std::uint32_t kStripRunMax = 28;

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

inline bool same_pair(VertexPtr x, VertexPtr y, VertexPtr p, VertexPtr q) {
    return (x == p && y == q) || (x == q && y == p);
}

// The join rules of a list triangle (a, b, c) with the run's last three vertices G, I, E: true
// when the triangle was appended (the run possibly rearranged first), false when it does not join.
inline bool join(Run& run, VertexPtr a, VertexPtr b, VertexPtr c) {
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

// A list joined into strip packets of at most 30 vertices; culled triangles are skipped. A run
// that reaches 30 vertices is written and restarts with the triangle that filled it.
template <typename VertexOf>
void ListAsStrips(D3DContext* c, std::uint32_t count, const VertexLayout* layout, VertexOf vertex_of) {
    MarkDrawn(c);
    const std::uint32_t triangles = count / 3;
    if (PerTriangleMode(c)) {
        for (std::uint32_t t = 0; t < triangles; ++t) {
            VertexPtr a = vertex_of(3 * t), b = vertex_of(3 * t + 1), d = vertex_of(3 * t + 2);
            if (TriangleVisible(c, a, b, d)) EmitFvfTriangleWrap(c, a, b, d, layout);
        }
        return;
    }
    const std::uint32_t header = drawhdr::Strip | DrawAbsenceBits(c);
    SelectVertexLayout(c, layout);
    Run run;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        VertexPtr a = vertex_of(3 * t), b = vertex_of(3 * t + 1), d = vertex_of(3 * t + 2);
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

// How a strip or fan is cut into packets.
struct RunRules {
    bool cull;                // test each triangle (else every triangle is drawn)
    bool alternate;           // odd triangles take the opposite comparison (strips)
    std::uint32_t max;        // vertices a packet holds at most
};

// Strips and fans: triangle k is corners(k) = (first, second, newest); a visible triangle extends
// the run by its newest vertex, a culled one ends it, and a full run is written with the
// continuation bit set for the packets after it (the next packet reopens with a whole triangle).
template <typename Corners>
void StripOrFan(D3DContext* c, std::uint32_t type_header, std::uint32_t count, const VertexLayout* layout,
                RunRules rules, Corners corners) {
    MarkDrawn(c);
    if (count < 3) return;
    const std::uint32_t triangles = count - 2;
    auto visible = [&](const VertexPtr* p, std::uint32_t k) {
        return !rules.cull || TriangleVisible(c, p[0], p[1], p[2], rules.alternate && (k & 1));
    };
    if (PerTriangleMode(c)) {
        for (std::uint32_t k = 0; k < triangles; ++k) {
            VertexPtr p[3];
            corners(k, p);
            if (visible(p, k)) EmitFvfTriangleWrap(c, p[0], p[1], p[2], layout);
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
        if (!visible(p, k)) {
            if (run.n) {
                WritePacket(c, header | continuation, run.v, run.n);
                continuation = 0;
                run.n = 0;
            }
            continue;
        }
        if (run.n == 0) run.open(p[0], p[1], p[2]);
        else run.append(p[2]);
        if (run.n == rules.max) {
            WritePacket(c, header | continuation, run.v, run.n);
            continuation = drawhdr::Continuation;
            run.n = 0;
        }
    }
    if (run.n) WritePacket(c, header | continuation, run.v, run.n);
}

// Triangle k of a strip, (Pk, Pk+1, Pk+2), and of a fan, (P0, Pk+1, Pk+2).
template <typename VertexOf>
auto StripCorners(VertexOf vertex_of) {
    return [vertex_of](std::uint32_t k, VertexPtr* p) {
        p[0] = vertex_of(k);
        p[1] = vertex_of(k + 1);
        p[2] = vertex_of(k + 2);
    };
}
template <typename VertexOf>
auto FanCorners(VertexOf vertex_of) {
    return [vertex_of](std::uint32_t k, VertexPtr* p) {
        p[0] = vertex_of(0);
        p[1] = vertex_of(k + 1);
        p[2] = vertex_of(k + 2);
    };
}

// Triangle t of a list, (P3t, P3t+1, P3t+2).
template <typename VertexOf>
auto ListCorners(VertexOf vertex_of) {
    return [vertex_of](std::uint32_t t, VertexPtr* p) {
        p[0] = vertex_of(3 * t);
        p[1] = vertex_of(3 * t + 1);
        p[2] = vertex_of(3 * t + 2);
    };
}

// Triangles 0 .. triangles - 1, each as corners(t) gives it, in list packets of `per_packet` (at
// most ten) triangles, nothing culled, the continuation bit set from the second packet on. Each
// triangle's texture coordinates are wrap-corrected in private copies first, which changes nothing
// unless a textured stage wraps (only in per-triangle mode).
template <typename Corners>
void TrianglesInListPackets(D3DContext* c, std::uint32_t triangles, std::uint32_t per_packet,
                            const VertexLayout* layout, Corners corners) {
    const std::uint32_t header = drawhdr::List | DrawAbsenceBits(c);
    std::uint32_t continuation = 0;
    SelectVertexLayout(c, layout);
    WrappedTriangle held[kListRunMax / 3];
    std::uint32_t n = 0;  // triangles held
    Run run;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        VertexPtr p[3];
        corners(t, p);
        WrappedTriangle& w = held[n++];
        WrapTriangle(c, EmitVertexFormat, p[0], p[1], p[2], &w);
        for (VertexPtr v : w.v) run.append(v);
        if (n == per_packet) {
            WritePacket(c, header | continuation, run.v, run.n);
            continuation = drawhdr::Continuation;
            run.n = 0;
            n = 0;
        }
    }
    if (run.n) WritePacket(c, header | continuation, run.v, run.n);
}

// A list in list packets of at most 30 vertices (ten triangles), nothing culled, the continuation
// bit set from the second packet on; in per-triangle mode every triangle goes on its own.
template <typename VertexOf>
void ListInListPackets(D3DContext* c, std::uint32_t count, const VertexLayout* layout, VertexOf vertex_of) {
    MarkDrawn(c);
    const std::uint32_t triangles = count / 3;
    if (PerTriangleMode(c)) {
        for (std::uint32_t t = 0; t < triangles; ++t)
            EmitFvfTriangleWrap(c, vertex_of(3 * t), vertex_of(3 * t + 1), vertex_of(3 * t + 2), layout);
        return;
    }
    TrianglesInListPackets(c, triangles, kListRunMax / 3, layout, ListCorners(vertex_of));
}

}  // namespace emit_runs
