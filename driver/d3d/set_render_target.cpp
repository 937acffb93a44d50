// SetRenderTarget: a context draws into another target (and depth buffer) from now on.
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/render_state.h"

namespace {
bool in_system_memory(const DDRAWI_DDRAWSURFACE_LCL* s) { return (s->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0; }
}  // namespace

// Both surfaces are checked before either is taken, so a refused request leaves the context
// drawing where it drew. Depth control and stencil are recomputed whether a depth buffer comes or
// goes, so the chip never tests or writes a depth or stencil buffer that is gone, and stencil
// resumes on the one given.
DWORD WINAPI SetRenderTarget(D3DHAL_SETRENDERTARGETDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    DDRAWI_DDRAWSURFACE_LCL* target = data->lpDDS ? data->lpDDS->lpLcl : nullptr;
    DDRAWI_DDRAWSURFACE_LCL* depth = data->lpDDSZ ? data->lpDDSZ->lpLcl : nullptr;
    if (!target || in_system_memory(target) || (data->lpDDSZ && (!depth || in_system_memory(depth)))) {
        data->ddrval = DDERR_CURRENTLYNOTAVAIL;
        return DDHAL_DRIVER_HANDLED;
    }
    c->render_target = target;
    c->depth_buffer = depth;
    if (depth) {
        DepthBufferGiven(c);
        c->DirtyBits |= dirty::DepthBuffer;
    }
    c->DirtyBits |= dirty::DepthControl | dirty::Stencil | dirty::Target;
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}
