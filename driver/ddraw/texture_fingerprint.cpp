// A surface's source colour key, and the one texture (by its texels) of one application for
// which the frame-pacing mode is switched off.
#include <cstring>

#include "codec/codec.h"
#include "driver/core/driver_globals.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_load.h"

namespace {
constexpr std::uint32_t kFingerprintSide = 128;
constexpr std::uint32_t kFingerprint = 0x4E5C93A1;
constexpr std::uint32_t kScenesWatched = 10;
}  // namespace

DWORD SurfaceColorKey(const DDRAWI_DDRAWSURFACE_LCL* surface, DWORD* low, DWORD* high) {
    if (!surface || !(surface->dwFlags & DDRAWISURF_HASCKEYSRCBLT)) return 0;
    *low = surface->ddckCKSrcBlt.dwLowValue;
    *high = surface->ddckCKSrcBlt.dwHighValue;
    return 1;
}

// A 128 x 128 4444 texture whose first word, word at byte 16384 and last word match, and whose
// checksum is the one known.
void CheckTextureFingerprint(const std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                             std::uint32_t code, SharedDriverData* sd) {
    if (sdd::PacingWord.get(sd) == 0 || D3DFrameCounter >= kScenesWatched) return;
    if (width != kFingerprintSide || height != kFingerprintSide || code != texel::Argb4444 || pitch != kFingerprintSide * 2)
        return;
    auto word = [&](std::uint32_t at) {
        std::uint32_t v;
        std::memcpy(&v, texels + at, 4);
        return v;
    };
    if (word(0) != 0x88888888u || word(16384) != 0x88888888u || word(32764) != 0x22222222u) return;
    DWORD sum = 0;
    TextureChecksum(texels, kFingerprintSide, kFingerprintSide, &sum);
    if (sum == kFingerprint) sdd::PacingWord.put(sd, 0);
}
