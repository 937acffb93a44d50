// Texture load from a surface: the load modes, the driver-built chain, compression and
// palettising, the mip level generator, and the texture fingerprint.
#include <bit>
#include <cstring>
#include <map>

#include "codec/codec.h"
#include "driver/ddraw/texture_layout.h"
#include "driver/ddraw/texture_load.h"
#include "driver/ddraw/texture_tilers.h"
#include "platform/fault/control.h"
#include "platform/win32/control.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

class TextureLoad : public DdrawFixture {
protected:
    void SetUp() override {
        DdrawFixture::SetUp();
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM | opt::NC);
    }
    std::vector<std::vector<std::uint8_t>> images;
    // A system-memory surface holding `texels` (rows `pitch` apart).
    DDRAWI_DDRAWSURFACE_LCL* Source(std::uint32_t w, std::uint32_t h, const DDPIXELFORMAT* pf, std::uint32_t pitch,
                                    std::vector<std::uint8_t> texels) {
        images.push_back(std::move(texels));
        DDRAWI_DDRAWSURFACE_LCL* s = Make(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, w, h, pf);
        s->lpGbl->fpVidMem = Flat(images.back().data());
        s->lpGbl->lPitch = static_cast<LONG>(pitch);
        return s;
    }
    template <typename T>
    static std::vector<std::uint8_t> Bytes(const std::vector<T>& v) {
        std::vector<std::uint8_t> b(v.size() * sizeof(T));
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    }
    DDRAWI_DDRAWSURFACE_LCL* NewTexture(std::uint32_t w, std::uint32_t h, const DDPIXELFORMAT* pf, DWORD extra = 0) {
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* t = CreateOne(DDSCAPS_TEXTURE | extra, w, h, pf, &a);
        EXPECT_EQ(a.result, DD_OK);
        return t;
    }
    static const std::uint8_t* Memory(DDRAWI_DDRAWSURFACE_LCL* t, std::uint32_t offset = 0) {
        return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(t->lpGbl->fpVidMem + offset));
    }
};

// 565 fields and their box filter with the plain rounding, written out from the Part's rule.
std::uint16_t box565(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    auto f = [&](int shift, int bits) {
        const std::uint32_t m = (1u << bits) - 1;
        return ((((a >> shift) & m) + ((b >> shift) & m) + ((c >> shift) & m) + ((d >> shift) & m) + 3) >> 2) << shift;
    };
    return static_cast<std::uint16_t>(f(11, 5) | f(5, 6) | f(0, 5));
}

// The tiled or block-form place of texel (x, y), from the layout rules written out for 16 bits.
std::uint32_t place16(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    if (w >= 64 && h >= 16) {
        const std::uint32_t t = (y / 16) * (w / 64) + x / 64;
        return t * 2048 + ((y / 8) % 2) * 1024 + ((x / 4) % 16) * 64 + (y % 8) * 8 + (x % 4) * 2;
    }
    if (w <= 4 && h <= 4) {  // the shared block's quadrant, by the level's size
        const std::uint32_t side = w > h ? w : h;
        const std::uint32_t qx = side == 4 ? 0 : 4, qy = side == 1 ? 4 : 0;
        return ((qx + x) / 4) * 64 + (qy + y) * 8 + ((qx + x) % 4) * 2;
    }
    // 8x8 blocks in order, 128 bytes each, left then right 4x8 half.
    const std::uint32_t bw = (w < 8 ? 8 : w) / 8;
    return ((y / 8) * bw + x / 8) * 128 + ((x % 8) / 4) * 64 + (y % 8) * 8 + (x % 4) * 2;
}

}  // namespace

