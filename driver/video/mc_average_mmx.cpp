// The MMX form of McAverageBlocks: eight coefficients at a time through MMX registers. It writes
// what its plain twin writes: a coded block copied, or averaged with its second copy as
// (a + b) >> 1 on signed bytes, formed as (a AND b) + ((a XOR b) >> 1) with the byte's sign kept
// by the shift.
#include <mmintrin.h>

#include <cstring>

#include "driver/video/mc_state.h"

namespace {

constexpr std::uint32_t kBlockBytes = kMcBlockBytes, kBlocks = kMcBlocks, kSecondBlocks = kMcSecondBlocks;

__m64 load64(const std::int8_t* p) {
    __m64 v;
    std::memcpy(&v, p, 8);
    return v;
}
void store64(std::uint8_t* p, __m64 v) { std::memcpy(p, &v, 8); }

__m64 average(__m64 a, __m64 b) {
    const __m64 low7 = _mm_set1_pi8(0x7F), sign = _mm_set1_pi8(static_cast<char>(0x80));
    const __m64 x = _mm_xor_si64(a, b);
    const __m64 half = _mm_or_si64(_mm_and_si64(_mm_srli_pi16(x, 1), low7), _mm_and_si64(x, sign));
    return _mm_add_pi8(_mm_and_si64(a, b), half);
}

}  // namespace

void McAverageBlocksMmx(std::uint8_t* output, const std::int8_t* input, std::uint32_t mask, std::uint16_t* bytes) {
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < kBlocks; ++i) {
        const std::uint32_t bit = 5 - i;
        if (!(mask & (1u << bit))) continue;
        const std::int8_t* a = input + i * kBlockBytes;
        std::uint8_t* out = output + written;
        const bool twice = mask & (1u << (bit + 16));
        for (std::uint32_t k = 0; k < kBlockBytes; k += 8)
            store64(out + k, twice ? average(load64(a + k), load64(a + kSecondBlocks + k)) : load64(a + k));
        written += kBlockBytes;
    }
    _mm_empty();
    if (bytes) *bytes = static_cast<std::uint16_t>(written);
}
