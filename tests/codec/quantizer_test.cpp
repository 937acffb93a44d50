// The colour and alpha quantisers on hand-made blocks, and the uniform-pair table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/alpha_quantizer.h"
#include "codec/color_quantizer.h"

namespace {

ColorBlock MakeBlock(int n, const double (*rgb)[3], int inLevel, double wr = 0.3086, double wg = 0.6094,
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

ColorBlock Uniform(int n, double r, double g, double b, int inLevel) {
    double rgb[16][3];
    for (int i = 0; i < n; ++i) {
        rgb[i][0] = r;
        rgb[i][1] = g;
        rgb[i][2] = b;
    }
    return MakeBlock(n, rgb, inLevel);
}

void ExpectUniformAnswer(const ColorBlock& b, int outLevel, int red, int green, int blue, int index) {
    EXPECT_EQ(b.outLevel, outLevel);
    for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(b.endpoints[e][0], red);
        EXPECT_EQ(b.endpoints[e][1], green);
        EXPECT_EQ(b.endpoints[e][2], blue);
    }
    for (int i = 0; i < b.n; ++i) EXPECT_EQ(b.index[i], index);
}

TEST(ColorQuantizer, UniformBlocks) {
    ColorBlock white = Uniform(16, 1, 1, 1, 4);
    QuantizeColorBlock(&white);
    ExpectUniformAnswer(white, 4, 31, 63, 31, 1);

    ColorBlock black = Uniform(16, 0, 0, 0, 4);
    QuantizeColorBlock(&black);
    ExpectUniformAnswer(black, 4, 0, 0, 0, 1);

    // A single texel is uniform; an exact 5:6:5 colour keeps mode 0.
    ColorBlock one = Uniform(1, 132 / 255.0, 0, 1, 3);  // 132 is 5-bit code 16 expanded
    QuantizeColorBlock(&one);
    ExpectUniformAnswer(one, 3, 16, 0, 31, 1);
}

TEST(ColorQuantizer, UniformMeansWithinOnePart2048OfTexelZero) {
    // Grey 100 with every other texel raised in one channel. Within 1/2048 the block is uniform:
    // 100 is matched by an interpolated colour, so no texel sits on endpoint 0. One 8-bit step
    // (1/255) is not uniform: the fit's ends round to one 5:6:5 colour and every texel takes
    // endpoint 0.
    for (int channel = 0; channel < 3; ++channel) {
        for (double step : {1 / 4096.0, 1 / 255.0}) {
            SCOPED_TRACE(testing::Message() << "channel " << channel << " step " << step);
            double rgb[16][3];
            for (int i = 0; i < 16; ++i)
                for (int c = 0; c < 3; ++c) rgb[i][c] = 100 / 255.0 + (c == channel && i % 2 == 1 ? step : 0);
            ColorBlock b = MakeBlock(16, rgb, 4);
            QuantizeColorBlock(&b);
            for (int i = 1; i < 16; ++i) EXPECT_EQ(b.index[i], b.index[0]);
            if (step < 1 / 2048.0) {
                EXPECT_GE(b.index[0], 1);
            } else {
                EXPECT_EQ(b.index[0], 0);
            }
        }
    }
}

TEST(ColorQuantizer, UniformMidColourIsMatchedByAPaletteColour) {
    // 8-bit 100 is no code's expansion; one mode (the 3-colour mean or colour 3 of four) serves
    // all three channels and brings each within one step.
    ColorBlock b = Uniform(16, 100 / 255.0, 100 / 255.0, 100 / 255.0, 4);
    QuantizeColorBlock(&b);
    ASSERT_GE(b.index[0], 1);
    auto decodeChannel = [&](int c) {
        int bits = kChannelBits[c];
        int x0 = ExpandCode(b.endpoints[0][c], bits), x1 = ExpandCode(b.endpoints[1][c], bits);
        if (b.index[0] == 1) return x1;
        if (b.outLevel == 3) return (x0 + x1) / 2;
        return b.index[0] == 2 ? (2 * x0 + x1 + 1) / 3 : (x0 + 2 * x1 + 1) / 3;
    };
    EXPECT_NEAR(decodeChannel(0), 100, 1);
    EXPECT_EQ(decodeChannel(1), 100);
    EXPECT_NEAR(decodeChannel(2), 100, 1);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(b.index[i], b.index[0]);
}

TEST(ColorQuantizer, TwoFarApartColoursBecomeTheEndpoints) {
    double rgb[16][3];
    for (int i = 0; i < 16; ++i) {
        bool hi = i % 2 == 1;
        rgb[i][0] = hi ? 248 / 255.0 : 16 / 255.0;
        rgb[i][1] = hi ? 252 / 255.0 : 32 / 255.0;
        rgb[i][2] = hi ? 200 / 255.0 : 8 / 255.0;
    }
    ColorBlock b = MakeBlock(16, rgb, 4);
    QuantizeColorBlock(&b);
    EXPECT_EQ(b.outLevel, 4);
    int lo = b.index[0], hi = b.index[1];
    EXPECT_NE(lo, hi);
    EXPECT_TRUE((lo == 0 && hi == 1) || (lo == 1 && hi == 0));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.index[i], i % 2 ? hi : lo);
    const int* hiEnd = b.endpoints[hi];
    const int* loEnd = b.endpoints[lo];
    EXPECT_EQ(loEnd[0], 2);
    EXPECT_EQ(loEnd[1], 8);
    EXPECT_EQ(loEnd[2], 1);
    // 248, 252, 200 round to the nearest expansions 247, 251, 198.
    EXPECT_EQ(hiEnd[0], 30);
    EXPECT_EQ(hiEnd[1], 62);
    EXPECT_EQ(hiEnd[2], 24);
}

