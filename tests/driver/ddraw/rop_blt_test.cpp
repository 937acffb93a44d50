// Engine stretch and raster-operation blits: golden stretch blocks worked out from the block's
// words and checked by the pixels the engine draws, the two half passes, and what each raster
// operation family does or leaves to the runtime.
#include <algorithm>
#include <cstring>

#include "driver/d3d/oversampled_surface.h"
#include "driver/ddraw/rop_blt.h"
#include "tests/driver/ddraw/ddraw_fixture.h"
#include "tests/driver/ddraw/tiled_reference.h"

namespace {

constexpr DWORD kLocal = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
constexpr DWORD kPlain = DDSCAPS_OFFSCREENPLAIN | kLocal;
constexpr DWORD kSystem = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;

class RopBltTest : public DdrawFixture {
protected:
    std::uint32_t bits = 16;
    bool tiled = true;

    void Start(bool tiled_mode, std::uint32_t bpp = 16) {
        setup.tiled = tiled = tiled_mode;
        bits = bpp;
        Begin();
        SetOptions(0, opt::ICD);
    }
    const DDPIXELFORMAT* Format() const { return bits == 32 ? &px::Rgb888 : &px::Rgb565; }
    // Anti-aliasing in use with an oversampled buffer made for `surface`, its vertical scale `y`.
    void AntiAliasingFor(const DDRAWI_DDRAWSURFACE_LCL* surface, float y) {
        sdd::AntiAliasActive.put(sd, 1);
        sdd::AntiAliasScaleX.put(sd, 1.0f);
        sdd::AntiAliasScaleY.put(sd, y);
        OversampledSurface = surface;
    }
    DDRAWI_DDRAWSURFACE_LCL* Placed(DWORD caps, DWORD w, DWORD h, std::uint32_t offset, const DDPIXELFORMAT* pf = nullptr) {
        DDRAWI_DDRAWSURFACE_LCL* s = Make(caps, w, h, pf ? pf : Format());
        s->lpGbl->fpVidMem = vram + offset;
        s->lpGbl->lPitch = static_cast<LONG>(w * bits / 8);
        return s;
    }
    std::vector<std::vector<std::uint8_t>> memory;
    DDRAWI_DDRAWSURFACE_LCL* InSystemMemory(DWORD w, DWORD h) {
        memory.emplace_back(w * h * bits / 8 + 8192);
        DDRAWI_DDRAWSURFACE_LCL* s = Make(kSystem, w, h, Format());
        s->lpGbl->fpVidMem = Flat(memory.back().data());
        s->lpGbl->lPitch = static_cast<LONG>(w * bits / 8);
        return s;
    }
    // Pixel (x, y) of a surface in video memory, in its tiled or linear layout.
    std::uint32_t PixelAt(DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t x, std::uint32_t y) {
        const std::uint32_t at = tiled && HasCaps(s, DDSCAPS_LOCALVIDMEM) ? RefTiledOffset(x, y, s->lpGbl->wWidth, bits)
                                                                           : y * s->lpGbl->lPitch + x * bits / 8;
        return s->lpGbl->fpVidMem + at;
    }
    std::uint32_t Get(DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t x, std::uint32_t y) {
        std::uint32_t v = 0;
        std::memcpy(&v, reinterpret_cast<void*>(static_cast<std::uintptr_t>(PixelAt(s, x, y))), bits / 8);
        return v;
    }
    void Set(DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t x, std::uint32_t y, std::uint32_t v) {
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(PixelAt(s, x, y))), &v, bits / 8);
    }
    void Paint(DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t salt) {
        for (std::uint32_t y = 0; y < s->lpGbl->wHeight; ++y)
            for (std::uint32_t x = 0; x < s->lpGbl->wWidth; ++x) Set(s, x, y, (x * 0x0101 + y * 0x1003 + salt) * 0x10001);
    }
    DDHAL_BLTDATA Data(DDRAWI_DDRAWSURFACE_LCL* src, RECTL rs, DDRAWI_DDRAWSURFACE_LCL* dst, RECTL rd, std::uint32_t rop) {
        DDHAL_BLTDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = dst;
        d.rDest = rd;
        d.lpDDSrcSurface = src;
        d.rSrc = rs;
        d.dwFlags = DDBLT_ROP;
        d.bltFX.dwROP = rop << 16;
        return d;
    }
    // The port words from the first one equal to `first` on, `n` of them.
    std::vector<std::uint32_t> PortFrom(std::uint32_t first, std::size_t n) {
        const auto words = PortValues();
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i] == first) return std::vector<std::uint32_t>(words.begin() + i, words.begin() + std::min(words.size(), i + n));
        return {};
    }
    std::uint32_t Mask() const { return bits == 32 ? 0xFFFFFFFF : 0xFFFF; }
};


}  // namespace

