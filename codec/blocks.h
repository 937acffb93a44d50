// The three 8-byte ZQTC block layouts (little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

// Colour block: two RGB 5:6:5 endpoints and a 2-bit index per texel (texel t in bits 2t, 2t+1).
// color0 > color1: four colours; color0 <= color1: three colours and transparent index 3.
struct DxtColorBlock {
    std::uint16_t color0;
    std::uint16_t color1;
    std::uint32_t indices;
};
static_assert(sizeof(DxtColorBlock) == 8);
static_assert(offsetof(DxtColorBlock, color1) == 2);
static_assert(offsetof(DxtColorBlock, indices) == 4);

// Explicit alpha block: one u16 a row, column c's 4-bit alpha in bits 4c..4c+3.
struct DxtExplicitAlphaBlock {
    std::uint16_t row[4];
};
static_assert(sizeof(DxtExplicitAlphaBlock) == 8);

// Interpolated alpha block: two 8-bit endpoints and a 3-bit code per texel, texels 0-7 in the
// first 24-bit little-endian group and texels 8-15 in the second (texel k's code in bits 3k..3k+2).
// alpha0 > alpha1: eight levels; alpha0 <= alpha1: six levels plus code 6 = 0 and code 7 = 255.
struct DxtInterpolatedAlphaBlock {
    std::uint8_t alpha0;
    std::uint8_t alpha1;
    std::uint8_t codes[6];
};
static_assert(sizeof(DxtInterpolatedAlphaBlock) == 8);
static_assert(offsetof(DxtInterpolatedAlphaBlock, codes) == 2);

// Reads and writes the 3-bit code of texel t (0..15) of an interpolated alpha block.
inline unsigned InterpolatedAlphaCode(const DxtInterpolatedAlphaBlock& block, int t) {
    const std::uint8_t* group = block.codes + (t < 8 ? 0 : 3);
    std::uint32_t bits = group[0] | (group[1] << 8) | (group[2] << 16);
    return (bits >> (3 * (t & 7))) & 7u;
}

inline void SetInterpolatedAlphaCodes(DxtInterpolatedAlphaBlock& block, const int (&code)[16]) {
    for (int half = 0; half < 2; ++half) {
        std::uint32_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint32_t>(code[8 * half + k] & 7) << (3 * k);
        block.codes[3 * half + 0] = static_cast<std::uint8_t>(bits);
        block.codes[3 * half + 1] = static_cast<std::uint8_t>(bits >> 8);
        block.codes[3 * half + 2] = static_cast<std::uint8_t>(bits >> 16);
    }
}
