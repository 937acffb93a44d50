// Unlock of an overlay under the application bit 0x02: the overlay's source rectangle drawn onto
// the screen by the 3D engine in vertical bands (540 source columns of RGB, 810 of YUV), each a
// stretch block after a wait for FIFO room; golden words worked out from the block's rules, the
// pixels the engine draws, and the cases that draw nothing.
#include <cstring>

#include "platform/chip/access_log.h"
#include "tests/driver/ddraw/ddraw_fixture.h"
#include "tests/driver/ddraw/tiled_reference.h"

namespace {

constexpr DWORD kOverlay = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
constexpr std::uint32_t kAt = 0x400000;  // the overlay's offset in video memory
constexpr std::uint32_t kScreenW = 1280, kScreenH = 1024;
const DDPIXELFORMAT kYuy2 = px::FourCC(fourcc::YUY2, 16);

class OverlayUnlockTest : public DdrawFixture {
protected:
    void Start(bool tiled = true) {
        setup.width = kScreenW;
        setup.height = kScreenH;
        setup.bits_per_pixel = 16;
        setup.tiled = tiled;
        Begin();
        sdd::AppCompatFlags.set_bits(sd, 0x02);
    }
    DDRAWI_DDRAWSURFACE_LCL* Overlay(DWORD w, DWORD h, const DDPIXELFORMAT& pf, LONG pitch, DWORD caps = kOverlay) {
        return Placed(caps, w, h, kAt, pitch, &pf);
    }
    static void Shown(DDRAWI_DDRAWSURFACE_LCL* s, RECTL src, RECTL dst) {
        s->rcOverlaySrc = src;
        s->rcOverlayDest = dst;
    }
    Answer DoUnlock(DDRAWI_DDRAWSURFACE_LCL* s) {
        DDHAL_UNLOCKDATA d{dd, s, 0x1234, nullptr};
        const DWORD h = Unlock(&d);
        return {h, d.ddRVal};
    }
    // The port words cut into blocks, each starting at its destination-position group.
    std::vector<std::vector<std::uint32_t>> Blocks() {
        std::vector<std::vector<std::uint32_t>> out;
        for (std::uint32_t w : PortValues()) {
            if (w == 0x960100D0) out.emplace_back();
            if (!out.empty()) out.back().push_back(w);
        }
        return out;
    }
    std::uint16_t ScreenPixel(std::uint32_t x, std::uint32_t y) {
        std::uint16_t v;
        std::memcpy(&v, reinterpret_cast<void*>(static_cast<std::uintptr_t>(vram + RefTiledOffset(x, y, kScreenW, 16))), 2);
        return v;
    }
    std::uint16_t OverlayPixel(DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t x, std::uint32_t y) {
        std::uint16_t v;
        std::memcpy(&v, reinterpret_cast<void*>(static_cast<std::uintptr_t>(s->lpGbl->fpVidMem + y * s->lpGbl->lPitch + x * 2)), 2);
        return v;
    }
    void Paint(DDRAWI_DDRAWSURFACE_LCL* s) {
        for (std::uint32_t y = 0; y < s->lpGbl->wHeight; ++y)
            for (std::uint32_t x = 0; x < s->lpGbl->wWidth; ++x) {
                const std::uint16_t v = static_cast<std::uint16_t>(x * 7 + y * 0x301 + 1);
                std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(s->lpGbl->fpVidMem + y * s->lpGbl->lPitch + x * 2)), &v, 2);
            }
    }
};

}  // namespace

