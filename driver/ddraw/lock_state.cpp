// Window owners, scratch locks and lock buffers.
#include "driver/ddraw/lock_state.h"

#include "driver/core/driver_globals.h"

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
    for (LockBuffer& b : LockBuffers) b = LockBuffer{};
}
