// AddAttachedSurface, the four palette callbacks (the runtime does their work) and the palette
// lookup for colour keys of 8-bit surfaces.
#include "driver/core/core_callbacks.h"
#include "driver/ddraw/create_surface_internal.h"

namespace {
bool in_system_memory(const DDRAWI_DDRAWSURFACE_LCL* s) { return (s->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0; }
bool is_mip_level(const DDRAWI_DDRAWSURFACE_LCL* s) { return (s->ddsCaps.dwCaps & DDSCAPS_MIPMAP) != 0; }
std::uint32_t* words_at(FLATPTR a) { return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(a)); }
}  // namespace

// A mip level attached to a larger level in video memory moves into the block of that level's
// chain, at the place the chain's layout gives it, when the block has room for it there; its own
// block goes back to the heap and the level names its new place. Any other level stays where it
// is (the driver knows no room for it, or does not own its memory).
DWORD WINAPI AddAttachedSurface(DDHAL_ADDATTACHEDSURFACEDATA* data) {
    DDRAWI_DDRAWSURFACE_LCL* surface = data->lpDDSurface;
    DDRAWI_DDRAWSURFACE_LCL* attached = data->lpSurfAttached;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (sd && surface && attached && surface->lpGbl && attached->lpGbl && is_mip_level(surface) &&
        is_mip_level(attached) && !in_system_memory(surface) && !in_system_memory(attached) &&
        surface->lpGbl->wWidth >= attached->lpGbl->wWidth)
        MoveMipLevelIntoChain(sd, data->lpDD, surface, attached);
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
}

// The palette callbacks leave the work to the runtime.
template <typename Data>
DWORD leave_to_runtime(Data* data) {
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
}
DWORD WINAPI CreatePalette(DDHAL_CREATEPALETTEDATA* data) { return leave_to_runtime(data); }
DWORD WINAPI SetPalette(DDHAL_SETPALETTEDATA* data) { return leave_to_runtime(data); }
DWORD WINAPI DestroyPalette(DDHAL_DESTROYPALETTEDATA* data) { return leave_to_runtime(data); }
DWORD WINAPI SetEntries(DDHAL_SETENTRIESDATA* data) { return leave_to_runtime(data); }

std::uint32_t LookupPaletteColor(SharedDriverData* sd, std::uint32_t index) {
    const std::uint32_t palette = sdd::Palette8.get(sd);
    if (!palette) return 0;
    return words_at(palette)[index & 0xFF] & 0xFCFCFC;
}
