// Invariant sweeps: generated images encoded with each encode type, then checked block by block
// and after decoding.
#include <gtest/gtest.h>

#include <cmath>

#include "codec/alpha_quantizer.h"
#include "codec/color_quantizer.h"
#include "tests/codec/codec_test_image.h"
#include "tests/codec/photo_image.h"

namespace {

using namespace codec_test;

// The key colour is compared on its 24 RGB bits only. It is written into a quarter of the
// generated texels, set as the image's colour key, and matched by Transparent.
constexpr DWORD kKeyColour = 0x101010;

using Rng = PhotoRng;

enum class Kind { Noise, Gradient, HardEdges };

// An image of the kind; alpha is a mix of 0, 255 and values between; a quarter of the texels
// carry the key colour.
Image Generate(Kind kind, DWORD w, DWORD h, std::uint32_t seed) {
    Image image(w, h);
    Rng rng{seed};
    for (DWORD y = 0; y < h; ++y) {
        for (DWORD x = 0; x < w; ++x) {
            unsigned r, g, b;
            if (kind == Kind::Noise) {
                r = rng.byte(), g = rng.byte(), b = rng.byte();
            } else if (kind == Kind::Gradient) {
                // The divisor falls back to 1 for a one-texel-wide image to avoid dividing by
                // zero. For w=5, x=4 gives 255*4/4 = 255, so red spans the full range.
                r = (x * 255) / (w > 1 ? w - 1 : 1);
                g = (y * 255) / (h > 1 ? h - 1 : 1);
                // x+y is at most w+h-2, so blue stays below 127. For example, 5x7 at (4,6) gives
                // 10*127/12 = 105.
                b = ((x + y) * 127) / (w + h);
            } else {
                bool on = ((x / 3) + (y / 2)) % 2 != 0;
                r = on ? 230 : 20, g = on ? 40 : 200, b = on ? 90 : 10;
            }
            // pick is 0..7. Values 0–1 give alpha 0 and 2–3 give alpha 255, a quarter each. The
            // other half take a random byte, which is drawn only then, so the later stream of
            // values depends on this branch.
            unsigned pick = rng.next() % 8;
            unsigned a = pick < 2 ? 0 : (pick < 4 ? 255 : rng.byte());
            std::uint32_t v = Argb(a, r, g, b);
            // Only the RGB bits are replaced. A keyed texel keeps its alpha, which may also be 0
            // or 255.
            if (rng.next() % 4 == 0) v = (v & 0xFF000000u) | kKeyColour;
            image.at(x, y) = v;
        }
    }
    return image;
}

struct TypeCase {
    EncodeType type;
    const char* name;
};
// As the sweep reads these values, the low byte picks the transparency rule (0 none, 1 colour key,
// 2 alpha compare). Bits 0xFF00 pick the alpha storage (0 none, 0x100 explicit, 0x200
// interpolated), and 0x10000 and 0x20000 ask to keep alpha 0 and 255.
const TypeCase kTypes[] = {
    {0x000, "opaque"},
    {0x001, "colour key"},
    {0x002, "alpha compare"},
    {0x100, "explicit alpha"},
    {0x101, "explicit alpha, colour key"},
    {0x102, "explicit alpha, alpha compare"},
    {0x200, "interpolated alpha"},
    {0x10200, "interpolated alpha, keep 0"},
    {0x20200, "interpolated alpha, keep 255"},
    {0x30202, "interpolated alpha, keep both, alpha compare"},
};

// This is the rule the encoder is expected to follow. With the alpha reference at 170, alpha 170
// counts as transparent and 171 does not.
bool Transparent(EncodeType type, std::uint32_t v) {
    switch (type & 0xFF) {
        case 1: return (v & 0xFFFFFF) == kKeyColour;
        case 2: return (v >> 24) <= 170;
        default: return false;
    }
}

TEST(CodecInvariants, SweepOverEncodeTypes) {
    const DWORD sizes[][2] = {{1, 1}, {3, 3}, {4, 4}, {5, 7}, {8, 8}, {13, 11}, {16, 16}};
    // Set before any encode so the encoder's alpha compare uses the same threshold as Transparent.
    SetAlphaReference(170);
    for (const TypeCase& tc : kTypes) {
        SCOPED_TRACE(tc.name);
        const EncodeType type = tc.type;
        // Types with alpha storage use 16-byte blocks whose colour half is the last 8 bytes, hence
        // the "+ blockBytes - 8" in the offset.
        const DWORD blockBytes = (type & 0xFF00) ? 16 : 8;
        for (Kind kind : {Kind::Noise, Kind::Gradient, Kind::HardEdges}) {
            for (const auto& size : sizes) {
                for (std::uint32_t seed = 1; seed <= 3; ++seed) {
                    const DWORD w = size[0], h = size[1];
                    // The multiplier is odd, so seeds 1–3 give non-zero xorshift states. A zero
                    // state would stay zero.
                    Image image = Generate(kind, w, h, seed * 2654435761u);
                    // Low and high bounds are both kKeyColour, so the key range is that single
                    // colour.
                    image.desc.ddckCKSrcBlt = {kKeyColour, kKeyColour};
                    Encoded e = Encode(image, type);
                    std::vector<std::uint32_t> decoded = Decode(e);
                    ASSERT_EQ(decoded.size(), w * h);
                    // Rounded up, so partial edge blocks count. A width of 13 gives 4 blocks
                    // across.
                    DWORD blocksAcross = (w + 3) / 4;
                    for (DWORD y = 0; y < h; ++y) {
                        for (DWORD x = 0; x < w; ++x) {
                            // For example, 13 wide at (9,5) with 16-byte blocks: block row 1,
                            // column 2, so (1*4+2)*16 + 8 = 104.
                            std::size_t offset = ((y / 4) * blocksAcross + x / 4) * blockBytes + blockBytes - 8;
                            DxtColorBlock block = ColorBlockAt(e, offset);
                            // color0 <= color1 selects the three-colour block mode, in which index
                            // 3 decodes as transparent.
                            bool three = block.color0 <= block.color1;
                            // Texels are numbered row by row inside the block, 0..15.
                            unsigned index = IndexOf(block, (y % 4) * 4 + x % 4);
                            std::uint32_t src = image.at(x, y);
                            unsigned srcAlpha = src >> 24, outAlpha = decoded[y * w + x] >> 24;
                            bool transparent = Transparent(type, src);
                            // Transparent texels are exactly index 3 of three-colour blocks.
                            ASSERT_EQ(three && index == 3, transparent) << x << "," << y;
                            // The loop bounds are clipped to the image, so for 13x11 the last
                            // block row checks only y 8..10.
                            if (!three) {
                                // Four colours only where every texel inside the block is coloured.
                                for (DWORD by = y - y % 4; by < std::min(h, y - y % 4 + 4); ++by)
                                    for (DWORD bx = x - x % 4; bx < std::min(w, x - x % 4 + 4); ++bx)
                                        ASSERT_FALSE(Transparent(type, image.at(bx, by)));
                            }
                            if ((type & 0xFF00) == 0) {
                                // With no alpha storage, the decoded alpha comes from the colour
                                // block alone: 0 for transparent texels, otherwise 255.
                                ASSERT_EQ(outAlpha, transparent ? 0u : 255u);
                            } else if ((type & 0xFF00) == 0x100) {
                                // Explicit alpha stores 4 bits, rounded, then widened by 17. For
                                // alpha 100: 100/255*15 = 5.88, +0.5 floors to 6, giving 102.
                                ASSERT_EQ(outAlpha, 17u * static_cast<unsigned>(std::floor(srcAlpha / 255.0 * 15 + 0.5)));
                            } else {
                                // Keep flags keep alpha 0 and 255 exactly.
                                if ((type & 0x10000) && srcAlpha == 0) {
                                    ASSERT_EQ(outAlpha, 0u);
                                }
                                if ((type & 0x20000) && srcAlpha == 255) {
                                    ASSERT_EQ(outAlpha, 255u);
                                }
                                // Interpolated alpha is only required to stay within 40 of the
                                // source. The keep flags above demand exactness only at 0 and 255.
                                ASSERT_LE(std::abs(int(outAlpha) - int(srcAlpha)), 40) << x << "," << y;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(CodecInvariants, ColoursAlongALineDecodeClose) {
    // Each block's colours lie on one line (a ramp in texel order), spread over 30 steps of red:
    // four levels and 5:6:5 rounding keep every channel within 10.
    for (const auto& size : {std::pair<DWORD, DWORD>{16, 16}, {13, 7}, {32, 5}}) {
        Image image(size.first, size.second);
        for (DWORD y = 0; y < image.height; ++y) {
            for (DWORD x = 0; x < image.width; ++x) {
                // s is the texel's number within its block, and base moves per block. Red spans
                // 2*15 = 30 inside a block; for example, block (1,1) has base 17 and red 57..87.
                // The largest base, 77 for 32x5, keeps every channel inside 0..255.
                unsigned s = (x % 4) + 4 * (y % 4), base = 10 * (x / 4) + 7 * (y / 4);
                image.at(x, y) = Argb(255, 40 + base + 2 * s, 200 - base + s, 100 + base - s);
            }
        }
        Encoded e = Encode(image, 0);
        std::vector<std::uint32_t> decoded = Decode(e);
        int worst = 0;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            // Shifts 0, 8 and 16 compare blue, green and red. Alpha is left out.
            for (int shift : {0, 8, 16}) {
                int a = (image.texels[i] >> shift) & 0xFF, b = (decoded[i] >> shift) & 0xFF;
                worst = std::max(worst, std::abs(a - b));
            }
        }
        EXPECT_LE(worst, 10) << size.first << "x" << size.second;
    }
}

// A quantiser's result must not depend on the block quantised before it: a block that differs from
// the one before only in its weights, colour count allowed, texel count or keep requests gets the
// result it gets after an unrelated block.
// Sixteen colours: noise from the seed, or (seed 0) a grey ramp.
ColorBlock MakeColorBlock(std::uint32_t seed, int n, int inLevel, const double (&weights)[3]) {
    // Value-initialised, so any field not set below starts at zero.
    ColorBlock b{};
    Rng rng{seed};
    b.n = n;
    b.inLevel = inLevel;
    for (int c = 0; c < 3; ++c) b.weights[c] = weights[c];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) b.rgb[i][c] = seed == 0 ? i / 15.0 : rng.byte() / 255.0;
    return b;
}

// The block's result when the quantiser takes the unrelated block, then the one before, then it.
template <typename Block>
Block QuantizedAfter(void (*quantize)(Block*), Block unrelated, Block before, Block block) {
    // The quantiser works in place on copies taken by value. The three calls run in this order, so
    // anything one call leaves behind reaches the next.
    quantize(&unrelated);
    quantize(&before);
    quantize(&block);
    return block;
}

TEST(CodecInvariants, ColourResultDoesNotDependOnTheBlockBefore) {
    const double kWeights[3] = {0.3, 0.6, 0.1}, kRedOnly[3] = {1.0, 0.0, 0.0};
    const ColorBlock unrelated = MakeColorBlock(99, 16, 4, kWeights);
    const struct {
        const char* name;
        ColorBlock before, block;
    } kCases[] = {
        {"weights", MakeColorBlock(7, 16, 4, kWeights), MakeColorBlock(7, 16, 4, kRedOnly)},
        {"colours allowed", MakeColorBlock(0, 16, 4, kWeights), MakeColorBlock(0, 16, 3, kWeights)},
        {"texel count", MakeColorBlock(7, 16, 3, kWeights), MakeColorBlock(7, 9, 3, kWeights)},
        {"same block", MakeColorBlock(7, 16, 4, kWeights), MakeColorBlock(7, 16, 4, kWeights)},
    };
    for (const auto& c : kCases) {
        // fresh has the unrelated block just before it, and repeated has c.before. Equal results
        // show that the previous block has no effect.
        ColorBlock fresh = QuantizedAfter(QuantizeColorBlock, unrelated, unrelated, c.block);
        ColorBlock repeated = QuantizedAfter(QuantizeColorBlock, unrelated, c.before, c.block);
        EXPECT_EQ(repeated.outLevel, fresh.outLevel) << c.name;
        for (int e = 0; e < 2; ++e)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(repeated.endpoints[e][k], fresh.endpoints[e][k]) << c.name;
        // Only the first n indices are compared, matching the block's texel count.
        for (int i = 0; i < c.block.n; ++i) EXPECT_EQ(repeated.index[i], fresh.index[i]) << c.name << " texel " << i;
    }
}

// Values in 8-bit units: one with a single 0 where keeping alpha 0 changes the result, one with a
// single 255 where keeping full alpha does.
const int kWithZero[16] = {122, 175, 160, 0, 211, 98, 152, 56, 120, 76, 190, 223, 66, 103, 11, 252};
const int kWithFull[16] = {93, 114, 74, 255, 239, 65, 204, 109, 213, 37, 153, 65, 32, 195, 105, 71};

AlphaBlock MakeAlphaBlock(const int (&values)[16], int n, int keepZero, int keepOne) {
    AlphaBlock b{};
    b.n = n;
    b.keepZero = keepZero;
    b.keepOne = keepOne;
    // Every block starts at 6 levels. The result's levels is compared later, so it is treated as
    // an output too.
    b.levels = 6;
    // Scaled to 0..1, so 0 and 255 become exactly 0.0f and 1.0f.
    for (int i = 0; i < 16; ++i) b.alpha[i] = values[i] / 255.0f;
    return b;
}

TEST(CodecInvariants, AlphaResultDoesNotDependOnTheBlockBefore) {
    // Seven values and no keep requests, unlike every case below.
    const AlphaBlock unrelated = MakeAlphaBlock(kWithFull, 7, 0, 0);
    const struct {
        const char* name;
        AlphaBlock before, block;
    } kCases[] = {
        {"keep alpha 0", MakeAlphaBlock(kWithZero, 16, 0, 0), MakeAlphaBlock(kWithZero, 16, 1, 0)},
        {"keep full alpha", MakeAlphaBlock(kWithFull, 16, 0, 0), MakeAlphaBlock(kWithFull, 16, 0, 1)},
        {"value count", MakeAlphaBlock(kWithZero, 16, 1, 1), MakeAlphaBlock(kWithZero, 5, 1, 1)},
        {"same block", MakeAlphaBlock(kWithZero, 16, 1, 1), MakeAlphaBlock(kWithZero, 16, 1, 1)},
    };
    for (const auto& c : kCases) {
        AlphaBlock fresh = QuantizedAfter(QuantizeAlphaBlock, unrelated, unrelated, c.block);
        AlphaBlock repeated = QuantizedAfter(QuantizeAlphaBlock, unrelated, c.before, c.block);
        // Levels, both endpoints and the first n codes together make up the result that must not
        // change.
        EXPECT_EQ(repeated.levels, fresh.levels) << c.name;
        EXPECT_EQ(repeated.alpha0, fresh.alpha0) << c.name;
        EXPECT_EQ(repeated.alpha1, fresh.alpha1) << c.name;
        for (int i = 0; i < c.block.n; ++i) EXPECT_EQ(repeated.code[i], fresh.code[i]) << c.name << " value " << i;
    }
}

}  // namespace