TEST_F(TextureLoad, SourcesOfAnotherSizeOrDepthAreNotLoaded) {
    DDRAWI_DDRAWSURFACE_LCL* t = NewTexture(64, 64, &px::Rgb565);
    const std::vector<std::uint8_t> before(Memory(t), Memory(t) + 64 * 64 * 2);
    const struct {
        const char* what;
        std::uint32_t w, h;
        const DDPIXELFORMAT* pf;
    } cases[] = {{"100 x 64", 100, 64, &px::Rgb565}, {"32 x 32", 32, 32, &px::Rgb565}, {"32 bits", 64, 64, &px::Rgb888},
                 {"4096 wide", 4096, 64, &px::Rgb565}};
    for (const auto& c : cases) {
        LoadTextureFromSurface(Source(c.w, c.h, c.pf, c.w * 4, std::vector<std::uint8_t>(c.w * c.h * 4, 0x77)), t, sd);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), Memory(t))) << c.what;
        EXPECT_EQ(NodeOf(t)->texture_state & (1u << 29), 0u) << c.what;
    }
    // A 100 x 64 texture (placed by the runtime) is not loaded either.
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* odd = CreateOne(DDSCAPS_TEXTURE, 100, 64, &px::Rgb565, &a);
    odd->lpGbl->fpVidMem = vram + 0x300000;
    LoadTextureFromSurface(Source(100, 64, &px::Rgb565, 200, std::vector<std::uint8_t>(200 * 64, 0x77)), odd, sd);
    EXPECT_EQ(Memory(odd)[0], 0);
}

// Mode 0: a 16-bit 64x16 texture, one tile, loaded as it is; the texture is marked loaded and
// changed.
TEST_F(TextureLoad, AsItIs) {
    DDRAWI_DDRAWSURFACE_LCL* t = NewTexture(64, 16, &px::Rgb565);
    std::vector<std::uint16_t> texels(64 * 16);
    for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint16_t>(i * 7);
    LoadTextureFromSurface(Source(64, 16, &px::Rgb565, 128, Bytes(texels)), t, sd);
    std::uint16_t v;
    std::memcpy(&v, Memory(t, 1098), 2);
    EXPECT_EQ(v, texels[9 * 64 + 5]) << "texel (5, 9) at byte 1098";
    EXPECT_EQ(NodeOf(t)->texture_state & 0x30000000u, 0x30000000u) << "loaded from a surface, contents changed";
}

// Mode 1 on a 32 x 8 texture: 6 levels, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1, each box-filtered from
// the one above, at the block addresses of the chain (4 + 2 + 1 blocks of 128 bytes, then the
// shared block).
TEST_F(TextureLoad, DriverBuiltChainOfA32x8Texture) {
    SetOptions(opt::AM);
    sdd::Tm.put(sd, 8);
    DDRAWI_DDRAWSURFACE_LCL* t = NewTexture(32, 8, &px::Rgb565);
    ASSERT_NE(NodeOf(t)->texture_state & (1u << 21), 0u) << "chain planned at creation";
    std::vector<std::uint16_t> level(32 * 8);
    for (std::uint32_t i = 0; i < level.size(); ++i) level[i] = static_cast<std::uint16_t>((i * 0x0841) ^ (i << 3));
    LoadTextureFromSurface(Source(32, 8, &px::Rgb565, 64, Bytes(level)), t, sd);
    const std::uint32_t starts[6] = {0, 4, 6, 7, 7, 7};  // in 128-byte blocks
    std::uint32_t w = 32, h = 8;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint16_t got;
                std::memcpy(&got, Memory(t, starts[i] * 128 + place16(x, y, w, h)), 2);
                ASSERT_EQ(got, level[y * w + x]) << "(" << x << "," << y << ")";
            }
        // The next level: (sum + 3) >> 2 per field; one texel high or wide repeats its edge.
        const std::uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        std::vector<std::uint16_t> next(nw * nh);
        for (std::uint32_t y = 0; y < nh; ++y)
            for (std::uint32_t x = 0; x < nw; ++x) {
                const std::uint32_t x0 = 2 * x, x1 = w > 1 ? 2 * x + 1 : 0, y0 = 2 * y, y1 = h > 1 ? 2 * y + 1 : 0;
                next[y * nw + x] = box565(level[y0 * w + x0], level[y0 * w + x1], level[y1 * w + x0], level[y1 * w + x1]);
            }
        level = next;
        w = nw;
        h = nh;
    }
    EXPECT_EQ(ddraw::live_blocks().size(), 1u);
    EXPECT_TRUE(ddraw::bad_frees().empty());
    EXPECT_EQ(win32::global_block_count(), 1u) << "the scratch block went back; the texture scratch buffer stays";
}

