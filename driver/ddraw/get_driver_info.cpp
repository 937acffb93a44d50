// GetDriverInfo: the runtime's GUID queries after DriverInit, answered from static tables,
// records kept in SharedDriverData, or records built on the spot; and the two miscellaneous
// callbacks it hands out, GetHeapAlignment and UpdateNonLocalHeap.
#include <cstring>

#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/d3d/driver_data.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/video/video_callbacks.h"
#include "platform/ddraw/driver_info.h"

namespace {

// Casts a callback of any signature to LPVOID, so functions with different data types can fill the
// tables' pointer slots.
template <typename F>
LPVOID slot(F* fn) {
    return reinterpret_cast<LPVOID>(fn);
}

// Like the DirectDraw callback records, each table starts with its byte size and a flags word. The
// null slots are left unfilled.
const DDHAL_DDMISCELLANEOUSCALLBACKS kMiscCallbacks = {0x18, 6, nullptr, UpdateNonLocalHeap, GetHeapAlignment, nullptr};
const DDHAL_DDKERNELCALLBACKS kKernelCallbacks = {0x10, 3, slot(SyncSurfaceData), slot(SyncVideoPortData)};
const DDHAL_DDCOLORCONTROLCALLBACKS kColorControlCallbacks = {0xC, 1, slot(ColorControl)};
const DDHAL_DDVIDEOPORTCALLBACKS kVideoPortCallbacks = {
    0x48,
    0xFFBF,
    slot(CanCreateVideoPort),
    slot(CreateVideoPort),
    slot(FlipVideoPort),
    slot(GetVideoPortBandwidth),
    slot(GetVideoPortInputFormats),
    slot(GetVideoPortOutputFormats),
    nullptr,
    slot(GetVideoPortField),
    slot(GetVideoPortLine),
    slot(GetVideoPortConnectInfo),
    slot(DestroyVideoPort),
    slot(GetVideoPortFlipStatus),
    slot(UpdateVideoPort),
    slot(WaitForVideoPortSync),
    slot(GetVideoSignalStatus),
    slot(VideoPortColorControl),
};

// Sizes both the full path and the name. The name is a tail of the path, so it always fits.
constexpr DWORD kFileNameBytes = 1024;
// 0xCC is 204: word 204 / 32 = 6, bit 204 % 32 = 12, and 1 << 12 = 0x1000.
constexpr DWORD kSrcCopyRopWord = 6, kSrcCopyRopBit = 0x1000;  // raster operation 0xCC

// The running program's file name (no folder), "NOFILE" when it cannot be had.
void program_name(char (&name)[kFileNameBytes]) {
    char path[kFileNameBytes];
    const DWORD n = GetModuleFileNameA(nullptr, path, kFileNameBytes);
    // GetModuleFileNameA returns 0 on failure and the buffer size when it truncates, so either
    // case gives "NOFILE".
    if (n == 0 || n >= kFileNameBytes) {
        std::strcpy(name, "NOFILE");
        return;
    }
    const char* file = path;
    // Leaves `file` just past the last backslash, or at the whole path when there is none.
    for (DWORD i = 0; i < n; ++i)
        if (path[i] == '\\') file = path + i + 1;
    std::strcpy(name, file);
}

DWORD smaller(DWORD a, DWORD b) { return a < b ? a : b; }

// Copies the smaller of the expected size and the record's size; DD_OK.
void answer(DDHAL_GETDRIVERINFODATA* d, const void* record, DWORD size, DWORD actual) {
    // At most dwExpectedSize bytes are copied. A null lpvData or a zero count copies nothing, yet
    // the call still sets dwActualSize and DD_OK.
    const DWORD n = smaller(d->dwExpectedSize, size);
    if (d->lpvData && n) std::memcpy(d->lpvData, record, n);
    d->dwActualSize = actual;
    d->ddRVal = DD_OK;
}

// A record built on the spot: its dwSize is the size copied.
template <typename Record>
void answer_built(DDHAL_GETDRIVERINFODATA* d, Record r, bool actual_is_copied) {
    // Example: with an expected size of 16 and a 32-byte record, dwSize becomes 16 and 16 bytes
    // are copied. dwActualSize is 16 when actual_is_copied is set, else 32.
    r.dwSize = smaller(d->dwExpectedSize, sizeof(Record));
    answer(d, &r, sizeof(Record), actual_is_copied ? r.dwSize : sizeof(Record));
}

DDNONLOCALVIDMEMCAPS non_local_caps(SharedDriverData* sd) {
    DDNONLOCALVIDMEMCAPS caps{};
    // The caps word depends on tiled mode. Only the SRCCOPY raster-op bit is set, and every other
    // field stays zero.
    caps.dwNLVBCaps = sdd::SurfacesTiled.get(sd) == 1 ? 0x4403061 : 0x4000060;
    caps.dwNLVBRops[kSrcCopyRopWord] = kSrcCopyRopBit;
    return caps;
}

// The count and as much of the two depth formats as the buffer holds, nothing beyond it.
void answer_depth_formats(DDHAL_GETDRIVERINFODATA* d) {
    const D3DDepthFormats f = BuildDepthFormats();
    const DWORD n = smaller(d->dwExpectedSize, sizeof f);
    if (d->lpvData && n) std::memcpy(d->lpvData, &f, n);
    // Reports the full size of both formats, whatever was copied.
    d->dwActualSize = sizeof f;
    d->ddRVal = DD_OK;
}

bool is(const DDHAL_GETDRIVERINFODATA* d, const GUID& g) { return IsEqualGUID(d->guidInfo, g); }

}  // namespace

