// The Direct3D vertex-buffer callbacks (handed out in no table): a vertex surface gets a pair of
// buffers in the AGP heap, which DrawPrimitives2 swaps between.
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/d3d/draw_prims2.h"
#include "driver/d3d/legacy_draw.h"

namespace {

// Caps bits that make the driver refuse a buffer: CanCreateD3DBuffer tests the first caps word and
// CreateD3DBuffer the second.
constexpr DWORD kRefusedCaps = 0x20 | 0x40;
// Byte offset of the caps word that follows dwCaps inside ddsCaps.
constexpr std::uint32_t kCaps2Offset = offsetof(DDSURFACEDESC, ddsCaps) + 4;

// The VB driver option gates every buffer callback; missing driver data counts as off.
bool buffers_on(SharedDriverData* sd) { return sd && (sdd::DriverOptions.get(sd) & opt::VB); }

// The description's second caps word, when the description is large enough to hold one.
DWORD second_caps(const DDSURFACEDESC* desc) {
    // A description too short to hold the word gives 0, so nothing past dwSize is read; memcpy
    // reads it without needing a typed field.
    if (!desc || desc->dwSize < kCaps2Offset + 4) return 0;
    DWORD caps2;
    std::memcpy(&caps2, reinterpret_cast<const std::uint8_t*>(desc) + kCaps2Offset, 4);
    return caps2;
}

// Walking pointer-to-pointer removes the head and inner records alike; a record that is not on the
// list leaves the list unchanged.
void unlink(D3DBufferRecord* r) {
    for (D3DBufferRecord** p = &D3DBufferList; *p; p = &(*p)->next)
        if (*p == r) {
            *p = r->next;
            return;
        }
}

// Frees only non-zero allocations, so a pair left half made by a failed second allocation is still
// released correctly.
void free_buffers(DDRAWI_DIRECTDRAW_GBL* dd, D3DBufferRecord* r) {
    for (int i = 0; i < 2; ++i)
        if (r->allocation[i]) DDHAL32_VidMemFree(dd, static_cast<int>(r->heap[i]), r->allocation[i]);
    HeapFree(D3DHeap, 0, r);
}

}  // namespace

DWORD WINAPI CanCreateD3DBuffer(DDHAL_CANCREATESURFACEDATA* data) {
    data->ddRVal = DD_OK;
    const DDSURFACEDESC* desc = data->lpDDSurfaceDesc;
    // HANDLED accepts the surface for this driver and NOTHANDLED leaves it to the runtime; ddRVal
    // is DD_OK either way.
    const bool ours = buffers_on(GetDriverData(data->lpDD)) && desc && !(desc->ddsCaps.dwCaps & kRefusedCaps);
    return ours ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED;
}

DWORD WINAPI CreateD3DBuffer(DDHAL_CREATESURFACEDATA* data) {
    SharedDriverData* sd = GetDriverData(data->lpDD);
    DDRAWI_DDRAWSURFACE_LCL* s = data->dwSCnt && data->lplpSList ? data->lplpSList[0] : nullptr;
    data->ddRVal = DD_OK;
    if (!buffers_on(sd) || (second_caps(data->lpDDSurfaceDesc) & kRefusedCaps) || !s || !s->lpGbl)
        return DDHAL_DRIVER_NOTHANDLED;
    const std::uint32_t pitch = sdd::ModePitch.get(sd);
    auto* r = static_cast<D3DBufferRecord*>(HeapAlloc(D3DHeap, HEAP_ZERO_MEMORY, sizeof(D3DBufferRecord)));
    // A zero pitch would divide by zero in the row count. A failed record allocation gives
    // E_OUTOFMEMORY, and a zero pitch gives DDERR_OUTOFVIDEOMEMORY.
    if (!r || pitch == 0) {
        if (r) HeapFree(D3DHeap, 0, r);
        data->ddRVal = r ? DDERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
        return DDHAL_DRIVER_HANDLED;
    }
    // The heap index just past the local heaps; chip addresses below are computed relative to the
    // AGP heap base.
    const int agp = static_cast<int>(sdd::LocalHeapCount.get(sd));
    // Enough rows for the surface size plus 32 bytes. For example, 4000 bytes at pitch 1024 gives
    // 4032 / 1024 = 3, plus 1, so 4 rows (4096 bytes).
    const DWORD rows = static_cast<DWORD>((std::uint64_t(s->lpGbl->dwLinearSize) + 32) / pitch + 1);
    for (int i = 0; i < 2; ++i) {
        const FLATPTR a = DDHAL32_VidMemAlloc(data->lpDD, agp, pitch, rows);
        if (!a) {
            free_buffers(data->lpDD, r);
            data->ddRVal = DDERR_OUTOFVIDEOMEMORY;
            return DDHAL_DRIVER_HANDLED;
        }
        r->allocation[i] = a;
        r->aligned[i] = a & ~31u;
        // Offset within the AGP heap rebased to the device-side heap address, with the low two
        // bits set.
        r->chip_address[i] = (a - sdd::AgpHeapLinear.get(sd) + sdd::AgpHeapDevice.get(sd)) | 3u;
        r->unused[i] = 0xFFFFFFFF;
        r->heap[i] = static_cast<std::uint32_t>(agp);
    }
    r->index = 0;
    r->next = D3DBufferList;
    D3DBufferList = r;
    // The record's address in dwReserved1 lets DestroyD3DBuffer find the record, and the surface
    // starts on buffer 0.
    s->lpGbl->dwReserved1 = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(r));
    s->lpGbl->fpVidMem = r->aligned[0];
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI DestroyD3DBuffer(DDHAL_DESTROYSURFACEDATA* data) {
    data->ddRVal = DD_OK;
    DDRAWI_DDRAWSURFACE_GBL* g = data->lpDDSurface ? data->lpDDSurface->lpGbl : nullptr;
    // Only a dwReserved1 that matches a record on the list is accepted; anything else, including
    // 0, is left to the runtime.
    D3DBufferRecord* r = g && buffers_on(GetDriverData(data->lpDD)) ? FindD3DBufferRecord(g->dwReserved1) : nullptr;
    if (!r) return DDHAL_DRIVER_NOTHANDLED;
    unlink(r);
    free_buffers(data->lpDD, r);
    g->dwReserved1 = 0;
    g->fpVidMem = 0;
    return DDHAL_DRIVER_HANDLED;
}

// Locking is left to the runtime, with DD_OK already in ddRVal.
DWORD WINAPI LockD3DBuffer(DDHAL_LOCKDATA* data) {
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
}

DWORD WINAPI UnlockD3DBuffer(DDHAL_UNLOCKDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
