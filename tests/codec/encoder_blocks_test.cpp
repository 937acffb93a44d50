// Exact blocks the encoder writes for small images.
#include <gtest/gtest.h>

#include <functional>

#include "tests/codec/codec_test_image.h"

namespace {

using namespace codec_test;

std::vector<std::uint8_t> ColorBytes(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    DxtColorBlock block{c0, c1, indices};
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &block, 8);
    return bytes;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr std::uint32_t kWhite = Argb(255, 255, 255, 255);

struct BlockCase {
    const char* name;
    std::function<Encoded()> encode;
    std::vector<std::uint8_t> expected;
};

Encoded EncodeFilled(DWORD w, DWORD h, std::uint32_t fill, EncodeType type,
                     const std::function<void(Image&)>& edit = nullptr) {
    Image image(w, h, fill);
    if (edit) edit(image);
    return Encode(image, type);
}

// A 2x2 palettised image: entry 0 (1, 2, 3) is the colour key, entry 1 white.
Encoded EncodePalettised(EncodeType type) {
    PALETTEENTRY palette[256] = {};
    palette[0] = {1, 2, 3, 0};
    palette[1] = {255, 255, 255, 0};
    std::uint8_t texels[4] = {0, 1, 1, 1};
    DDSURFACEDESC src{};
    src.dwWidth = 2;
    src.dwHeight = 2;
    src.lPitch = 2;
    src.lpSurface = texels;
    src.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    src.ddpfPixelFormat.dwRGBBitCount = 8;
    src.ddckCKSrcBlt = {0x030201, 0x030201};
    Encoded e;
    e.bytes.assign(GetEncodedSize(&src, type), 0xCD);
    EncodeImage(&src, palette, &e.desc, e.bytes.data(), type, kGlovanWeights[0], kGlovanWeights[1],
                kGlovanWeights[2]);
    return e;
}

// A 4x4 direct-colour source of raw texel bytes (bytesPerTexel each, rows packed).
Encoded EncodeRaw(std::vector<std::uint8_t> texels, DWORD bitCount, DWORD r, DWORD g, DWORD b, DWORD a = 0,
                  EncodeType type = 0) {
    DDSURFACEDESC src{};
    src.dwWidth = 4;
    src.dwHeight = 4;
    src.lPitch = static_cast<LONG>(4 * ((bitCount + 7) / 8));
    src.lpSurface = texels.data();
    src.ddpfPixelFormat.dwRGBBitCount = bitCount;
    src.ddpfPixelFormat.dwRBitMask = r;
    src.ddpfPixelFormat.dwGBitMask = g;
    src.ddpfPixelFormat.dwBBitMask = b;
    src.ddpfPixelFormat.dwRGBAlphaBitMask = a;
    Encoded e;
    e.bytes.assign(GetEncodedSize(&src, type), 0xCD);
    EncodeImage(&src, nullptr, &e.desc, e.bytes.data(), type, kGlovanWeights[0], kGlovanWeights[1],
                kGlovanWeights[2]);
    return e;
}

std::vector<std::uint8_t> Repeat(std::vector<std::uint8_t> texel, int count) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.insert(bytes.end(), texel.begin(), texel.end());
    return bytes;
}

// A 4x4 white 4:4:4:4 source (alpha in bits 12-15) under alpha compare with the given reference:
// texel 0's alpha is first, every other texel's rest (out of 15).
Encoded EncodeAlphaCompare4444(int reference, std::uint8_t first, std::uint8_t rest) {
    SetAlphaReference(reference);
    std::vector<std::uint8_t> texels = Repeat({0xFF, static_cast<std::uint8_t>(rest << 4 | 0xF)}, 16);
    texels[1] = static_cast<std::uint8_t>(first << 4 | 0xF);
    return EncodeRaw(texels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 2);
}

