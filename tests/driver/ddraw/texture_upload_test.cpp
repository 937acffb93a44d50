// Texture upload and tiling: the stored forms by the tile formulas and golden places, the four
// write paths (tiling window, software window, processor tiler, MMX tiler) byte for byte, and
// upload followed by de-tiling for every power-of-two size and format.
#include <cstring>
#include <string>

#include "driver/ddraw/texture_tilers.h"
#include "driver/ddraw/texture_upload.h"
#include "driver/ddraw/tiling_window.h"
#include "tests/driver/ddraw/ddraw_fixture.h"
#include "tests/driver/ddraw/tiled_reference.h"

namespace {

constexpr DDPIXELFORMAT kDxt1 = px::FourCC(fourcc::DXT1, 4);
constexpr DDPIXELFORMAT kDxt3 = px::FourCC(fourcc::DXT3, 4);
constexpr DDPIXELFORMAT kDxt5 = px::FourCC(fourcc::DXT5, 4);

std::uint32_t ref_tiled(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t bits) {
    return RefTiledOffset(x, y, w, bits);
}

// Storage of a level as texture creation reserves it: 8x8-texel blocks of 8 x bits bytes (4-bit
// blocks: 32 bytes, 16-byte blocks: 64 bytes).
std::uint32_t reserved_bytes(std::uint32_t w, std::uint32_t h, std::uint32_t block_bytes) {
    return ((w + 7) / 8) * ((h + 7) / 8) * block_bytes;
}

struct Format {
    const char* name;
    const DDPIXELFORMAT* pf;
    std::uint32_t unit_bytes;   // texel, or 4x4 block
    bool blocks;
    std::uint32_t block_bytes;  // of an 8x8-texel block of storage
};
const Format kFormats[] = {
    {"8-bit", &px::Pal8, 1, false, 64},         {"16-bit", &px::Rgb565, 2, false, 128},
    {"32-bit", &px::Rgb888, 4, false, 256},     {"DXT1", &kDxt1, 8, true, 32},
    {"DXT3", &kDxt3, 16, true, 64},             {"DXT5", &kDxt5, 16, true, 64},
};

// A source image of a level: distinct texels (blocks with distinct bytes).
std::vector<std::uint8_t> source_image(std::uint32_t w, std::uint32_t h, const Format& f, std::uint32_t* pitch) {
    const std::uint32_t uw = f.blocks ? (w + 3) / 4 : w, uh = f.blocks ? (h + 3) / 4 : h;
    *pitch = uw * f.unit_bytes;
    std::vector<std::uint8_t> img(*pitch * uh);
    std::uint32_t s = w * 131 + h * 7 + f.unit_bytes;
    for (auto& b : img) {
        s = s * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(s >> 16);
    }
    return img;
}

class TextureUpload : public DdrawFixture {
protected:
    static constexpr std::uint32_t kAt = 0x200000;  // the level's offset in video memory (tile aligned)

    void SetUp() override {
        DdrawFixture::SetUp();
        Begin();
    }
    std::uint8_t* level() { return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(vram + kAt)); }
    DDRAWI_DDRAWSURFACE_LCL* Texture(std::uint32_t w, std::uint32_t h, const DDPIXELFORMAT* pf) {
        DDRAWI_DDRAWSURFACE_LCL* t = Make(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, w, h, pf);
        t->lpGbl->fpVidMem = vram + kAt;
        return t;
    }
    DDRAWI_DDRAWSURFACE_LCL* Source(std::vector<std::uint8_t>& img, std::uint32_t w, std::uint32_t h,
                                    const DDPIXELFORMAT* pf, std::uint32_t pitch) {
        DDRAWI_DDRAWSURFACE_LCL* s = Make(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, w, h, pf);
        s->lpGbl->fpVidMem = Flat(img.data());
        s->lpGbl->lPitch = static_cast<LONG>(pitch);
        return s;
    }
    enum Path { kWindow, kWindowMmx, kProcessor, kProcessorMmx };
    void UsePath(Path p) {
        SetOptions(p == kProcessor || p == kProcessorMmx ? opt::AA : 0, p == kProcessor || p == kProcessorMmx ? 0 : opt::AA);
        const bool mmx = p == kWindowMmx || p == kProcessorMmx;
        sdd::HardwareFlags.put(sd, (sdd::HardwareFlags.get(sd) & ~hwflag::HasMmx) | (mmx ? hwflag::HasMmx : 0));
    }
    // Uploads through `path` into cleared video memory (`span` bytes from the level's start).
    void UploadInto(Path path, DDRAWI_DDRAWSURFACE_LCL* src, DDRAWI_DDRAWSURFACE_LCL* tex, std::uint32_t w,
                    std::uint32_t h, std::uint32_t span) {
        std::memset(level(), 0xA5, span);
        UsePath(path);
        EXPECT_EQ(UploadTexture(src, tex, w, h, sd), DD_OK);
    }
    // The same, answering the bytes of the first kSmallSpan.
    static constexpr std::uint32_t kSmallSpan = 0x4000;
    std::vector<std::uint8_t> Upload(Path path, DDRAWI_DDRAWSURFACE_LCL* src, DDRAWI_DDRAWSURFACE_LCL* tex,
                                     std::uint32_t w, std::uint32_t h) {
        UploadInto(path, src, tex, w, h, kSmallSpan);
        return std::vector<std::uint8_t>(level(), level() + kSmallSpan);
    }
};

}  // namespace