TEST(ColorQuantizer, ThreeColourLimitIsKept) {
    // Pseudo-random blocks: with inLevel 3 the answer never has four colours; every answer is in range.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0;
    };
    for (int trial = 0; trial < 200; ++trial) {
        double rgb[16][3];
        int n = 1 + trial % 16;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) rgb[i][c] = trial % 3 == 0 ? std::round(next() * 2) / 2 : next();
        for (int inLevel : {3, 4}) {
            ColorBlock b = MakeBlock(n, rgb, inLevel);
            QuantizeColorBlock(&b);
            EXPECT_TRUE(b.outLevel == 3 || b.outLevel == 4);
            EXPECT_LE(b.outLevel, inLevel);
            for (int e = 0; e < 2; ++e) {
                EXPECT_TRUE(b.endpoints[e][0] >= 0 && b.endpoints[e][0] <= 31);
                EXPECT_TRUE(b.endpoints[e][1] >= 0 && b.endpoints[e][1] <= 63);
                EXPECT_TRUE(b.endpoints[e][2] >= 0 && b.endpoints[e][2] <= 31);
            }
            for (int i = 0; i < n; ++i) EXPECT_TRUE(b.index[i] >= 0 && b.index[i] < b.outLevel);
        }
    }
}

TEST(ColorQuantizer, WeightsThatAreNotPositiveAndFiniteGiveDefinedAnswers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double weights[][3] = {{0, 0, 0}, {-1, 0.5, 0.5}, {nan, 0.6, 0.1}, {inf, 0.6, 0.1}, {0.3, 0, 0.1}};
    double rgb[16][3];
    for (int i = 0; i < 16; ++i) {
        rgb[i][0] = i / 15.0;
        rgb[i][1] = 0.5;
        rgb[i][2] = (15 - i) / 15.0;
    }
    for (const auto& w : weights) {
        ColorBlock b = MakeBlock(16, rgb, 4, w[0], w[1], w[2]);
        QuantizeColorBlock(&b);
        EXPECT_TRUE(b.outLevel == 3 || b.outLevel == 4);
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(b.index[i] >= 0 && b.index[i] < b.outLevel);
    }
    // With no weight at all the texels cannot be told apart: one colour, texel 0's.
    ColorBlock b = MakeBlock(16, rgb, 4, 0, 0, 0);
    QuantizeColorBlock(&b);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(b.index[i], b.index[0]);
}

TEST(UniformPairTable, EveryValidEntryGivesItsValueExactly) {
    const auto& table = UniformPairTable();
    for (int c = 0; c < 3; ++c) {
        int bits = kChannelBits[c];
        int lowMask = (1 << (8 - bits)) - 1;
        int validCount[3] = {};
        for (int v = 0; v < 256; ++v) {
            for (int m = 0; m < 3; ++m) {
                const UniformPairEntry& e = table[v][c][m];
                if (!e.valid) continue;
                ++validCount[m];
                ASSERT_EQ(e.code0 & lowMask, 0) << v << " " << c << " " << m;
                ASSERT_EQ(e.code1 & lowMask, 0);
                int x0 = ExpandCode(e.code0 >> (8 - bits), bits), x1 = ExpandCode(e.code1 >> (8 - bits), bits);
                int value = m == 0 ? x0 : (m == 1 ? (x0 + x1) / 2 : (x0 + 2 * x1 + 1) / 3);
                EXPECT_EQ(value, v) << "value " << v << " channel " << c << " mode " << m;
                if (m == 0) {
                    EXPECT_EQ(e.code0, e.code1);
                }
            }
        }
        // Mode 0 holds exactly the expansions of the codes; both ends of the range exist in every mode.
        EXPECT_EQ(validCount[0], 1 << bits);
        for (int m = 0; m < 3; ++m) {
            EXPECT_TRUE(table[0][c][m].valid);
            EXPECT_TRUE(table[255][c][m].valid);
        }
    }
}

