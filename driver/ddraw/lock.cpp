// Lock: a processor pointer to a surface. Tiled surfaces are reached through a de-tiling window
// (an aperture that reads the surface's tiled layout as lines); textures are handed out as their
// storage allows (texture_lock.cpp), the larger tiled ones through the tiling window;
// motion-compensation surfaces hand out their interface record.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/core/register_access.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/level_record.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_lock.h"
#include "driver/ddraw/tiling_window.h"

namespace {

// kWindowA and kWindowB program the two general windows seen at kApertureA and kApertureB above
// VideoMemoryBase. kDepthWindow pairs with kDepthAperture.
constexpr std::uint32_t kWindowA = 0x48C44, kWindowB = 0x48C48, kDepthWindow = 0x48C4C;
constexpr std::uint32_t kApertureA = 0x3000000, kApertureB = 0x4000000, kDepthAperture = 0x5000000;
constexpr std::uint32_t kDisplayAperture = 0x2000000;
constexpr std::uint32_t kMcInterfaceState = 8;  // the interface record's third word

// NOTHANDLED paths return with DD_OK, leaving the runtime to lock the surface itself.
DWORD answer(DDHAL_LOCKDATA* d, HRESULT r, DWORD handled) {
    d->ddRVal = r;
    return handled;
}
DWORD handled_at(DDHAL_LOCKDATA* d, std::uint32_t address) {
    d->lpSurfData = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address));
    return answer(d, DD_OK, DDHAL_DRIVER_HANDLED);
}

// A general window: the one this surface holds, else a free one (the alternation's first), else
// the alternation's.
int general_window(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_GBL* g) {
    // An owner match comes first, so relocking a surface reuses its window. With LastLockWindow 1
    // the preferred window is 0. If 0 belongs to another surface and 1 is free, 1 is chosen. If
    // both belong to others, window 0 is reprogrammed and its previous owner's mapping is
    // replaced.
    for (int w = 0; w < 2; ++w)
        if (WindowOwner[w] == g) return w;
    const int preferred = sdd::LastLockWindow.get(sd) != 0 ? 0 : 1;
    if (!WindowOwner[preferred]) return preferred;
    if (!WindowOwner[1 - preferred]) return 1 - preferred;
    return preferred;
}

// Windows over tiled surfaces (tiled mode only).
DWORD lock_window(DDHAL_LOCKDATA* d, SharedDriverData* sd, SurfaceNode* node, std::uint32_t bits) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    if (HasCaps(s, DDSCAPS_OVERLAY)) {
        // Only capture overlays are handled: their size and address go into the capture globals,
        // and the capture buffer is handed out.
        if (!node || !(node->capture_flags & kCaptureSurface)) return answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
        CaptureBufferSize = node->capture_size;
        CaptureBufferAddress = node->capture_address;
        return handled_at(d, node->capture_buffer);
    }
    if (node && node->saved_vidmem == 0) node->saved_vidmem = g->fpVidMem;
    const std::uint32_t own = node && node->saved_vidmem ? node->saved_vidmem : g->fpVidMem;
    const std::uint32_t base = sdd::VideoMemoryBase.get(sd);
    const std::uint32_t word = TilingWindowWord(own - base, g->wWidth, bits);
    const std::uint32_t pitch = sdd::DetileApertureStride.get(sd);
    std::uint32_t address;
    if (HasCaps(s, DDSCAPS_TEXTURE)) {
        // A texture lock is recorded through the window path, and its pitch becomes the window's
        // line length rather than the aperture stride.
        LevelLocked(LevelRecordOf(node), node, LockPath::Window);
        SelectTilingWindow(sd, word);
        g->lPitch = static_cast<LONG>(WindowLineBytes(word));
        address = TilingWindowBase(sd) + LockRectOffset(d, WindowLineBytes(word), bits);
    } else if (HasCaps(s, DDSCAPS_ZBUFFER)) {
        WriteMmio(sd, kDepthWindow, word);
        address = base + kDepthAperture + LockRectOffset(d, pitch, bits);
    } else if ((HasCaps(s, DDSCAPS_VISIBLE) || HasCaps(s, DDSCAPS_PRIMARYSURFACE)) && (word & 0xFFFFF) == 0) {
        address = base + kDisplayAperture + LockRectOffset(d, pitch, bits);
    } else if (HasCaps(s, DDSCAPS_NONLOCALVIDMEM)) {
        return answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
    } else {
        const int w = general_window(sd, g);
        WindowOwner[w] = g;
        WriteMmio(sd, w == 0 ? kWindowA : kWindowB, word);
        // Recording the window just used makes the next free choice prefer the other one.
        sdd::LastLockWindow.put(sd, w == 0 ? 0 : 1);
        address = base + (w == 0 ? kApertureA : kApertureB) + LockRectOffset(d, pitch, bits);
    }
    if (sdd::DriverOptions.get(sd) & opt::TP) g->fpVidMem = address;
    return handled_at(d, address);
}

