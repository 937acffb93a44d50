// The decoder on hand-made blocks, its output descriptor and its bounds; the texel checksum.
#include <gtest/gtest.h>

#include "tests/codec/codec_test_image.h"

namespace {

using namespace codec_test;

// An encoded descriptor over hand-made block bytes.
Encoded Blocks(DWORD w, DWORD h, EncodeType type, std::vector<std::uint8_t> bytes) {
    Encoded e;
    e.desc.dwWidth = w;
    e.desc.dwHeight = h;
    e.desc.ddpfPixelFormat.dwRGBBitCount = type;
    e.bytes = std::move(bytes);
    return e;
}

std::vector<std::uint8_t> ColorBytes(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    std::vector<std::uint8_t> bytes(8);
    DxtColorBlock block{c0, c1, indices};
    std::memcpy(bytes.data(), &block, 8);
    return bytes;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Decoder, ColourEntries) {
    // Texels 0-3 on indices 0-3 of a four-colour block (red, blue), then of a three-colour block.
    Encoded four = Blocks(4, 1, 0, ColorBytes(0xF800, 0x001F, 0xE4));
    EXPECT_EQ(Decode(four), (std::vector<std::uint32_t>{0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}));
    Encoded three = Blocks(4, 1, 0, ColorBytes(0x001F, 0xF800, 0xE4));
    EXPECT_EQ(Decode(three), (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00FF00FF}));
    // Pallix's transparent entry is the word 0.
    EXPECT_EQ(Decode(three, CodecBuild::Pallix), (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0}));
}

