// Window owners, the scratch buffer's locks and image, lock buffers, and the measures of a locked image.
#include "driver/ddraw/lock_state.h"

#include "driver/core/driver_globals.h"
#include "driver/ddraw/surface.h"

namespace {
constexpr std::uint32_t kLockBuffers = 16;
struct LockBuffer {
    const DDRAWI_DDRAWSURFACE_GBL* surface;
    std::uint8_t* block;
};
LockBuffer LockBuffers[kLockBuffers];
}  // namespace

const DDRAWI_DDRAWSURFACE_GBL* WindowOwner[2] = {nullptr, nullptr};
std::uint32_t ScratchLockCount = 0;
const DDRAWI_DDRAWSURFACE_GBL* ScratchImageOf = nullptr;

std::uint8_t* ScratchBytes() { return static_cast<std::uint8_t*>(GlobalLock(TextureScratchBuffer)); }

void ForgetScratchImage(const DDRAWI_DDRAWSURFACE_GBL* texture) {
    if (ScratchImageOf == texture) ScratchImageOf = nullptr;
}

void EndScratchLock(SurfaceNode* node) {
    if (!node || !(node->texture_state & texstate::LockedThroughScratch)) return;
    node->texture_state &= ~texstate::LockedThroughScratch;
    ScratchLockCount = 0;
}

std::uint32_t LockBits(const DDPIXELFORMAT& pf) {
    if (!(pf.dwFlags & DDPF_FOURCC)) return pf.dwRGBBitCount;
    const std::uint32_t code = TexelFormatCode(pf);
    if (code == texel::Dxt23 || code == texel::Dxt45) return 8;
    if (pf.dwFourCC == fourcc::YUY2 || pf.dwFourCC == fourcc::UYVY) return 16;
    return 4;
}

std::uint32_t LockPitch(const DDRAWI_DDRAWSURFACE_GBL* surface, std::uint32_t bits) {
    const std::uint32_t row = surface->wWidth * bits / 8;
    return surface->lPitch > LONG(row) ? static_cast<std::uint32_t>(surface->lPitch) : row;
}

std::uint32_t LockRectOffset(const DDHAL_LOCKDATA* d, std::uint32_t pitch, std::uint32_t bits) {
    if (!d->bHasRect || d->rArea.left < 0 || d->rArea.top < 0) return 0;
    return pitch * static_cast<std::uint32_t>(d->rArea.top) + bits / 8 * static_cast<std::uint32_t>(d->rArea.left);
}

std::uint8_t* TakeLockBuffer(const DDRAWI_DDRAWSURFACE_GBL* surface, std::uint32_t bytes) {
    if (std::uint8_t* held = LockBufferOf(surface)) return held;
    for (LockBuffer& b : LockBuffers) {
        if (b.surface) continue;
        if (!SurfaceHeap) return nullptr;
        b.block = static_cast<std::uint8_t*>(HeapAlloc(SurfaceHeap, HEAP_ZERO_MEMORY, bytes));
        if (!b.block) return nullptr;
        b.surface = surface;
        return b.block;
    }
    return nullptr;
}

std::uint8_t* LockBufferOf(const DDRAWI_DDRAWSURFACE_GBL* surface) {
    for (const LockBuffer& b : LockBuffers)
        if (surface && b.surface == surface) return b.block;
    return nullptr;
}

void ReleaseLockBuffer(const DDRAWI_DDRAWSURFACE_GBL* surface) {
    for (LockBuffer& b : LockBuffers)
        if (surface && b.surface == surface) {
            if (SurfaceHeap) HeapFree(SurfaceHeap, 0, b.block);
            b = LockBuffer{};
        }
}

void ResetLockState() {
    WindowOwner[0] = WindowOwner[1] = nullptr;
    ScratchLockCount = 0;
    ScratchImageOf = nullptr;
    for (LockBuffer& b : LockBuffers) b = LockBuffer{};
}