// Linear 5:6:5, 32 x 24 magnified to 64 x 48 at (8, 4): steps 32 x 65536 / 64 = 0x8000 in both
// directions with both magnify bits, linear source words; each destination pixel repeats the
// source pixel at half its place.
TEST_F(RopBltTest, GoldenStretchLinearMagnify) {
    Start(false);
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 64, 64, 0x100000);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 128, 64, 0x200000);
    Paint(src, 1);
    DDHAL_BLTDATA d = Data(src, {0, 0, 32, 24}, dst, {8, 4, 72, 52}, 0xCC);
    chip::clear_commands();
    EXPECT_EQ(Blt(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    const std::vector<std::uint32_t> want = {
        0x960100D0, 0x00080004,
        0x960700D9, 0, 0x00470000, 0x20001000, 0x4FFF3FFF, 0xD000A000, 0xE000, 0x003F002F,
        0x960200E2, 0x200000, 0x10100080,  // stride 128 pixels, 16 bits + 4096 (linear)
        0x96010063, 0x00170040,            // (24 - 1) << 16, width << 1
        0x96010066, 0x100000,
        0x96070069, 0, 0x8000, 0x8000, 0x002F003F, 128, 0, 0x05180000,
        0x920100D3, 0x55DB1, 0xB0000000};
    EXPECT_EQ(PortFrom(0x960100D0, want.size()), want);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) {
            const bool inside = x >= 8 && x < 72 && y >= 4 && y < 52;
            ASSERT_EQ(Get(dst, x, y), inside ? Get(src, (x - 8) / 2, (y - 4) / 2) : 0u) << x << "," << y;
        }
}

// Tiled 8:8:8, (4, 2)-(68, 82) shrunk to 40 x 40: strides (128 x 4 + 127) AND 0xFF80 = 512
// (source) and 256 (destination); steps ceil(64 x 4096 / 40) = 6554 with 40 x 256 / 64 = 160 above,
// and 8192 with 128 above; the source address is texel (4, 2)'s tiled offset 128 + 32; the layout
// ((80 - 1) << 16) | ((63 << 1) AND 0x1FFC) | ((NOT 68 << 1) AND 2).
TEST_F(RopBltTest, GoldenStretchTiledShrink) {
    Start(true, 32);
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 128, 96, 0x100000);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x200000);
    Paint(src, 7);
    DDHAL_BLTDATA d = Data(src, {4, 2, 68, 82}, dst, {0, 0, 40, 40}, 0xCC);
    chip::clear_commands();
    EXPECT_EQ(Blt(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    const std::vector<std::uint32_t> want = {
        0x960100D0, 0,
        0x960700D9, 0, 0x00470000, 0x20001000, 0x4FFF3FFF, 0xD000A000, 0xE000, 0x00270027,
        0x960200E2, 0x200000, 0x01200040,  // 64 pixels, 32 bits + 256 (tiled)
        0x96010063, 0x004F007E,
        0x96010066, 0x1000A0,
        0x96070069, 0, 0x00A0199A, 0x00802000, 0x00270027, 16 * 512 - 0x46F, 0, 0x07800000,
        0x920100D3, 0x55DB1, 0xB0000000};
    EXPECT_EQ(PortFrom(0x960100D0, want.size()), want);
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 40; ++x)
            ASSERT_EQ(Get(dst, x, y), Get(src, 4 + (x * 6554 >> 12), 2 + (y * 8192 >> 12))) << x << "," << y;
    EXPECT_EQ(Get(dst, 40, 0), 0u);
}

