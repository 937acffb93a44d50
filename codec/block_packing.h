// Packing a quantiser's answer into a block: the equal-endpoint and endpoint-order rules and the
// per-texel index or code fields. map[t] is texel t's place in the quantiser's list, or -1.
#pragma once

#include "codec/blocks.h"

// ends: the two endpoints (red 0..31, green 0..63, blue 0..31); index: each listed texel's index
// (0..outLevel-1); texels not listed get index 3.
DxtColorBlock PackColorBlock(int outLevel, const int ends[2][3], int n, const int* index, const int map[16]);

// levels 6 or 8; code: each listed texel's code; texels not listed get code 0. n = 0 packs a
// block with no values (alpha0 = alpha1 = 0 before the rules).
DxtInterpolatedAlphaBlock PackInterpolatedAlphaBlock(int levels, int alpha0, int alpha1, int n, const int* code,
                                                     const int map[16]);
