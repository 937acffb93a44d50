// Packing of colour and interpolated alpha blocks.
#include "codec/block_packing.h"

#include "codec/color_quantizer.h"

DxtColorBlock PackColorBlock(int outLevel, const int ends[2][3], int n, const int* index, const int map[16]) {
    int idx[MAX_PIXEL_PER_BLOCK];
    for (int i = 0; i < n; ++i) idx[i] = index[i] & 3;
    unsigned color0 = ((ends[0][0] & 31) << 11) | ((ends[0][1] & 63) << 5) | (ends[0][2] & 31);
    unsigned color1 = ((ends[1][0] & 31) << 11) | ((ends[1][1] & 63) << 5) | (ends[1][2] & 31);
    // Equal endpoints: a three-colour block with every listed texel on color0.
    if (color0 == color1) {
        color1 = (color0 + 1) & 0xFFFF;
        for (int i = 0; i < n; ++i) idx[i] = 0;
        outLevel = 3;
    }
    // Three colours need color0 <= color1, four need color0 > color1.
    if (outLevel == 3 ? color0 > color1 : color0 <= color1) {
        unsigned tmp = color0;
        color0 = color1;
        color1 = tmp;
        for (int i = 0; i < n; ++i) {
            if (outLevel == 4 || idx[i] < 2) idx[i] ^= 1;
        }
    }
    DxtColorBlock block;
    block.color0 = static_cast<std::uint16_t>(color0);
    block.color1 = static_cast<std::uint16_t>(color1);
    block.indices = 0;
    for (int t = 0; t < 16; ++t) {
        unsigned i = map[t] < 0 ? 3u : static_cast<unsigned>(idx[map[t]]);
        block.indices |= i << (2 * t);
    }
    return block;
}

DxtInterpolatedAlphaBlock PackInterpolatedAlphaBlock(int levels, int alpha0, int alpha1, int n, const int* code,
                                                     const int map[16]) {
    int c[16];
    for (int i = 0; i < n; ++i) c[i] = code[i] & 7;
    int a0 = n > 0 ? alpha0 : 0;
    int a1 = n > 0 ? alpha1 : 0;
    if (n == 0 || a0 == a1) {
        // One alpha level: a six-level block whose code 0 holds it. The fixed codes 6 and 7 (alpha
        // 0 and 255) keep their meaning; alpha0 255 keeps alpha1 255 so the block stays six-level.
        for (int i = 0; i < n; ++i)
            if (levels != 6 || c[i] < 6) c[i] = 0;
        a1 = a0 == 255 ? 255 : a0 + 1;
        levels = 6;
    }
    // Six levels need alpha0 <= alpha1, eight need alpha0 > alpha1.
    if (levels == 6 ? a0 > a1 : a0 <= a1) {
        int tmp = a0;
        a0 = a1;
        a1 = tmp;
        for (int i = 0; i < n; ++i) {
            if (c[i] < 2) c[i] ^= 1;
            else if (levels == 8) c[i] = 9 - c[i];
            else if (c[i] < 6) c[i] = 7 - c[i];
        }
    }
    DxtInterpolatedAlphaBlock block;
    block.alpha0 = static_cast<std::uint8_t>(a0);
    block.alpha1 = static_cast<std::uint8_t>(a1);
    int codes[16];
    for (int t = 0; t < 16; ++t) codes[t] = map[t] < 0 ? 0 : c[map[t]];
    SetInterpolatedAlphaCodes(block, codes);
    return block;
}