const BlockCase kCases[] = {
    {"16-bit 5:6:5 source",
     [] { return EncodeRaw(Repeat({0xE0, 0x07}, 16), 16, 0xF800, 0x07E0, 0x001F); },
     ColorBytes(0x07E0, 0x07E1, 0x00000000)},
    {"24-bit source, blue in the low byte",
     [] { return EncodeRaw(Repeat({0xFF, 0x00, 0x00}, 16), 24, 0xFF0000, 0xFF00, 0xFF); },
     ColorBytes(0x001F, 0x0020, 0x00000000)},
    // (17 + 7) / 8 = 3 bytes a texel.
    {"17-bit source: three bytes a texel",
     [] { return EncodeRaw(Repeat({0xFF, 0x00, 0x00}, 16), 17, 0xFF0000, 0xFF00, 0xFF); },
     ColorBytes(0x001F, 0x0020, 0x00000000)},
    {"one texel: texels 1-15 on index 3",
     [] { return EncodeFilled(1, 1, Argb(255, 255, 0, 0), 0); },
     ColorBytes(0xF800, 0xF801, 0xFFFFFFFC)},
    {"5x3: a 4x3 block and a 1x3 block",
     [] { return EncodeFilled(5, 3, Argb(255, 0, 255, 0), 0); },
     Concat(ColorBytes(0x07E0, 0x07E1, 0xFF000000), ColorBytes(0x07E0, 0x07E1, 0xFFFCFCFC))},
    {"all texels colour-keyed",
     [] {
         return EncodeFilled(4, 4, Argb(255, 0x12, 0x34, 0x56), 1, [](Image& im) {
             im.desc.ddckCKSrcBlt = {0x123456, 0x123456};
         });
     },
     ColorBytes(0x0000, 0x0001, 0xFFFFFFFF)},
    {"uniform white: color1 wraps, endpoints swap, index 1",
     [] { return EncodeFilled(4, 4, kWhite, 0); },
     ColorBytes(0x0000, 0xFFFF, 0x55555555)},
    {"uniform black",
     [] { return EncodeFilled(4, 4, Argb(255, 0, 0, 0), 0); },
     ColorBytes(0x0000, 0x0001, 0x00000000)},
    {"alpha compare, reference 170: alpha 170 transparent, 171 opaque",
     [] {
         SetAlphaReference(170);
         return EncodeFilled(4, 4, Argb(171, 255, 255, 255), 2,
                             [](Image& im) { im.at(0, 0) = Argb(170, 255, 255, 255); });
     },
     ColorBytes(0x0000, 0xFFFF, 0x55555557)},
    {"alpha compare, reference 0: only alpha 0 transparent",
     [] {
         SetAlphaReference(0);
         return EncodeFilled(4, 4, Argb(1, 255, 255, 255), 2,
                             [](Image& im) { im.at(1, 0) = Argb(0, 255, 255, 255); });
     },
     ColorBytes(0x0000, 0xFFFF, 0x5555555D)},
    // 4-bit alpha in bits 12-15: the threshold is (15 x 170) / 255 = 10 at the alpha's position.
    {"alpha compare on a 4:4:4:4 source: alpha 10 of 15 transparent, 11 opaque",
     [] { return EncodeAlphaCompare4444(170, 10, 11); },
     ColorBytes(0x0000, 0xFFFF, 0x55555557)},
    // (15 x 169) / 255 = 9.94 rounds down to 9: alpha 9 of 15 is transparent, 10 opaque.
    {"alpha compare on a 4:4:4:4 source, reference 169: alpha 9 transparent, 10 opaque",
     [] { return EncodeAlphaCompare4444(169, 9, 10); },
     ColorBytes(0x0000, 0xFFFF, 0x55555557)},
    // (255 x 254) / 255 = 254.
    {"alpha compare, reference 254: alpha 254 transparent, 255 opaque",
     [] {
         SetAlphaReference(254);
         return EncodeFilled(4, 4, kWhite, 2, [](Image& im) { im.at(0, 0) = Argb(254, 255, 255, 255); });
     },
     ColorBytes(0x0000, 0xFFFF, 0x55555557)},
    // (255 x 255) / 255 = 255: no alpha lies above it.
    {"alpha compare, reference 255: even full alpha is transparent",
     [] {
         SetAlphaReference(255);
         return EncodeFilled(4, 4, kWhite, 2);
     },
     ColorBytes(0x0000, 0x0001, 0xFFFFFFFF)},
    // A 32-bit alpha field: 0xFFFFFFFF x 170 is 0xFFFFFF56 modulo 2^32, / 255 = 0x01010100. The colour
    // bits (the top three) are 0: the opaque texels are black.
    {"alpha compare on a 32-bit alpha field: the threshold's product is taken modulo 2^32",
     [] {
         SetAlphaReference(170);
         std::vector<std::uint8_t> texels = Repeat({0x01, 0x01, 0x01, 0x01}, 16);
         texels[0] = 0x00;
         return EncodeRaw(texels, 32, 0x80000000, 0x40000000, 0x20000000, 0xFFFFFFFF, 2);
     },
     ColorBytes(0x0000, 0x0001, 0x00000003)},
    {"explicit alpha: 8/255 gives nibble 0, 9/255 nibble 1",
     [] {
         return EncodeFilled(4, 4, kWhite, 0x100, [](Image& im) {
             im.at(0, 0) = Argb(8, 255, 255, 255);
             im.at(1, 0) = Argb(9, 255, 255, 255);
         });
     },
     Concat({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ColorBytes(0x0000, 0xFFFF, 0x55555555))},
    // 246 / 255 x 15 + 0.5 = 14.97 and 247 / 255 x 15 + 0.5 = 15.03.
    {"explicit alpha: 246/255 gives nibble 14, 247/255 nibble 15",
     [] {
         return EncodeFilled(4, 4, kWhite, 0x100, [](Image& im) {
             im.at(0, 0) = Argb(246, 255, 255, 255);
             im.at(1, 0) = Argb(247, 255, 255, 255);
         });
     },
     Concat({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ColorBytes(0x0000, 0xFFFF, 0x55555555))},
    // Rows 0-2 hold nibbles 15, 15, 15 and 0 for the column outside; row 3 is 0. Inside texels on
    // index 1, outside ones on 3.
    {"explicit alpha of a 3x3 image: columns and rows outside are 0",
     [] { return EncodeFilled(3, 3, kWhite, 0x100); },
     Concat({0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x00, 0x00}, ColorBytes(0x0000, 0xFFFF, 0xFFD5D5D5))},
    // Every inside texel of the 2x2 block is coloured, so it may use four colours: greys 0, 85, 170
    // and 255 are white, black and the two thirds exactly (entry 2 = (2 x 255 + 0 + 1) / 3 = 170,
    // entry 3 = (255 + 0 + 1) / 3 = 85). Black on 1, 85 on 3, 170 on 2, white on 0.
    {"a partial block whose inside texels are all coloured uses four colours",
     [] {
         return EncodeFilled(2, 2, kWhite, 0, [](Image& im) {
             im.at(0, 0) = Argb(255, 0, 0, 0);
             im.at(1, 0) = Argb(255, 85, 85, 85);
             im.at(0, 1) = Argb(255, 170, 170, 170);
         });
     },
     ColorBytes(0xFFFF, 0x0000, 0xFFFFF2FD)},
    {"interpolated alpha all 255: one level, six-level block",
     [] { return EncodeFilled(4, 4, kWhite, 0x200); },
     Concat({0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, ColorBytes(0x0000, 0xFFFF, 0x55555555))},
    {"palettised, colour key on the palette entry",
     [] { return EncodePalettised(1); },
     ColorBytes(0x0000, 0xFFFF, 0xFFFFF5F7)},
    {"undefined alpha-block mode: 16-byte blocks with an opaque alpha half",
     [] { return EncodeFilled(4, 4, kWhite, 0x300); },
     Concat({0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, ColorBytes(0x0000, 0xFFFF, 0x55555555))},
    {"undefined transparency mode encodes as opaque",
     [] { return EncodeFilled(4, 4, Argb(0, 0, 0, 0), 7); },
     ColorBytes(0x0000, 0x0001, 0x00000000)},
};

TEST(EncoderBlocks, ExactBlocks) {
    for (const BlockCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Encoded e = c.encode();
        EXPECT_EQ(e.bytes, c.expected);
    }
}

// Whether a 1x1 image's texel is transparent (the block a transparent texel makes) under colour key.
bool KeyedAway(const Encoded& e) { return e.bytes == ColorBytes(0x0000, 0x0001, 0xFFFFFFFF); }

TEST(EncoderBlocks, ColourKeyRangeIsInclusive) {
    // Direct colour: the texel's red, green and blue bits (not its alpha) against [0x10, 0x20].
    struct DirectCase {
        std::uint32_t texel;
        bool keyed;
    };
    const DirectCase direct[] = {{0x0000000F, false}, {0x00000010, true}, {0x00000020, true},
                                 {0x00000021, false}, {0xAB000015, true}, {0xFF000020, true}};
    for (const DirectCase& c : direct) {
        Encoded e = EncodeFilled(1, 1, c.texel, 1, [](Image& im) { im.desc.ddckCKSrcBlt = {0x10, 0x20}; });
        EXPECT_EQ(KeyedAway(e), c.keyed) << std::hex << c.texel;
    }
    // Palettised: the entry's bytes 0, 1 and 2 as a little-endian number against [0x030201, 0x030205].
    struct PaletteCase {
        BYTE red, green, blue;
        bool keyed;
    };
    const PaletteCase palettised[] = {{1, 2, 3, true},  {0, 2, 3, false}, {5, 2, 3, true},
                                      {6, 2, 3, false}, {1, 2, 4, false}, {3, 2, 1, false}};
    for (const PaletteCase& c : palettised) {
        PALETTEENTRY palette[256] = {};
        palette[7] = {c.red, c.green, c.blue, 0};
        std::uint8_t texel = 7;
        DDSURFACEDESC src{};
        src.dwWidth = 1;
        src.dwHeight = 1;
        src.lPitch = 1;
        src.lpSurface = &texel;
        src.ddpfPixelFormat.dwRGBBitCount = 8;
        src.ddckCKSrcBlt = {0x030201, 0x030205};
        Encoded e;
        e.bytes.assign(8, 0xCD);
        EncodeImage(&src, palette, &e.desc, e.bytes.data(), 1, kGlovanWeights[0], kGlovanWeights[1], kGlovanWeights[2]);
        EXPECT_EQ(KeyedAway(e), c.keyed) << int(c.red) << "," << int(c.green) << "," << int(c.blue);
    }
}

TEST(EncoderBlocks, PalettisedChannelValuesPerBuild) {
    // Entries (0, 132, 0) and (255, 132, 0): green 132 lies exactly between 130 and 134, the
    // expansions of 6-bit codes 32 and 33, so the last bit of its channel value decides. Glovan's
    // 132 x (the double nearest 1/255) lies just below 132 / 255 and rounds to 32; Pallix's
    // 132 / 255 rounds to 33. Four colours (red 31 against 0): the endpoints swap, texel 0 on 1.
    PALETTEENTRY palette[256] = {};
    palette[0] = {0, 132, 0, 0};
    palette[1] = {255, 132, 0, 0};
    std::uint8_t texels[2] = {0, 1};
    DDSURFACEDESC src{};
    src.dwWidth = 2;
    src.dwHeight = 1;
    src.lPitch = 2;
    src.lpSurface = texels;
    src.ddpfPixelFormat.dwRGBBitCount = 8;
    struct Case {
        CodecBuild build;
        std::uint16_t color0, color1;
    };
    for (const Case& c : {Case{CodecBuild::Glovan, 0xFC00, 0x0400}, Case{CodecBuild::Pallix, 0xFC20, 0x0420}}) {
        std::vector<std::uint8_t> out(8, 0xCD);
        DDSURFACEDESC desc{};
        EncodeImage(&src, palette, &desc, out.data(), 0, kGlovanWeights[0], kGlovanWeights[1], kGlovanWeights[2],
                    c.build);
        EXPECT_EQ(out, ColorBytes(c.color0, c.color1, 0xFFFFFFF1))
            << (c.build == CodecBuild::Glovan ? "Glovan" : "Pallix");
    }
}

TEST(EncoderBlocks, PalettisedSourceWithoutColourKeyIsOpaque) {
    // A palettised source has no alpha: alpha compare, like a mode above 2, encodes every texel.
    SetAlphaReference(170);
    Encoded opaque = EncodePalettised(0);
    DxtColorBlock block = ColorBlockAt(opaque, 0);
    for (int t : {0, 1, 4, 5}) EXPECT_FALSE(block.color0 <= block.color1 && IndexOf(block, t) == 3) << t;
    EXPECT_EQ(EncodePalettised(2).bytes, opaque.bytes);
    EXPECT_EQ(EncodePalettised(9).bytes, opaque.bytes);
}

TEST(EncoderBlocks, ZeroMasksGiveDefinedResults) {
    // No red bits: red reads as 0. No alpha bits: texels are opaque in an alpha block, and the
    // alpha-compare threshold 0 leaves every texel transparent.
    Image noRed(4, 4, kWhite);
    noRed.desc.ddpfPixelFormat.dwRBitMask = 0;
    Encoded e = Encode(noRed, 0);
    EXPECT_EQ(Decode(e), std::vector<std::uint32_t>(16, Argb(255, 0, 255, 255)));

    for (EncodeType type : {0x100u, 0x200u}) {
        Image noAlpha(4, 4, Argb(0, 255, 255, 255));
        noAlpha.desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0;
        Encoded a = Encode(noAlpha, type);
        EXPECT_EQ(Decode(a), std::vector<std::uint32_t>(16, kWhite)) << std::hex << type;
    }

    SetAlphaReference(170);
    Image compare(4, 4, kWhite);
    compare.desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0;
    EXPECT_EQ(Encode(compare, 2).bytes, ColorBytes(0x0000, 0x0001, 0xFFFFFFFF));
}

TEST(EncoderBlocks, OutputDescriptor) {
    Image image(6, 5, kWhite);
    DDSURFACEDESC out;
    std::memset(&out, 0xAB, sizeof out);
    std::vector<std::uint8_t> buf(GetEncodedSize(image.source(), 0x30202));
    ASSERT_EQ(buf.size(), 2u * 2u * 16u);
    EncodeImage(image.source(), nullptr, &out, buf.data(), 0x30202, 0.3f, 0.6f, 0.1f);
    EXPECT_EQ(out.dwFlags, 0x1806u);
    EXPECT_EQ(out.dwWidth, 6u);
    EXPECT_EQ(out.dwHeight, 5u);
    EXPECT_EQ(out.lpSurface, buf.data());
    EXPECT_EQ(out.ddpfPixelFormat.dwSize, 32u);
    EXPECT_EQ(out.ddpfPixelFormat.dwFlags, 4u);
    EXPECT_EQ(out.ddpfPixelFormat.dwFourCC, 0x12345678u);
    EXPECT_EQ(out.ddpfPixelFormat.dwRGBBitCount, 0x30202u);
    // Fields the encoder does not own stay as the caller left them.
    EXPECT_EQ(out.dwSize, 0xABABABABu);
    EXPECT_EQ(out.lPitch, static_cast<LONG>(0xABABABAB));
    EXPECT_EQ(out.dwMipMapCount, 0xABABABABu);
    EXPECT_EQ(out.ddpfPixelFormat.dwRBitMask, 0xABABABABu);
}

TEST(EncoderBlocks, EncodedSizes) {
    struct SizeCase {
        DWORD w, h, type, size;
    };
    const SizeCase cases[] = {
        {0, 7, 0, 0},          {1, 1, 0, 8},          {5, 3, 0, 16},         {5, 5, 0x100, 64},
        {8, 8, 0x200, 64},     {4, 4, 0x300, 16},     {4, 4, 0x00FF0002, 8}, {1024, 1024, 0, 524288},
        // Sizes beyond 32 bits are refused.
        {0x10000, 0x10000, 0x200, 0}, {0xFFFFFFFF, 4, 0, 0}, {0x10000, 0x8000, 0x100, 0x80000000u},
        // 2^29 eight-byte blocks make 2^32 bytes: refused; one block row fewer fits.
        {0x40000, 0x8000, 0, 0}, {0x40000, 0x7FFC, 0, 0xFFF80000u},
        // 2^28 sixteen-byte blocks make 2^32 bytes: refused; one block row fewer fits.
        {0x40000, 0x4000, 0x200, 0}, {0x40000, 0x3FFC, 0x100, 0xFFF00000u},
        // Both sides near 2^32: 2^30 x 2^30 blocks of 16 bytes are 2^64 bytes, refused (not 0 modulo 2^64).
        {0xFFFFFFFF, 0xFFFFFFFF, 0x100, 0}, {0xFFFFFFFD, 0xFFFFFFFD, 0x200, 0}, {0xFFFFFFFC, 0xFFFFFFFC, 0x200, 0},
        {0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        // A zero side is an empty image whatever the other side.
        {0, 0xFFFFFFFF, 0x200, 0}, {0xFFFFFFFF, 0, 0, 0}, {0, 0, 0x100, 0},
    };
    for (const SizeCase& c : cases) {
        DDSURFACEDESC d{};
        d.dwWidth = c.w;
        d.dwHeight = c.h;
        EXPECT_EQ(GetEncodedSize(&d, c.type), c.size) << c.w << "x" << c.h << " type " << std::hex << c.type;
    }
}

TEST(EncoderBlocks, ZeroWideImageWritesDescriptorOnly) {
    Image image(0, 4);
    DDSURFACEDESC out{};
    std::uint8_t guard[8];
    std::memset(guard, 0x5A, sizeof guard);
    EncodeImage(image.source(), nullptr, &out, guard, 0, 0.3f, 0.6f, 0.1f);
    EXPECT_EQ(out.dwFlags, 0x1806u);
    EXPECT_EQ(out.lpSurface, guard);
    for (std::uint8_t b : guard) EXPECT_EQ(b, 0x5A);
}

TEST(EncoderBlocks, ImageWithAZeroSideIsEmptyWhateverTheOtherSide) {
    // The other side near 2^32 once made the block-row counter wrap, and the encoder never returned.
    const DWORD sides[][2] = {{0, 0xFFFFFFFF}, {0, 0xFFFFFFFD}, {0xFFFFFFFF, 0}, {0, 0}};
    for (const auto& side : sides) {
        for (EncodeType type : {0u, 0x100u, 0x200u}) {
            SCOPED_TRACE(testing::Message() << side[0] << "x" << side[1] << " type " << type);
            DDSURFACEDESC src{};
            src.dwWidth = side[0];
            src.dwHeight = side[1];
            SetArgb32PixelFormat(&src.ddpfPixelFormat);
            DDSURFACEDESC out{};
            std::uint8_t guard[16];
            std::memset(guard, 0x5A, sizeof guard);
            EncodeImage(&src, nullptr, &out, guard, type, 0.3f, 0.6f, 0.1f);
            EXPECT_EQ(out.dwFlags, 0x1806u);
            EXPECT_EQ(out.dwWidth, side[0]);
            EXPECT_EQ(out.dwHeight, side[1]);
            for (std::uint8_t b : guard) EXPECT_EQ(b, 0x5A);
        }
    }
}

TEST(EncoderBlocks, OversizedImageIsRefused) {
    // Both sides near 2^32 with 16-byte blocks: 2^64 bytes, which once wrapped to 0 and passed.
    const DWORD sides[][2] = {{0x10000, 0x10000}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFD, 0xFFFFFFFD},
                              {0xFFFFFFFD, 0xFFFFFFFF}, {0x40000, 0x4000}};
    for (const auto& side : sides) {
        for (EncodeType type : {0x100u, 0x200u}) {
            SCOPED_TRACE(testing::Message() << side[0] << "x" << side[1] << " type " << type);
            DDSURFACEDESC src{};
            src.dwWidth = side[0];
            src.dwHeight = side[1];
            src.ddpfPixelFormat.dwRGBBitCount = 32;
            src.ddpfPixelFormat.dwRBitMask = 0xFF;
            src.ddpfPixelFormat.dwGBitMask = 0xFF00;
            src.ddpfPixelFormat.dwBBitMask = 0xFF0000;
            src.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
            EXPECT_EQ(GetEncodedSize(&src, type), 0u);
            DDSURFACEDESC out{};
            std::uint8_t buf[16] = {};
            EncodeImage(&src, nullptr, &out, buf, type, 0.3f, 0.6f, 0.1f);
            EXPECT_EQ(out.dwFlags, 0u);
            for (std::uint8_t b : buf) EXPECT_EQ(b, 0);
        }
    }
}

TEST(EncoderBlocks, PallixWritesColourHalfFirst) {
    Image image(4, 4, kWhite);
    image.at(0, 0) = Argb(0, 255, 255, 255);
    Encoded glovan = Encode(image, 0x100);
    Encoded pallix = Encode(image, 0x100, nullptr, CodecBuild::Pallix);
    ASSERT_EQ(glovan.bytes.size(), 16u);
    ASSERT_EQ(pallix.bytes.size(), 16u);
    EXPECT_TRUE(std::equal(glovan.bytes.begin(), glovan.bytes.begin() + 8, pallix.bytes.begin() + 8));
    EXPECT_TRUE(std::equal(glovan.bytes.begin() + 8, glovan.bytes.end(), pallix.bytes.begin()));
    // Pallix's build has no interpolated alpha encoder: its alpha half is a defined opaque block.
    Encoded pallixInterp = Encode(image, 0x200, nullptr, CodecBuild::Pallix);
    const std::vector<std::uint8_t> opaque = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(opaque.begin(), opaque.end(), pallixInterp.bytes.begin() + 8));
}

TEST(EncoderBlocks, EncodeWritesExactlyTheEncodedSize) {
    const DWORD sizes[][2] = {{1, 1}, {3, 5}, {5, 3}, {7, 9}, {13, 2}};
    for (const auto& s : sizes) {
        for (EncodeType type : {0u, 0x100u, 0x200u}) {
            Image image(s[0], s[1]);
            for (DWORD i = 0; i < image.texels.size(); ++i) image.texels[i] = 0x9E3779B9u * (i + 1);
            DWORD size = GetEncodedSize(image.source(), type);
            std::vector<std::uint8_t> buf(size + 32, 0xA5);
            DDSURFACEDESC out{};
            EncodeImage(image.source(), nullptr, &out, buf.data() + 16, type, 0.3f, 0.6f, 0.1f);
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(buf[i], 0xA5) << "before, " << s[0] << "x" << s[1];
                EXPECT_EQ(buf[size + 16 + i], 0xA5) << "after, " << s[0] << "x" << s[1];
            }
        }
    }
}

}  // namespace