// Builds the program name on every call because the extended caps take it. A nonzero dwContext is
// taken as the SharedDriverData pointer; otherwise the global one is used.
DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA* d) {
    char name[kFileNameBytes];
    program_name(name);
    SharedDriverData* sd =
        d->dwContext ? reinterpret_cast<SharedDriverData*>(static_cast<std::uintptr_t>(d->dwContext)) : GlobalDriverData;
    // Preset so that an unrecognised GUID, or a Direct3D GUID refused below, returns
    // DDERR_CURRENTLYNOTAVAIL while still reported as handled.
    d->ddRVal = DDERR_CURRENTLYNOTAVAIL;
    if (!sd) return DDHAL_DRIVER_HANDLED;
    // Extended caps and depth formats are offered only at depths other than 8 bits per pixel.
    // Callbacks2 and Callbacks3 are offered at any depth.
    const bool direct3d_mode = sdd::BitsPerPixel.get(sd) != 8;
    if (is(d, GUID_NonLocalVidMemCaps)) {
        answer_built(d, non_local_caps(sd), true);
    } else if (is(d, GUID_D3DCallbacks2)) {
        answer_built(d, BuildD3DCallbacks2(), false);
    } else if (direct3d_mode && is(d, GUID_D3DExtendedCaps)) {
        answer_built(d, BuildExtendedCaps(sd, name), true);
    } else if (is(d, GUID_MiscellaneousCallbacks)) {
        answer(d, &kMiscCallbacks, sizeof kMiscCallbacks, sizeof kMiscCallbacks);
    } else if (is(d, GUID_VideoPortCallbacks)) {
        answer(d, &kVideoPortCallbacks, sizeof kVideoPortCallbacks, sizeof kVideoPortCallbacks);
    } else if (is(d, GUID_VideoPortCaps)) {
        // Copied out of the shared record into a local before answering.
        const DDVIDEOPORTCAPS caps = sdd::VideoPortCaps.get(sd);
        answer(d, &caps, sizeof caps, sizeof caps);
    } else if (is(d, GUID_KernelCallbacks)) {
        answer(d, &kKernelCallbacks, sizeof kKernelCallbacks, sizeof kKernelCallbacks);
    } else if (is(d, GUID_KernelCaps)) {
        const DDKERNELCAPS caps = sdd::KernelCaps.get(sd);
        answer(d, &caps, sizeof caps, sizeof caps);
    } else if (is(d, GUID_ColorControlCallbacks)) {
        answer(d, &kColorControlCallbacks, sizeof kColorControlCallbacks, sizeof kColorControlCallbacks);
    } else if (is(d, GUID_D3DParseUnknownCommandCallback)) {
        // Here lpvData carries the runtime's callback pointer, kept truncated to 32 bits. Nothing
        // is copied back and dwActualSize is left as given.
        sdd::ParseUnknownCommand.put(sd, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(d->lpvData)));
        d->ddRVal = DD_OK;
    } else if (is(d, GUID_D3DCallbacks3)) {
        answer_built(d, BuildD3DCallbacks3(), false);
    } else if (direct3d_mode && is(d, GUID_ZPixelFormats)) {
        answer_depth_formats(d);
    }
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI GetHeapAlignment(DDHAL_GETHEAPALIGNMENTDATA* data) {
    SharedDriverData* sd = GlobalDriverData;
    // Only local heaps (index below LocalHeapCount) are filled in. Any other heap keeps what it
    // had but still gets DD_OK.
    if (sd && data->dwHeap < sdd::LocalHeapCount.get(sd)) {
        HEAPALIGNMENT& a = data->Alignment;
        a.ddsCaps.dwCaps = DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_OVERLAY | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER;
        // Tiled mode needs a 2048-byte start alignment for these kinds. Overlays keep an 8-byte
        // start in every mode, and every pitch alignment is 8.
        const DWORD start = sdd::SurfacesTiled.get(sd) == 1 ? 2048 : 8;
        a.Offscreen = a.Texture = a.ZBuffer = a.FlipTarget = SURFACEALIGNMENT{start, 8};
        a.Overlay = SURFACEALIGNMENT{8, 8};
    }
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI UpdateNonLocalHeap(DDHAL_UPDATENONLOCALHEAPDATA* data) {
    SharedDriverData* sd = GetDriverData(data->lpDD);
    // The nonlocal heap is the one whose index equals LocalHeapCount, the first after the local
    // heaps. Its GART linear and device addresses are kept for later use.
    if (sd && data->dwHeap == sdd::LocalHeapCount.get(sd)) {
        sdd::AgpHeapLinear.put(sd, data->fpGARTLin);
        sdd::AgpHeapDevice.put(sd, data->fpGARTDev);
    }
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}
