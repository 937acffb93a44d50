// Unlock: gives back the window a lock used, writes a texture's new contents back into its
// stored form (texture_unlock.cpp), runs a motion-compensation client's requests, and for the
// applications that ask for it draws an overlay's picture onto the screen.
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/overlay_unlock.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_lock.h"
#include "driver/video/motion_comp.h"

namespace {

// The motion-compensation interface record's words that Unlock reads and writes.
namespace mci {
constexpr rec::Field<std::uint32_t, 0x2C> ListCount{};
constexpr rec::Field<std::uint32_t, 0x80> PictureFlags{};  // bit 1: a picture is ready to run
constexpr rec::Field<std::uint32_t, 0x9C> Requests{};      // bits 0-4: run, display, wait, composite before, after
}  // namespace mci


void run_motion_requests(DDRAWI_DDRAWSURFACE_LCL* s, SharedDriverData* sd) {
    void* mc = FlatBytes(sdd::McInterfaceRecord.get(sd));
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
    const DDPIXELFORMAT pf = SurfacePixelFormat(s, sd);
    if (HasCaps(s, DDSCAPS_TEXTURE)) UnlockTexture(s, node, LockBits(pf), sd);
    if (IsFourCC(pf, fourcc::MCZq)) run_motion_requests(s, sd);
    if ((sdd::AppCompatFlags.get(sd) & appcompat::OverlayUnlockThroughEngine) && HasCaps(s, DDSCAPS_OVERLAY))
        DrawOverlayOnScreen(data->lpDD, s, sd);
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
}
