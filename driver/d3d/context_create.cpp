// ContextCreate: a new Direct3D context on a render target (and depth buffer), with its initial
// states, linked at the head of the system-wide context list.
#include <cstring>

#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/d3d/context_app_table.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/emitters.h"
#include "driver/d3d/render_state.h"
#include "platform/ddraw/d3dhal.h"
#include "platform/win32/win32.h"

namespace {

// Size of the buffer that receives the running program's full path from GetModuleFileNameA.
constexpr std::uint32_t kModulePathBytes = 1024;

// ContextCreate refuses a render target or depth buffer held in system memory.
bool in_system_memory(const DDRAWI_DDRAWSURFACE_LCL* s) { return (s->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0; }

// A missing surface, such as no depth buffer, gives null, so callers can test the result directly.
DDRAWI_DDRAWSURFACE_LCL* local_of(DDRAWI_DDRAWSURFACE_INT* surface) { return surface ? surface->lpLcl : nullptr; }

// The initial texture-stage states of both stages.
void init_stage_states(D3DContext* c) {
    // Stage 0 modulates the texture with the current colour and takes alpha from the texture;
    // stage 1 starts disabled. Each stage reads the coordinate set of its own number.
    for (int s = 0; s < 2; ++s) {
        std::uint32_t* st = c->StageStates[s];
        st[tss::ColorOp] = s == 0 ? 4 : 1;   // modulate; stage 1 disabled
        st[tss::AlphaOp] = s == 0 ? 2 : 1;   // select argument 1; stage 1 disabled
        st[tss::ColorArg1] = D3DTA_TEXTURE;
        st[tss::ColorArg2] = D3DTA_CURRENT;
        st[tss::AlphaArg1] = D3DTA_TEXTURE;
        st[tss::AlphaArg2] = D3DTA_CURRENT;
        st[D3DTSS_TEXCOORDINDEX] = static_cast<std::uint32_t>(s);
        st[tss::Address] = st[tss::AddressU] = st[tss::AddressV] = 1;  // wrap
        st[tss::MagFilter] = st[tss::MinFilter] = st[tss::MipFilter] = 1;
        st[tss::MaxMipLevel] = 12;
        st[tss::MaxAnisotropy] = 1;
        // Marks every state validation acts on, so both stages are validated before the first
        // draw.
        c->StageDirtyMask[s] = tss::AllValidated;
    }
}

// Only non-zero defaults are written; every other field keeps the zero from the HEAP_ZERO_MEMORY
// allocation, for example fog_table_start 0.0.
void init_states(D3DContext* c) {
    c->DirtyBits = dirty::All;
    c->cull_mode = D3DCULL_CCW;
    c->src_blend = 2;
    c->dest_blend = 1;
    c->alpha_func = 8;
    c->z_func = D3DCMP_LESSEQUAL;
    c->shade_mode = 2;
    c->fill_mode = D3DFILL_SOLID;
    c->fog_table_end = 1.0f;
    c->fog_table_density = 1.0f;
    c->fvf_triangle_emitter = EmitFvfTriangle;
    init_stage_states(c);
    // The same ops and arguments as stage 0's initial states, in the order COLOROP, COLORARG1,
    // COLORARG2, ALPHAOP, ALPHAARG1, ALPHAARG2.
    const std::uint32_t legacy[6] = {4, D3DTA_TEXTURE, D3DTA_CURRENT, 2, D3DTA_TEXTURE, D3DTA_CURRENT};
    std::memcpy(c->legacy_ops, legacy, sizeof legacy);
    c->RenderFlags |= rflag::Dither;
    c->regs_1e[0] |= 1u << 26;  // register 0x1E bit 26
}

// The part of a module path after its last backslash.
const char* file_name_of(const char* path) {
    // With no backslash the whole path is returned, and a trailing backslash gives an empty name.
    // For example, C:\GAMES\X.EXE gives X.EXE. Forward slashes are not treated as separators.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\') name = p + 1;
    return name;
}

}  // namespace

DWORD WINAPI ContextCreate(D3DHAL_CONTEXTCREATEDATA* data) {
    SharedDriverData* sd = GetDriverData(data->lpDDGbl);
    DDRAWI_DDRAWSURFACE_LCL* target = local_of(data->lpDDS);
    DDRAWI_DDRAWSURFACE_LCL* depth = local_of(data->lpDDSZ);
    // Refusals still return DDHAL_DRIVER_HANDLED, so the runtime reads the error from ddrval.
    if (!sd || !target || in_system_memory(target) || (depth && in_system_memory(depth))) {
        data->ddrval = DDERR_CURRENTLYNOTAVAIL;
        return DDHAL_DRIVER_HANDLED;
    }
    auto* c = static_cast<D3DContext*>(HeapAlloc(D3DHeap, HEAP_ZERO_MEMORY, sizeof(D3DContext)));
    if (!c) {
        data->ddrval = D3DHAL_OUTOFCONTEXTS;
        return DDHAL_DRIVER_HANDLED;
    }
    // Drops the bits an earlier context's table lookup set. This must come before
    // ApplyContextAppTable below, or it would clear the new bits too.
    sdd::AppCompatFlags.put(sd, sdd::AppCompatFlags.get(sd) & appcompat::KeptByContextCreate);
    sdd::HardwareFlags.set_bits(sd, hwflag::Direct3DActive);
    c->head.owner = sd;
    // The context's address is stored as a 32-bit value, as are the list head and the handle
    // below.
    sdd::CurrentContext.put(sd, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c)));

    FramePacingInit(c, 15);
    D3DFrameCounter = 0;
    FillLog2Table();

    // Pushes the context onto the front of the doubly linked list. Its previous link stays null
    // from the zeroed allocation.
    D3DContext* head = ContextListHead(sd);
    c->next = head;
    if (head) head->previous = c;
    sdd::ContextListHead.put(sd, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c)));
    // The handle is the context's address; ContextDestroy turns it back into the context.
    data->dwhContext = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(c));
    c->process_id = data->dwPID;

    c->render_target = target;
    c->depth_buffer = depth;
    if (depth) DepthBufferGiven(c);
    init_states(c);

    // Counts contexts in the ICD share record when one exists; ContextDestroy decrements it.
    if (IcdShareRecord* icd = reinterpret_cast<IcdShareRecord*>(static_cast<std::uintptr_t>(sdd::IcdShare.get(sd))))
        ++icd->context_count;
    FillTlVertexLayout();

    char path[kModulePathBytes];
    // If the module path can't be read, no table rule applies.
    if (GetModuleFileNameA(nullptr, path, kModulePathBytes) != 0) ApplyContextAppTable(sd, c, file_name_of(path));
    // Applied after the table whatever it matched, so the TSL option adds this bit for every
    // program.
    if (sdd::DriverOptions.get(sd) & opt::TSL) sdd::AppCompatFlags.set_bits(sd, 0x20000);

    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}
