// Checked image sizes: every product is formed in 64 bits from factors small enough that it
// cannot wrap, and compared with the 32-bit limit before it is narrowed.
#include "codec/image_size.h"

#include <cstdint>

namespace {

constexpr std::uint64_t kMaxSize = 0xFFFFFFFFu;

DWORD BlocksAlong(DWORD extent) { return static_cast<DWORD>((static_cast<std::uint64_t>(extent) + 3) >> 2); }

}  // namespace

BlockGrid BlockGridOf(DWORD width, DWORD height) { return {BlocksAlong(width), BlocksAlong(height)}; }

bool EncodedSizeFits(DWORD width, DWORD height, DWORD blockBytes, DWORD* size) {
    BlockGrid grid = BlockGridOf(width, height);
    // At most 2^30 x 2^30 blocks: the count fits in 64 bits; its byte size might not.
    std::uint64_t blocks = static_cast<std::uint64_t>(grid.across) * grid.down;
    if (blockBytes != 0 && blocks > kMaxSize / blockBytes) return false;
    *size = static_cast<DWORD>(blocks * blockBytes);
    return true;
}

bool DecodedSizeFits(DWORD width, DWORD height, DWORD* size) {
    // Below 2^64 texels: the count fits in 64 bits; its byte size might not.
    std::uint64_t texels = static_cast<std::uint64_t>(width) * height;
    if (texels > kMaxSize / 4) return false;
    *size = static_cast<DWORD>(texels * 4);
    return true;
}
