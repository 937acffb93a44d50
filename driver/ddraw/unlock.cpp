// Unlock: gives back the window a lock used, loads a texture again from the image the
// application changed (the scratch buffer, a lock buffer, or the texture's own memory while it
// holds the application's image), runs a motion-compensation client's requests, and for the
// applications that ask for it draws an overlay's picture onto the screen.
#include <cstring>

#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/overlay_unlock.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_load.h"
#include "driver/video/motion_comp.h"

namespace {

// The motion-compensation interface record's words that Unlock reads and writes.
namespace mci {
constexpr rec::Field<std::uint32_t, 0x2C> ListCount{};
constexpr rec::Field<std::uint32_t, 0x80> PictureFlags{};  // bit 1: a picture is ready to run
constexpr rec::Field<std::uint32_t, 0x9C> Requests{};      // bits 0-4: run, display, wait, composite before, after
}  // namespace mci

void* flat(std::uint32_t p) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(p)); }

// Loads the texture from `image` (the application's image of it) through a copy of its records.
void reload(DDRAWI_DDRAWSURFACE_LCL* s, const void* image, std::uint32_t pitch, SharedDriverData* sd) {
    DDRAWI_DDRAWSURFACE_GBL gbl = *s->lpGbl;
    DDRAWI_DDRAWSURFACE_LCL lcl = *s;
    lcl.lpGbl = &gbl;
    gbl.fpVidMem = static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(image));
    gbl.lPitch = static_cast<LONG>(pitch);
    LoadTextureFromSurface(&lcl, s, sd);
}

void unlock_texture(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, SharedDriverData* sd) {
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    std::uint32_t pitch, rows;
    if (!node || !ApplicationImage(s, sd, &pitch, &rows)) return;
    const std::uint32_t state = node->texture_state;
    node->texture_state &= ~texstate::LockedThroughWindow;
    if (state & texstate::LockedThroughWindow) return;  // written in place through the window
    if (state & texstate::LockedThroughScratch) {
        reload(s, GlobalLock(TextureScratchBuffer), pitch, sd);
        node->texture_state &= ~texstate::LockedThroughScratch;
        ScratchLockCount = 0;
        return;
    }
    if (const std::uint8_t* buffer = LockBufferOf(g)) {
        reload(s, buffer, pitch, sd);
        ReleaseLockBuffer(g);
        return;
    }
    // The texture's memory holds the application's image only while nothing was loaded into it.
    const bool d3d = HasCaps(s, DDSCAPS_3DDEVICE) || (sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive);
    if (!d3d || (state & texstate::LoadedFromSurface)) return;
    const std::uint32_t bytes = pitch * rows;
    auto* copy = SurfaceHeap ? static_cast<std::uint8_t*>(HeapAlloc(SurfaceHeap, HEAP_ZERO_MEMORY, bytes)) : nullptr;
    if (!copy) return;  // the image stays in the texture's memory, as the application left it
    std::memcpy(copy, flat(g->fpVidMem), bytes);
    reload(s, copy, pitch, sd);
    HeapFree(SurfaceHeap, 0, copy);
}

void run_motion_requests(DDRAWI_DDRAWSURFACE_LCL* s, SharedDriverData* sd) {
    void* mc = flat(sdd::McInterfaceRecord.get(sd));
    if (!mc) return;
    const std::uint32_t requests = mci::Requests.get(mc);
    if ((requests & 0x01) && (mci::PictureFlags.get(mc) & 0x02)) McRunPicture(sd);
    if (requests & 0x08) McComposite(sd);
    if (requests & 0x02) McDisplayPicture(sd, s);
    if (requests & 0x04) McWaitIdle(sd);
    if (requests & 0x10) McComposite(sd);
    mci::ListCount.put(mc, 0);
    mci::Requests.put(mc, requests & 0x03);
}

}  // namespace

DWORD WINAPI Unlock(DDHAL_UNLOCKDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    DDRAWI_DDRAWSURFACE_LCL* s = data->lpDDSurface;
    if (!sd || !s || !s->lpGbl) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    sdd::LastLockWindow.put(sd, 0);
    for (const DDRAWI_DDRAWSURFACE_GBL*& owner : WindowOwner)
        if (owner == g) owner = nullptr;
    SurfaceNode* node = SurfaceNodeOf(s);
    if (node && node->saved_vidmem) {
        g->fpVidMem = node->saved_vidmem;
        node->saved_vidmem = 0;
    }
    if (HasCaps(s, DDSCAPS_TEXTURE)) unlock_texture(s, node, sd);
    if (IsFourCC(SurfacePixelFormat(s, sd), fourcc::MCZq)) run_motion_requests(s, sd);
    if ((sdd::AppCompatFlags.get(sd) & appcompat::OverlayUnlockThroughEngine) && HasCaps(s, DDSCAPS_OVERLAY))
        DrawOverlayOnScreen(data->lpDD, s, sd);
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
}