TEST(TiledOffsets, TheWorkedExamples) {
    EXPECT_EQ(TiledOffset16(5, 9, 64), 1024u + 64 + 8 + 2) << "16-bit 64x16: one tile";
    EXPECT_EQ(TiledOffset32(40, 3, 64), 2048u + 2 * 128 + 3 * 16 + 0) << "32-bit: two tiles a row";
    EXPECT_EQ(TiledOffset8(70, 33, 128), 3u * 2048 + 0 * 512 + 1 * 32 + 1 * 4 + 2) << "8-bit, tile 3";
    // Every texel of a few levels against the formulas, on each side of each tile edge.
    for (std::uint32_t bits : {8u, 16u, 32u})
        for (std::uint32_t w : {64u, 96u, 128u, 1024u})
            for (std::uint32_t y : {0u, 7u, 8u, 15u, 16u, 31u, 32u, 33u})
                for (std::uint32_t x : {0u, 3u, 4u, 31u, 32u, 63u, 64u, 65u}) {
                    const std::uint32_t got = bits == 8 ? TiledOffset8(x, y, w) : bits == 16 ? TiledOffset16(x, y, w) : TiledOffset32(x, y, w);
                    ASSERT_EQ(got, ref_tiled(x, y, w, bits)) << bits << " bits, " << w << " wide, (" << x << "," << y << ")";
                }
}

// The tiling window's value for the level, by the register layout and the worked example.
TEST(TilingWindowValue, FieldsOfTheWord) {
    // 256-wide 8-byte blocks: offset / 32 + 0x08400000; every width's constant.
    const std::uint32_t constants[][2] = {{64, 0x00100000}, {128, 0x04200000}, {256, 0x08400000},
                                          {512, 0x0C800000}, {1024, 0x11000000}, {2048, 0x16000000}};
    for (const auto& c : constants) EXPECT_EQ(TilingWindowWord(0x40000, c[0], 4), 0x2000u + c[1]) << c[0];
    // 16 bits, 1024 wide: 16 tiles, narrow lines; 1025 wide: 17 tiles, wide lines.
    EXPECT_EQ(TilingWindowWord(0x800, 1024, 16), 0x40u | (16u << 20) | (1u << 29) | (2u << 30));
    EXPECT_EQ(TilingWindowWord(0x800, 1025, 16), 0x40u | (17u << 20) | (2u << 30));
    // 8 bits are never narrow; 32 bits 2048 wide: 64 tiles (bits 20-28).
    EXPECT_EQ(TilingWindowWord(0, 1024, 8), (16u << 20) | (1u << 30));
    EXPECT_EQ(TilingWindowWord(0, 2048, 32), (64u << 20) | (3u << 30));
    EXPECT_EQ(TilingWindowWord(0, 32, 16, true), (1u << 20) | (1u << 29) | (2u << 30)) << "block form: one tile";
}

