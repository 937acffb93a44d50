// Clear2: the colour fill (converted to 5:6:5 on a 16-bit target), the depth and stencil fills
// with their write masks, clipping of the rectangles, the lock byte, and the frame-pacing skip.
#include <gtest/gtest.h>

#include <vector>

#include "driver/d3d/scene.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

constexpr std::uint32_t kFill = 0x4BCC8C00;

class ClearTest : public D3DFixture {
protected:
    D3DContext* c = nullptr;
    void SetUp() override {
        D3DFixture::SetUp();
        Begin3D();
        c = NewContext();
    }
    // Clears and answers the command-port words it wrote.
    std::vector<std::uint32_t> Clear(DWORD flags, std::vector<D3DRECT> rects, DWORD colour = 0, float depth = 0,
                                     DWORD stencil = 0) {
        chip::clear_commands();
        D3DHAL_CLEAR2DATA d{Handle(c), flags, colour, depth, stencil, rects.data(), static_cast<DWORD>(rects.size()), 1};
        EXPECT_EQ(Clear2(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddrval, D3D_OK);
        return PortValues();
    }
    std::uint32_t Offset(DDRAWI_DDRAWSURFACE_LCL* s) { return s->lpGbl->fpVidMem - sdd::VideoMemoryBase.get(sd); }
    static std::vector<std::uint32_t> Fill(std::uint32_t offset, std::uint32_t bitmap, std::uint32_t value, std::uint32_t x,
                                           std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        return {kFill, offset, bitmap, value, y << 16 | x, h << 16 | w};
    }
};

// 640 pixels of 16 bits: 1280 bytes a line (already a multiple of 128): 640 pixels, 16 bits, code 2.
constexpr std::uint32_t kBitmap16 = 640 + (16 << 16) + (2 << 24);

TEST_F(ClearTest, ColourIsConvertedForSixteenBitTargets) {
    struct Case {
        DWORD colour;
        std::uint32_t value;
    };
    // Red bits 19-23 to 11-15, green 10-15 to 5-10, blue 3-7 to 0-4; the alpha byte dropped.
    for (const Case& k : {Case{0x00FF8040, 0xFC08}, Case{0xFFFFFFFF, 0xFFFF}, Case{0x00070307, 0x0000},
                          Case{0x00080408, 0x0821}}) {
        SCOPED_TRACE(k.colour);
        EXPECT_EQ(Clear(D3DCLEAR_TARGET, {{10, 20, 110, 70}}, k.colour),
                  Fill(Offset(target), kBitmap16, k.value, 10, 20, 100, 50));
    }
}

TEST_F(ClearTest, ThirtyTwoBitTargetKeepsTheColourAndItsStride) {
    DDRAWI_DDRAWSURFACE_LCL* t32 = Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 100, 8, 0x680000, &px3::Rgb32);
    c->render_target = t32;
    // 100 x 4 = 400 bytes, rounded up to 512: 128 pixels, 32 bits, code 3.
    EXPECT_EQ(Clear(D3DCLEAR_TARGET, {{0, 0, 100, 8}}, 0xAB123456),
              Fill(Offset(t32), 128 + (32 << 16) + (3 << 24), 0x123456, 0, 0, 100, 8));
}

TEST_F(ClearTest, RectanglesAreClippedAndEmptyOnesSkipped) {
    const std::vector<std::uint32_t> words =
        Clear(D3DCLEAR_TARGET, {{-5, -5, 10, 10}, {630, 470, 700, 500}, {50, 50, 50, 60}, {300, 10, 200, 20}}, 0);
    std::vector<std::uint32_t> expected = Fill(Offset(target), kBitmap16, 0, 0, 0, 10, 10);
    const std::vector<std::uint32_t> second = Fill(Offset(target), kBitmap16, 0, 630, 470, 10, 10);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(words, expected);
}

TEST_F(ClearTest, DepthValuesOnSixteenBits) {
    struct Case {
        float depth;
        std::uint32_t value;
    };
    for (const Case& k : {Case{1.0f, 0xFFFF}, Case{0.5f, 0x8000}, Case{0.99999f, 0xFFFF}, Case{0.0f, 0},
                          Case{-1.0f, 0}, Case{2.0f, 0xFFFF}, Case{1.0f / 65536.0f, 1}}) {
        SCOPED_TRACE(k.depth);
        EXPECT_EQ(Clear(D3DCLEAR_ZBUFFER, {{0, 0, 640, 480}}, 0, k.depth),
                  Fill(Offset(depth), kBitmap16, k.value, 0, 0, 640, 480));
    }
}

