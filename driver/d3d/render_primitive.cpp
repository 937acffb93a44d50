// RenderPrimitive: one primitive instruction of an execute buffer, its records in the execute
// buffer's memory and its D3DTLVERTEX vertices in a second buffer.
//
// Both buffers come from the application: the instruction's records must lie inside the execute
// buffer and every vertex they name inside the vertex buffer, else nothing is drawn and the call
// answers DDERR_INVALIDPARAMS.
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/draw_packet.h"
#include "driver/d3d/draw_prims2.h"
#include "driver/d3d/emitters.h"
#include "driver/d3d/legacy_draw.h"

namespace {

constexpr std::uint32_t kTlBytes = sizeof(D3DTLVERTEX);
constexpr std::uint32_t kSolidRecordBytes = sizeof(D3DTRIANGLE);  // solid fill steps 8 bytes

const DDRAWI_DDRAWSURFACE_GBL* memory_of(const DDRAWI_DDRAWSURFACE_INT* s) {
    const DDRAWI_DDRAWSURFACE_GBL* g = s && s->lpLcl ? s->lpLcl->lpGbl : nullptr;
    return g && g->fpVidMem ? g : nullptr;
}

// The instruction as RenderPrimitive sees it: its records and vertices, checked.
struct Instruction {
    D3DINSTRUCTION ins;
    std::uint8_t* records;
    std::uint32_t step;          // bytes from one record to the next
    std::uint8_t* vertices;
    std::uint32_t vertex_count;
};

std::uint32_t record_bytes(BYTE op) { return op == D3DOP_TRIANGLE ? sizeof(D3DTRIANGLE) : sizeof(D3DPOINT); }

// True when every record lies in `limit` bytes from the records' start and names only vertices
// below the vertex count.
bool records_valid(const Instruction& in, std::uint64_t limit) {
    const std::uint32_t n = in.ins.wCount;
    if (n == 0) return true;
    if (std::uint64_t(in.step) * (n - 1) + record_bytes(in.ins.bOpcode) > limit) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* r = in.records + std::size_t(in.step) * i;
        if (in.ins.bOpcode == D3DOP_POINT) {
            if (std::uint32_t(IndexAt(r, 1)) + IndexAt(r, 0) > in.vertex_count) return false;
            continue;
        }
        const std::uint32_t named = in.ins.bOpcode == D3DOP_LINE ? 2 : 3;
        for (std::uint32_t k = 0; k < named; ++k)
            if (IndexAt(r, k) >= in.vertex_count) return false;
    }
    return true;
}

void draw(D3DContext* c, const Instruction& in) {
    VertexLayout layout = TlVertexLayout;
    layout.data_start = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(in.vertices));
    layout.data_end = layout.data_start + in.vertex_count * kTlBytes;
    const std::uint32_t saved = c->vertex_format;
    c->vertex_format = D3DFVF_TLVERTEX;
    DrawPrologue(c);
    switch (in.ins.bOpcode) {
        case D3DOP_POINT: ExecutePoints(c, &in.ins, in.vertices, in.records); break;
        case D3DOP_LINE: ExecuteLines(c, &in.ins, in.vertices, in.records); break;
        case D3DOP_TRIANGLE:
            if (c->fill_mode == D3DFILL_POINT) ExecuteTrianglesPoint(c, &in.ins, in.vertices, in.records);
            else if (c->fill_mode == D3DFILL_WIREFRAME) ExecuteTrianglesWire(c, &in.ins, in.vertices, in.records);
            else if (c->fill_mode == D3DFILL_SOLID) DrawSolidTriangles(c, &in.ins, in.vertices, in.records, &layout);
            break;
    }
    FlushPendingPaletteTag(OwnerOf(c));
    c->vertex_format = saved;
}

}  // namespace

DWORD WINAPI RenderPrimitive(D3DHAL_RENDERPRIMITIVEDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    data->ddrval = D3D_OK;
    if (c->RenderFlags & rflag::ZVisible) {
        data->dwStatus &= ~D3DSTATUS_ZNOTVISIBLE;
        return DDHAL_DRIVER_HANDLED;
    }
    const BYTE op = data->diInstruction.bOpcode;
    if (op != D3DOP_POINT && op != D3DOP_LINE && op != D3DOP_TRIANGLE) return DDHAL_DRIVER_HANDLED;
    const DDRAWI_DDRAWSURFACE_GBL* exe = memory_of(data->lpExeBuf);
    const DDRAWI_DDRAWSURFACE_GBL* tl = memory_of(data->lpTLBuf);
    if (!exe || !tl || data->dwOffset > exe->dwLinearSize || data->dwTLOffset > tl->dwLinearSize) {
        data->ddrval = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    Instruction in{};
    in.ins = data->diInstruction;
    in.records = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(exe->fpVidMem + data->dwOffset));
    const bool solid = op == D3DOP_TRIANGLE && c->fill_mode == D3DFILL_SOLID;
    in.step = solid ? kSolidRecordBytes : in.ins.bSize;
    in.vertices = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(tl->fpVidMem + data->dwTLOffset));
    in.vertex_count = (tl->dwLinearSize - data->dwTLOffset) / kTlBytes;
    if (!records_valid(in, exe->dwLinearSize - data->dwOffset)) {
        data->ddrval = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    draw(c, in);
    return DDHAL_DRIVER_HANDLED;
}
