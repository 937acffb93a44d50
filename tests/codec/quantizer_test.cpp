// The colour quantiser on hand-made blocks: uniform blocks, weights, and the uniform-pair table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/codec/color_blocks.h"

namespace {

using namespace codec_test;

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
    // Grey 100 with every other texel raised in one channel. Less than 1/2048 apart the block is
    // uniform: 100 is matched by an interpolated colour, so no texel sits on endpoint 0. From
    // 1/2048 on (and at one 8-bit step, 1/255) it is not: the fit's ends round to one 5:6:5 colour
    // and every texel takes endpoint 0.
    for (int channel = 0; channel < 3; ++channel) {
        // Steps just below and at 1/2048 (exact differences of doubles near 0.39) and one 8-bit step.
        for (double step : {1 / 4096.0, 1 / 2048.0 - 1 / 1048576.0, 1 / 2048.0, 1 / 255.0}) {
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

TEST(ColorQuantizer, UniformCandidatesAndModes) {
    // Sixteen texels of one grey. Per mode and channel the target is the nearest 8-bit value; the
    // candidates are the nearest values the mode can give exactly above and below it.
    struct Case {
        const char* name;
        int grey, inLevel;
        ColorAnswer answer;  // every texel on the one index
    };
    const Case cases[] = {
        // Mode 1 (the three-colour mean): red 2 lies midway between 0 (0, 0) and 4 (8, 0), green 2
        // is (4 + 0) / 2. Equal errors take the lower candidate for an even target: red and blue
        // 0. Green keeps the pair found first, codes 1 and 0.
        {"equal candidate errors, even target: downwards", 2, 3, {3, {{0, 1, 0}, {0, 0, 0}}, {2}}},
        // Mode 1: green 13 lies midway between 12 and 14: an odd target takes 14 = (16 + 12) / 2,
        // codes 4 and 3. Red 13 takes 12 = (16 + 8) / 2 (16 is further), codes 2 and 1.
        {"equal candidate errors, odd target: upwards", 13, 3, {3, {{2, 4, 2}, {1, 3, 1}}, {2}}},
        // Modes 0 and 1 both miss grey 100 by one in every channel (99 = code 12 of 5 bits, 101 =
        // code 25 of 6 bits; means 99): equal errors keep mode 0, index 1.
        {"equal mode errors with three colours keep mode 0", 100, 3, {3, {{12, 25, 12}, {12, 25, 12}}, {1}}},
        // Grey 32 is the mean of (41, 24) in red and blue and of (32, 32) in green, and colour 3 of
        // four of (48, 24) and (32, 32): modes 1 and 2 are exact, mode 0 is not (red 33). Mode 1
        // wins the tie: a three-colour block, index 2.
        {"equal errors of modes 1 and 2 keep mode 1", 32, 4, {3, {{5, 8, 5}, {3, 8, 3}}, {2}}},
        // Grey 3 is colour 3 of four of (8, 0) in red and blue ((8 + 0 + 1) / 3) and of (0, 4) in
        // green, which neither mode 0 nor the mean can give: mode 2, four colours, index 3.
        {"mode 2 alone exact: four colours", 3, 4, {4, {{1, 0, 1}, {0, 1, 0}}, {3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorBlock b = Uniform(16, c.grey / 255.0, c.grey / 255.0, c.grey / 255.0, c.inLevel);
        QuantizeColorBlock(&b);
        ColorAnswer answer = c.answer;
        answer.index.assign(16, c.answer.index[0]);
        ExpectAnswer(b, answer);
    }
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

TEST(ColorQuantizer, AWeightThatIsNotPositiveAndFiniteCountsAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double glovan[3] = {0.3086, 0.6094, 0.0820};
    double ramp[16][3], grey[16][3];
    for (int i = 0; i < 16; ++i) {
        ramp[i][0] = i / 15.0;
        ramp[i][1] = 0.5;
        ramp[i][2] = (15 - i) / 15.0;
        grey[i][0] = grey[i][1] = grey[i][2] = 100 / 255.0;
    }
    for (int channel = 0; channel < 3; ++channel) {
        for (const auto* rgb : {ramp, grey}) {
            double w[3] = {glovan[0], glovan[1], glovan[2]};
            w[channel] = 0;
            ColorBlock zero = MakeBlock(16, rgb, 4, w[0], w[1], w[2]);
            QuantizeColorBlock(&zero);
            if (rgb == ramp) {
                // Rounding a channel without weight gives code 0 at both ends.
                EXPECT_EQ(zero.endpoints[0][channel], 0) << channel;
                EXPECT_EQ(zero.endpoints[1][channel], 0) << channel;
            }
            for (double bad : {-1.0, -0.0, -1e-300, nan, -nan, inf, -inf}) {
                SCOPED_TRACE(testing::Message() << "channel " << channel << " weight " << bad
                                                << (rgb == ramp ? " ramp" : " grey"));
                w[channel] = bad;
                ColorBlock b = MakeBlock(16, rgb, 4, w[0], w[1], w[2]);
                QuantizeColorBlock(&b);
                ExpectAnswer(b, {zero.outLevel,
                                 {{zero.endpoints[0][0], zero.endpoints[0][1], zero.endpoints[0][2]},
                                  {zero.endpoints[1][0], zero.endpoints[1][1], zero.endpoints[1][2]}},
                                 std::vector<int>(zero.index, zero.index + 16)});
            }
        }
    }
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

TEST(UniformPairTable, EachEntryKeepsTheClosestPairFoundFirst) {
    // Pairs are walked with code0 from 31 (or 63) down and, within it, code1 likewise; a pair
    // replaces the stored one only when its expanded values lie strictly closer together.
    struct Case {
        const char* name;
        int value, channel, mode;
        int code0, code1;  // stored at the top of the byte
    };
    const Case cases[] = {
        // (255 + 247) / 2: (31, 30) comes first; (30, 31) is no closer and stays out.
        {"red mean 251", 251, 0, kPairMean3, 31 << 3, 30 << 3},
        // 255 is every pair (c, 31 - c) summed; each is closer than the last down to (16, 15),
        // 132 and 123; (15, 16) is no closer.
        {"red mean 127", 127, 0, kPairMean3, 16 << 3, 15 << 3},
        {"red mean 4", 4, 0, kPairMean3, 1 << 3, 0},
        {"green mean 2", 2, 1, kPairMean3, 1 << 2, 0},
        // (x0 + 2 x1 + 1) / 3 = 250 from (255, 247) and (239, 255): the first found, 8 apart, stays.
        {"red colour 3 of four 250", 250, 0, kPairColor3Of4, 31 << 3, 30 << 3},
    };
    const auto& table = UniformPairTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UniformPairEntry& e = table[c.value][c.channel][c.mode];
        EXPECT_EQ(e.valid, 1);
        EXPECT_EQ(e.code0, c.code0);
        EXPECT_EQ(e.code1, c.code1);
    }
}

}  // namespace
