// DestroySurface: gives back what CreateSurface took. The driver frees only the blocks it took
// itself (a texture chain's block from its first level, a depth buffer's, a palette block, a
// capture buffer); every other surface's memory is the runtime's to free (not handled).
#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/ddraw/create_surface_internal.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/level_record.h"
#include "driver/ddraw/surface.h"
#include "driver/video/motion_comp.h"
#include "driver/video/streams.h"

namespace {

constexpr std::uint32_t kStreamsUnused = 1u << 5;  // CmdBufState +0x46: no overlay shown

// Tags the stream twice, straight to the port.
void tag_port_twice(SharedDriverData* sd) {
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    WriteCommandPort(CmdEventTag(tag));
    WriteCommandPort(CmdEventTag(tag));
    sdd::NextEventTag.put(sd, static_cast<std::uint16_t>(tag + 1));
}

void free_block(DDHAL_DESTROYSURFACEDATA* data, std::uint32_t heap, FLATPTR block) {
    if (block) DDHAL32_VidMemFree(data->lpDD, static_cast<int>(heap), block);
}

// The busmaster capture overlay's buffer, and the overlay count with the streams processor.
void destroy_overlay(DDHAL_DESTROYSURFACEDATA* data, SharedDriverData* sd, SurfaceNode* node) {
    if (node && (node->capture_flags & kCaptureSurface)) {
        node->capture_flags &= ~kCaptureSurface;
        tag_port_twice(sd);
        CaptureActive = 0;
        CaptureOverlayOffset = 0;
        StopCaptureWorker();
        free_block(data, node->heap_index, node->capture_buffer);
        node->capture_buffer = 0;
        FreeSurfaceNode(node);
        sdd::AppCompatFlags.clear_bits(sd, appcompat::BusmasterCaptureOverlay);
    }
    const std::uint16_t count = sdd::OverlayCount.get(sd);
    if (count != 0) {
        sdd::OverlayCount.put(sd, static_cast<std::uint16_t>(count - 1));
        if (count == 1) {
            PanelOverlayLeave(sd);
            StreamsOff(sd);
            PanelOverlayOrigin(sd);
        }
    }
    if (CmdBufState* cb = sdd::CmdBuf.get(sd)) cbs::DriverFlags.clear_bits(cb, kStreamsUnused);
}

DWORD destroy(DDHAL_DESTROYSURFACEDATA* data, SharedDriverData* sd) {
    DDRAWI_DDRAWSURFACE_LCL* s = data->lpDDSurface;
    auto handled = [&](HRESULT r) {
        data->ddRVal = r;
        return DDHAL_DRIVER_HANDLED;
    };
    CmdBufState* cb = sdd::CmdBuf.get(sd);
    if (!cb || cbs::VblankStartWait.get(cb) == 0) return handled(DDERR_WASSTILLDRAWING);

    const DWORD caps = s->ddsCaps.dwCaps;
    const bool texture = (caps & DDSCAPS_TEXTURE) != 0;
    SurfaceNode* node = SurfaceNodeOf(s);
    if (texture) {
        WriteCommandPort(CmdWait(0x01));
        tag_port_twice(sd);
        WaitForEngineIdle();
    }
    if (node && node->palette_block) {
        free_block(data, node->heap_index, node->palette_block);
        node->palette_block = 0;
    }
    if (node && node->loaded_palette) {
        free_block(data, static_cast<std::uint32_t>(LoadedPaletteHeap(node, sd)), node->loaded_palette);
        node->loaded_palette = 0;
    }
    if (node && node != &PrimarySurfaceNode) FreeSurfaceNode(node);

    if (node && node->depth_allocation) {
        free_block(data, node->heap_index, node->depth_allocation);
        if (sdd::DepthSurface.get(sd) == static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s))) {
            sdd::DepthSurface.put(sd, 0);
            sdd::DepthAllocation.put(sd, 0);
        }
        node->depth_allocation = 0;
        if (ZBufferCount) --ZBufferCount;
        return handled(DD_OK);
    }
    if (texture && node) {
        // The first level of a chain took the block; the runtime owns a texture it placed. The block
        // stays while any level that lies in it lives (made with the chain, made below it or moved
        // into it); the last to go frees it. Its locks and buffers end with it.
        std::uint32_t heap = 0;
        if (LevelRecord* r = LevelRecordOf(node))
            if (const FLATPTR block = LevelDestroyed(r, &heap)) free_block(data, heap, block);
        const bool driver_memory = node->owned_block != 0 || (node->texture_state & texstate::LaterLevel);
        node->owned_block = 0;
        if (TextureSurfaceCount && --TextureSurfaceCount == 0 && TextureScratchBuffer) {
            GlobalFree(TextureScratchBuffer);
            TextureScratchBuffer = nullptr;
        }
        if (driver_memory) return handled(DD_OK);
        data->ddRVal = DD_OK;
        return DDHAL_DRIVER_NOTHANDLED;
    }

    const std::uint32_t hw = sdd::HardwareFlags.get(sd);
    if ((caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER)) && (hw & hwflag::FlipSyncOwed)) {
        sdd::HardwareFlags.clear_bits(sd, hwflag::FlipSyncOwed);
        WriteCommandPort(CmdFlipSync);
    }
    if ((caps & DDSCAPS_BACKBUFFER) && (sdd::DriverOptions.get(sd) & opt::ATB) && AtbBlock) {
        DDHAL32_VidMemFree(data->lpDD, 0, AtbBlock);
        AtbBlock = 0;
        sdd::DriverOptions.clear_bits(sd, opt::ATB);
    }
    if (caps & DDSCAPS_OVERLAY) destroy_overlay(data, sd, node);
    if (IsFourCC(SurfacePixelFormat(s, sd), fourcc::MCZq)) return McDestroySurface(data);
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
}

}  // namespace

DWORD WINAPI DestroySurface(DDHAL_DESTROYSURFACEDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd || !data->lpDDSurface || !data->lpDDSurface->lpGbl) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    return destroy(data, sd);
}
