// The mip chain comparison: the second level against the box-filtered top-left of the first, each
// tolerance on both sides, the levels it leaves alone, and the two known 256 x 256 chains.
#include <cstring>

#include "driver/ddraw/texture_upload.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

class MipChainCheck : public DdrawFixture {
protected:
    void SetUp() override {
        DdrawFixture::SetUp();
        Begin();
    }
    std::vector<std::vector<std::uint8_t>> memory;
    DDRAWI_DDRAWSURFACE_LCL* Level(std::uint32_t w, std::uint32_t h, const DDPIXELFORMAT* pf, std::uint32_t fill,
                                   LONG pitch = 0) {
        const std::uint32_t bytes = pf->dwRGBBitCount / 8;
        const std::uint32_t row = pitch ? static_cast<std::uint32_t>(pitch) : w * bytes;
        memory.emplace_back(row * h);
        for (std::uint32_t i = 0; i < row * h; i += bytes) std::memcpy(&memory.back()[i], &fill, bytes);
        DDRAWI_DDRAWSURFACE_LCL* s = Make(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_SYSTEMMEMORY, w, h, pf);
        s->lpGbl->fpVidMem = Flat(memory.back().data());
        s->lpGbl->lPitch = static_cast<LONG>(row);
        return s;
    }
    DDRAWI_DDRAWSURFACE_LCL* Chain(std::uint32_t w, std::uint32_t h, const DDPIXELFORMAT* pf, std::uint32_t top,
                                   std::uint32_t below, LONG pitch = 0) {
        DDRAWI_DDRAWSURFACE_LCL* a = Level(w, h, pf, top, pitch);
        ddraw::attach(a, Level(w / 2, h / 2, pf, below));
        return a;
    }
    // An 8-bit source is compared through `palette` (null: it has none).
    std::uint32_t Compare(DDRAWI_DDRAWSURFACE_LCL* source, const PALETTEENTRY* palette = nullptr) {
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* t = CreateOne(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 8, 8, &px::Rgb565, &a);
        if (source->lpGbl->ddpfSurface.dwRGBBitCount == 8) CheckMipChainPalettised(source, t, sd, palette);
        else CheckMipChain(source, t, sd);
        return NodeOf(t)->texture_state >> 30;  // bit 30 compared, bit 31 unlike
    }
};

}  // namespace

TEST_F(MipChainCheck, TolerancesOnEachSide) {
    constexpr std::uint32_t kCompared = 1, kUnlike = 3;
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        std::uint32_t top, below;
        std::uint32_t want;
    } cases[] = {
        // 5:6:5: 32 apart is alike, 33 (green, 6 bits) is not.
        {"565 equal", &px::Rgb565, 0x07E0, 0x07E0, kCompared},
        {"565 green 32 apart", &px::Rgb565, 40 << 5, 8 << 5, kCompared},
        {"565 green 33 apart", &px::Rgb565, 41 << 5, 8 << 5, kUnlike},
        // 8:8:8 (blue mask 0xFF): 200 apart is alike, 201 is not.
        {"888 blue 200 apart", &px::Rgb888, 210, 10, kCompared},
        {"888 blue 201 apart", &px::Rgb888, 211, 10, kUnlike},
        // 4:4:4:4 components never lie 33 apart.
        {"4444 extremes", &px::Argb4444, 0xFFFF, 0xF000, kCompared},
    };
    for (const Case& c : cases) EXPECT_EQ(Compare(Chain(8, 8, c.pf, c.top, c.below)), c.want) << c.what;
    // The mean of a 2x2 group is (sum >> 2): 3 + 3 + 3 + 0 gives 2, which lies 33 from 35.
    DDRAWI_DDRAWSURFACE_LCL* a = Chain(8, 8, &px::Rgb565, 3 << 5, 35 << 5);
    std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(a->lpGbl->fpVidMem + 2 + 16)), 0, 2);  // (1, 1) = 0
    EXPECT_EQ(Compare(a), kUnlike) << "group (0,0): 2 against 35";
}

