// CreateSurface: the common start (overlay limit, capture detection, SurfaceNodes) and the
// choice of path.
#include "driver/core/core_callbacks.h"
#include "driver/core/register_access.h"
#include "driver/ddraw/busmaster_apps.h"
#include "driver/ddraw/create_surface_internal.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/level_record.h"
#include "driver/ddraw/surface.h"
#include "driver/video/streams.h"

namespace {

// MMIO offset of the primary stream's stride register.
constexpr std::uint32_t kPrimaryStreamStride = 0x81C8;

bool is_primary(const DDRAWI_DDRAWSURFACE_LCL* s) { return HasCaps(s, DDSCAPS_PRIMARYSURFACE); }

// Detects a capture application and starts the capture worker for it.
HRESULT detect_capture(SurfaceCreation& c) {
    SharedDriverData* sd = c.sd;
    const bool overlay = (c.caps & DDSCAPS_OVERLAY) != 0;
    const bool video_port = (c.caps & DDSCAPS_VIDEOPORT) != 0;
    // Flip and kernel-streaming capture are considered only for an overlay that is not a
    // video-port surface.
    if (overlay && !video_port) {
        c.flip_capture = (sdd::BusmasterCaptureFlips.get(sd) & 1) != 0;
        c.wdm_capture = GetModuleHandleA("KSWDMCAP.AX") != nullptr;
    }
    bool timer_capture = false;
    if ((sdd::HardwareFlags.get(sd) & hwflag::BusmasterCapture) && !video_port) {
        // While an earlier overlay holds the busmaster capture buffer, a further overlay is
        // refused.
        if ((sdd::AppCompatFlags.get(sd) & appcompat::BusmasterCaptureOverlay) && overlay) return DDERR_OUTOFVIDEOMEMORY;
        // A non-primary surface of an application listed under "Timer" also counts as capture.
        if (!is_primary(c.surface(0))) timer_capture = ApplicationListed("Timer");
    }
    // Any of the three marks the call as a capture application; CreateSurface clears the mark
    // again when the call ends.
    if (timer_capture || c.flip_capture || c.wdm_capture) {
        sdd::AppCompatFlags.set_bits(sd, appcompat::CaptureApplication);
        c.started_worker = StartCaptureWorker(sd);
        CaptureActive = 1;
    }
    return DD_OK;
}

// Every surface but a texture gets a node; a primary gets the library's primary node.
HRESULT give_nodes(SurfaceCreation& c) {
    // A non-texture surface asking for non-local video memory is refused.
    if (c.caps & DDSCAPS_NONLOCALVIDMEM) return DDERR_OUTOFVIDEOMEMORY;
    for (DWORD i = 0; i < c.data->dwSCnt; ++i) {
        DDRAWI_DDRAWSURFACE_LCL* s = c.surface(i);
        if (is_primary(s)) {
            // The primary node is reset for each primary created, so it keeps nothing from an
            // earlier primary.
            PrimarySurfaceNode = SurfaceNode{};
            SetSurfaceNode(s, &PrimarySurfaceNode);
            // With linear surfaces, the top bit of the primary stride register is cleared; a tiled
            // mode leaves it as it is.
            if (sdd::SurfacesTiled.get(c.sd) != 1)
                WriteMmio(c.sd, kPrimaryStreamStride, ReadMmio(c.sd, kPrimaryStreamStride) & ~0x80000000u);
            continue;
        }
        SurfaceNode* node = AllocSurfaceNode();
        if (!node) return E_OUTOFMEMORY;
        SetSurfaceNode(s, node);
    }
    return DD_OK;
}

// Texture nodes; the first texture surface in the system takes the texture scratch buffer.
HRESULT give_texture_nodes(SurfaceCreation& c) {
    for (DWORD i = 0; i < c.data->dwSCnt; ++i) {
        SurfaceNode* node = AllocSurfaceNode();
        if (!node) return E_OUTOFMEMORY;
        // Each texture surface gets a level record besides its node; if that fails, the node is
        // freed again.
        LevelRecord* record = NewLevelRecord(node);
        if (!record) {
            FreeSurfaceNode(node);
            return E_OUTOFMEMORY;
        }
        // The scratch buffer is allocated once, by the first texture that finds none, and then
        // kept.
        if (!TextureScratchBuffer) {
            TextureScratchBuffer = GlobalAlloc(GMEM_FIXED, kTextureScratchBytes);
            if (!TextureScratchBuffer) {
                std::uint32_t heap;
                LevelDestroyed(record, &heap);  // placed nowhere yet: no block to give back
                FreeSurfaceNode(node);
                return E_OUTOFMEMORY;
            }
        }
        node->texture_state = texstate::Initial;
        node->palette_block = 0;
        node->loaded_palette = 0;
        SetSurfaceNode(c.surface(i), node);
        ++TextureSurfaceCount;
    }
    return DD_OK;
}

bool list_usable(const DDHAL_CREATESURFACEDATA* data) {
    // Refuses a missing description or list, an empty list, and any entry or global part that is
    // null.
    if (!data->lpDDSurfaceDesc || !data->lplpSList || data->dwSCnt == 0) return false;
    for (DWORD i = 0; i < data->dwSCnt; ++i)
        if (!data->lplpSList[i] || !data->lplpSList[i]->lpGbl) return false;
    return true;
}

DWORD create(SurfaceCreation& c) {
    auto refuse = [&](HRESULT r) {
        c.data->ddRVal = r;
        return DDHAL_DRIVER_HANDLED;
    };
    // A second overlay is refused while one exists, reported as out of video memory.
    if ((c.caps & DDSCAPS_OVERLAY) && sdd::OverlayCount.get(c.sd) != 0) return refuse(DDERR_OUTOFVIDEOMEMORY);
    HRESULT r = detect_capture(c);
    if (r != DD_OK) return refuse(r);
    const bool texture = (c.caps & DDSCAPS_TEXTURE) != 0;
    r = texture ? give_texture_nodes(c) : give_nodes(c);
    if (r != DD_OK) return refuse(r);
    if (texture) return CreateTextures(c);
    // The driver places depth buffers itself only in a 16-bit mode; other depth buffers take the
    // generic path.
    if ((c.caps & DDSCAPS_ZBUFFER) && sdd::PrimaryBitCount.get(c.sd) == 16) return refuse(CreateDepthBuffers(c));
    return CreateOtherSurfaces(c);
}

}  // namespace