// Levels smaller than a tile: 8x8 blocks in order, each its left and right 4x8 sub-blocks.
TEST_F(TextureUpload, SmallLevelsInBlockForm) {
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        std::uint32_t w, h, x, y;
        std::uint32_t offset;  // of texel (x, y)
    } cases[] = {
        // 16-bit 16x16: blocks 0 1 / 2 3 of 128 bytes; (13, 10) in block 3, right half, row 2, column 1.
        {"16-bit 16x16, (8,8)", &px::Rgb565, 16, 16, 8, 8, 3 * 128},
        {"16-bit 16x16, (13,10)", &px::Rgb565, 16, 16, 13, 10, 3 * 128 + 64 + 2 * 8 + 1 * 2},
        // 8-bit 128x8: block 8 opens the second band of the first tile.
        {"8-bit 128x8, (64,0)", &px::Pal8, 128, 8, 64, 0, 8 * 64},
        {"8-bit 128x8, (127,7)", &px::Pal8, 128, 8, 127, 7, 15 * 64 + 32 + 7 * 4 + 3},
        // 8-bit, 16 rows, wider than 64: blocks of 8x16, 8 across and 2 down a tile.
        {"8-bit 128x16, (64,0)", &px::Pal8, 128, 16, 64, 0, 2 * 512},
        {"8-bit 128x16, (0,8)", &px::Pal8, 128, 16, 0, 8, 512},
        {"8-bit 256x16, (128,0)", &px::Pal8, 256, 16, 128, 0, 2048},
        // 32-bit 16x32: blocks 256 bytes, one tile holds 8 of them.
        {"32-bit 16x32, (8,24)", &px::Rgb888, 16, 32, 8, 24, 7 * 256},
        {"32-bit 16x32, (15,31)", &px::Rgb888, 16, 32, 15, 31, 7 * 256 + 128 + 7 * 16 + 3 * 4},
        // 16-bit 128x8: the second tile-width of blocks fills the tile's second band.
        {"16-bit 128x8, (64,0)", &px::Rgb565, 128, 8, 64, 0, 1024},
        {"16-bit 256x8, (128,0)", &px::Rgb565, 256, 8, 128, 0, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t bytes = c.pf->dwRGBBitCount / 8;
        std::vector<std::uint8_t> img(c.w * c.h * bytes, 0);
        std::memset(img.data() + (c.y * c.w + c.x) * bytes, 0xEE, bytes);
        DDRAWI_DDRAWSURFACE_LCL* src = Source(img, c.w, c.h, c.pf, c.w * bytes);
        for (Path p : {kWindow, kProcessor}) {
            const auto mem = Upload(p, src, Texture(c.w, c.h, c.pf), c.w, c.h);
            std::vector<std::uint32_t> marked;
            for (std::uint32_t i = 0; i < reserved_bytes(c.w, c.h, 8 * c.pf->dwRGBBitCount); ++i)
                if (mem[i] == 0xEE) marked.push_back(i);
            ASSERT_EQ(marked.size(), bytes) << "path " << p;
            EXPECT_EQ(marked[0], c.offset) << "path " << p;
        }
    }
}

// Levels narrower or shorter than 8 repeat to fill their block; 4x4 and smaller share one block.
TEST_F(TextureUpload, RepetitionAndTheSharedBlock) {
    // A 16-bit 1x1 level fills the bottom-right quadrant of the shared block with its texel.
    std::vector<std::uint8_t> one = {0x34, 0x12};
    for (Path p : {kWindow, kProcessor}) {
        const auto mem = Upload(p, Source(one, 1, 1, &px::Rgb565, 2), Texture(1, 1, &px::Rgb565), 1, 1);
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
                // The block's right sub-block, rows 4-7: 64 + row x 8 + column x 2.
                const std::uint32_t at = (x / 4) * 64 + y * 8 + (x % 4) * 2;
                const bool quadrant = x >= 4 && y >= 4;
                EXPECT_EQ(mem[at], quadrant ? 0x34 : 0xA5) << p << " (" << x << "," << y << ")";
                EXPECT_EQ(mem[at + 1], quadrant ? 0x12 : 0xA5);
            }
        EXPECT_EQ(mem[128], 0xA5) << "nothing beyond the block";
    }
    // A 2x2 level of 8-bit texels lies in the top-right quadrant, twice in each direction; a 4x4
    // level in the top-left one.
    std::vector<std::uint8_t> two = {1, 2, 3, 4};
    auto mem = Upload(kWindow, Source(two, 2, 2, &px::Pal8, 2), Texture(2, 2, &px::Pal8), 2, 2);
    for (std::uint32_t y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(&mem[32 + y * 4], y % 2 ? "\3\4\3\4" : "\1\2\1\2", 4), 0) << y;
    EXPECT_EQ(mem[0], 0xA5);
    // An 8-bit 2x8 level: each row's two texels repeat across its 8-texel block.
    std::vector<std::uint8_t> narrow(16);
    for (std::uint32_t i = 0; i < 16; ++i) narrow[i] = static_cast<std::uint8_t>(0x10 + i);
    mem = Upload(kProcessor, Source(narrow, 2, 8, &px::Pal8, 2), Texture(2, 8, &px::Pal8), 2, 8);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(mem[(x / 4) * 32 + y * 4 + x % 4], 0x10 + 2 * y + x % 2);
    // A 16-bit 16x2 level: its two rows repeat down the block.
    std::vector<std::uint8_t> low(64);
    for (std::uint32_t i = 0; i < 64; ++i) low[i] = static_cast<std::uint8_t>(i);
    mem = Upload(kWindow, Source(low, 16, 2, &px::Rgb565, 32), Texture(16, 2, &px::Rgb565), 16, 2);
    EXPECT_EQ(mem[6 * 8], low[0]) << "row 6 repeats row 0";
    EXPECT_EQ(mem[128 + 64 + 7 * 8 + 3 * 2], low[32 + 15 * 2]) << "block 1, row 7 = row 1, texel 15";
}