// Source widths on each side of the band limits, drawn 1:1 from (0, 0) to (10, 20), two lines:
// each band's position (10 + its first column, 20), size ((w - 1) << 16) + 1, source address
// offset + column x 2 (linear, 16 bits, YUY2 too) and layout (1 << 16) | (w << 1).
TEST_F(OverlayUnlockTest, BandsAtTheirLimits) {
    struct Band {
        std::uint32_t x, w;
    };
    const struct {
        const char* name;
        DDPIXELFORMAT pf;
        LONG width;
        std::vector<Band> bands;
    } cases[] = {
        {"RGB 540", px::Rgb565, 540, {{0, 540}}},
        {"RGB 541", px::Rgb565, 541, {{0, 540}, {540, 1}}},
        {"RGB 1080", px::Rgb565, 1080, {{0, 540}, {540, 540}}},
        {"RGB 1081", px::Rgb565, 1081, {{0, 540}, {540, 540}, {1080, 1}}},
        {"YUY2 810", kYuy2, 810, {{0, 810}}},
        {"YUY2 811", kYuy2, 811, {{0, 810}, {810, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        DDRAWI_DDRAWSURFACE_LCL* s = Overlay(1100, 4, c.pf, 2208);
        Shown(s, {0, 0, c.width, 2}, {10, 20, 10 + c.width, 22});
        chip::clear_commands();
        const Answer a = DoUnlock(s);
        EXPECT_EQ(a.handled, DDHAL_DRIVER_NOTHANDLED);
        EXPECT_EQ(a.result, DD_OK);
        const auto blocks = Blocks();
        ASSERT_EQ(blocks.size(), c.bands.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto& b = blocks[i];
            const Band want = c.bands[i];
            ASSERT_EQ(b.size(), 28u) << i;
            EXPECT_EQ(b[1], ((10 + want.x) << 16) | 20) << i;
            EXPECT_EQ(b[9], ((want.w - 1) << 16) + 1) << i;
            EXPECT_EQ(b[14], (1u << 16) | (want.w << 1)) << i;
            EXPECT_EQ(b[16], kAt + want.x * 2) << i;
            EXPECT_EQ(b[21], (1u << 16) + (want.w - 1)) << i;
            EXPECT_EQ(b[22], 2208u) << i;
        }
    }
}

// A 5:6:5 overlay, source (4, 2)-(604, 12) in a 640 x 16 surface of pitch 1280 at 0x400000, shown
// at (100, 50)-(400, 70) on the tiled 1280 x 1024 5:6:5 screen. Two bands: source columns 0-539
// onto 540 x 300 / 600 = 270 columns, then 540-599 onto the last 30, at x = 370. The whole
// rectangles' steps: horizontally 600 >= 300, ceil(600 x 4096 / 300) = 0x2000 with
// (300 x 256 / 600) AND 0x1FF = 0x80 above; vertically 10 < 20, 10 x 65536 / 20 = 0x8000 and the
// vertical magnify bit 0x80000. Control: source 5:6:5 0x4000000, destination 0x1000000. The screen
// at offset 0: stride (1280 x 2 + 127) AND 0xFF80 = 2560 bytes, 1280 pixels, 16 + 256 (tiled).
// The overlay is read linearly: stride (1280 + 7) AND NOT 7, address 0x400000 + 2 x 1280 +
// column x 2 (0x400A08, then column 544: 0x400E40), layout (9 << 16) | (w << 1).
TEST_F(OverlayUnlockTest, GoldenBandsAndThePixelsDrawn) {
    Start();
    DDRAWI_DDRAWSURFACE_LCL* s = Overlay(640, 16, px::Rgb565, 1280);
    Paint(s);
    Shown(s, {4, 2, 604, 12}, {100, 50, 400, 70});
    chip::clear_commands();
    EXPECT_EQ(DoUnlock(s).handled, DDHAL_DRIVER_NOTHANDLED);
    const std::vector<std::vector<std::uint32_t>> want = {
        {0x960100D0, 0x00640032,
         0x960700D9, 0, 0x00470000, 0x20001000, 0x4FFF3FFF, 0xD000A000, 0xE000, 0x010D0013,
         0x960200E2, 0, 0x01100500,
         0x96010063, 0x00090438,
         0x96010066, 0x400A08,
         0x96070069, 0, 0x00802000, 0x8000, 0x0013010D, 0x500, 0, 0x05080000,
         0x920100D3, 0x55DB1, 0xB0000000},
        {0x960100D0, 0x01720032,
         0x960700D9, 0, 0x00470000, 0x20001000, 0x4FFF3FFF, 0xD000A000, 0xE000, 0x001D0013,
         0x960200E2, 0, 0x01100500,
         0x96010063, 0x00090078,
         0x96010066, 0x400E40,
         0x96070069, 0, 0x00802000, 0x8000, 0x0013001D, 0x500, 0, 0x05080000,
         0x920100D3, 0x55DB1, 0xB0000000},
    };
    EXPECT_EQ(Blocks(), want);
    // Every second source column, every source line twice, across both bands.
    for (std::uint32_t y = 48; y < 72; ++y)
        for (std::uint32_t x = 98; x < 402; ++x) {
            const bool inside = x >= 100 && x < 400 && y >= 50 && y < 70;
            ASSERT_EQ(ScreenPixel(x, y), inside ? OverlayPixel(s, 4 + 2 * (x - 100), 2 + (y - 50) / 2) : 0u) << x << "," << y;
        }
}

// A destination reaching past the screen's right and bottom edges is drawn only where it lies on
// the screen (80 x 24 of 200 x 100), with the whole rectangles' steps (1:1: 4096 with 256 above);
// nothing lands in the memory after the screen.
TEST_F(OverlayUnlockTest, CutAtTheScreenEdges) {
    Start();
    DDRAWI_DDRAWSURFACE_LCL* s = Overlay(200, 100, px::Rgb565, 400);
    Paint(s);
    Shown(s, {0, 0, 200, 100}, {1200, 1000, 1400, 1100});
    chip::clear_commands();
    DoUnlock(s);
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][1], (1200u << 16) | 1000);
    EXPECT_EQ(blocks[0][9], (79u << 16) + 23);
    EXPECT_EQ(blocks[0][19], 0x01001000u);
    EXPECT_EQ(blocks[0][20], 0x01001000u);
    EXPECT_EQ(blocks[0][21], (23u << 16) + 79);
    EXPECT_EQ(chip::video_memory_faults(), 0u);
    EXPECT_EQ(ScreenPixel(1200, 1000), OverlayPixel(s, 0, 0));
    EXPECT_EQ(ScreenPixel(1279, 1023), OverlayPixel(s, 79, 23));
    const std::uint32_t screen_bytes = kScreenW * 2 * kScreenH;
    for (std::uint32_t i = 0; i < 0x10000; ++i)
        ASSERT_EQ(reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(vram))[screen_bytes + i], 0) << i;
}