// A raster operation through the stretch: SRCINVERT (0x66) is operation code 0x45; with a source
// colour key the key switch is 0xE100 and source pixels of the key colour leave the destination.
TEST_F(RopBltTest, GoldenStretchWithOperationAndKey) {
    Start(false);
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 64, 64, 0x100000);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 128, 64, 0x200000);
    Paint(src, 3);
    Paint(dst, 9);
    const std::uint32_t key = Get(src, 5, 5);
    std::vector<std::uint32_t> before;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) before.push_back(Get(dst, x, y));
    DDHAL_BLTDATA d = Data(src, {0, 0, 20, 20}, dst, {0, 0, 40, 40}, 0x66);
    d.dwFlags |= DDBLT_KEYSRCOVERRIDE;
    d.bltFX.ddckSrcColorkey.dwLowValue = key;
    chip::clear_commands();
    EXPECT_EQ(Blt(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    const auto words = PortFrom(0x960700D9, 8);
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(words[1], key);
    EXPECT_EQ(words[2], 0x00450000u);
    EXPECT_EQ(words[6], 0xE100u);
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 40; ++x) {
            const std::uint32_t s = Get(src, x / 2, y / 2), was = before[y * 128 + x];
            ASSERT_EQ(Get(dst, x, y), s == key ? was : (s ^ was) & Mask()) << x << "," << y;
        }
}

// Modes 1 and 2: the left halves, then the right halves, with the whole rectangles' steps; an odd
// destination width leaves its last column undrawn.
TEST_F(RopBltTest, TwoHalfPasses) {
    Start(false);
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 64, 64, 0x100000);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x200000);
    Paint(src, 5);
    DDHAL_BLTDATA d = Data(src, {0, 0, 16, 8}, dst, {2, 0, 11, 4}, 0xCC);
    const std::uint32_t hstep = (16 * 4096 + 8) / 9 | (((9 * 256 / 16) & 0x1FF) << 16);
    for (std::uint32_t mode : {1u, 2u}) {
        chip::clear_commands();
        EXPECT_EQ(EngineStretchBlt(&d, mode), 0u);
        const auto pos = PortFrom(0x960100D0, 2);
        EXPECT_EQ(pos[1], ((mode == 1 ? 2u : 6u) << 16) | 0) << mode;
        const auto size = PortFrom(0x960700D9, 8);
        EXPECT_EQ(size[7], (3u << 16) + 3) << "four columns, four rows";
        EXPECT_EQ(PortFrom(0x96010066, 2)[1], 0x100000u + (mode == 1 ? 0 : 16)) << "the right half starts 8 texels on";
        EXPECT_EQ(PortFrom(0x96070069, 3)[2], hstep);
    }
    for (std::uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(Get(dst, 2 + x, 1), Get(src, x * (hstep & 0xFFFF) >> 12, 2));
        EXPECT_EQ(Get(dst, 6 + x, 1), Get(src, 8 + (x * (hstep & 0xFFFF) >> 12), 2));
    }
    EXPECT_EQ(Get(dst, 10, 1), 0u) << "the ninth column is not drawn";
}

// The steps and the tiled source address of one pass, 16 bits tiled, from a source 128 wide
// (stride 256: two tiles a band of 16 lines). A shrink carries (d x 256 / s) AND 0x1FF above
// ceil(s x 4096 / d): 48 to 37 is 0xC5 (197, odd) above 0x14C2; equal sizes are 0x100 above
// 0x1000. The band of 16 lines counts (y >> 4) AND 0x7F: texel (68, 2047) lies in tile
// 127 x 2 + 1 = 255 at 1024 + 64 + 7 x 8, 0x7FC78; texel (68, 2048) in band 0, tile 1, at 0x840.
TEST_F(RopBltTest, StretchStepsAndTheSourceTileBand) {
    const struct Case {
        const char* what;
        RECTL src, dst;
        std::uint32_t hstep, vstep, address;
    } cases[] = {
        {"48 to 37 wide, 40 high", {0, 0, 48, 40}, {0, 0, 37, 40}, 0x00C514C2, 0x01001000, 0x100000},
        {"from line 2047", {68, 2047, 108, 2087}, {0, 0, 40, 40}, 0x01001000, 0x01001000, 0x100000 + 0x7FC78},
        {"from line 2048", {68, 2048, 108, 2088}, {0, 0, 40, 40}, 0x01001000, 0x01001000, 0x100000 + 0x840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 128, 2100, 0x100000);
        DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x200000);
        DDHAL_BLTDATA d = Data(src, c.src, dst, c.dst, 0xCC);
        chip::clear_commands();
        EXPECT_EQ(EngineStretchBlt(&d, 0), 0u);
        const auto steps = PortFrom(0x96070069, 4);
        ASSERT_EQ(steps.size(), 4u);
        EXPECT_EQ(steps[2], c.hstep);
        EXPECT_EQ(steps[3], c.vstep);
        EXPECT_EQ(PortFrom(0x96010066, 2).at(1), c.address);
    }
}