// Mode 2: a 64 x 64 5:6:5 source with AC and TC 64 is compressed with encode type 0, or 1 when it
// has a source colour key; a 1:5:5:5 source always with type 2 and alpha mask 0x8000.
TEST_F(TextureLoad, CompressionAndItsEncodeType) {
    SetOptions(opt::AC);
    sdd::Tc.put(sd, 64);
    // Opaque blue (1555: alpha set) with a square of 0x7C00 (1555: transparent red) that is the key.
    std::vector<std::uint16_t> texels(64 * 64, 0x801F);
    for (std::uint32_t y = 8; y < 16; ++y)
        for (std::uint32_t x = 8; x < 16; ++x) texels[y * 64 + x] = 0x7C00;
    struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        bool keyed;
        EncodeType type;
        DWORD alpha_mask;
    } cases[] = {{"opaque 565", &px::Rgb565, false, 0, 0},
                 {"keyed 565", &px::Rgb565, true, 1, 0},
                 {"1555", &px::Argb1555, true, 2, 0x8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DDRAWI_DDRAWSURFACE_LCL* t = NewTexture(64, 64, c.pf);
        ASSERT_NE(NodeOf(t)->texture_state & (1u << 22), 0u);
        DDRAWI_DDRAWSURFACE_LCL* s = Source(64, 64, c.pf, 128, Bytes(texels));
        if (c.keyed) {
            s->dwFlags |= DDRAWISURF_HASCKEYSRCBLT;
            s->ddckCKSrcBlt = {0x7C00, 0x7C00};
        }
        LoadTextureFromSurface(s, t, sd);
        // The blocks the encoder makes of the source with the expected type, in the tile order.
        DDSURFACEDESC in{}, out{};
        in.dwSize = sizeof in;
        in.dwWidth = in.dwHeight = 64;
        in.lPitch = 128;
        in.lpSurface = images.back().data();
        in.ddckCKSrcBlt = s->ddckCKSrcBlt;
        if (!c.keyed || c.type == 2) in.ddckCKSrcBlt = {0xFFFFFFFF, 0};
        in.ddpfPixelFormat = *c.pf;
        in.ddpfPixelFormat.dwRGBAlphaBitMask = c.alpha_mask;
        std::vector<std::uint8_t> blocks(GetEncodedSize(&in, c.type)), tiled(blocks.size());
        ASSERT_EQ(blocks.size(), 64u * 64u / 2u) << "4 bits a texel";
        EncodeImage(&in, nullptr, &out, blocks.data(), c.type, std::bit_cast<float>(0x3E9D14E4u),
                    std::bit_cast<float>(0x3F1C01A3u), std::bit_cast<float>(0x3DA7EF9Eu), CodecBuild::Pallix);
        TileDxt1Large(tiled.data(), blocks.data(), 64, 64);
        EXPECT_EQ(std::memcmp(Memory(t), tiled.data(), tiled.size()), 0);
        // A block of the square: transparent (index 3 everywhere) by the key or by alpha compare.
        std::uint32_t indices;
        std::memcpy(&indices, &blocks[(2 * 16 + 2) * 8 + 4], 4);
        EXPECT_EQ(indices == 0xFFFFFFFFu, c.type != 0) << std::hex << indices;
    }
}

// Mode 4: a 32-bit source with AP is palettised with quantiser format 0; its palette is written
// as 4444 entries, each channel's top nibble; the indices are stored 8 bits a texel.
TEST_F(TextureLoad, Palettising32BitTexels) {
    SetOptions(opt::AP);
    DDRAWI_DDRAWSURFACE_LCL* t = NewTexture(64, 32, &px::Rgb888);
    ASSERT_NE(NodeOf(t)->texture_state & (1u << 23), 0u);
    std::vector<std::uint32_t> texels(64 * 32);
    const std::uint32_t colours[4] = {0xFF123456, 0x80ABCDEF, 0xF0F0F0F0, 0x40000000};
    for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = colours[(i / 3) % 4];
    LoadTextureFromSurface(Source(64, 32, &px::Rgb888, 256, Bytes(texels)), t, sd);
    const std::uint32_t palette = NodeOf(t)->loaded_palette;
    ASSERT_NE(palette, 0u);
    // 1024 x 1 bytes of heap 0, the texture being local.
    bool in_heap0 = false;
    for (const ddraw::Block& b : ddraw::live_blocks()) in_heap0 |= b.memory == palette && b.heap == 0 && b.bytes == 1024;
    EXPECT_TRUE(in_heap0);
    const auto* entries = reinterpret_cast<const std::uint16_t*>(static_cast<std::uintptr_t>(palette));
    for (std::uint32_t y = 0; y < 32; y += 5)
        for (std::uint32_t x = 0; x < 64; x += 3) {
            const std::uint32_t c = texels[y * 64 + x];
            const std::uint16_t want = static_cast<std::uint16_t>(((c >> 28) << 12) | (((c >> 20) & 15) << 8) |
                                                                  (((c >> 12) & 15) << 4) | ((c >> 4) & 15));
            // 8-bit tiled: tile 64 x 32, sub-blocks of 4 x 8 bytes.
            const std::uint8_t index = Memory(t)[((y / 8) % 4) * 512 + ((x / 4) % 16) * 32 + (y % 8) * 4 + x % 4];
            ASSERT_EQ(entries[index], want) << x << "," << y;
        }
    // A second load uses the same palette block; destroying the texture gives it back.
    LoadTextureFromSurface(Source(64, 32, &px::Rgb888, 256, Bytes(texels)), t, sd);
    EXPECT_EQ(NodeOf(t)->loaded_palette, palette);
    const std::size_t blocks = ddraw::live_blocks().size();
    Destroy(t);
    EXPECT_EQ(ddraw::live_blocks().size(), blocks - 3) << "texture, palette slots, loaded palette";
    EXPECT_TRUE(ddraw::bad_frees().empty());
}