// Compressed levels: pairs of block rows column by column; small levels' blocks in the group.
TEST_F(TextureUpload, CompressedBlockOrder) {
    const auto block = [](const std::vector<std::uint8_t>& mem, std::uint32_t at) {
        std::uint64_t v;
        std::memcpy(&v, &mem[at], 8);
        return v;
    };
    // A 32x8 DXT1 level (8 x 2 blocks) is one tile of its own size: block (3, 1) at 3 x 16 + 8.
    std::uint32_t pitch;
    std::vector<std::uint8_t> img = source_image(32, 8, kFormats[3], &pitch);
    auto mem = Upload(kProcessor, Source(img, 32, 8, &kDxt1, pitch), Texture(32, 8, &kDxt1), 32, 8);
    std::uint64_t want;
    std::memcpy(&want, &img[(1 * 8 + 3) * 8], 8);
    EXPECT_EQ(block(mem, 3 * 16 + 8), want);
    // 256 x 64 through the window and by the processor: block (17, 3) in tile 1 at pair row 1.
    img = source_image(256, 64, kFormats[3], &pitch);
    for (Path p : {kWindow, kProcessor}) {
        mem = Upload(p, Source(img, 256, 64, &kDxt1, pitch), Texture(256, 64, &kDxt1), 256, 64);
        std::memcpy(&want, &img[(3 * 64 + 17) * 8], 8);
        EXPECT_EQ(block(mem, 2048 + 1 * 256 + 1 * 16 + 8), want) << p;
    }
    EXPECT_EQ(chip::reg32(0x48C50), kAt / 32 + 0x08400000u) << "the 256-wide window value";
    // 4x4, 2x2 and 1x1 levels: bytes 0, 16 and 24 of the group; 1 and 2 wide repeat their indices.
    const std::uint8_t b[8] = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0xFF, 0xFF, 0xFF};  // row 0: indices 0,1,2,3
    std::vector<std::uint8_t> one(b, b + 8);
    mem = Upload(kProcessor, Source(one, 1, 1, &kDxt1, 8), Texture(1, 1, &kDxt1), 1, 1);
    EXPECT_EQ(std::memcmp(&mem[24], b, 4), 0);
    EXPECT_EQ(mem[28] | mem[29] << 8 | mem[30] << 16 | static_cast<std::uint32_t>(mem[31]) << 24, 0u) << "texel 0's index 0 everywhere";
    EXPECT_EQ(mem[0], 0xA5);
    mem = Upload(kProcessor, Source(one, 2, 2, &kDxt1, 8), Texture(2, 2, &kDxt1), 2, 2);
    // Rows 0 and 1 (indices 0,1 | 3,3 for row 1's first two): columns 0-1 to 2-3, rows to 2-3.
    EXPECT_EQ(mem[20], 0b01000100) << "row 0: 0 1 0 1";
    EXPECT_EQ(mem[21], 0xFF) << "row 1: 3 3 3 3";
    EXPECT_EQ(mem[22], 0b01000100) << "row 2 repeats row 0";
}