// What the families do with each operation, and what they leave to the runtime.
TEST_F(RopBltTest, OperationsAndTheirVerdicts) {
    Start(true);
    DDRAWI_DDRAWSURFACE_LCL* a = Placed(kPlain, 64, 64, 0x100000);
    DDRAWI_DDRAWSURFACE_LCL* b = Placed(kPlain, 64, 64, 0x200000);
    DDRAWI_DDRAWSURFACE_LCL* sys = InSystemMemory(64, 64);
    const DDPIXELFORMAT rgb555 = px::Rgb555;
    DDRAWI_DDRAWSURFACE_LCL* c555 = Placed(kPlain, 64, 64, 0x300000, &rgb555);
    const std::uint32_t a_desc = 64 | (16 << 16) | (2 << 24) | (1u << 28);  // 128-byte stride: 64 pixels
    const struct Case {
        const char* what;
        DDHAL_BLTDATA data;
        DWORD handled;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"BLACKNESS", Data(nullptr, {}, a, {1, 2, 5, 6}, 0x00), DDHAL_DRIVER_HANDLED,
         {0x4BCC8C00, 0x100000, a_desc, 0, 0x00020001, 0x00040004}},
        {"WHITENESS", Data(nullptr, {}, a, {0, 0, 2, 2}, 0xFF), DDHAL_DRIVER_HANDLED,
         {0x4BCC8C00, 0x100000, a_desc, 0xFFFFFFFF, 0, 0x00020002}},
        {"DSTINVERT", Data(nullptr, {}, a, {0, 0, 2, 2}, 0x55), DDHAL_DRIVER_HANDLED,
         {0x4B550C00, 0x100000, a_desc, 0, 0x00020002}},
        {"destination unchanged", Data(a, {0, 0, 2, 2}, b, {0, 0, 2, 2}, 0xAA), DDHAL_DRIVER_HANDLED, {}},
        // The engine reaches video memory only: a system-memory destination is the runtime's
        // (BLACKNESS included), as is a pattern blit into it.
        {"BLACKNESS in system memory", Data(nullptr, {}, sys, {0, 0, 2, 2}, 0x00), DDHAL_DRIVER_NOTHANDLED, {}},
        {"DSTINVERT in system memory", Data(nullptr, {}, sys, {0, 0, 2, 2}, 0x55), DDHAL_DRIVER_NOTHANDLED, {}},
        {"pattern into system memory", Data(nullptr, {}, sys, {0, 0, 2, 2}, 0xF0), DDHAL_DRIVER_NOTHANDLED, {}},
        // The stretch refuses 5:5:5; sizes beyond the engine are the runtime's.
        {"5:5:5 stretch", Data(c555, {0, 0, 20, 20}, b, {0, 0, 40, 40}, 0x66), DDHAL_DRIVER_NOTHANDLED, {}},
        {"destination 32 wide", Data(a, {0, 0, 16, 16}, b, {0, 0, 32, 40}, 0x66), DDHAL_DRIVER_NOTHANDLED, {}},
        {"17 times taller", Data(a, {0, 0, 8, 2}, b, {0, 0, 40, 34}, 0x66), DDHAL_DRIVER_NOTHANDLED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DDHAL_BLTDATA d = c.data;
        d.ddRVal = 0x12345678;
        chip::clear_commands();
        EXPECT_EQ(RopBlt(&d), c.handled);
        EXPECT_EQ(d.ddRVal, DD_OK);
        EXPECT_EQ(PortValues(), c.words);
    }
    // DSTINVERT inverts the pixels.
    Set(a, 0, 0, 0x1234);
    DDHAL_BLTDATA inv = Data(nullptr, {}, a, {0, 0, 1, 1}, 0x55);
    RopBlt(&inv);
    EXPECT_EQ(Get(a, 0, 0), 0xEDCBu);
}

// SRCINVERT within one surface moving right runs backwards (0x48660D40) from the bottom-right
// corners, so every pixel is read before it is written.
TEST_F(RopBltTest, BackwardsOperationWithinOneSurface) {
    Start(true);
    DDRAWI_DDRAWSURFACE_LCL* a = Placed(kPlain, 64, 64, 0x100000);
    Paint(a, 2);
    std::vector<std::uint32_t> before;
    for (std::uint32_t x = 0; x < 12; ++x) before.push_back(Get(a, x, 3));
    DDHAL_BLTDATA d = Data(a, {0, 3, 8, 4}, a, {2, 3, 10, 4}, 0x66);
    chip::clear_commands();
    EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
    const auto words = PortValues();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], 0x48660D40u);
    EXPECT_EQ(words[5], (7u) | (3u << 16)) << "source from the bottom-right corner";
    EXPECT_EQ(words[6], (9u) | (3u << 16));
    for (std::uint32_t x = 2; x < 10; ++x) EXPECT_EQ(Get(a, x, 3), (before[x - 2] ^ before[x]) & 0xFFFF) << x;
}