DWORD lock(DDHAL_LOCKDATA* d, SharedDriverData* sd) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const DDRAWI_DIRECTDRAW_GBL* dd = g->lpDD ? g->lpDD : d->lpDD;
    // A surface from an earlier display mode is refused with DDERR_WRONGMODE.
    if (dd && dd->dwModeStamp != sdd::ModeStamp.get(sd)) return answer(d, DDERR_WRONGMODE, DDHAL_DRIVER_HANDLED);
    const DDPIXELFORMAT pf = SurfacePixelFormat(s, sd);
    const std::uint32_t bits = LockBits(pf);
    const bool texture = HasCaps(s, DDSCAPS_TEXTURE);
    if (HasCaps(s, DDSCAPS_3DDEVICE) && !texture && sdd::AntiAliasActive.get(sd) != 0 &&
        (sdd::AppCompatFlags.get(sd) & appcompat::AntiAliasFlipped))
        sdd::AppCompatFlags.set_bits(sd, appcompat::AntiAliasTargetTouched);
    const bool tiled_mode = sdd::SurfacesTiled.get(sd) == 1;
    // The pitch becomes linear, for example 640 texels at 16 bits give 1280 bytes.
    if (tiled_mode && HasCaps(s, DDSCAPS_NONLOCALVIDMEM)) g->lPitch = static_cast<LONG>(g->wWidth * bits / 8);
    // Motion-compensation surfaces get 2 written into the interface record and its address handed
    // out, before any engine flush or wait. Without a record the lock fails with
    // DDERR_CURRENTLYNOTAVAIL.
    if (IsFourCC(pf, fourcc::MCZq)) {
        const std::uint32_t record = sdd::McInterfaceRecord.get(sd);
        if (!record) return answer(d, DDERR_CURRENTLYNOTAVAIL, DDHAL_DRIVER_HANDLED);
        rec::put<std::uint32_t>(reinterpret_cast<void*>(static_cast<std::uintptr_t>(record)), kMcInterfaceState, 2);
        return handled_at(d, record);
    }
    if (sdd::DriverOptions.get(sd) & opt::ICD) {
        auto* icd = reinterpret_cast<IcdShareRecord*>(static_cast<std::uintptr_t>(sdd::IcdShare.get(sd)));
        // While the share record's busy bit is set, the call yields and returns
        // DDERR_WASSTILLDRAWING for the caller to retry. Otherwise reload is set to all ones.
        if (icd && (__atomic_load_n(&icd->busy, __ATOMIC_SEQ_CST) & 1u)) {
            Sleep(0);
            return answer(d, DDERR_WASSTILLDRAWING, DDHAL_DRIVER_HANDLED);
        }
        if (icd) icd->reload = 0xFFFFFFFFu;
    }
    // The command buffer is kicked and the engine drained before any pointer is handed out, so the
    // processor does not meet pending engine writes.
    CmdBufKick(sd);
    WaitForEngineIdle();
    WaitIdleOnEarlyLock(s, sd);
    SurfaceNode* node = SurfaceNodeOf(s);
    DWORD handled;
    // LockTexture returns true when it settled the lock, with the return code in `handled`.
    // Otherwise the texture falls through to the general paths.
    if (texture && LockTexture(d, sd, node, bits, &handled)) return handled;
    // In tiled mode every remaining surface goes through a window. In linear mode only capture
    // surfaces are handled here.
    if (tiled_mode) return lock_window(d, sd, node, bits);
    if (node && (node->capture_flags & kCaptureSurface)) return handled_at(d, node->capture_buffer);
    return answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
}

}  // namespace

DWORD WINAPI Lock(DDHAL_LOCKDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    // A missing driver record, surface or global record is handled with DDERR_INVALIDPARAMS.
    if (!sd || !data->lpDDSurface || !data->lpDDSurface->lpGbl) return answer(data, DDERR_INVALIDPARAMS, DDHAL_DRIVER_HANDLED);
    return lock(data, sd);
}