// Mode 5: a palettised 16 x 16 chain keeps its 8 x 8 level in the 64-byte block after the top's
// four: each of those 64 indices names the 4444 entry of the texel at the top-left of its 2 x 2
// group of the top level (8-bit levels take the top-left index), every colour as often as there.
TEST_F(TextureLoad, PalettisedChainLevelsAdvanceBy64ByteBlocks) {
    SetOptions(opt::AP | opt::AM);
    sdd::Tm.put(sd, 8);
    DDRAWI_DDRAWSURFACE_LCL* t = NewTexture(16, 16, &px::Rgb888);
    std::memset(const_cast<std::uint8_t*>(Memory(t)), 0xA5, 6 * 64);  // the top's 4 blocks, the 8 x 8 level's, the shared one
    std::vector<std::uint32_t> texels(16 * 16);
    const std::uint32_t colours[4] = {0xFF123456, 0x80ABCDEF, 0xF0F0F0F0, 0x40000000};
    for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = colours[(i / 3 + i / 32) % 4];
    LoadTextureFromSurface(Source(16, 16, &px::Rgb888, 64, Bytes(texels)), t, sd);
    const auto* entries = reinterpret_cast<const std::uint16_t*>(static_cast<std::uintptr_t>(NodeOf(t)->loaded_palette));
    ASSERT_NE(entries, nullptr);
    auto entry = [](std::uint32_t c) {
        return static_cast<std::uint16_t>(((c >> 28) << 12) | (((c >> 20) & 15) << 8) | (((c >> 12) & 15) << 4) | ((c >> 4) & 15));
    };
    std::map<std::uint16_t, int> want, got;
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) ++want[entry(texels[2 * y * 16 + 2 * x])];
    for (std::uint32_t i = 0; i < 64; ++i) {
        const std::uint8_t index = Memory(t, 256)[i];
        ASSERT_LT(index, 4u) << "byte " << i << " of the 8 x 8 level";
        ++got[entries[index]];
    }
    EXPECT_EQ(got, want);
}

// Without the palette block, the index image or the scratch block a load writes nothing.
TEST_F(TextureLoad, AllocationFailuresWriteNothing) {
    SetOptions(opt::AP | opt::AM);
    sdd::Tm.put(sd, 8);
    std::vector<std::uint32_t> texels(16 * 16, 0xFF804020);
    for (const char* call : {"DDHAL32_VidMemAlloc", "HeapAlloc", "GlobalAlloc"}) {
        SCOPED_TRACE(call);
        DDRAWI_DDRAWSURFACE_LCL* t = NewTexture(16, 16, &px::Rgb888);
        std::memset(const_cast<std::uint8_t*>(Memory(t)), 0xA5, 64);
        fault::fail_call(call);
        LoadTextureFromSurface(Source(16, 16, &px::Rgb888, 64, Bytes(texels)), t, sd);
        EXPECT_TRUE(fault::fired());
        EXPECT_EQ(Memory(t)[0], 0xA5);
        fault::reset();
        Destroy(t);
    }
}

