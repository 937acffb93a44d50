// Colour quantiser inputs for tests: blocks of given colours or grey levels, and the answer a
// block should get.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "codec/color_quantizer.h"

namespace codec_test {

inline ColorBlock MakeBlock(int n, const double (*rgb)[3], int inLevel, double wr = 0.3086, double wg = 0.6094,
                            double wb = 0.0820) {
    ColorBlock b{};
    b.n = n;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) b.rgb[i][c] = rgb[i][c];
    b.weights[0] = wr;
    b.weights[1] = wg;
    b.weights[2] = wb;
    b.inLevel = inLevel;
    return b;
}

// Texel i is grey: red = green = blue = levels[i] / 255.
inline ColorBlock Greys(std::initializer_list<int> levels, int inLevel) {
    double rgb[16][3];
    int n = 0;
    for (int v : levels) {
        rgb[n][0] = rgb[n][1] = rgb[n][2] = v / 255.0;
        ++n;
    }
    return MakeBlock(n, rgb, inLevel);
}

// The quantiser's answer: colour count, the two endpoints (red, green, blue codes) and each
// texel's index.
struct ColorAnswer {
    int outLevel;
    int ends[2][3];
    std::vector<int> index;
};

inline void ExpectAnswer(const ColorBlock& b, const ColorAnswer& a) {
    EXPECT_EQ(b.outLevel, a.outLevel);
    for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(b.endpoints[e][c], a.ends[e][c]) << "endpoint " << e << " channel " << c;
    ASSERT_EQ(static_cast<std::size_t>(b.n), a.index.size());
    for (int i = 0; i < b.n; ++i) EXPECT_EQ(b.index[i], a.index[i]) << "texel " << i;
}

}  // namespace codec_test
