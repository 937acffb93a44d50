// The interpolated-alpha quantiser: its candidates, its keep requests and the level fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codec/alpha_quantizer.h"

namespace {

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

TEST(AlphaQuantizer, FitLevelsAndRounding) {
    // Values are 8-bit alphas over 255. The final palette: entries 0 and 1 the rounded ends, entry
    // k = ((M - k) a0 + (k - 1) a1 + (M - 2) / 2) / (M - 1); each value takes the nearest entry,
    // the lowest k on ties; the error is the sum of the squared differences.
    struct Case {
        const char* name;
        int levels;
        std::vector<int> values;
        double err;
        int a0, a1;
        std::vector<int> codes;
    };
    const Case cases[] = {
        // Centred, the 51s are 0: the middle threshold of six levels over -0.2..0.2. They take level
        // 3; the fit ends at 0 and 94.9, entries 19, 38, 57, 76: 51 -> 57, 102 -> 95.
        {"a value on a threshold takes the upper level", 6, {0, 51, 51, 102}, 121, 0, 95, {0, 4, 4, 1}},
        // Entries (3 x 102 + 2 x 230 + 2) / 5 = 153 and (102 + 4 x 230 + 2) / 5 = 204.
        {"thresholds, six levels", 6, {102, 153, 204}, 0, 102, 230, {0, 3, 5}},
        // Entries (4 x 102 + 3 x 221 + 3) / 7 = 153 and (102 + 6 x 221 + 3) / 7 = 204: only moves that
        // lower the error are taken.
        {"moves, eight levels", 8, {102, 153, 204}, 0, 102, 221, {0, 4, 7}},
        {"moves, eight levels, other order", 8, {214, 142, 178}, 0, 142, 226, {7, 0, 4}},
        // The fit's ends round to the nearest 8-bit value: 60.55 -> 61 and 220.19 -> 220; then
        // 19.95 -> 20 and 244.42 -> 244.
        {"ends round to nearest", 6, {214, 196, 59}, 104, 61, 220, {1, 5, 0}},
        {"ends round to nearest, again", 6, {15, 237, 167}, 243, 20, 244, {0, 1, 4}},
        // (6 x 195 + 199 + 3) / 7 = 196 exactly; entry 3, (5 x 195 + 2 x 199 + 3) / 7 = 196 too: the
        // lower code wins.
        {"eight-level entries round with + 3", 8, {196, 199, 195}, 0, 195, 199, {2, 1, 0}},
        // (4 x 91 + 98 + 2) / 5 = 92.8 -> 92.
        {"six-level entries round with + 2", 6, {91, 92, 98}, 0, 91, 98, {0, 2, 1}},
        // One value: every entry is 102, and code 0 is the lowest.
        {"equal values take code 0", 8, {102, 102}, 0, 102, 102, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values;
        for (int v : c.values) values.push_back(v / 255.0);
        int a0 = -1, a1 = -1;
        std::vector<int> codes(values.size(), -1);
        double err = FitAlphaLevels(c.levels, static_cast<int>(values.size()), values.data(), &a0, &a1, codes.data());
        EXPECT_NEAR(err, c.err, 1e-6);
        EXPECT_EQ(a0, c.a0);
        EXPECT_EQ(a1, c.a1);
        EXPECT_EQ(codes, c.codes);
    }
}

}  // namespace
