// Depth buffers in a 16-bit display mode: the driver takes their block itself, 2048-aligned,
// from the second local heap first when the display driver allows it.
#include "driver/core/driver_globals.h"
#include "driver/ddraw/create_surface_internal.h"
#include "driver/ddraw/surface.h"

namespace {

constexpr std::uint32_t kDepthAlign = 2048;

// Rounds up to a multiple of unit: round_up(100, 64) gives 128.
std::uint32_t round_up(std::uint32_t v, std::uint32_t unit) { return (v + unit - 1) / unit * unit; }

struct DepthLayout {
    std::uint32_t bits, width, height, stride, line;
};

// Whole 128-byte line units across, whole 16-line bands down; false for a depth of no whole
// bytes that divide 128.
bool layout_of(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* s, DepthLayout* out) {
    const std::uint32_t bits = SurfacePixelFormat(s, sd).dwRGBBitCount;
    const std::uint32_t b = bits / 8;
    // A depth under 8 bits gives b of 0, and a 24-bit depth gives 3, which does not divide 128;
    // both are refused.
    if (b == 0 || 128 % b != 0) return false;
    // At 16 bits a 128-byte line unit holds 64 texels, so a width of 100 becomes 128 (and a height
    // of 100 becomes 112 below).
    const std::uint32_t width = round_up(s->lpGbl->wWidth, 128 / b);
    const std::uint32_t stride = TiledStrideClass(width, bits);
    // Tiled, a line takes its texels' bytes; linear, the engine steps by the stride class.
    const std::uint32_t line = sdd::SurfacesTiled.get(sd) == 1 ? b * width : stride;
    *out = DepthLayout{bits, width, round_up(s->lpGbl->wHeight, 16), stride, line};
    return true;
}

HRESULT create_one(SurfaceCreation& c, DDRAWI_DDRAWSURFACE_LCL* s) {
    SharedDriverData* sd = c.sd;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    SurfaceNode* node = SurfaceNodeOf(s);
    DepthLayout l{};
    // A surface without a node is refused with the same pixel-format error.
    if (!layout_of(sd, s, &l) || !node) return DDERR_INVALIDPIXELFORMAT;
    const std::uint32_t height = l.height, stride = l.stride, line = l.line;
    if (WiderThanStrideClass(l.width, l.bits)) return DDERR_OUTOFVIDEOMEMORY;
    std::uint64_t size;
    // With anti-aliasing, the lines scale by both factors: a 256-byte line, height 480 and scales
    // of 2 by 2 give 1920 lines, or 491520 bytes. A result outside 0 to 2^32 becomes all ones,
    // which the check below refuses.
    if (sdd::AntiAliasActive.get(sd) != 0) {
        const float lines = sdd::AntiAliasScaleX.get(sd) * sdd::AntiAliasScaleY.get(sd) * static_cast<float>(height);
        const double bytes = static_cast<double>(line) * static_cast<double>(lines);
        size = bytes > 0 && bytes < 4294967296.0 ? static_cast<std::uint64_t>(bytes) : ~std::uint64_t(0);
    } else {
        size = std::uint64_t(line) * height;
    }
    // The extra 2048 bytes leave room to move the start up to the next 2048-byte boundary.
    if (size + kDepthAlign > 0xFFFFFFFFu) return DDERR_OUTOFVIDEOMEMORY;

    const bool second_heap = (sdd::HardwareFlags.get(sd) & hwflag::SecondHeapDisplayBuffers) != 0;
    // With the flag set, the second local heap is tried first and heap 0 second; without it, only
    // heap 0 is tried.
    const int heaps[2] = {second_heap ? 1 : 0, 0};
    FLATPTR raw = 0;
    int heap = 0;
    for (int i = 0; i < (second_heap ? 2 : 1) && !raw; ++i) {
        heap = heaps[i];
        raw = DDHAL32_VidMemAlloc(c.data->lpDD, heap, static_cast<DWORD>(size + kDepthAlign), 1);
    }
    if (!raw) return DDERR_OUTOFVIDEOMEMORY;

    // Up to 2047 bytes are skipped here: a block at 0x1234 starts the buffer at 0x1800. The
    // unaligned address is what the node and the driver data keep.
    g->fpVidMem = round_up(raw, kDepthAlign);
    // dwBlockSizeX carries the index of the heap the block came from.
    g->dwBlockSizeX = static_cast<DWORD>(heap);
    node->depth_allocation = raw;
    node->heap_index = static_cast<std::uint32_t>(heap);
    node->stride_class = stride;
    SetLocalVideoMemory(s);
    g->lPitch = static_cast<LONG>(stride);
    c.data->lpDDSurfaceDesc->lPitch = static_cast<LONG>(stride);
    c.data->lpDDSurfaceDesc->dwFlags |= DDSD_PITCH;
    sdd::DepthAllocation.put(sd, raw);
    sdd::DepthSurface.put(sd, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s)));
    ++ZBufferCount;
    return DD_OK;
}

}  // namespace

// The bytes of one depth buffer as laid out, without the anti-aliasing scale or the alignment
// slack; 0 for a depth the layout refuses.
std::uint64_t DepthBufferBytes(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* s) {
    DepthLayout l{};
    return layout_of(sd, s, &l) ? std::uint64_t(l.line) * l.height : 0;
}

HRESULT CreateDepthBuffers(SurfaceCreation& c) {
    // Stops at the first surface that fails and returns its error; later surfaces are not tried.
    for (DWORD i = 0; i < c.data->dwSCnt; ++i) {
        const HRESULT r = create_one(c, c.surface(i));
        if (r != DD_OK) return r;
    }
    return DD_OK;
}
