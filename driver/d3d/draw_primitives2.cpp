// DrawPrimitives2: walks the runtime's command stream, applies its state commands to the context
// and draws its primitives into the command buffer, with the command buffer's lock byte held at
// 0xFF for the whole call.
//
// The stream comes from outside: the walk never reads past the command data or the vertex
// buffer. A command that does not lie whole inside the command data, or that names a vertex
// outside the vertex buffer, ends the walk with D3DERR_COMMAND_UNPARSED and dwErrorOffset at that
// command; the commands before it stay drawn.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/dp2_walk.h"
#include "driver/d3d/draw_prims2.h"
#include "driver/d3d/hal_texture.h"
#include "driver/d3d/legacy_draw.h"

namespace {

constexpr std::uint32_t kCommandHeader = sizeof(D3DHAL_DP2COMMAND);

std::uint32_t address_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
std::uint8_t* pointer_to(std::uint32_t address) { return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address)); }

const DDRAWI_DDRAWSURFACE_GBL* global_of(const DDRAWI_DDRAWSURFACE_LCL* s) { return s ? s->lpGbl : nullptr; }

// Ends the walk at `command` with `result`.
void fail_at(Dp2Walk& w, const std::uint8_t* command, HRESULT result) {
    w.data->ddrval = result;
    w.data->dwErrorOffset = address_of(command) - global_of(w.data->lpDDCommands)->fpVidMem;
}

// Hands the command to the runtime's parser and moves to the command it answers. The answer must
// lie after the command and inside the command data.
bool parse_unknown(Dp2Walk& w, std::uint8_t*& at) {
    const auto parser =
        reinterpret_cast<LPD3DPARSEUNKNOWNCOMMAND>(static_cast<std::uintptr_t>(sdd::ParseUnknownCommand.get(OwnerOf(w.c))));
    if (!parser) {
        fail_at(w, at, D3DERR_COMMAND_UNPARSED);
        return false;
    }
    LPVOID next = nullptr;
    const HRESULT result = parser(at, &next);
    if (result != D3D_OK) {
        fail_at(w, at, result);
        return false;
    }
    const auto* n = static_cast<std::uint8_t*>(next);
    if (!n || n <= at || n > w.end) {
        fail_at(w, at, D3DERR_COMMAND_UNPARSED);
        return false;
    }
    at = static_cast<std::uint8_t*>(next);
    return true;
}

// One command: checked whole before anything of it is carried out. False ends the walk.
bool step(Dp2Walk& w, std::uint8_t*& at) {
    const std::uint64_t left = static_cast<std::uint64_t>(w.end - at);
    if (left < kCommandHeader) {
        fail_at(w, at, D3DERR_COMMAND_UNPARSED);
        return false;
    }
    const auto head = Dp2Record<D3DHAL_DP2COMMAND>(at);
    const Dp2Command cmd{at, head.bCommand, head.wCount, at + kCommandHeader};
    const Dp2Op* op = FindDp2Op(cmd.op);
    if (!op) return parse_unknown(w, at);
    const std::uint64_t size = op->size ? op->size(cmd, w) : op->fixed + std::uint64_t(op->per_count) * cmd.count;
    if (size > left || (op->in_range && !op->in_range(cmd, w))) {
        fail_at(w, at, D3DERR_COMMAND_UNPARSED);
        return false;
    }
    if (op->draw) DrawPrologue(w.c);
    op->run(cmd, w);
    if (op->parsed_by_runtime) return parse_unknown(w, at);
    at += size;
    return true;
}

// Steps 4 to 8: the buffers, the vertex layout and the walk.
void walk(D3DContext* c, D3DHAL_DRAWPRIMITIVES2DATA* d) {
    const DDRAWI_DDRAWSURFACE_GBL* commands = global_of(d->lpDDCommands);
    const bool user_memory = (d->dwFlags & D3DHALDP2_USERMEMVERTICES) != 0;
    const DDRAWI_DDRAWSURFACE_GBL* vertex_surface = user_memory ? nullptr : global_of(d->lpDDVertex);
    const std::uint32_t vertex_base = user_memory ? address_of(d->lpVertices) : vertex_surface ? vertex_surface->fpVidMem : 0;
    // The commands must lie inside their surface's memory.
    if (!commands || commands->fpVidMem == 0 || vertex_base == 0 ||
        std::uint64_t(d->dwCommandOffset) + d->dwCommandLength > commands->dwLinearSize) {
        d->ddrval = E_INVALIDARG;
        return;
    }
    DrawPrologue(c);
    Dp2Walk w{c, d, nullptr, d->dwVertexLength, {}, nullptr};
    if (FvfToLayout(d->dwVertexType, &w.layout) != 0) {
        d->ddrval = D3DERR_COMMAND_UNPARSED;
        d->dwErrorOffset = d->dwCommandOffset;
        return;
    }
    c->vertex_format = d->dwVertexType;
    // The vertices must lie inside their surface's memory, or at least inside the address space.
    const std::uint64_t vertex_end = std::uint64_t(d->dwVertexOffset) + std::uint64_t(w.layout.size) * d->dwVertexLength;
    const std::uint64_t limit = vertex_surface ? vertex_surface->dwLinearSize : 0x100000000ull - vertex_base;
    if (vertex_end > limit) {
        d->ddrval = E_INVALIDARG;
        return;
    }
    w.vertices = pointer_to(vertex_base + d->dwVertexOffset);
    w.layout.data_start = address_of(w.vertices);
    w.layout.data_end = w.layout.data_start + w.layout.size * d->dwVertexLength;
    std::uint8_t* at = pointer_to(commands->fpVidMem + d->dwCommandOffset);
    w.end = at + d->dwCommandLength;
    while (at < w.end) {
        if (!step(w, at)) return;
        FlushPendingPaletteTag(OwnerOf(c));
    }
    d->ddrval = D3D_OK;
}

// Step 9's vertex-buffer swap: only for a vertex surface whose reserved word holds a buffer pair
// the driver made itself.
void swap_vertex_buffer(D3DHAL_DRAWPRIMITIVES2DATA* d, SharedDriverData* sd) {
    if (!(d->dwFlags & D3DHALDP2_SWAPVERTEXBUFFER) || (d->dwFlags & D3DHALDP2_USERMEMVERTICES)) return;
    if (!(sdd::DriverOptions.get(sd) & opt::VB) || !d->lpDDVertex || !d->lpDDVertex->lpGbl) return;
    D3DBufferRecord* r = FindD3DBufferRecord(d->lpDDVertex->lpGbl->dwReserved1);
    if (!r) return;
    r->index = r->index ? 0 : 1;
    d->dwFlags |= DP2_VERTICES_IN_VIDEO_MEMORY;
    d->lpDDVertex->lpGbl->fpVidMem = r->aligned[r->index];
}

}  // namespace

DWORD WINAPI DrawPrimitives2(D3DHAL_DRAWPRIMITIVES2DATA* d) {
    Pacing.frame_count = 0;
    D3DContext* c = FindContext(d->dwhContext);
    if (!c) {
        d->ddrval = D3DHAL_CONTEXT_BAD;
        return DDHAL_DRIVER_HANDLED;
    }
    SharedDriverData* sd = OwnerOf(c);
    std::uint8_t* lock = cbs::LockByte.get(sdd::CmdBuf.get(sd));
    *lock = 0xFF;
    walk(c, d);
    FlushPendingPaletteTag(sd);  // a tag left by validation before the walk ended early
    swap_vertex_buffer(d, sd);
    *lock = 0;
    sdd::CurrentContext.put(sd, address_of(c));
    return DDHAL_DRIVER_HANDLED;
}
