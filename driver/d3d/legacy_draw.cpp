// DrawPrimitives, DrawOnePrimitive and DrawOneIndexedPrimitive: D3DTLVERTEX vertices drawn with
// the fixed pre-transformed layout. Points and lines go to the quad emulation, triangles to the
// fill-mode dispatch. Every entry runs the draw prologue first, and while it draws the context's
// vertex format is the pre-transformed one, so the packet headers describe the vertices sent.
#include "driver/core/cmdbuf_state.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/draw_packet.h"
#include "driver/d3d/draw_prims2.h"
#include "driver/d3d/emitters.h"
#include "driver/d3d/hal_texture.h"
#include "driver/d3d/legacy_draw.h"
#include "driver/d3d/render_state.h"

namespace {

constexpr std::uint32_t kTlBytes = sizeof(D3DTLVERTEX);

std::uint32_t address_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// The pre-transformed layout over `count` vertices at `vertices`.
VertexLayout tl_layout(const void* vertices, std::uint32_t count) {
    VertexLayout l = TlVertexLayout;
    l.data_start = address_of(vertices);
    l.data_end = l.data_start + count * kTlBytes;
    return l;
}

const std::uint8_t* tl_vertex(const void* vertices, std::uint32_t k) {
    return static_cast<const std::uint8_t*>(vertices) + k * kTlBytes;
}

// Draws with the pre-transformed vertex format current, and gives the context's own back.
template <typename Draw>
void draw_tl(D3DContext* c, Draw draw) {
    const std::uint32_t saved = c->vertex_format;
    c->vertex_format = D3DFVF_TLVERTEX;
    DrawPrologue(c);
    draw();
    FlushPendingPaletteTag(OwnerOf(c));
    c->vertex_format = saved;
}

// Points and lines of one primitive; `at(i)` gives the i-th vertex of `n`.
template <typename At>
void draw_points_lines(D3DContext* c, DWORD type, std::uint32_t n, const VertexLayout* l, At at) {
    switch (type) {
        case D3DPT_POINTLIST:
            for (std::uint32_t i = 0; i < n; ++i) DrawPointAsQuad(c, at(i), l);
            break;
        case D3DPT_LINELIST:
            for (std::uint32_t k = 0; k + 1 < n; k += 2) DrawLineAsQuad(c, at(k), at(k + 1), at(k), l);
            break;
        case D3DPT_LINESTRIP:
            for (std::uint32_t i = 0; i + 1 < n; ++i) DrawLineAsQuad(c, at(i), at(i + 1), at(i), l);
            break;
    }
}

bool known_type(DWORD type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

}  // namespace

void FlushPendingPaletteTag(SharedDriverData* sd) {
    if (!PendingPaletteTag.pending) return;
    if (CmdBufReserve(sd, 4)) {
        CmdBufWrite(sd, CmdWait(1));
        CmdBufWrite(sd, CmdEventTag(PendingPaletteTag.tag));
        CmdBufWrite(sd, CmdEventTag(PendingPaletteTag.tag));
    }
    PendingPaletteTag.pending = 0;
}

DWORD WINAPI DrawOnePrimitive(D3DHAL_DRAWONEPRIMITIVEDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    if (!known_type(data->PrimitiveType)) return DDHAL_DRIVER_NOTHANDLED;
    void* v = data->lpvVertices;
    const std::uint32_t n = v ? data->dwNumVertices : 0;
    const VertexLayout l = tl_layout(v, n);
    draw_tl(c, [&] {
        if (data->PrimitiveType >= D3DPT_TRIANGLELIST) DrawPrimitiveByFill(c, data->PrimitiveType, n, v, &l);
        else draw_points_lines(c, data->PrimitiveType, n, &l, [&](std::uint32_t i) { return tl_vertex(v, i); });
    });
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}

// The indices must name vertices of the call's dwNumVertices: an index list that names one
// beyond them is refused (DDERR_INVALIDPARAMS) before anything is drawn.
DWORD WINAPI DrawOneIndexedPrimitive(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    if (!known_type(data->PrimitiveType)) return DDHAL_DRIVER_NOTHANDLED;
    void* v = data->lpvVertices;
    const WORD* indices = data->lpwIndices;
    const std::uint32_t n = v && indices ? data->dwNumIndices : 0;
    for (std::uint32_t i = 0; i < n; ++i)
        if (IndexAt(indices, i) >= data->dwNumVertices) {
            data->ddrval = DDERR_INVALIDPARAMS;
            return DDHAL_DRIVER_HANDLED;
        }
    const VertexLayout l = tl_layout(v, data->dwNumVertices);
    draw_tl(c, [&] {
        if (data->PrimitiveType >= D3DPT_TRIANGLELIST) DrawIndexedByFill(c, data->PrimitiveType, n, v, indices, &l);
        else draw_points_lines(c, data->PrimitiveType, n, &l, [&](std::uint32_t i) { return tl_vertex(v, IndexAt(indices, i)); });
    });
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI DrawPrimitives(D3DHAL_DRAWPRIMITIVESDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    auto* at = static_cast<std::uint8_t*>(data->lpvData);
    data->ddrval = D3D_OK;
    while (at) {
        D3DHAL_DRAWPRIMCOUNTS counts;
        std::memcpy(&counts, at, sizeof counts);
        const std::uint8_t* states = at + sizeof counts;
        for (std::uint32_t i = 0; i < counts.wNumStateChanges; ++i) {
            D3DSTATE s;
            std::memcpy(&s, states + 8 * i, 8);
            SetOneRenderState(c, s.dwStateType, s.dwValue);
        }
        if (counts.wNumVertices == 0) break;
        const std::uintptr_t end_of_states = reinterpret_cast<std::uintptr_t>(states) + 8u * counts.wNumStateChanges;
        auto* vertices = reinterpret_cast<std::uint8_t*>((end_of_states + 31) & ~std::uintptr_t(31));
        D3DHAL_DRAWONEPRIMITIVEDATA one{data->dwhContext, data->dwFlags, counts.wPrimitiveType, counts.wVertexType,
                                        vertices, counts.wNumVertices, 0, D3D_OK};
        DrawOnePrimitive(&one);
        if (one.ddrval != D3D_OK) {
            data->ddrval = one.ddrval;
            return DDHAL_DRIVER_HANDLED;
        }
        at = vertices + kTlBytes * counts.wNumVertices;
    }
    return DDHAL_DRIVER_HANDLED;
}