TEST_F(ClearTest, DepthAndStencilOnThirtyTwoBits) {
    DDRAWI_DDRAWSURFACE_LCL* z32 = Surface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 640, 480, 0x780000, &px3::Rgb32);
    c->depth_buffer = z32;
    const std::uint32_t bitmap = 640 + (32 << 16) + (3 << 24);
    const std::vector<std::uint32_t> fill = Fill(Offset(z32), bitmap, 0x5AFFFFFF, 0, 0, 8, 8);
    auto masked = [&](std::uint32_t mask) {
        std::vector<std::uint32_t> w = {0x960100D7, mask};
        w.insert(w.end(), fill.begin(), fill.end());
        w.insert(w.end(), {0x960100D7, 0xFFFFFFFF});
        return w;
    };
    EXPECT_EQ(Clear(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, {{0, 0, 8, 8}}, 0, 1.0f, 0x5A), fill);
    EXPECT_EQ(Clear(D3DCLEAR_STENCIL, {{0, 0, 8, 8}}, 0, 1.0f, 0x5A), masked(0xFF000000));
    EXPECT_EQ(Clear(D3DCLEAR_ZBUFFER, {{0, 0, 8, 8}}, 0, 1.0f, 0x5A), masked(0x00FFFFFF));
    EXPECT_TRUE(c->RenderFlags & rflag::StencilLatch);
    // 0.25 x 2^24.
    EXPECT_EQ(Clear(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, {{0, 0, 8, 8}}, 0, 0.25f, 0x1)[3], 0x01400000u);
}

// A 16-bit depth buffer has no stencil bits: a clear of stencil alone fills nothing there (it
// still latches the stencil state), while a clear that names the depth fills it whole.
TEST_F(ClearTest, StencilAloneFillsNothingInASixteenBitDepthBuffer) {
    struct Case {
        DWORD flags;
        bool fills;
    };
    for (const Case& k : {Case{D3DCLEAR_STENCIL, false}, Case{D3DCLEAR_ZBUFFER, true},
                          Case{D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, true}}) {
        SCOPED_TRACE(k.flags);
        chip::mmio_write16(depth->lpGbl->fpVidMem, 0x1234);
        c->RenderFlags &= ~rflag::StencilLatch;
        const std::vector<std::uint32_t> words = Clear(k.flags, {{0, 0, 4, 4}}, 0, 0.5f, 0x5A);
        EXPECT_EQ(words, k.fills ? Fill(Offset(depth), kBitmap16, 0x8000, 0, 0, 4, 4) : std::vector<std::uint32_t>{});
        EXPECT_EQ(chip::mmio_read16(depth->lpGbl->fpVidMem), k.fills ? 0x8000 : 0x1234);
        EXPECT_EQ((c->RenderFlags & rflag::StencilLatch) != 0, (k.flags & D3DCLEAR_STENCIL) != 0);
    }
}

// Room asked for before each depth fill (register mode, where the word count counts): 20 words
// around a fill with a partial write mask (the mask set and put back), 16 for a plain fill. The
// FIFO threshold is half of each FIFO's size, summed; a cached level that leaves less room than
// that makes the clear read the status register (which shows the FIFO empty) before it fills.
TEST_F(ClearTest, DepthFillsAskForRoomByTheirWriteMask) {
    const std::uint32_t T = (setup.fifo_size1 >> 1) + (setup.fifo_size2 >> 1);
    DDRAWI_DDRAWSURFACE_LCL* z32 = Surface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 640, 480, 0x780000, &px3::Rgb32);
    sdd::HardwareFlags.clear_bits(sd, hwflag::StatusShadowMode);
    chip::set_fifo_level(0, 0);
    struct Case {
        const char* what;
        DDRAWI_DDRAWSURFACE_LCL* z;
        DWORD flags;
        std::uint32_t cached;
        bool reads;
    };
    for (const Case& k : {Case{"32-bit depth only", z32, D3DCLEAR_ZBUFFER, T - 20, true},
                          Case{"32-bit depth only", z32, D3DCLEAR_ZBUFFER, T - 21, false},
                          Case{"32-bit stencil only", z32, D3DCLEAR_STENCIL, T - 20, true},
                          Case{"32-bit stencil only", z32, D3DCLEAR_STENCIL, T - 21, false},
                          Case{"32-bit both", z32, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, T - 16, true},
                          Case{"32-bit both", z32, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, T - 17, false},
                          Case{"16-bit depth", depth, D3DCLEAR_ZBUFFER, T - 16, true},
                          Case{"16-bit depth", depth, D3DCLEAR_ZBUFFER, T - 17, false}}) {
        SCOPED_TRACE(testing::Message() << k.what << ", room " << T - k.cached);
        c->depth_buffer = k.z;
        sdd::FifoLevel.put(sd, k.cached);
        EXPECT_FALSE(Clear(k.flags, {{0, 0, 4, 4}}, 0, 1.0f, 0x5A).empty());
        EXPECT_EQ(sdd::FifoLevel.get(sd), k.reads ? 0u : k.cached);
    }
}