AlphaBlock MakeAlpha(std::initializer_list<float> values, bool keepZero = false, bool keepOne = false) {
    AlphaBlock b{};
    for (float v : values) b.alpha[b.n++] = v;
    b.keepZero = keepZero;
    b.keepOne = keepOne;
    return b;
}

// The decoded 8-bit alpha of a value's code under the block's levels (before the encoder's rules).
int LevelValue(const AlphaBlock& b, int code) {
    int a0 = b.alpha0, a1 = b.alpha1;
    if (code == 0) return a0;
    if (code == 1) return a1;
    if (b.levels == 8) return ((8 - code) * a0 + (code - 1) * a1 + 3) / 7;
    if (code == 6) return 0;
    if (code == 7) return 255;
    return ((6 - code) * a0 + (code - 1) * a1 + 2) / 5;
}

TEST(AlphaQuantizer, CandidateChoice) {
    AlphaBlock ones = MakeAlpha({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    QuantizeAlphaBlock(&ones);
    EXPECT_EQ(ones.levels, 8);
    EXPECT_EQ(ones.alpha0, 255);
    EXPECT_EQ(ones.alpha1, 255);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ones.code[i], 0);

    AlphaBlock zeros = MakeAlpha({0, 0, 0, 0}, true, true);
    QuantizeAlphaBlock(&zeros);
    EXPECT_EQ(zeros.levels, 8);
    EXPECT_EQ(zeros.alpha0, 0);
    EXPECT_EQ(zeros.alpha1, 0);

    AlphaBlock ends = MakeAlpha({0, 1, 1, 0, 0, 1}, true, true);
    QuantizeAlphaBlock(&ends);
    EXPECT_EQ(ends.levels, 8);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(LevelValue(ends, ends.code[i]), ends.alpha[i] == 1.0f ? 255 : 0);

    // Equal errors keep the earlier candidate: eight levels over six.
    AlphaBlock grey = MakeAlpha({0.5f, 0.5f, 0.5f});
    QuantizeAlphaBlock(&grey);
    EXPECT_EQ(grey.levels, 8);
}

TEST(AlphaQuantizer, KeepRequestsRepresentZeroAndFullAlphaExactly) {
    for (int keep = 1; keep < 4; ++keep) {
        AlphaBlock b = MakeAlpha({0.0f, 0.45f, 0.5f, 0.55f, 0.6f, 0.5f, 0.52f, 1.0f, 0.48f, 0.51f}, keep & 1, keep & 2);
        QuantizeAlphaBlock(&b);
        if (keep & 1) {
            EXPECT_EQ(LevelValue(b, b.code[0]), 0) << keep;
        }
        if (keep & 2) {
            EXPECT_EQ(LevelValue(b, b.code[7]), 255) << keep;
        }
        for (int i = 0; i < b.n; ++i) EXPECT_LE(std::abs(LevelValue(b, b.code[i]) - 255 * b.alpha[i]), 12.0f) << i;
    }
}

TEST(AlphaQuantizer, FitWithoutValuesWritesNothing) {
    int a0 = -7, a1 = -9, codes[2] = {-5, -5};
    EXPECT_EQ(FitAlphaLevels(8, 0, nullptr, &a0, &a1, codes), 0.0);
    EXPECT_EQ(a0, -7);
    EXPECT_EQ(a1, -9);
    EXPECT_EQ(codes[0], -5);
}

TEST(AlphaQuantizer, FitOfCollinearValuesIsExact) {
    // 0, 0.2 and 1 lie on levels 0, 1 and 5 of six: ends 0 and 255, 0.2 on entry 2 (51).
    const double values[] = {0.0, 0.2, 1.0};
    int a0, a1, codes[3];
    double err = FitAlphaLevels(6, 3, values, &a0, &a1, codes);
    EXPECT_EQ(a0, 0);
    EXPECT_EQ(a1, 255);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 2);
    EXPECT_EQ(codes[2], 1);
    EXPECT_NEAR(err, 0.0, 1e-9);
}

}  // namespace
