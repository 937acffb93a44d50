// Window owners, the scratch buffer's locks and image, and the measures of a locked image.
#include "driver/ddraw/lock_state.h"

#include "driver/core/driver_globals.h"
#include "driver/ddraw/level_record.h"
#include "driver/ddraw/surface.h"

const DDRAWI_DDRAWSURFACE_GBL* WindowOwner[2] = {nullptr, nullptr};
std::uint32_t ScratchLockCount = 0;
const DDRAWI_DDRAWSURFACE_GBL* ScratchImageOf = nullptr;

std::uint8_t* ScratchBytes() { return static_cast<std::uint8_t*>(GlobalLock(TextureScratchBuffer)); }

std::uint32_t LockBits(const DDPIXELFORMAT& pf) {
    // Formats without a FourCC code report their stored RGB bit count unchanged.
    if (!(pf.dwFlags & DDPF_FOURCC)) return pf.dwRGBBitCount;
    const std::uint32_t code = TexelFormatCode(pf);
    // Both DXT2/3 and DXT4/5 codes count 8 bits per pixel here, whatever bit count the format
    // record holds.
    if (code == texel::Dxt23 || code == texel::Dxt45) return 8;
    if (pf.dwFourCC == fourcc::YUY2 || pf.dwFourCC == fourcc::UYVY) return 16;
    return 4;
}

std::uint32_t LockPitch(const DDRAWI_DDRAWSURFACE_GBL* surface, std::uint32_t bits) {
    const std::uint32_t row = surface->wWidth * bits / 8;
    // Example: width 100 at 16 bits gives a row of 200 bytes; an lPitch of 256 is returned, while
    // an lPitch of 0 or below gives 200.
    return surface->lPitch > LONG(row) ? static_cast<std::uint32_t>(surface->lPitch) : row;
}

std::uint32_t LockRectOffset(const DDHAL_LOCKDATA* d, std::uint32_t pitch, std::uint32_t bits) {
    // With no rectangle, or a rectangle with a negative corner, the lock starts at the image's
    // first byte.
    if (!d->bHasRect || d->rArea.left < 0 || d->rArea.top < 0) return 0;
    // Example: pitch 512, top 3, left 10, 16 bits gives 1536 + 20 = 1556. At 4 bits, bits / 8 is
    // 0, so only the rows add to the offset.
    return pitch * static_cast<std::uint32_t>(d->rArea.top) + bits / 8 * static_cast<std::uint32_t>(d->rArea.left);
}

std::uint8_t* LockBufferOf(const DDRAWI_DDRAWSURFACE_GBL* surface) {
    if (!surface) return nullptr;
    // dwReserved1 holds the surface's SurfaceNode pointer, and the buffer comes from that node's
    // level record.
    const LevelRecord* r = LevelRecordOf(reinterpret_cast<const SurfaceNode*>(static_cast<std::uintptr_t>(surface->dwReserved1)));
    return r ? r->buffer : nullptr;
}

void ResetLockState() {
    WindowOwner[0] = WindowOwner[1] = nullptr;
    ScratchLockCount = 0;
    ScratchImageOf = nullptr;
    ResetLevelRecords();
}
