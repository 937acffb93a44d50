// Placeholders for what the DirectDraw area still lacks: Lock and Unlock, the engine stretch and raster-operation blits, and the texture load. Each callback leaves the work
// to the runtime (not handled); the engine stretch fails, so Blt answers E_NOTIMPL; the texture
// load writes nothing. The surface colour key that goes with the texture load already answers
// the surface's source-blit key.
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/rop_blt.h"
#include "driver/ddraw/texture_load.h"

// Lock and Unlock.
DWORD WINAPI Lock(DDHAL_LOCKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI Unlock(DDHAL_UNLOCKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Engine stretch and raster-operation blits.
std::uint32_t EngineStretchBlt(DDHAL_BLTDATA*, std::uint32_t) { return 1; }
DWORD RopBlt(DDHAL_BLTDATA* data) {
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
}
// Texture load from a surface.
void LoadTextureFromSurface(DDRAWI_DDRAWSURFACE_LCL*, DDRAWI_DDRAWSURFACE_LCL*, SharedDriverData*) {}
std::uint32_t SurfaceColorKey(const DDRAWI_DDRAWSURFACE_LCL* surface, DWORD* low, DWORD* high) {
    if (!surface || !(surface->dwFlags & DDRAWISURF_HASCKEYSRCBLT)) return 0;
    *low = surface->ddckCKSrcBlt.dwLowValue;
    *high = surface->ddckCKSrcBlt.dwHighValue;
    return 1;
}