// A linear screen: its stride is the display's line pitch, 16 + 4096 in the high half.
TEST_F(OverlayUnlockTest, LinearScreen) {
    Start(false);
    DDRAWI_DDRAWSURFACE_LCL* s = Overlay(64, 8, px::Rgb565, 128);
    Shown(s, {0, 0, 64, 8}, {0, 0, 64, 8});
    chip::clear_commands();
    DoUnlock(s);
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][12], 1280u + ((16u + 4096) << 16));
    EXPECT_EQ(blocks[0][22], 128u);
}

// Nothing reaches the engine without the application bit, for a surface that is no overlay, for
// an overlay never shown (no rectangles), for a format the engine does not stretch, or for a
// destination wholly off the screen.
TEST_F(OverlayUnlockTest, NothingDrawn) {
    const struct {
        const char* name;
        bool bit;
        DWORD caps;
        DDPIXELFORMAT pf;
        bool shown;
        RECTL dest;
    } cases[] = {
        {"without the bit", false, kOverlay, px::Rgb565, true, {0, 0, 64, 8}},
        {"no overlay", true, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, px::Rgb565, true, {0, 0, 64, 8}},
        {"never shown", true, kOverlay, px::Rgb565, false, {}},
        {"5:5:5", true, kOverlay, px::Rgb555, true, {0, 0, 64, 8}},
        {"UYVY", true, kOverlay, px::FourCC(fourcc::UYVY, 16), true, {0, 0, 64, 8}},
        {"off the screen", true, kOverlay, px::Rgb565, true, {1280, 0, 1344, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        if (!c.bit) sdd::AppCompatFlags.clear_bits(sd, 0x02);
        DDRAWI_DDRAWSURFACE_LCL* s = Overlay(64, 8, c.pf, 128, c.caps);
        if (c.shown) Shown(s, {0, 0, 64, 8}, c.dest);
        chip::clear_commands();
        const Answer a = DoUnlock(s);
        EXPECT_EQ(a.handled, DDHAL_DRIVER_NOTHANDLED);
        EXPECT_EQ(a.result, DD_OK);
        EXPECT_TRUE(chip::port_words().empty());
    }
}

// Each band waits for FIFO room for its 28 words first. Through the status register (option
// MCZqUSEMMIO) the wait ends at the first level with level + 28 + 30 below the threshold T, so
// the read just before each band's words shows T - 59; the band's words then raise the level.
TEST_F(OverlayUnlockTest, FifoRoomBeforeEachBand) {
    Start();
    SetOptions(opt::MCZqUSEMMIO);
    const std::uint32_t T = FifoThreshold;
    DDRAWI_DDRAWSURFACE_LCL* s = Overlay(1100, 4, px::Rgb565, 2208);
    Shown(s, {0, 0, 541, 2}, {0, 0, 541, 2});
    chip::clear_commands();
    chip::clear_access_log();
    chip::set_fifo_level(T + 8, 1);
    DoUnlock(s);
    std::vector<std::uint32_t> level_before_run;  // the status read before each run of command words
    std::vector<std::size_t> run_length;
    const auto& log = chip::access_log();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].kind != chip::AccessKind::CommandWord) continue;
        if (i == 0 || log[i - 1].kind != chip::AccessKind::CommandWord) {
            ASSERT_GT(i, 0u);
            ASSERT_EQ(log[i - 1].kind, chip::AccessKind::MmioRead);
            ASSERT_EQ(log[i - 1].address, 0x48C60u);
            level_before_run.push_back(log[i - 1].value & 0x1FFFFF);
            run_length.push_back(0);
        }
        ++run_length.back();
    }
    EXPECT_EQ(level_before_run, (std::vector<std::uint32_t>{T - 59, T - 59}));
    EXPECT_EQ(run_length, (std::vector<std::size_t>{28, 28}));
}