TEST_F(MipChainCheck, PalettisedChainsByTheirPalette) {
    PALETTEENTRY palette[256] = {};
    palette[1] = {255, 0, 0, 0};
    palette[2] = {1, 0, 0, 0};
    palette[3] = {0, 0, 0, 0};
    EXPECT_EQ(Compare(Chain(8, 8, &px::Pal8, 1, 2), palette), 1u) << "254 apart";
    EXPECT_EQ(Compare(Chain(8, 8, &px::Pal8, 1, 3), palette), 3u) << "255 apart";
    EXPECT_EQ(Compare(Chain(8, 8, &px::Pal8, 1, 3)), 0u) << "no palette: not compared";
}

TEST_F(MipChainCheck, LevelsItLeavesAlone) {
    EXPECT_EQ(Compare(Level(8, 8, &px::Rgb565, 0)), 0u) << "nothing below";
    EXPECT_EQ(Compare(Chain(2, 2, &px::Rgb565, 0xFFFF, 0)), 0u) << "below 4 x 4";
    EXPECT_EQ(Compare(Chain(4, 2, &px::Rgb565, 0xFFFF, 0)), 0u) << "its second level below 2 x 2";
    EXPECT_EQ(Compare(Chain(4, 4, &px::Rgb565, 0xFFFF, 0)), 3u);
}

// Two 256 x 256 chains whose levels agree exactly are taken as unlike: blue mask 0x0F with pitch
// 512, blue mask 0xFF with pitch 1024; another pitch is compared as usual.
TEST_F(MipChainCheck, KnownChainsThatAgreeExactly) {
    EXPECT_EQ(Compare(Chain(256, 256, &px::Argb4444, 0xF123, 0xF123, 512)), 3u);
    EXPECT_EQ(Compare(Chain(256, 256, &px::Rgb888, 0x123456, 0x123456, 1024)), 3u);
    EXPECT_EQ(Compare(Chain(256, 256, &px::Rgb888, 0x123456, 0x123456, 2048)), 1u);
    EXPECT_EQ(Compare(Chain(256, 256, &px::Rgb888, 0x123456, 0x123457, 1024)), 1u) << "not exactly equal";
}

// After an upload of a chain's first level the chain is compared (bit 30; bit 31 for 565 and 888,
// whose white top lies more than the tolerance from a black second level; 1555 and 4444 fields
// lie at most 31 apart), unless option NC is on, or option AC is on and the source is 1555 or 565
// (the formats AC compresses): then the texture's state is left alone.
TEST_F(MipChainCheck, UploadComparesUnlessTheOptionsSayNot) {
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        std::uint32_t top, on;
        std::uint32_t want;
    } cases[] = {
        {"565", &px::Rgb565, 0xFFFF, 0, 3},
        {"565 with AC", &px::Rgb565, 0xFFFF, opt::AC, 0},
        {"1555", &px::Argb1555, 0xFFFF, 0, 1},
        {"1555 with AC", &px::Argb1555, 0xFFFF, opt::AC, 0},
        {"4444 with AC", &px::Argb4444, 0xFFFF, opt::AC, 1},
        {"888 with AC", &px::Rgb888, 0xFFFFFF, opt::AC, 3},
        {"565 with NC", &px::Rgb565, 0xFFFF, opt::NC, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOptions(0, opt::AC | opt::NC | opt::AP | opt::AM);
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* t = CreateOne(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 8, 8, c.pf, &a);
        ASSERT_EQ(a.result, DD_OK);
        if (t->lpGbl->fpVidMem == DDHAL_PLEASEALLOC_BLOCKSIZE)
            t->lpGbl->fpVidMem = DDHAL32_VidMemAlloc(dd, 0, t->lpGbl->dwBlockSizeX, t->lpGbl->dwBlockSizeY);
        SetOptions(c.on);
        EXPECT_EQ(UploadTexture(Chain(8, 8, c.pf, c.top, 0), t, 8, 8, sd), DD_OK);
        EXPECT_EQ(NodeOf(t)->texture_state >> 30, c.want);
    }
}