DWORD WINAPI CreateSurface(DDHAL_CREATESURFACEDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    // Missing driver data or an unusable list is answered as invalid parameters and still reported
    // as handled.
    if (!sd || !list_usable(data)) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    data->ddRVal = DD_OK;
    // The description's caps steer every path; the capture flags start false until detect_capture
    // sets them.
    SurfaceCreation c{data, sd, data->lpDDSurfaceDesc->ddsCaps.dwCaps, false, false};
    const DWORD result = create(c);
    // The capture mark holds for this call only, whichever way it ends; a worker this call
    // started for a creation that failed is stopped again.
    sdd::AppCompatFlags.clear_bits(sd, appcompat::CaptureApplication);
    if (c.started_worker && data->ddRVal != DD_OK) StopCaptureWorker();
    return result;
}

// Heaps 0 to count-1 are local, so with two local heaps the AGP heap is heap 2.
std::uint32_t NonLocalHeap(SharedDriverData* sd) { return sdd::LocalHeapCount.get(sd); }

int LoadedPaletteHeap(const SurfaceNode* node, SharedDriverData* sd) {
    return (node->texture_state & texstate::NonLocal) ? static_cast<int>(NonLocalHeap(sd)) : 0;
}

// The unsigned subtraction wraps, so adding the delta to a linear AGP address gives the device
// address even when the device base is the lower one.
std::uint32_t AgpDeviceDelta(SharedDriverData* sd) { return sdd::AgpHeapDevice.get(sd) - sdd::AgpHeapLinear.get(sd); }