TEST(GenerateMipLevel, PerFormatVectors) {
    std::uint8_t record[1172] = {};
    auto* sd = reinterpret_cast<SharedDriverData*>(record);
    const auto run = [&](std::vector<std::uint16_t> in, std::uint32_t w, std::uint32_t h, std::uint32_t code, bool packed) {
        sdd::DriverOptions.put(sd, packed ? opt::FF : 0);
        std::vector<std::uint16_t> out((w > 1 ? w / 2 : 1) * (h > 1 ? h / 2 : 1));
        GenerateMipLevel(reinterpret_cast<const std::uint8_t*>(in.data()), w * 2, reinterpret_cast<std::uint8_t*>(out.data()), w,
                         h, 16, code, sd);
        return out;
    };
    // 565: 0, 0, 0, 0x0821: (1 + 3) >> 2 = 1 in each field; packed (1 + 2) >> 2 = 0 (4 wide).
    EXPECT_EQ(run({0, 0, 0, 0x0821}, 2, 2, texel::Rgb565, false)[0], 0x0821);
    EXPECT_EQ(run({0, 0, 0, 0, 0, 0x0821, 0, 0}, 4, 2, texel::Rgb565, true)[0], 0x0000);
    EXPECT_EQ(run({0, 0, 0, 0, 0, 0x0821, 0, 0}, 4, 2, texel::Rgb565, false)[0], 0x0821);
    EXPECT_EQ(run({0, 0x0821, 0, 0}, 2, 2, texel::Rgb565, true)[0], 0x0821) << "2 wide: the plain form";
    // 1555 alpha: one set bit 0, three 1; two set bits 0 then 1 within a call; packed two or more 1.
    auto alpha = [](std::uint16_t v) { return v >> 15; };
    EXPECT_EQ(alpha(run({0x8000, 0, 0, 0}, 2, 2, texel::Argb1555, false)[0]), 0);
    EXPECT_EQ(alpha(run({0x8000, 0x8000, 0x8000, 0}, 2, 2, texel::Argb1555, false)[0]), 1);
    const auto two = run({0x8000, 0x8000, 0x8000, 0x8000, 0, 0, 0, 0}, 4, 2, texel::Argb1555, false);
    EXPECT_EQ(alpha(two[0]), 0);
    EXPECT_EQ(alpha(two[1]), 1);
    EXPECT_EQ(alpha(run({0x8000, 0x8000, 0x8000, 0x8000, 0, 0, 0, 0}, 4, 2, texel::Argb1555, true)[0]), 1);
    // 4444: alpha (sum + 2) >> 2, colour (sum + 3) >> 2: sums of 1 give alpha 0, colour 1.
    EXPECT_EQ(run({0x1111, 0, 0, 0}, 2, 2, texel::Argb4444, false)[0], 0x0111);
    EXPECT_EQ(run({0x2222, 0, 0, 0}, 2, 2, texel::Argb4444, false)[0], 0x1111);
    // 32 bits: colour (sum + 3) >> 2, alpha (sum + 2) >> 2; packed: all (sum + 2) >> 2.
    std::uint32_t in32[4] = {0x01010101, 0, 0, 0}, out32 = 0;
    sdd::DriverOptions.put(sd, 0);
    GenerateMipLevel(reinterpret_cast<const std::uint8_t*>(in32), 8, reinterpret_cast<std::uint8_t*>(&out32), 2, 2, 32,
                     texel::Bits32, sd);
    EXPECT_EQ(out32, 0x00010101u);
    sdd::DriverOptions.put(sd, opt::FF);
    GenerateMipLevel(reinterpret_cast<const std::uint8_t*>(in32), 8, reinterpret_cast<std::uint8_t*>(&out32), 2, 2, 32,
                     texel::Bits32, sd);
    EXPECT_EQ(out32, 0u);
    // 8 bits: the top-left texel; a one-texel-high source repeats its row.
    const std::uint8_t in8[4] = {5, 6, 7, 8};
    std::uint8_t out8[2] = {};
    GenerateMipLevel(in8, 4, out8, 4, 1, 8, texel::Bits8, sd);
    EXPECT_EQ(out8[0], 5);
    EXPECT_EQ(out8[1], 7);
    EXPECT_EQ(run({0x0000, 0xF800}, 2, 1, texel::Rgb565, false)[0], box565(0, 0xF800, 0, 0xF800)) << "row repeated";
    EXPECT_EQ(run({0x0000, 0x001F}, 1, 2, texel::Rgb565, false)[0], box565(0, 0, 0x1F, 0x1F)) << "column repeated";
}