TEST(Decoder, ColourEntryRounding) {
    // Texels 0-3 on indices 0-3. Endpoints expand by bit replication: 0x0821 is 8, 4, 8 and 0x10A2 is
    // 16, 20, 16. The thirds are (2 x0 + x1 + 1) / 3 and (x0 + 2 x1 + 1) / 3: between the two blocks
    // every channel of each third has a sum of remainder 2 (which the + 1 rounds up) and one of
    // remainder 1 (which it does not). The three-colour mean (x0 + x1) / 2 of odd sums rounds down.
    struct Case {
        const char* name;
        std::uint16_t color0, color1;
        std::uint32_t texels[4];
    };
    const Case cases[] = {
        // Red: 518 / 3 -> 173 and 271 / 3 -> 90 (+ 1); green: 514 / 3 -> 171 and 263 / 3 -> 88.
        {"white and 8, 4, 8", 0xFFFF, 0x0821, {0xFFFFFFFF, 0xFF080408, 0xFFADABAD, 0xFF5A585A}},
        // Red: 526 / 3 -> 175 and 287 / 3 -> 96; green: 530 / 3 -> 177 and 295 / 3 -> 98.
        {"white and 16, 20, 16", 0xFFFF, 0x10A2, {0xFFFFFFFF, 0xFF101410, 0xFFAFB1AF, 0xFF606260}},
        // (8 + 255) / 2 = 131, (4 + 255) / 2 = 129.
        {"three colours: the mean rounds down", 0x0821, 0xFFFF, {0xFF080408, 0xFFFFFFFF, 0xFF838183, 0x00FF00FF}},
        // color0 one above color1: four colours, blue 8 and 0 give (16 + 1) / 3 = 5 and (8 + 1) / 3 = 3.
        {"color0 = color1 + 1: four colours", 0x0001, 0x0000, {0xFF000008, 0xFF000000, 0xFF000005, 0xFF000003}},
        {"color0 = color1: three colours", 0x0821, 0x0821, {0xFF080408, 0xFF080408, 0xFF080408, 0x00FF00FF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Encoded e = Blocks(4, 1, 0, ColorBytes(c.color0, c.color1, 0xE4));
        EXPECT_EQ(Decode(e), std::vector<std::uint32_t>(c.texels, c.texels + 4));
    }
}

TEST(Decoder, InterpolatedAlphaLevels) {
    // A 4x4 white image whose texel t has code t mod 8 (texels 0-7 and 8-15 each hold codes 0-7:
    // the 24-bit groups are 0xFAC688). alpha0 > alpha1: codes 2-7 are
    // ((6 - j) alpha0 + (j + 1) alpha1 + 3) / 7; otherwise codes 2-5 are
    // ((4 - j) alpha0 + (j + 1) alpha1 + 2) / 5, code 6 is 0 and code 7 is 255.
    struct Case {
        const char* name;
        std::uint8_t alpha0, alpha1;
        int alpha[8];  // by code
    };
    const Case cases[] = {
        // 1530 / 7 and 1275 / 7 ... : the sums 1530 (remainder 4) and 255 (remainder 3) sit on
        // either side of the + 3.
        {"eight levels from 255 to 0", 255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        // 254, 508, 762, 1016 over 5: remainders 4, 3, 2, 1 on either side of the + 2.
        {"six levels from 0 to 254", 0, 254, {0, 254, 51, 102, 152, 203, 0, 255}},
        {"equal endpoints: six levels", 100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
        {"alpha0 = alpha1 + 1: eight levels", 101, 100, {101, 100, 101, 101, 101, 100, 100, 100}},
    };
    const std::vector<std::uint8_t> white = ColorBytes(0xFFFF, 0xFFFF, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> alpha = {c.alpha0, c.alpha1, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
        std::vector<std::uint32_t> glovan(16), pallix(16);
        for (int t = 0; t < 16; ++t) {
            std::uint32_t a = static_cast<std::uint32_t>(c.alpha[t % 8]);
            glovan[t] = (a << 24) | 0xFFFFFF;
            pallix[t] = a == 0 ? 0 : glovan[t];  // Pallix ANDs the alpha word, 0 for alpha 0
        }
        Encoded g = Blocks(4, 4, 0x200, Concat(alpha, white));
        EXPECT_EQ(Decode(g), glovan);
        Encoded p = Blocks(4, 4, 0x200, Concat(white, alpha));
        EXPECT_EQ(Decode(p, CodecBuild::Pallix), pallix);
    }
}

TEST(Decoder, AlphaHalves) {
    const std::vector<std::uint8_t> grey3 = ColorBytes(0x8410, 0x8410, 0xC0);  // texel 3 transparent
    struct Case {
        const char* name;
        EncodeType type;
        std::vector<std::uint8_t> alpha;
        std::uint32_t glovan[4];
        std::uint32_t pallix[4];
    };
    // Grey 0x8410 expands to 0x84, 0x82, 0x84.
    const Case cases[] = {
        {"explicit: alpha 17 x nibble", 0x100, {0x10, 0xF5, 0, 0, 0, 0, 0, 0},
         {0x00848284, 0x11848284, 0x55848284, 0xFFFF00FF}, {0x00848284, 0x11848284, 0x55848284, 0}},
        // Six levels (alpha0 <= alpha1): codes 6 and 7 are alpha 0 and 255.
        {"six-level codes 0, 1, 6, 7", 0x200, {100, 200, 0x88, 0x0F, 0, 0, 0, 0},
         {0x64848284, 0xC8848284, 0x00848284, 0xFFFF00FF}, {0x64848284, 0xC8848284, 0, 0}},
        // Eight levels: code 2 = (6 x 210 + 1 x 0 + 3) / 7 = 180, code 7 = (1 x 210 + 6 x 0 + 3) / 7 = 30.
        {"eight-level codes 0, 1, 2, 7", 0x200, {210, 0, 0x88, 0x0E, 0, 0, 0, 0},
         {0xD2848284, 0x00848284, 0xB4848284, 0x1EFF00FF}, {0xD2848284, 0, 0xB4848284, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Encoded glovan = Blocks(4, 1, c.type, Concat(c.alpha, grey3));
        EXPECT_EQ(Decode(glovan), std::vector<std::uint32_t>(c.glovan, c.glovan + 4));
        Encoded pallix = Blocks(4, 1, c.type, Concat(grey3, c.alpha));
        EXPECT_EQ(Decode(pallix, CodecBuild::Pallix), std::vector<std::uint32_t>(c.pallix, c.pallix + 4));
    }
}

TEST(Decoder, UndefinedAlphaModeSkipsTheAlphaHalf) {
    Encoded e = Blocks(2, 1, 0x700, Concat({1, 2, 3, 4, 5, 6, 7, 8}, ColorBytes(0x001F, 0xF800, 0x0C)));
    EXPECT_EQ(Decode(e), (std::vector<std::uint32_t>{0xFF0000FF, 0x00FF00FF}));
}

TEST(Decoder, OutputDescriptor) {
    Encoded e = Blocks(3, 2, 0, ColorBytes(0, 1, 0));
    e.desc.lpSurface = e.bytes.data();
    std::vector<std::uint32_t> out(6);
    DDSURFACEDESC d;
    std::memset(&d, 0xAB, sizeof d);
    DecodeImage(&e.desc, &d, out.data());
    EXPECT_EQ(d.dwFlags, 0x180Eu);
    EXPECT_EQ(d.dwWidth, 3u);
    EXPECT_EQ(d.dwHeight, 2u);
    EXPECT_EQ(d.lPitch, 12);
    EXPECT_EQ(d.lpSurface, out.data());
    EXPECT_EQ(d.ddpfPixelFormat.dwSize, 32u);
    EXPECT_EQ(d.ddpfPixelFormat.dwFlags, 0x41u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0xFF0000u);
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, 0xFF00u);
    EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, 0xFFu);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBAlphaBitMask, 0xFF000000u);
    EXPECT_EQ(d.dwSize, 0xABABABABu);
}

TEST(Decoder, OddSizesTouchNothingOutsideTheImage) {
    const DWORD sizes[][2] = {{1, 1}, {5, 5}, {7, 3}, {3, 7}, {2, 9}};
    for (const auto& s : sizes) {
        for (EncodeType type : {0u, 0x100u, 0x200u}) {
            for (CodecBuild build : {CodecBuild::Glovan, CodecBuild::Pallix}) {
                Image image(s[0], s[1]);
                for (DWORD i = 0; i < image.texels.size(); ++i) image.texels[i] = 0x2545F491u * (i + 7);
                Encoded e = Encode(image, type, nullptr, build);
                e.desc.lpSurface = e.bytes.data();
                DWORD size = GetDecodedSize(&e.desc);
                ASSERT_EQ(size, s[0] * s[1] * 4);
                const std::uint32_t guard = 0xC0FFEE11, fill = 0x5A5A5A5A;
                std::vector<std::uint32_t> buf(size / 4 + 8, guard);
                std::fill(buf.begin() + 4, buf.end() - 4, fill);
                DDSURFACEDESC d{};
                DecodeImage(&e.desc, &d, buf.data() + 4, build);
                for (int i = 0; i < 4; ++i) {
                    EXPECT_EQ(buf[i], guard);
                    EXPECT_EQ(buf[buf.size() - 1 - i], guard);
                }
                for (std::size_t i = 4; i < buf.size() - 4; ++i) EXPECT_NE(buf[i], fill) << "texel " << i - 4 << " not written";
            }
        }
    }
}

TEST(Decoder, OversizedImageIsRefused) {
    DDSURFACEDESC e{};
    e.dwWidth = 0x10000;
    e.dwHeight = 0x4000;
    EXPECT_EQ(GetDecodedSize(&e), 0u);
    DDSURFACEDESC d{};
    std::uint32_t out[4] = {};
    DecodeImage(&e, &d, out);
    EXPECT_EQ(d.dwFlags, 0u);
    // Decoded size fits, encoded size (16-byte blocks) does not: refused as well.
    e.dwWidth = 1;
    e.dwHeight = 0x3FFFFFFF;
    e.ddpfPixelFormat.dwRGBBitCount = 0x100;
    EXPECT_EQ(GetDecodedSize(&e), 0xFFFFFFFCu);
    DecodeImage(&e, &d, out);
    EXPECT_EQ(d.dwFlags, 0u);
    for (std::uint32_t v : out) EXPECT_EQ(v, 0u);
}

TEST(Decoder, DecodedSizes) {
    struct Case {
        DWORD w, h, size;
    };
    const Case cases[] = {
        {3, 2, 24}, {0, 5, 0}, {5, 0, 0}, {0, 0xFFFFFFFF, 0},
        // 2^30 texels make 2^32 bytes: refused; one texel fewer fits.
        {0x40000000, 1, 0}, {0x3FFFFFFF, 1, 0xFFFFFFFCu}, {0x10000, 0x4000, 0}, {0x8000, 0x7FFF, 0xFFFE0000u},
        // 4 x w x h is 2^64 + 4: once wrapped to 4 bytes.
        {0x524B2245, 0xC717A08D, 0}, {0x80000000, 0x80000000, 0}, {0xFFFFFFFF, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        DDSURFACEDESC d{};
        d.dwWidth = c.w;
        d.dwHeight = c.h;
        EXPECT_EQ(GetDecodedSize(&d), c.size) << c.w << "x" << c.h;
    }
}

TEST(Decoder, ImageWithAZeroSideIsEmptyWhateverTheOtherSide) {
    // The other side near 2^32 once made the block-row counter wrap, and the decoder never returned.
    const DWORD sides[][2] = {{0, 0xFFFFFFFF}, {0, 0xFFFFFFFD}, {0xFFFFFFFF, 0}, {0, 0}};
    for (const auto& side : sides) {
        for (EncodeType type : {0u, 0x100u, 0x200u}) {
            SCOPED_TRACE(testing::Message() << side[0] << "x" << side[1] << " type " << type);
            std::uint8_t blocks[16] = {};
            DDSURFACEDESC e{};
            e.dwWidth = side[0];
            e.dwHeight = side[1];
            e.lpSurface = blocks;
            e.ddpfPixelFormat.dwRGBBitCount = type;
            std::uint32_t out[4] = {0xC0FFEE11, 0xC0FFEE11, 0xC0FFEE11, 0xC0FFEE11};
            DDSURFACEDESC d{};
            DecodeImage(&e, &d, out);
            EXPECT_EQ(d.dwFlags, 0x180Eu);
            EXPECT_EQ(d.dwWidth, side[0]);
            EXPECT_EQ(d.dwHeight, side[1]);
            for (std::uint32_t v : out) EXPECT_EQ(v, 0xC0FFEE11u);
        }
    }
}

TEST(TextureChecksum, Words) {
    struct Case {
        std::vector<DWORD> words;
        DWORD sum;
    };
    const DWORD seed = 0xF4523412;
    const Case cases[] = {
        {{}, 0},
        {{0}, 0},
        {{1}, 17},
        {{1, 1}, 3},
        {{seed}, (seed ^ (seed << 4)) + 1},
        {{2, 3}, 21},                    // (2 ^ 32) = 34; (34 + 3) ^ 48 = 21
        {{0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF},  // 0xF; (0xF + 0xFFFFFFFF) ^ 0xFFFFFFF0 + 1, modulo 2^32
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextureChecksum(c.words.data(), static_cast<DWORD>(c.words.size())), c.sum);
    }
}

TEST(TextureChecksum, PallixEntryCoversHalfTheTexelCount) {
    // A 3 x 3 texture of 16-bit texels: (3 x 3) >> 1 = 4 words.
    const DWORD words[5] = {5, 6, 6, 9, 1234};
    DWORD result = 0xDEAD;
    TextureChecksum(static_cast<const void*>(words), 3, 3, &result);
    EXPECT_EQ(result, TextureChecksum(words, 4));
    TextureChecksum(static_cast<const void*>(words), 0, 7, &result);
    EXPECT_EQ(result, 0u);
}

}  // namespace
