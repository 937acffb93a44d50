// AddAttachedSurface, the four palette callbacks (the runtime does their work) and the palette
// lookup for colour keys of 8-bit surfaces.
#include "driver/core/core_callbacks.h"

namespace {
bool in_system_memory(const DDRAWI_DDRAWSURFACE_LCL* s) { return (s->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0; }
bool is_mip_level(const DDRAWI_DDRAWSURFACE_LCL* s) { return (s->ddsCaps.dwCaps & DDSCAPS_MIPMAP) != 0; }
std::uint32_t* words_at(FLATPTR a) { return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(a)); }
}  // namespace

// A mip level attached to a larger level in video memory moves directly behind that level's
// image, and its own block goes back to the heap; the level's address then names its new place.
DWORD WINAPI AddAttachedSurface(DDHAL_ADDATTACHEDSURFACEDATA* data) {
    DDRAWI_DDRAWSURFACE_LCL* surface = data->lpDDSurface;
    DDRAWI_DDRAWSURFACE_LCL* attached = data->lpSurfAttached;
    if (surface && attached && surface->lpGbl && attached->lpGbl && is_mip_level(surface) &&
        is_mip_level(attached) && !in_system_memory(surface) && !in_system_memory(attached) &&
        surface->lpGbl->wWidth >= attached->lpGbl->wWidth && surface->lpGbl->lPitch > 0 &&
        attached->lpGbl->lPitch > 0) {
        DDRAWI_DDRAWSURFACE_GBL* parent = surface->lpGbl;
        DDRAWI_DDRAWSURFACE_GBL* level = attached->lpGbl;
        const FLATPTR target = parent->fpVidMem + FLATPTR(parent->wHeight) * FLATPTR(parent->lPitch);
        const std::uint32_t words = std::uint32_t(level->wHeight) * std::uint32_t(level->lPitch) / 4;
        const std::uint32_t* from = words_at(level->fpVidMem);
        std::uint32_t* to = words_at(target);
        for (std::uint32_t i = 0; i < words; ++i) to[i] = from[i];
        DDHAL32_VidMemFree(data->lpDD, static_cast<int>(level->lpVidMemHeap), level->fpVidMem);
        level->fpVidMem = target;
    }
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