TEST_F(ClearTest, LockByteHeldForEveryWordAndReleased) {
    *display16::lock_byte() = 0;
    Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, {{0, 0, 4, 4}});
    ASSERT_FALSE(chip::port_words().empty());
    for (const chip::PortWord& w : chip::port_words()) {
        if (w.value == kFill) {
            EXPECT_EQ(w.lock, 0xFF);
        }
    }
    EXPECT_EQ(*display16::lock_byte(), 0);
}

TEST_F(ClearTest, OversampledTargetAndScaledLines) {
    UseOversampledBuffer(c, 2);
    const std::uint32_t buffer = sdd::AntiAliasBuffer.get(sd) - vram;
    EXPECT_EQ(Clear(D3DCLEAR_TARGET, {{0, 100, 640, 480}}), Fill(buffer, kBitmap16, 0, 0, 200, 640, 760));
    ReleaseOversampledBuffer(sd, c);
}

TEST_F(ClearTest, PacingSkipsDepthClearsAfterTheFirst) {
    c->head.pacing_flags = 1;
    EXPECT_FALSE(Clear(D3DCLEAR_ZBUFFER, {{0, 0, 4, 4}}, 0, 1.0f).empty());
    EXPECT_EQ(c->head.pacing_flags, 7u);
    EXPECT_TRUE(Clear(D3DCLEAR_ZBUFFER, {{0, 0, 4, 4}}, 0, 1.0f).empty());
    // A target clear ends the pacing mode's hold on the context.
    ClearMarks(c);
    Clear(D3DCLEAR_TARGET, {{0, 0, 4, 4}});
    EXPECT_EQ(c->head.pacing_flags & 1, 0u);
    EXPECT_TRUE(c->DirtyBits & dirty::DepthControl);
    // With the no-pacing rule the depth clear always runs.
    c->head.pacing_flags = 7;
    sdd::AppCompatFlags.set_bits(sd, appcompat::NoPacing);
    EXPECT_FALSE(Clear(D3DCLEAR_ZBUFFER, {{0, 0, 4, 4}}, 0, 1.0f).empty());
}

// Under the pacing mode the first depth clear of a run fills and later ones are skipped. A clear
// of stencil alone fills nothing in a 16-bit depth buffer, so it is no first depth clear: the depth
// clear after it still fills. In a 32-bit one it fills the stencil byte and is the first.
TEST_F(ClearTest, PacingCountsOnlyAClearThatFillsTheDepthBuffer) {
    DDRAWI_DDRAWSURFACE_LCL* z32 = Surface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 640, 480, 0x780000, &px3::Rgb32);
    struct Case {
        const char* what;
        DDRAWI_DDRAWSURFACE_LCL* z;
        bool stencil_fills;
        std::uint32_t pacing_after_stencil;
        bool depth_fills;
    };
    for (const Case& k : {Case{"16-bit", depth, false, 1, true}, Case{"32-bit", z32, true, 7, false}}) {
        SCOPED_TRACE(k.what);
        c->depth_buffer = k.z;
        c->head.pacing_flags = 1;
        EXPECT_EQ(!Clear(D3DCLEAR_STENCIL, {{0, 0, 4, 4}}, 0, 1.0f, 0x5A).empty(), k.stencil_fills);
        EXPECT_EQ(c->head.pacing_flags, k.pacing_after_stencil);
        EXPECT_EQ(!Clear(D3DCLEAR_ZBUFFER, {{0, 0, 4, 4}}, 0, 1.0f).empty(), k.depth_fills);
        EXPECT_EQ(c->head.pacing_flags, 7u);
    }
}

TEST_F(ClearTest, NullContextAndNoDepthBuffer) {
    D3DHAL_CLEAR2DATA d{0, D3DCLEAR_TARGET, 0, 0, 0, nullptr, 0, 1};
    Clear2(&d);
    EXPECT_EQ(d.ddrval, D3DHAL_CONTEXT_BAD);
    c->depth_buffer = nullptr;
    EXPECT_TRUE(Clear(D3DCLEAR_ZBUFFER, {{0, 0, 4, 4}}, 0, 1.0f).empty());
}

TEST_F(ClearTest, OldClearSendsUnconvertedValues) {
    chip::clear_commands();
    D3DRECT r{0, 0, 4, 4};
    D3DHAL_CLEARDATA d{Handle(c), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF8040, 0x1234, &r, 1, 1};
    EXPECT_EQ(::Clear(&d), DDHAL_DRIVER_HANDLED);
    std::vector<std::uint32_t> expected = Fill(Offset(target), kBitmap16, 0xFF8040, 0, 0, 4, 4);
    const std::vector<std::uint32_t> z = Fill(Offset(depth), kBitmap16, 0x1234, 0, 0, 4, 4);
    expected.insert(expected.end(), z.begin(), z.end());
    EXPECT_EQ(PortValues(), expected);
}

}  // namespace
