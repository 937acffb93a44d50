// ContextDestroy and ContextDestroyAll: a context's end, its textures freed and the per-application
// bits of its creation taken back.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/hal_texture.h"
#include "driver/d3d/scene.h"
#include "platform/win32/win32.h"

namespace {

// A context with no previous link is the head, so the shared list head moves to its successor.
void unlink(SharedDriverData* sd, D3DContext* c) {
    if (c->previous) c->previous->next = c->next;
    else sdd::ContextListHead.put(sd, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c->next)));
    if (c->next) c->next->previous = c->previous;
}

}  // namespace

DWORD WINAPI ContextDestroy(D3DHAL_CONTEXTDESTROYDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    // An unknown handle is answered as handled, with ddrval left as the caller set it.
    if (!c) return DDHAL_DRIVER_HANDLED;
    SharedDriverData* sd = OwnerOf(c);
    FramePacingClearHistory();
    if (IcdShareRecord* icd = reinterpret_cast<IcdShareRecord*>(static_cast<std::uintptr_t>(sdd::IcdShare.get(sd))))
        if (icd->context_count) --icd->context_count;
    FramePacingReset();
    // The oversampled buffer goes with the last context drawing into the surface it was made for;
    // another context's frame there goes on through it.
    if (!OversampledSurfaceDrawnByOthers(c)) ReleaseOversampledBuffer(sd, c);

    sdd::HardwareFlags.clear_bits(sd, hwflag::ClearedByContextDestroy);
    // Takes back the per-application bits set at creation. The VO check must read AppCompatFlags2
    // before the next line zeroes it.
    sdd::AppCompatFlags.put(sd, sdd::AppCompatFlags.get(sd) & appcompat::KeptByContextDestroy);
    if (sdd::AppCompatFlags2.get(sd) & 0x40) sdd::DriverOptions.clear_bits(sd, opt::VO);
    sdd::AppCompatFlags2.put(sd, 0);
    if (sdd::HardwareFlags.get(sd) & hwflag::FlipSyncOwed) {
        sdd::HardwareFlags.clear_bits(sd, hwflag::FlipSyncOwed);
        WriteCommandPort(CmdFlipSync);
    }

    while (c->textures) FreeTexture(c, c->textures);
    // The context is unlinked before its memory is freed, so no list link points to freed memory.
    unlink(sd, c);
    HeapFree(D3DHeap, 0, c);
    data->dwhContext = 0;
    sdd::HardwareFlags.clear_bits(sd, hwflag::Direct3DActive | hwflag::RunAheadLimiter);
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}

// Walks only GlobalDriverData's list and destroys the contexts of the given process ID.
DWORD WINAPI ContextDestroyAll(D3DHAL_CONTEXTDESTROYALLDATA* data) {
    D3DContext* c = ContextListHead(GlobalDriverData);
    while (c) {
        // Saved first because ContextDestroy frees c and unlinks it.
        D3DContext* next = c->next;
        if (c->process_id == data->dwPID) {
            D3DHAL_CONTEXTDESTROYDATA one{static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(c)), D3D_OK};
            ContextDestroy(&one);
        }
        c = next;
    }
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}