// From system memory, same size: the processor, through the tiling window into a tiled
// destination, with the operation and the key.
TEST_F(RopBltTest, ProcessorCopyFromSystemMemory) {
    Start(true);
    DDRAWI_DDRAWSURFACE_LCL* sys = InSystemMemory(32, 32);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 128, 64, 0x200000);
    Paint(sys, 4);
    Paint(dst, 8);
    const std::uint32_t key = Get(sys, 3, 3);
    std::vector<std::uint32_t> before;
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) before.push_back(Get(dst, 70 + x, 20 + y));
    DDHAL_BLTDATA d = Data(sys, {2, 2, 18, 18}, dst, {70, 20, 86, 36}, 0x66);
    d.dwFlags |= DDBLT_KEYSRCOVERRIDE;
    d.bltFX.ddckSrcColorkey.dwLowValue = key | 0xABCD0000;  // masked to 16 bits
    EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(chip::reg32(0x48C50), (0x200000u / 32) | (2u << 20) | (1u << 29) | (2u << 30));
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::uint32_t s = Get(sys, 2 + x, 2 + y), was = before[y * 16 + x];
            ASSERT_EQ(Get(dst, 70 + x, 20 + y), s == key ? was : s ^ was) << x << "," << y;
        }
}

// From system memory, different sizes: one physically contiguous block is read by the engine from
// its physical address; several pages are stretched by the processor, into the destination at
// its own place in video memory.
TEST_F(RopBltTest, StretchFromSystemMemory) {
    Start(true);
    DDRAWI_DDRAWSURFACE_LCL* sys = InSystemMemory(64, 64);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 128, 64, 0x200000);
    Paint(sys, 6);
    DWORD pages[2] = {0x01234000, 0x05678000};
    DDRAWI_DDRAWSURFACE_GBL_MORE* more = GET_LPDDRAWSURFACE_GBL_MORE(sys->lpGbl);
    more->lpPageTable = pages;
    more->dwPageCount = 1;
    DDHAL_BLTDATA d = Data(sys, {3, 2, 35, 34}, dst, {0, 0, 64, 64}, 0xCC);
    chip::clear_commands();
    EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
    // Address: (page + 2 x 128 + 3 x 2) AND NOT 3, OR 1 (system memory); stride word 128;
    // layout (31 << 16) | (32 AND 0xFFC) | (35 AND 2) | ((3 AND 2) << 13); control bits 16-18 = 1 << 2.
    EXPECT_EQ(PortFrom(0x96010066, 2)[1], 0x01234104u | 1);
    EXPECT_EQ(PortFrom(0x96010063, 2)[1], (31u << 16) | 32 | 2 | (2 << 13));
    const auto group = PortFrom(0x96070069, 8);
    EXPECT_EQ(group[5], 128u);
    EXPECT_EQ(group[7] & 0x70000, 4u << 16);
    // Two pages: the processor stretches, nearest pixel, through the window at the destination's offset.
    more->dwPageCount = 2;
    chip::clear_commands();
    EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(chip::reg32(0x48C50) & 0xFFFFF, 0x200000u / 32);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(Get(dst, x, y), Get(sys, 3 + x / 2, 2 + y / 2)) << x << "," << y;
}

// An AGP source is read by the engine from its physical address with the memory type 3 in the
// address's low bits: (0x1000 + 5 x 64 + 2 x 2) AND NOT 3, OR 3. Without the type the engine
// would read video memory at that address; the destination stays as it was.
TEST_F(RopBltTest, StretchFromAgpMemoryNamesTheMemoryType) {
    Start(false);
    DDRAWI_DDRAWSURFACE_LCL* src = Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM, 32, 32, &px::Rgb565);
    src->lpGbl->fpVidMem = agp;
    src->lpGbl->lPitch = 64;
    GET_LPDDRAWSURFACE_GBL_MORE(src->lpGbl)->fpPhysicalVidMem = 0x1000;
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 128, 64, 0x200000);
    Paint(dst, 3);
    std::vector<std::uint32_t> before;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) before.push_back(Get(dst, x, y));
    std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(vram + 0x1000)), 0x77, 0x1000);
    DDHAL_BLTDATA d = Data(src, {2, 5, 18, 21}, dst, {0, 0, 64, 48}, 0xCC);
    chip::clear_commands();
    EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(PortFrom(0x96010066, 2)[1], 0x1144u | 3);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) ASSERT_EQ(Get(dst, x, y), before[y * 128 + x]) << x << "," << y;
}

