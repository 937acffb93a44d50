// Packing quantiser answers into blocks: equal-endpoint and order rules.
#include <gtest/gtest.h>

#include "codec/block_packing.h"

namespace {

// Each texel t maps to answer entry t, so all 16 texels are listed and take the index given for
// them.
const int kIdentityMap[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Texel 0 takes index0 and texels 1 to 15 all take index1, so one case checks texel 0's 2-bit
// field and the 15 shared ones. Example: in the equal pair, endpoints {1, 2, 3} give color0
// 0x0843, which is (1 << 11) | (2 << 5) | 3, and color1 is 0x0844, one above it, while indices 2
// and 3 both pack as 0.
TEST(ColorBlockPacking, EndpointRules) {
    struct Case {
        const char* name;
        int outLevel;
        int ends[2][3];
        int index0, index1;  // indices of texels 0 and 1 (the rest repeat texel 1's)
        std::uint16_t color0, color1;
        unsigned packed0, packed1;
    };
    const Case cases[] = {
        {"white pair: color1 wraps to 0, swap, index 1", 4, {{31, 63, 31}, {31, 63, 31}}, 1, 1, 0x0000, 0xFFFF, 1, 1},
        {"equal pair: three colours on index 0", 4, {{1, 2, 3}, {1, 2, 3}}, 2, 3, 0x0843, 0x0844, 0, 0},
        {"four colours in order", 4, {{31, 0, 0}, {0, 0, 31}}, 2, 3, 0xF800, 0x001F, 2, 3},
        {"four colours swapped: index ^ 1", 4, {{0, 0, 31}, {31, 0, 0}}, 0, 2, 0xF800, 0x001F, 1, 3},
        {"three colours in order", 3, {{0, 0, 31}, {31, 0, 0}}, 0, 2, 0x001F, 0xF800, 0, 2},
        {"three colours swapped: 0 and 1 exchange, 2 stays", 3, {{31, 0, 0}, {0, 0, 31}}, 0, 2, 0x001F, 0xF800, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int index[16];
        for (int i = 0; i < 16; ++i) index[i] = i == 0 ? c.index0 : c.index1;
        DxtColorBlock b = PackColorBlock(c.outLevel, c.ends, 16, index, kIdentityMap);
        EXPECT_EQ(b.color0, c.color0);
        EXPECT_EQ(b.color1, c.color1);
        // Texel t's index sits in bits 2t and 2t + 1 of indices.
        EXPECT_EQ(b.indices & 3u, c.packed0);
        for (int t = 1; t < 16; ++t) EXPECT_EQ((b.indices >> (2 * t)) & 3u, c.packed1);
    }
}

TEST(ColorBlockPacking, UnlistedTexelsTakeIndexThree) {
    int map[16];
    // Only texels 0 and 1 map to answer entries; an entry of -1 marks texels 2 to 15 as unlisted.
    for (int t = 0; t < 16; ++t) map[t] = t < 2 ? t : -1;
    const int ends[2][3] = {{0, 0, 0}, {0, 0, 0}};
    const int index[2] = {1, 1};
    DxtColorBlock b = PackColorBlock(3, ends, 2, index, map);
    EXPECT_EQ(b.color0, 0x0000);
    EXPECT_EQ(b.color1, 0x0001);
    // The low nibble 0 packs texels 0 and 1 as index 0, and each pair of set bits above it packs
    // texels 2 to 15 as index 3.
    EXPECT_EQ(b.indices, 0xFFFFFFF0u);
}

// The first codes.size() texels carry codes; packedCodes holds the code each of them should read
// back after packing.
struct AlphaCase {
    const char* name;
    int levels, alpha0, alpha1;
    std::vector<int> codes;
    std::uint8_t packed0, packed1;
    std::vector<int> packedCodes;
};

TEST(InterpolatedAlphaPacking, EndpointRules) {
    const AlphaCase cases[] = {
        {"eight levels in order", 8, 200, 10, {0, 1, 2, 7}, 200, 10, {0, 1, 2, 7}},
        {"eight levels swapped: 0/1 exchange, c -> 9 - c", 8, 10, 200, {0, 1, 2, 7}, 200, 10, {1, 0, 7, 2}},
        {"six levels swapped: c -> 7 - c, 6 and 7 stay", 6, 200, 10, {0, 1, 2, 5, 6, 7}, 10, 200, {1, 0, 5, 2, 6, 7}},
        {"one eight-level value: alpha1 = alpha0 + 1, codes 0", 8, 40, 40, {0, 3, 6, 7}, 40, 41, {0, 0, 0, 0}},
        // The fixed codes of a six-level block keep alpha 0 and 255 through the equal-endpoint rule.
        {"one six-level value keeps codes 6 and 7", 6, 128, 128, {0, 6, 7, 3}, 128, 129, {0, 6, 7, 0}},
        {"alpha0 255 stays a six-level block", 6, 255, 255, {0, 6, 7}, 255, 255, {0, 6, 7}},
        {"all full alpha in eight levels", 8, 255, 255, {0, 0}, 255, 255, {0, 0}},
        {"no values", 8, 77, 99, {}, 0, 1, {}},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        int code[16] = {};
        int map[16];
        int n = static_cast<int>(c.codes.size());
        for (int i = 0; i < n; ++i) code[i] = c.codes[i];
        // Texels past n are unlisted (-1) and are expected to read back code 0.
        for (int t = 0; t < 16; ++t) map[t] = t < n ? t : -1;
        DxtInterpolatedAlphaBlock b = PackInterpolatedAlphaBlock(c.levels, c.alpha0, c.alpha1, n, code, map);
        EXPECT_EQ(b.alpha0, c.packed0);
        EXPECT_EQ(b.alpha1, c.packed1);
        // The streamed message names the failing texel.
        for (int t = 0; t < 16; ++t) EXPECT_EQ(InterpolatedAlphaCode(b, t), t < n ? unsigned(c.packedCodes[t]) : 0u) << t;
    }
}

// The formula (5t + 3) mod 8 runs through all eight codes twice, because 5 and 8 share no factor
// (t = 0 gives 3, t = 1 gives 0). With alpha0 250 above alpha1 5 the codes stay as given, and the
// 3-bit fields cross byte borders in both 24-bit groups.
TEST(InterpolatedAlphaPacking, CodesSpanBothGroups) {
    int code[16], map[16];
    for (int t = 0; t < 16; ++t) {
        code[t] = (t * 5 + 3) % 8;
        map[t] = t;
    }
    DxtInterpolatedAlphaBlock b = PackInterpolatedAlphaBlock(8, 250, 5, 16, code, map);
    for (int t = 0; t < 16; ++t) EXPECT_EQ(InterpolatedAlphaCode(b, t), unsigned(code[t]));
    // Texel 0's code in the low bits of byte 2, texel 8's in the low bits of byte 5.
    EXPECT_EQ(b.codes[0] & 7, code[0]);
    // Byte 5 of the block is codes[3]; texel 8's code is (40 + 3) mod 8 = 3.
    EXPECT_EQ(b.codes[3] & 7, code[8]);
}

}  // namespace