// A 24-bit level is not stored by the chip: E_NOTIMPL, nothing written.
TEST_F(TextureUpload, TwentyFourBitsIsNotImplemented) {
    std::vector<std::uint8_t> img(64 * 64 * 3, 0x11);
    std::memset(level(), 0xA5, 0x10000);
    const std::uint32_t word = chip::reg32(0x48C50);
    EXPECT_EQ(UploadTexture(Source(img, 64, 64, &px::Rgb24, 192), Texture(64, 64, &px::Rgb24), 64, 64, sd), E_NOTIMPL);
    for (std::uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(level()[i], 0xA5) << i;
    EXPECT_EQ(chip::reg32(0x48C50), word);
}

// The four write paths store the same bytes, the software window agrees with them, nothing is
// written beyond the level's reserved storage, and de-tiling gives back the source.
TEST_F(TextureUpload, EveryPathEverySizeEveryFormat) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    for (std::uint32_t w = 1; w <= 256; w *= 2)
        for (std::uint32_t h = 1; h <= 256; h *= 2) sizes.push_back({w, h});
    sizes.insert(sizes.end(), {{2048, 16}, {2048, 1}, {1, 2048}, {1024, 32}});
    std::vector<std::uint8_t> first;
    for (const Format& f : kFormats)
        for (auto [w, h] : sizes) {
            const std::string what = std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h);
            SCOPED_TRACE(what);
            std::uint32_t pitch;
            std::vector<std::uint8_t> img = source_image(w, h, f, &pitch);
            DDRAWI_DDRAWSURFACE_LCL* src = Source(img, w, h, f.pf, pitch);
            DDRAWI_DDRAWSURFACE_LCL* tex = Texture(w, h, f.pf);
            const std::uint32_t reserved = reserved_bytes(w, h, f.block_bytes);
            const std::uint32_t span = reserved + 4096;
            UploadInto(kWindow, src, tex, w, h, span);
            first.assign(level(), level() + span);
            for (Path p : {kWindowMmx, kProcessor, kProcessorMmx}) {
                UploadInto(p, src, tex, w, h, span);
                ASSERT_EQ(std::memcmp(level(), first.data(), span), 0) << "path " << p;
            }
            for (std::uint32_t i = reserved; i < span; ++i) ASSERT_EQ(first[i], 0xA5) << "beyond the level at " << i;
            if (!f.blocks) {
                // The software window, 4 bytes at a time from the aperture's lines.
                const std::uint32_t bits = f.unit_bytes * 8;
                const std::uint32_t tiled = w >= (bits == 32 ? 32u : 64u) && h >= (bits == 8 ? 32u : 16u);
                if (tiled) {
                    std::memset(level(), 0xA5, span);
                    const std::uint32_t word = TilingWindowWord(kAt, w, bits);
                    const std::uint32_t line = TiledStrideClass(w, bits);
                    for (std::uint32_t y = 0; y < h; ++y)
                        for (std::uint32_t x = 0; x < w * f.unit_bytes; x += 4) {
                            std::uint32_t v;
                            std::memcpy(&v, &img[y * pitch + x], 4);
                            WindowWrite(word, level(), y * line + x, v);
                        }
                    ASSERT_EQ(std::memcmp(level(), first.data(), span), 0) << "software window";
                    // And the tiled layout is the formulas'.
                    for (std::uint32_t y = 0; y < h; y += 7)
                        for (std::uint32_t x = 0; x < w; x += 5)
                            ASSERT_EQ(first[ref_tiled(x, y, w, bits)], img[y * pitch + x * f.unit_bytes]);
                }
            }
            // Upload then de-tile: the source again, with the MMX untiler and without.
            std::memcpy(level(), first.data(), span);
            for (bool mmx : {false, true}) {
                sdd::HardwareFlags.put(sd, (sdd::HardwareFlags.get(sd) & ~hwflag::HasMmx) | (mmx ? hwflag::HasMmx : 0));
                std::vector<std::uint8_t> back(img.size() + 64, 0x5A);
                DDRAWI_DDRAWSURFACE_LCL* out = Source(back, w, h, f.pf, pitch);
                EXPECT_EQ(DetileTextureForLock(tex, out, w, h, sd), 0u);
                for (std::uint32_t i = img.size(); i < back.size(); ++i) ASSERT_EQ(back[i], 0x5A) << "beyond the image";
                back.resize(img.size());
                if (f.blocks && (w < 4 || h < 4)) {
                    // Texels outside the level carry repeated indices; those inside are the source's.
                    const std::uint32_t cw = w < 4 ? w : 4, ch = h < 4 ? h : 4;
                    for (std::uint32_t b = 0; b < img.size() / f.unit_bytes; ++b) {
                        const std::uint32_t at = b * f.unit_bytes + f.unit_bytes - 8;  // the colour half
                        std::uint32_t a, c;
                        std::memcpy(&a, &img[at + 4], 4);
                        std::memcpy(&c, &back[at + 4], 4);
                        for (std::uint32_t t = 0; t < 16; ++t)
                            if (t / 4 < ch && t % 4 < cw) {
                                ASSERT_EQ((a >> 2 * t) & 3, (c >> 2 * t) & 3) << t;
                            }
                        ASSERT_EQ(std::memcmp(&img[at], &back[at], 4), 0) << "endpoints";
                    }
                } else {
                    ASSERT_TRUE(back == img) << (mmx ? "MMX" : "plain");
                }
            }
        }
}