// The fingerprint: a 128 x 128 4444 texture with the three marker words and the known checksum
// ends the pacing mode, while it is on and before the tenth scene.
TEST_F(TextureLoad, FingerprintEndsThePacingMode) {
    std::vector<std::uint32_t> words(8192, 0x12345678);
    words[0] = words[4096] = 0x88888888;
    words[8191] = 0x22222222;
    // The checksum of the Part, word by word: sum = (sum + t) ^ (t << 4), + 1 for a repeated word.
    auto checksum = [](const std::vector<std::uint32_t>& w, std::size_t n) {
        std::uint32_t prev = 0xF4523412, sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum = (sum + w[i]) ^ (w[i] << 4);
            if (w[i] == prev) ++sum;
            prev = w[i];
        }
        return sum;
    };
    // Word 8190 is chosen so that the whole comes to 0x4E5C93A1.
    const std::uint32_t before = checksum(words, 8190);
    const std::uint32_t need = (0x4E5C93A1u ^ (0x22222222u << 4)) - 0x22222222u;  // the sum before the last word
    std::uint32_t t = 0, carry = 0;
    for (int i = 0; i < 32; ++i) {
        const std::uint32_t sb = (before >> i) & 1, shifted = i >= 4 ? (t >> (i - 4)) & 1 : 0;
        const std::uint32_t tb = ((need >> i) & 1) ^ shifted ^ sb ^ carry;
        t |= tb << i;
        carry = (sb + tb + carry) >> 1;
    }
    words[8190] = t;
    ASSERT_NE(t, 0x22222222u);
    ASSERT_EQ(checksum(words, 8192), 0x4E5C93A1u);
    const auto texels = Bytes(words);
    auto check = [&] { CheckTextureFingerprint(texels.data(), 256, 128, 128, texel::Argb4444, sd); };
    sdd::PacingWord.put(sd, 1);
    D3DFrameCounter = 10;
    check();
    EXPECT_EQ(sdd::PacingWord.get(sd), 1u) << "10 scenes done";
    D3DFrameCounter = 9;
    words[8190] ^= 1;
    CheckTextureFingerprint(Bytes(words).data(), 256, 128, 128, texel::Argb4444, sd);
    EXPECT_EQ(sdd::PacingWord.get(sd), 1u) << "another checksum";
    check();
    EXPECT_EQ(sdd::PacingWord.get(sd), 0u);
    // Through a load of the texture.
    sdd::PacingWord.put(sd, 1);
    DDRAWI_DDRAWSURFACE_LCL* t4 = NewTexture(128, 128, &px::Argb4444);
    LoadTextureFromSurface(Source(128, 128, &px::Argb4444, 256, texels), t4, sd);
    EXPECT_EQ(sdd::PacingWord.get(sd), 0u);
}

// The debugging writers: the hash line as its format gives it, and the picture's 26-byte header
// with its texels expanded into blue, green and red bytes (each field in the top bits).
TEST(TextureDebugWriters, HashLineAndPicture) {
    win32::reset_all();
    WriteHashLog(1, 7, 2, 3, 4000000000u);  // hash index 1 into the file of n = 7
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(win32::file_read("c:\\hash7.log", &file));
    EXPECT_EQ(std::string(file.begin(), file.end()), "HashIndex=1 Start=2 Mid=3 End=4000000000");

    const std::uint16_t rgb[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    DumpTextureBmp(3, rgb, 2, 2, false);
    ASSERT_TRUE(win32::file_read("c:\\ztx3.bmp", &file));
    const std::vector<std::uint8_t> expected = {
        'B', 'M', 38, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0,  // file size 2 x 2 x 3 + 26, pixels at 26
        12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0,            // core header: 2 x 2, 1 plane, 24 bits
        0x00, 0x00, 0xF8, 0x00, 0xFC, 0x00, 0xF8, 0x00, 0x00, 0xF8, 0xFC, 0xF8};
    EXPECT_EQ(file, expected);

    const std::uint16_t argb[1] = {0x1234};  // alpha 1 dropped; red 2, green 3, blue 4
    DumpTextureBmp(3, argb, 1, 1, true);
    ASSERT_TRUE(win32::file_read("C:\\ZTX3.BMP", &file));
    ASSERT_EQ(file.size(), 29u);
    EXPECT_EQ(file[2], 29);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 26, file.end()), (std::vector<std::uint8_t>{0x40, 0x30, 0x20}));
    win32::reset_all();
}