// A pattern in system memory moves by DMA page by page into the pattern area (lPitch x height
// bytes), then the pattern blit names the area.
TEST_F(RopBltTest, PatternFromSystemMemory) {
    Start(true);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x100000);
    memory.emplace_back(16384);
    auto* page_aligned = reinterpret_cast<std::uint8_t*>((Flat(memory.back().data()) + 4095) & ~4095u);
    DDRAWI_DDRAWSURFACE_LCL* pattern = Make(kSystem, 64, 48, &px::Rgb565);
    pattern->lpGbl->fpVidMem = Flat(page_aligned) + 0xF00;  // 256 bytes before a page's end
    pattern->lpGbl->lPitch = 128;
    DWORD pages[3] = {0x10000000, 0x20000000, 0x30000000};
    GET_LPDDRAWSURFACE_GBL_MORE(pattern->lpGbl)->lpPageTable = pages;
    GET_LPDDRAWSURFACE_GBL_MORE(pattern->lpGbl)->dwPageCount = 3;
    DDHAL_BLTDATA d = Data(nullptr, {}, dst, {0, 0, 8, 8}, 0xF0);  // PATCOPY
    d.bltFX.lpDDSPattern = pattern;
    chip::clear_commands();
    EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
    const std::uint32_t area = sdd::PatternArea.get(sd);
    const std::vector<std::uint32_t> want = {
        // 6144 bytes: 256 in the first page, 4096, then 1792.
        0x96010059, area, 0x96010058, 0x10000F01, 0x9601005E, 256, 0xB8000000,
        0x96010059, area + 256, 0x96010058, 0x20000001, 0x9601005E, 4096, 0xB8000000,
        0x96010059, area + 4352, 0x96010058, 0x30000001, 0x9601005E, 1792, 0xB8000000,
        0x4BF00C0A, area, 64 | (16 << 16) | (1u << 28), 0x100000, 64 | (16 << 16) | (2 << 24) | (1u << 28), 0, 0x00080008};
    EXPECT_EQ(PortValues(), want);
    for (const chip::Command& c : chip::commands()) EXPECT_NE(c.kind, chip::CmdKind::Unknown) << chip::describe(c);
}

// The processor reads a system-memory source with the destination's pixel size, so a source of
// another format is left to the runtime: a 16-bit source into a 32-bit destination, same size
// (by the processor copy, or by the stretch when anti-aliasing asks for it) and stretched from
// pages that are not one block. Nothing is written.
TEST_F(RopBltTest, SystemMemorySourceOfAnotherFormatIsLeftToTheRuntime) {
    const struct Case {
        const char* what;
        RECTL rs;
        bool anti_alias;
    } cases[] = {
        {"same size", {0, 0, 64, 32}, false},
        {"same size, anti-aliased", {0, 0, 64, 32}, true},
        {"stretched from two pages", {0, 0, 32, 16}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(false, 32);
        memory.emplace_back(64 * 32 * 2);
        DDRAWI_DDRAWSURFACE_LCL* sys = Make(kSystem, 64, 32, &px::Rgb565);
        sys->lpGbl->fpVidMem = Flat(memory.back().data());
        sys->lpGbl->lPitch = 128;
        std::memset(memory.back().data(), 0x5A, memory.back().size());
        DWORD pages[2] = {0x01234000, 0x05678000};
        GET_LPDDRAWSURFACE_GBL_MORE(sys->lpGbl)->lpPageTable = pages;
        GET_LPDDRAWSURFACE_GBL_MORE(sys->lpGbl)->dwPageCount = 2;
        DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 32, 0x200000);
        if (c.anti_alias) {
            AntiAliasingFor(dst, 1.0f);
            sdd::AppCompatFlags.put(sd, 8);
        }
        DDHAL_BLTDATA d = Data(sys, c.rs, dst, {0, 0, 64, 32}, 0xCC);
        chip::clear_commands();
        EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_NOTHANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(Get(dst, x, y), 0u) << x << "," << y;
        EXPECT_TRUE(PortValues().empty());
    }
}

