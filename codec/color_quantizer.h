// Colour block quantiser: chooses the two RGB 5:6:5 endpoints, three or four colours and each
// coloured texel's index for one 4x4 block, in a colour space weighted per channel.
#pragma once

#include <cstdint>

constexpr int MAX_PIXEL_PER_BLOCK = 16;
constexpr int MAX_RGB_LEVELS = 4;

struct ColorBlock {
    int n;                                // coloured texels, 1..16
    double rgb[MAX_PIXEL_PER_BLOCK][3];   // red, green, blue, 0..1
    double weights[3];                    // red, green, blue weights
    int inLevel;                          // most colours allowed: 4, or 3 when a texel is transparent
    int outLevel;                         // result: 3 or 4
    int endpoints[2][3];                  // result: red 0..31, green 0..63, blue 0..31
    int index[MAX_PIXEL_PER_BLOCK];       // result: each coloured texel's index
};

void QuantizeColorBlock(ColorBlock* block);

// One entry of the uniform-pair table: for an 8-bit value, channel and mode, the pair of codes
// (shifted to the top of the byte) whose palette colour of that mode equals the value exactly.
struct UniformPairEntry {
    std::uint8_t valid;
    std::uint8_t code0;
    std::uint8_t code1;
};

// Modes of the uniform-pair table: which palette colour must equal the value.
enum UniformPairMode { kPairEndpoint0 = 0, kPairMean3 = 1, kPairColor3Of4 = 2 };

// The table, built on first use and kept: [value][channel][mode].
const UniformPairEntry (&UniformPairTable())[256][3][3];

// Quantises a block whose coloured texels all share one colour (texel 0's); colours is 3 or 4.
// The weighted points (channel by channel: points[c][i]) and clamped weights are the quantiser's.
// Returns the colour count.
int QuantizeUniformBlock(int colours, int n, const double (*points)[MAX_PIXEL_PER_BLOCK], const double* rgb0,
                         const double* weights, int endpoints[2][3], int* index);

// Channel layout of RGB 5:6:5.
constexpr int kChannelBits[3] = {5, 6, 5};

// 8-bit value of a channel code: its bits replicated into the low bits.
inline int ExpandCode(int code, int bits) { return (code << (8 - bits)) | (code >> (2 * bits - 8)); }
