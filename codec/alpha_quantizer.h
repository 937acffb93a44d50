// Interpolated alpha block quantiser: chooses the two 8-bit endpoints, six or eight levels and
// each value's 3-bit code, honouring requests to keep alpha 0 and full alpha exact.
#pragma once

constexpr int MAX_ALPHA_LEVELS = 8;

struct AlphaBlock {
    int n;                // values, 1..16 (the block's texels inside the image, in block order)
    float alpha[16];      // 0..1; exactly 1.0 for full alpha
    int keepZero;         // alpha 0 must come out exactly 0
    int keepOne;          // full alpha must come out exactly 255
    int levels;           // result: 6 or 8
    int alpha0;           // result: first endpoint, 0..255
    int alpha1;           // result: second endpoint, 0..255
    int code[16];         // result: each value's code, 0..7
};

void QuantizeAlphaBlock(AlphaBlock* block);

// Fits levelCount (2..8) evenly spaced levels to count values (0..1); writes the rounded endpoints
// and each value's palette entry, and returns the squared error in 8-bit units. With no values
// it returns 0 and writes nothing.
double FitAlphaLevels(int levelCount, int count, const double* values, int* alpha0, int* alpha1,
                      int* codes);
