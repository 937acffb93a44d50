// The oversampled colour buffer of full-scene anti-aliasing: the target's lines times the
// oversampling factor, and the 16-bit depth buffer enlarged to the same line count.
//
// The buffer holds the target's own pixels (4 bytes for a 32-bit target on the 16-bit display).
// The depth buffer may be larger than the target it is enlarged for, and it keeps its new block
// after anti-aliasing ends, so that block always holds the depth buffer's own lines times the
// factor: a small target never leaves it in a block smaller than its surface.
#include <algorithm>
#include <cstring>

#include "common/reset.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/emitters.h"
#include "driver/d3d/oversampled_surface.h"
#include "driver/d3d/scene.h"
#include "driver/ddraw/surface.h"

namespace {

constexpr std::uint32_t kAlign = 2048;
constexpr std::uint32_t kMaxWidth = 640;

// Bytes of the buffer in use (library-wide, like the record's anti-aliasing words).
std::uint32_t OversampledBytes = 0;

std::uint32_t round_up(std::uint32_t v, std::uint32_t unit) { return (v + unit - 1) / unit * unit; }

DDRAWI_DDRAWSURFACE_GBL* target_of(D3DContext* c) { return c->render_target ? c->render_target->lpGbl : nullptr; }

// Bytes of the oversampled buffer for a target: lines x factor, rows of the width rounded up to
// 64 pixels of `pixel` bytes.
std::uint64_t buffer_bytes(const DDRAWI_DDRAWSURFACE_GBL* t, std::uint32_t factor, std::uint32_t pixel) {
    return std::uint64_t(t->wHeight) * round_up(t->wWidth, 64) * pixel * factor;
}

// Bytes a pixel of the context's target takes in the buffer: 2 up to 16 bits, 4 above.
std::uint32_t pixel_bytes(D3DContext* c) {
    return SurfacePixelFormat(c->render_target, OwnerOf(c)).dwRGBBitCount > 16 ? 4 : 2;
}

// True when the buffer in use holds the context's target.
bool fits(D3DContext* c) {
    const DDRAWI_DDRAWSURFACE_GBL* t = target_of(c);
    return t && t->wWidth <= kMaxWidth &&
           buffer_bytes(t, sdd::OversampleFactor.get(OwnerOf(c)), pixel_bytes(c)) <= OversampledBytes;
}

// The current 16-bit depth buffer the library allocated itself (null when none).
DDRAWI_DDRAWSURFACE_LCL* current_depth(SharedDriverData* sd) {
    if (!sdd::DepthSurface.get(sd) || !sdd::DepthAllocation.get(sd)) return nullptr;
    return reinterpret_cast<DDRAWI_DDRAWSURFACE_LCL*>(static_cast<std::uintptr_t>(sdd::DepthSurface.get(sd)));
}

void mark_every_context(SharedDriverData* sd, std::uint32_t bits) {
    for (D3DContext* c = ContextListHead(sd); c; c = c->next) c->DirtyBits |= bits;
}

// The depth buffer takes `raw` from `heap`; every context sends its depth-buffer register again,
// as any of them may draw on it.
void take_block(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* z, SurfaceNode* node, FLATPTR raw, int heap) {
    z->lpGbl->fpVidMem = round_up(raw, kAlign);
    z->lpGbl->dwBlockSizeX = static_cast<DWORD>(heap);
    node->depth_allocation = raw;
    node->heap_index = static_cast<std::uint32_t>(heap);
    sdd::DepthAllocation.put(sd, raw);
    mark_every_context(sd, dirty::DepthBuffer);
}

// Gives the depth buffer its normal size again in `heap`. When even that fails the buffer is
// lost: it has no memory, and the record no longer names it; every context recomputes its depth
// and stencil registers, so that none tests or writes the block given back.
void restore_depth(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd, DDRAWI_DDRAWSURFACE_LCL* z, SurfaceNode* node,
                   std::uint32_t normal_bytes, int heap) {
    const FLATPTR raw = DDHAL32_VidMemAlloc(dd, heap, normal_bytes, 1);
    if (raw) {
        take_block(sd, z, node, raw, heap);
        return;
    }
    z->lpGbl->fpVidMem = 0;
    node->depth_allocation = 0;
    sdd::DepthSurface.put(sd, 0);
    sdd::DepthAllocation.put(sd, 0);
    if (ZBufferCount) --ZBufferCount;
    mark_every_context(sd, dirty::DepthBuffer | dirty::DepthControl | dirty::Stencil);
}

}  // namespace

const DDRAWI_DDRAWSURFACE_LCL* OversampledSurface = nullptr;

bool OversampledBufferServesSurface(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* surface) {
    return sdd::AntiAliasActive.get(sd) != 0 && surface && surface == OversampledSurface;
}

bool OversampledBufferServes(D3DContext* c) {
    return OversampledBufferServesSurface(OwnerOf(c), c->render_target) && fits(c);
}

bool OversampledSurfaceDrawnByOthers(D3DContext* c) {
    for (D3DContext* other = ContextListHead(OwnerOf(c)); other; other = other->next)
        if (other != c && other->render_target == OversampledSurface) return true;
    return false;
}

