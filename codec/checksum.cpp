// The texel checksum that names a texture (Glovan's disk cache) or recognises one (Pallix).
#include <cstdint>
#include <cstring>

#include "codec/codec.h"

namespace {

constexpr DWORD kChecksumSeed = 0xF4523412;

// Reads count 32-bit words through memcpy, so the buffer need not be word-aligned; a word equal to
// the one before it adds 1, and the first word is compared against the seed.
DWORD ChecksumWords(const BYTE* bytes, std::uint64_t count) {
    DWORD previous = kChecksumSeed;
    DWORD sum = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        DWORD t;
        std::memcpy(&t, bytes + i * 4, 4);
        sum = (sum + t) ^ (t << 4);
        if (t == previous) sum += 1;
        previous = t;
    }
    return sum;
}

}  // namespace

DWORD TextureChecksum(const DWORD* words, DWORD count) {
    return ChecksumWords(reinterpret_cast<const BYTE*>(words), count);
}

// The word count is computed in 64 bits so a x b cannot overflow; a 4x4 texture of 16-bit texels
// gives 16 >> 1 = 8 words, and an odd a x b drops the last half word.
void TextureChecksum(const void* texels, DWORD a, DWORD b, DWORD* result) {
    *result = ChecksumWords(static_cast<const BYTE*>(texels), (static_cast<std::uint64_t>(a) * b) >> 1);
}