// Anti-aliasing scales a same-size blit from system memory by the vertical factor into the own rows
// of the destination the oversampled buffer serves: the rectangle's rows top..bottom go to rows
// 2 top..2 bottom, row r taking source row top + (r - 2 top) / 2. Rows the factor carries past the destination's last line are
// not written, so the memory after it (here every byte 0xA5) keeps its contents, linear and tiled.
TEST_F(RopBltTest, AntiAliasedSystemMemoryBlitStaysInsideTheDestination) {
    const struct Case {
        LONG top, bottom;
    } cases[] = {{0, 32}, {8, 24}, {15, 32}, {16, 32}};
    for (bool tiled_mode : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << (tiled_mode ? "tiled " : "linear ") << k.top << ".." << k.bottom);
            Start(tiled_mode);
            constexpr std::uint32_t kAt = 0x200000, kBytes = 64 * 32 * 2, kMarkBytes = 8192;
            DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 32, kAt);
            std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(vram + kAt + kBytes)), 0xA5, kMarkBytes);
            DDRAWI_DDRAWSURFACE_LCL* sys = InSystemMemory(64, 32);
            Paint(sys, 3);
            AntiAliasingFor(dst, 2.0f);
            sdd::AppCompatFlags.put(sd, 8);
            DDHAL_BLTDATA d = Data(sys, {0, k.top, 64, k.bottom}, dst, {0, k.top, 64, k.bottom}, 0xCC);
            EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
            EXPECT_EQ(d.ddRVal, DD_OK);
            const auto* after = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(vram + kAt + kBytes));
            EXPECT_EQ(static_cast<std::uint32_t>(std::count(after, after + kMarkBytes, 0xA5)), kMarkBytes)
                << "rows written past the destination";
            for (LONG y = 0; y < 32; ++y)
                for (std::uint32_t x = 0; x < 64; ++x) {
                    const bool written = y >= 2 * k.top && y < 2 * k.bottom;
                    const std::uint32_t want = written ? Get(sys, x, static_cast<std::uint32_t>(k.top + (y - 2 * k.top) / 2)) : 0;
                    ASSERT_EQ(Get(dst, x, static_cast<std::uint32_t>(y)), want) << x << "," << y;
                }
        }
}