std::uint32_t AllocOversampledBuffer(D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    if (!(sdd::DriverOptions.get(sd) & opt::OS)) return 0;
    if (sdd::AntiAliasBuffer.get(sd) != 0) return 1;
    DDRAWI_DDRAWSURFACE_GBL* t = target_of(c);
    if (!t || t->wWidth > kMaxWidth || sdd::PrimaryBitCount.get(sd) != 16) return 0;
    DDRAWI_DDRAWSURFACE_LCL* z = current_depth(sd);
    SurfaceNode* node = z ? SurfaceNodeOf(z) : nullptr;
    if (z && (!node || SurfacePixelFormat(z, sd).dwRGBBitCount != 16)) return 0;
    // A depth buffer the record does not name (the current one was destroyed after it was made)
    // cannot be enlarged, and its block would not hold the oversampled lines.
    if (!z && ZBufferCount != 0) return 0;

    const std::uint32_t factor = sdd::OversampleFactor.get(sd);
    sdd::AntiAliasScaleX.put(sd, 1.0f);
    sdd::AntiAliasScaleY.put(sd, static_cast<float>(factor));
    const std::uint64_t size = buffer_bytes(t, factor, pixel_bytes(c));
    if (size + kAlign > 0xFFFFFFFFu) return 0;
    const auto bytes = static_cast<std::uint32_t>(size + kAlign);
    // The depth buffer: 16-bit lines of the target times the factor, and never less than its own
    // lines times the factor; given back, its own normal size.
    const std::uint64_t own = z ? DepthBufferBytes(sd, z) : 0;
    const std::uint64_t enlarged = std::max(buffer_bytes(t, factor, 2), own * factor);
    if (enlarged + kAlign > 0xFFFFFFFFu || own + kAlign > 0xFFFFFFFFu) return 0;
    const auto depth_bytes = static_cast<std::uint32_t>(enlarged + kAlign);
    const auto normal_bytes = static_cast<std::uint32_t>(own + kAlign);
    DDRAWI_DIRECTDRAW_GBL* dd = t->lpDD;

    int old_heap = 0;
    if (z) {
        old_heap = static_cast<int>(node->heap_index);
        DDHAL32_VidMemFree(dd, old_heap, node->depth_allocation);
        const int first = (sdd::HardwareFlags.get(sd) & hwflag::SecondHeapDisplayBuffers) ? 1 : 0;
        FLATPTR raw = DDHAL32_VidMemAlloc(dd, first, depth_bytes, 1);
        int heap = first;
        if (!raw && first != 0) raw = DDHAL32_VidMemAlloc(dd, heap = 0, depth_bytes, 1);
        if (!raw) {
            restore_depth(sd, dd, z, node, normal_bytes, old_heap);
            return 0;
        }
        take_block(sd, z, node, raw, heap);
    }
    FLATPTR block = 0;
    int heap = 0;
    for (std::uint32_t h = 0; h < sdd::LocalHeapCount.get(sd) && !block; ++h)
        block = DDHAL32_VidMemAlloc(dd, heap = static_cast<int>(h), bytes, 1);
    if (!block) {
        if (z) {
            DDHAL32_VidMemFree(dd, static_cast<int>(node->heap_index), node->depth_allocation);
            restore_depth(sd, dd, z, node, normal_bytes, old_heap);
        }
        return 0;
    }
    sdd::AntiAliasAllocation.put(sd, block);
    sdd::AntiAliasHeap.put(sd, static_cast<std::uint32_t>(heap));
    sdd::AntiAliasBuffer.put(sd, round_up(block, kAlign));
    OversampledBytes = static_cast<std::uint32_t>(size);
    OversampledSurface = c->render_target;
    mark_every_context(sd, dirty::Target);
    std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(block)), 0, bytes);
    return 1;
}

void ReleaseOversampledBuffer(SharedDriverData* sd, D3DContext* c) {
    if (sdd::AntiAliasAllocation.get(sd) != 0) {
        DDRAWI_DDRAWSURFACE_GBL* t = target_of(c);
        DDHAL32_VidMemFree(t ? t->lpDD : nullptr, static_cast<int>(sdd::AntiAliasHeap.get(sd)),
                           sdd::AntiAliasAllocation.get(sd));
        mark_every_context(sd, dirty::Target | dirty::AntiAlias);
    }
    c->fvf_triangle_emitter = EmitFvfTriangle;
    sdd::AntiAliasActive.put(sd, 0);
    sdd::AntiAliasBuffer.put(sd, 0);
    sdd::AntiAliasAllocation.put(sd, 0);
    sdd::AntiAliasHeap.put(sd, 0);
    OversampledBytes = 0;
    OversampledSurface = nullptr;
}

namespace {
void reset_anti_alias_state() {
    OversampledBytes = 0;
    OversampledSurface = nullptr;
    DepthSenseToggle = 0;
}
const zq::ResetRegistration registration{zq::ResetLayer::Library, reset_anti_alias_state};
}  // namespace