// During an anti-aliased scene (AppCompatFlags 8) a same-size blit from system memory is stretched
// by the vertical factor 2 only into the surface the oversampled buffer was made for: rows
// top..bottom go to rows 2 top..2 bottom, row r taking source row top + (r - 2 top) / 2. Into any
// other surface (a plain one, another 3D target) it is a plain copy, row r taking source row r;
// so is a stretch from system memory that is no single block (a 32 x 16 source doubled into
// 64 x 32: row r from source row r / 2, column x from x / 2), which the factor leaves alone there.
TEST_F(RopBltTest, AntiAliasingScalesOnlyTheSurfaceTheBufferServes) {
    const struct Case {
        const char* what;
        DWORD caps;
        bool served;
        RECTL source;
    } cases[] = {
        {"the served 3D target", DDSCAPS_3DDEVICE | kLocal, true, {0, 8, 64, 24}},
        {"another 3D target", DDSCAPS_3DDEVICE | kLocal, false, {0, 8, 64, 24}},
        {"a plain surface", kPlain, false, {0, 8, 64, 24}},
        {"a plain surface, stretched from two pages", kPlain, false, {0, 4, 32, 12}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Start(false);
        DDRAWI_DDRAWSURFACE_LCL* served = Placed(DDSCAPS_3DDEVICE | kLocal, 64, 32, 0x280000);
        DDRAWI_DDRAWSURFACE_LCL* dst = k.served ? served : Placed(k.caps, 64, 32, 0x200000);
        std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(dst->lpGbl->fpVidMem)), 0, 64 * 32 * 2);
        DDRAWI_DDRAWSURFACE_LCL* sys = InSystemMemory(64, 32);
        Paint(sys, 5);
        DWORD pages[2] = {0x01234000, 0x05678000};
        GET_LPDDRAWSURFACE_GBL_MORE(sys->lpGbl)->lpPageTable = pages;
        GET_LPDDRAWSURFACE_GBL_MORE(sys->lpGbl)->dwPageCount = 2;
        AntiAliasingFor(served, 2.0f);
        sdd::AppCompatFlags.put(sd, 8);
        DDHAL_BLTDATA d = Data(sys, k.source, dst, {0, 8, 64, 24}, 0xCC);
        EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
        const bool stretched = k.source.right != 64;
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                std::uint32_t want = 0;
                if (k.served && y >= 16) want = Get(sys, x, 8 + (y - 16) / 2);
                if (!k.served && y >= 8 && y < 24)
                    want = stretched ? Get(sys, x / 2, 4 + (y - 8) / 2) : Get(sys, x, y);
                if (Get(dst, x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// Into the surface the oversampled buffer serves, a same-size blit from system memory is stretched
// by the vertical factor 2 only while AppCompatFlags AND 0x3C is 8 (a scene started, no flip and no
// touch of the target since): bits outside 0x3C do not matter; 0x04 (flipped), 0x10 or 0x20
// (touched) beside 8, or no 8 at all, give a plain copy.
TEST_F(RopBltTest, AntiAliasedStretchOnlyWhileTheSceneFlagIsAlone) {
    const struct Case {
        std::uint32_t flags;
        bool stretched;
    } cases[] = {{0x08, true}, {0x08 | 0x01 | 0x02 | 0x40, true}, {0x08 | 0x04, false}, {0x08 | 0x10, false},
                 {0x08 | 0x20, false}, {0x04, false}, {0x00, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "AppCompatFlags " << std::hex << k.flags);
        Start(false);
        DDRAWI_DDRAWSURFACE_LCL* dst = Placed(DDSCAPS_3DDEVICE | kLocal, 64, 32, 0x200000);
        std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(dst->lpGbl->fpVidMem)), 0, 64 * 32 * 2);
        DDRAWI_DDRAWSURFACE_LCL* sys = InSystemMemory(64, 32);
        Paint(sys, 9);
        AntiAliasingFor(dst, 2.0f);
        sdd::AppCompatFlags.put(sd, k.flags);
        DDHAL_BLTDATA d = Data(sys, {0, 8, 64, 24}, dst, {0, 8, 64, 24}, 0xCC);
        EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                std::uint32_t want = 0;
                if (k.stretched && y >= 16) want = Get(sys, x, 8 + (y - 16) / 2);
                if (!k.stretched && y >= 8 && y < 24) want = Get(sys, x, y);
                if (Get(dst, x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// Anti-aliased, into a tiled destination through the tiling window: a rectangle narrower than
// the destination reaches the destination's own texels, rows stepping by its line, so pixel
// (x, y) of the rectangle takes source (x, y) and nothing outside the rectangle changes. Wide
// destinations (two or more tiles a row; at 16 bits one of 1024 pixels, lines of 2048 bytes, and
// one over 1024 pixels, lines of 4096 bytes) under a rectangle one tile wide or less, at 16 and
// 32 bits.
TEST_F(RopBltTest, AntiAliasedNarrowRectangleLandsOnItsOwnPixels) {
    const struct Case {
        std::uint32_t bpp, w, h;
        RECTL r;
    } cases[] = {
        {16, 128, 32, {0, 0, 64, 32}},  {16, 128, 32, {32, 0, 96, 32}}, {16, 192, 48, {64, 8, 128, 40}},
        {16, 1024, 32, {960, 0, 1024, 32}}, {16, 1152, 32, {0, 0, 64, 32}}, {16, 1152, 32, {1088, 16, 1152, 32}},
        {32, 128, 32, {0, 0, 32, 32}},  {32, 96, 48, {40, 4, 72, 44}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bpp << " bits " << k.w << "x" << k.h << " rect " << k.r.left << ","
                                        << k.r.top << ".." << k.r.right << "," << k.r.bottom);
        Start(true, k.bpp);
        constexpr std::uint32_t kAt = 0x200000;
        DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, k.w, k.h, kAt);
        std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(vram + kAt)), 0, 0x40000);
        DDRAWI_DDRAWSURFACE_LCL* sys = InSystemMemory(k.w, k.h);
        Paint(sys, 7);
        AntiAliasingFor(dst, 1.0f);
        sdd::AppCompatFlags.put(sd, 8);
        DDHAL_BLTDATA d = Data(sys, k.r, dst, k.r, 0xCC);
        EXPECT_EQ(RopBlt(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < k.h; ++y)
            for (std::uint32_t x = 0; x < k.w; ++x) {
                const bool inside = LONG(x) >= k.r.left && LONG(x) < k.r.right && LONG(y) >= k.r.top && LONG(y) < k.r.bottom;
                if (Get(dst, x, y) != (inside ? Get(sys, x, y) : 0u)) ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
    }
}
