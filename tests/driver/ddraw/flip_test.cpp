#include "platform/chip/vga.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

constexpr DWORD kLocal = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
constexpr DWORD kFront = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_VISIBLE | kLocal;
constexpr DWORD kBack = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | kLocal;
constexpr std::uint32_t kTarget = 0x100000;
constexpr std::uint32_t kShownSize = 0x12BFF;  // ((2 x 640 + 0x7F) AND 0xFF80) x 480 / 8 - 1

class FlipTest : public DdrawFixture {
protected:
    DDRAWI_DDRAWSURFACE_LCL* front = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* back = nullptr;

    // Starts the driver with the waits of option WE off (they are on by default) and a short
    // frame, which keeps the retrace waits short.
    void Begin() {
        DdrawFixture::Begin();
        SetOptions(0, opt::WE);
        chip::vga_set_timing({1000, 525, 480, 490, 492});
    }
    void Chain(DWORD back_buffers, const DDPIXELFORMAT* pf = nullptr) {
        front = Placed(kFront, 640, 480, 0, 1280, pf);
        back = Placed(kBack, 640, 480, kTarget, 1280, pf);
        front->dwBackBufferCount = back_buffers;
    }
    HRESULT DoFlip(DDRAWI_DDRAWSURFACE_LCL* curr, DDRAWI_DDRAWSURFACE_LCL* targ, DWORD flags = 0) {
        DDHAL_FLIPDATA d{dd, curr, targ, flags, 0x12345678, nullptr};
        EXPECT_EQ(Flip(&d), DDHAL_DRIVER_HANDLED);
        return d.ddRVal;
    }
    // The words the engine fetched from the command buffer, without the trailing padding.
    std::vector<std::uint32_t> BufferWords() {
        std::vector<std::uint32_t> out;
        for (const chip::Command& c : chip::commands()) {
            if (!c.from_buffer) continue;
            out.push_back(c.word);
            out.insert(out.end(), c.args.begin(), c.args.end());
        }
        while (!out.empty() && out.back() == CmdPadding) out.pop_back();
        return out;
    }
    // The words sent straight to the port, without the chunk headers of the kicks.
    std::vector<std::uint32_t> PortCommandWords() {
        std::vector<std::uint32_t> out;
        for (const chip::Command& c : chip::commands()) {
            if (c.from_buffer || c.kind == chip::CmdKind::ChunkMark || c.kind == chip::CmdKind::Fetch ||
                c.kind == chip::CmdKind::Padding)
                continue;
            out.push_back(c.word);
            out.insert(out.end(), c.args.begin(), c.args.end());
        }
        return out;
    }
    void AdvanceTo(std::uint64_t us) { win32::clock_advance_us(us - win32::clock_now_us()); }
};

}  // namespace

TEST_F(FlipTest, PrimaryFlipWords) {
    const std::uint32_t tag = 0x98000001;  // the first tag after DriverInit's
    const struct Case {
        const char* what;
        std::uint32_t options_on, options_off;
        DWORD flags;
        DWORD back_buffers;
        std::uint32_t hw;
        std::uint32_t app, app2;
        std::vector<std::uint32_t> words;
        std::uint32_t hw_after;  // bits 16 and 17
    } cases[] = {
        {"vertical blank, double buffer", 0, 0, 0, 1, 0, 0, 0,
         {0x960100C7, kShownSize, 0x960100B0, kTarget, CmdFlipSync, tag, tag}, 0},
        {"double buffer after a scene", 0, 0, 0, 1, 0, appcompat::SceneSinceFlip, 0,
         {0x960100C7, kShownSize, 0x960100B0, kTarget, CmdFlipSync, tag, tag}, 0},
        {"triple buffer after a scene", 0, 0, 0, 2, 0, appcompat::SceneSinceFlip, 0,
         {0x960100C7, kShownSize, 0x960100B0, 0x60000000 | kTarget, CmdFlipSync, tag, tag}, 0},
        {"triple buffer without a scene", 0, 0, 0, 2, 0, 0, 0,
         {0x960100C7, kShownSize, 0x960100B0, kTarget, CmdFlipSync, tag, tag}, 0},
        {"no vsync, phase clear", 0, 0, DDFLIP_NOVSYNC, 1, 0, 0, 0,
         {0x960100C7, kShownSize, 0x960100B0, 0x06000000, tag, tag}, hwflag::NoVsyncFlipPhase},
        {"no vsync, phase set", 0, 0, DDFLIP_NOVSYNC, 1, hwflag::NoVsyncFlipPhase, 0, 0,
         {0x960100C7, kShownSize, 0x960100B0, 0x04000000 + kTarget, 0x960100B1, 0, tag, tag}, 0},
        {"no vsync, flip sync owed", 0, 0, DDFLIP_NOVSYNC, 1, hwflag::FlipSyncOwed, 0, 0,
         {0x960100C7, kShownSize, 0x960100B0, 0x06000000, CmdFlipSync, tag, tag}, hwflag::NoVsyncFlipPhase},
        {"no vsync, triple buffer", 0, 0, DDFLIP_NOVSYNC, 2, 0, appcompat::SceneSinceFlip, 0,
         {0x960100C7, kShownSize, 0x960100B0, kTarget, tag, tag}, 0},
        {"no vsync, triple buffer, select allowed", 0, 0, DDFLIP_NOVSYNC, 2, 0, appcompat::SceneSinceFlip, 0x10,
         {0x960100C7, kShownSize, 0x960100B0, 0x60000000 | kTarget, CmdFlipSync, tag, tag}, 0},
        {"option off", 0, opt::Vsync, 0, 1, 0, 0, 0, {0x960100C7, kShownSize, 0x960100B0, 0x06000000},
         hwflag::NoVsyncFlipPhase},
        {"option off, triple buffer", 0, opt::Vsync, 0, 2, 0, 0, 0, {0x960100C7, kShownSize, 0x960100B0, kTarget}, 0},
        {"waits first (WE)", opt::WE, 0, 0, 1, 0, 0, 0,
         {0xC0000000, 0xC0030000, 0x960100C7, kShownSize, 0x960100B0, kTarget, CmdFlipSync, tag, tag}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.hardware_flags = c.hw;
        Begin();
        SetOptions(c.options_on, c.options_off);  // after Begin's defaults
        sdd::AppCompatFlags.put(sd, c.app);
        sdd::AppCompatFlags2.put(sd, c.app2);
        DisplayStartSelect = 0xD0000000;
        Chain(c.back_buffers);
        EXPECT_EQ(DoFlip(front, back, c.flags), DD_OK);
        EXPECT_EQ(BufferWords(), c.words);
        EXPECT_TRUE(PortCommandWords().empty());
        EXPECT_EQ(sdd::HardwareFlags.get(sd) & (hwflag::FlipSyncOwed | hwflag::NoVsyncFlipPhase), c.hw_after);
        EXPECT_EQ(*display16::lock_byte(), 0);
    }
}

// The shown size (register 0xC7) is bytes / 8 - 1: above 8 bits each line is rounded up to 128
// bytes ((bytes + 0x7F) AND 0xFF80), at 8 bits it is width x height.
TEST_F(FlipTest, ShownSizeByMode) {
    const struct Case {
        DWORD w, h;
        const DDPIXELFORMAT* pf;
        std::uint32_t shown;
    } cases[] = {
        {640, 480, &px::Pal8, 640u * 480 / 8 - 1},
        {1000, 10, &px::Pal8, 1000u * 10 / 8 - 1},           // 1000 bytes are not rounded at 8 bits
        {640, 480, &px::Rgb565, 1280u * 480 / 8 - 1},        // 1280 = 10 x 128
        {800, 600, &px::Rgb565, 1664u * 600 / 8 - 1},        // 1600 rounds up to 1664
        {1000, 10, &px::Rgb565, 2048u * 10 / 8 - 1},         // 2000 rounds up to 2048
        {1000, 10, &px::Rgb24, 3072u * 10 / 8 - 1},          // 3000 rounds up to 3072
        {800, 600, &px::Rgb888, 3200u * 600 / 8 - 1},        // 3200 = 25 x 128
        {1000, 10, &px::Rgb888, 4096u * 10 / 8 - 1},         // 4000 rounds up to 4096
        {1152, 864, &px::Rgb888, 4608u * 864 / 8 - 1},       // 4608 = 36 x 128
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.pf->dwRGBBitCount);
        Begin();
        SetOptions(0, opt::Vsync);
        const LONG pitch = static_cast<LONG>(c.w * c.pf->dwRGBBitCount / 8);
        front = Placed(kFront, c.w, c.h, 0, pitch, c.pf);
        back = Placed(kBack, c.w, c.h, kTarget, pitch, c.pf);
        front->dwBackBufferCount = 2;
        DoFlip(front, back);
        const auto words = BufferWords();
        ASSERT_GE(words.size(), 2u);
        EXPECT_EQ(words[0], 0x960100C7u);
        EXPECT_EQ(words[1], c.shown);
    }
}

TEST_F(FlipTest, TripleBufferSelectRotates) {
    Begin();
    Chain(2);
    const std::uint32_t expected[] = {0x60000000, 0xB0000000, 0xD0000000, 0x60000000};
    for (std::uint32_t select : expected) {
        chip::clear_commands();
        sdd::AppCompatFlags.set_bits(sd, appcompat::SceneSinceFlip);
        DoFlip(front, back);
        const auto words = BufferWords();
        ASSERT_GE(words.size(), 4u);
        EXPECT_EQ(words[3], select | kTarget);
        EXPECT_EQ(sdd::AppCompatFlags.get(sd) & appcompat::SceneSinceFlip, 0u) << "every flip clears the scene mark";
    }
}

TEST_F(FlipTest, OverlayFlipWords) {
    const std::uint32_t t = 0x200000;
    const struct Case {
        const char* what;
        DWORD flags;
        std::uint32_t display_start;
        bool panel;
        bool capture;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"even field", DDFLIP_EVEN, 0, false, false, {0xC20001DF, 0x960100B9, 0x20002000, 0x960100B4, t}},
        {"odd field: one pitch further", DDFLIP_ODD, 0, false, false,
         {0xC20001DF, 0x960100B9, 0xE000E000, 0x960100B4, t + 640}},
        {"frame", 0, 0, false, false, {0xC20001DF, 0x960100B4, t}},
        {"display start offset", 0, 0x1000, false, false, {0xC20001DF, 0x960100B4, t + 0x1000}},
        {"panel adjustment", 0, 0x1000, true, false, {0xC20001DF, 0x960100B4, t + 0x40 + 0x1000}},
        {"capture surface", 0, 0, false, true,
         {0xC20001DF, 0x96010051, 0x40001003, 0x96010052, t & ~0x1Fu, 0x96010050, (0x4AFFu << 3) | 2, 0x960100B4, t}},
        // The capture writes from the 32-byte boundary at or below the target: t + 0x3F from t + 0x20.
        {"capture surface, target off a 32-byte boundary", 0, 0x3F, false, true,
         {0xC20001DF, 0x96010051, 0x40001003, 0x96010052, t + 0x20, 0x96010050, (0x4AFFu << 3) | 2, 0x960100B4, t + 0x3F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        sdd::DisplayStartOffset.put(sd, c.display_start);
        if (c.panel) {
            reinterpret_cast<std::uint8_t*>(sdd::PanelRecord.get(sd))[8] = 0x02;
            *reinterpret_cast<std::uint32_t*>(sdd::OverlayFlipPanelAdd.get(sd)) = 0x40;
        }
        DDRAWI_DDRAWSURFACE_LCL* shown = Placed(DDSCAPS_OVERLAY | DDSCAPS_VISIBLE | kLocal, 320, 240, 0x180000, 640);
        DDRAWI_DDRAWSURFACE_LCL* next = Placed(DDSCAPS_OVERLAY | kLocal, 320, 240, t, 640);
        SurfaceNode* shown_node = AllocSurfaceNode();
        SurfaceNode* next_node = AllocSurfaceNode();
        SetSurfaceNode(shown, shown_node);
        SetSurfaceNode(next, next_node);
        if (c.capture) {
            next_node->capture_flags = kCaptureSurface;
            next_node->capture_address = 0x40001003;
            next_node->capture_size = 0x4AFF;
        }
        const DWORD before = timeGetTime();
        EXPECT_EQ(DoFlip(shown, next, c.flags), DD_OK);
        const DWORD after = timeGetTime();
        EXPECT_EQ(PortCommandWords(), c.words);
        if (c.panel) {
            EXPECT_EQ(*reinterpret_cast<std::uint32_t*>(sdd::OverlayOffsetCopy.get(sd)), t);
        }
        // Both nodes take the newest flip tag and the flip's time; the buffer holds only the tags.
        EXPECT_EQ(next_node->overlay_flip_tag, 1u);
        EXPECT_EQ(shown_node->overlay_flip_tag, 1u);
        EXPECT_GE(next_node->overlay_flip_time, before);
        EXPECT_LE(next_node->overlay_flip_time, after);
        EXPECT_EQ(shown_node->overlay_flip_time, next_node->overlay_flip_time);
        EXPECT_EQ(BufferWords(), (std::vector<std::uint32_t>{0x98000001, 0x98000001}));
    }
}

TEST_F(FlipTest, HiddenOverlayFlipRunsOnlyTheTail) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* shown = Placed(DDSCAPS_OVERLAY | kLocal, 320, 240, 0x180000, 640);
    DDRAWI_DDRAWSURFACE_LCL* next = Placed(DDSCAPS_OVERLAY | kLocal, 320, 240, 0x200000, 640);
    EXPECT_EQ(DoFlip(shown, next), DD_OK);
    EXPECT_TRUE(PortCommandWords().empty());
    EXPECT_EQ(BufferWords(), (std::vector<std::uint32_t>{0x98000001, 0x98000001}));
    EXPECT_EQ(sdd::FlipPending.get(sd), 1u);
    EXPECT_EQ(sdd::ShownBeforeLastFlip.get(sd), shown->lpGbl->fpVidMem);
}

// The tail clears AppCompatFlags 0x3C and the scene mark 0x40, keeps the bits beside them, and
// sets 0x04 again while anti-aliasing is on.
TEST_F(FlipTest, CommonTail) {
    constexpr std::uint32_t kBeside = 0x01 | 0x02 | 0x100;
    for (const std::uint32_t anti_alias : {0u, 1u}) {
        SCOPED_TRACE(anti_alias ? "anti-aliasing on" : "anti-aliasing off");
        Begin();
        Chain(1);
        CaptureActive = 1;
        sdd::AppCompatFlags.put(sd, 0x3C | appcompat::SceneSinceFlip | kBeside);
        sdd::ClearedByFlip.put(sd, 0x1111111111111111ull);
        sdd::AntiAliasActive.put(sd, anti_alias);
        win32::clock_advance_us(1000);
        LARGE_INTEGER before;
        QueryPerformanceCounter(&before);
        EXPECT_EQ(DoFlip(front, back), DD_OK);
        EXPECT_EQ(CaptureActive.load(), 0);
        EXPECT_EQ(sdd::FlipPending.get(sd), 1u);
        EXPECT_EQ(sdd::ClearedByFlip.get(sd), 0u);
        EXPECT_EQ(sdd::ShownBeforeLastFlip.get(sd), front->lpGbl->fpVidMem);
        EXPECT_GT(sdd::LastFlipTime.get(sd), static_cast<std::uint64_t>(before.QuadPart));
        EXPECT_EQ(sdd::AppCompatFlags.get(sd),
                  kBeside | appcompat::FlippedSinceSceneEnd | (anti_alias ? appcompat::AntiAliasFlipped : 0u));
    }
}

TEST_F(FlipTest, EngineUnavailableWritesNothing) {
    Begin();
    Chain(1);
    CaptureActive = 1;
    cbs::AccessFlags.put(cb(), 0x02);
    EXPECT_EQ(DoFlip(front, back), DDERR_WASSTILLDRAWING);
    EXPECT_TRUE(chip::commands().empty());
    EXPECT_EQ(sdd::FlipPending.get(sd), 0u);
    EXPECT_EQ(CaptureActive.load(), 0) << "cleared before the test";
}

// With the vertical-blank option and depth N, flip N + 1 waits until the engine has reached the
// second flip's tag; N flips in a row never wait for the engine.
TEST_F(FlipTest, ThrottleKeepsAtMostTheQueueDepthOutstanding) {
    for (std::uint32_t depth : {2u, 4u}) {
        SCOPED_TRACE(depth);
        Begin();
        sdd::FlipQueueDepth.put(sd, depth);
        Chain(1);
        const std::uint16_t first = sdd::NextEventTag.get(sd);
        chip::hold_at_tag(static_cast<std::uint16_t>(first + 1));
        constexpr std::uint64_t kStill = 5000;
        for (std::uint32_t i = 0; i < depth; ++i) {
            const std::uint64_t polls = chip::status_polls();
            EXPECT_EQ(DoFlip(front, back), DD_OK);
            EXPECT_LT(chip::status_polls() - polls, kStill) << "flip " << i + 1;
        }
        EXPECT_EQ(chip::engine_tag(), first) << "held before the second flip's tag";
        EXPECT_EQ(FlipTagQueue[0], first);
        chip::release();
        chip::delay_engine(kStill);
        const std::uint64_t polls = chip::status_polls();
        EXPECT_EQ(DoFlip(front, back), DD_OK);
        EXPECT_GE(chip::status_polls() - polls, kStill);
        EXPECT_GE(chip::engine_tag(), first + 1);
        EXPECT_EQ(FlipTagQueue[0], first + 1u);
        EXPECT_EQ(FlipTagQueue[depth - 1], first + depth);
    }
}

// When the engine has reached the newest flip's tag, a flip waits for the start of the next
// retrace (here at 934 us into each 1000 us frame), unless a scene was drawn since the last flip
// (AppCompatFlags 0x40; the bits beside it do not matter); a newest tag not yet reached never
// waits for the retrace.
TEST_F(FlipTest, ThrottleWaitsForTheRetraceWhenTheNewestFlipIsReached) {
    const struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint32_t newest;
        bool waits;
    } cases[] = {
        {"reached", 0, 0, true},
        {"reached, a scene since", appcompat::SceneSinceFlip, 0, false},
        {"reached, every bit but the scene mark", 0xFF & ~appcompat::SceneSinceFlip, 0, true},
        {"not reached", 0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        Chain(1);
        ASSERT_EQ(chip::engine_tag(), 0u);
        FlipTagQueue[3] = c.newest;
        sdd::AppCompatFlags.put(sd, c.flags);
        const std::uint64_t frame = (win32::clock_now_us() / 1000 + 2) * 1000;
        AdvanceTo(frame + 100);
        EXPECT_EQ(DoFlip(front, back), DD_OK);
        if (c.waits) EXPECT_GE(win32::clock_now_us(), frame + 934);
        else EXPECT_LT(win32::clock_now_us(), frame + 934);
        EXPECT_LT(win32::clock_now_us(), frame + 1000) << "no later retrace";
    }
}

TEST_F(FlipTest, TagWrapClearsTheQueue) {
    Begin();
    Chain(1);
    sdd::NextEventTag.put(sd, 0xFFFE);
    DoFlip(front, back);
    DoFlip(front, back);
    EXPECT_EQ(FlipTagQueue[2], 0xFFFEu);
    EXPECT_EQ(FlipTagQueue[3], 0xFFFFu);
    DoFlip(front, back);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FlipTagQueue[i], 0u) << i;
    EXPECT_EQ(sdd::NextEventTag.get(sd), 1u);
    const auto words = BufferWords();
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[words.size() - 1], CmdEventTag(0));
}

// The pending test compares 64-bit counter values: a flip whose low 32 bits wrap before the
// query still ends one period later.
TEST_F(FlipTest, FlipPendingAcrossTheCountersWrap) {
    Begin();
    sdd::MeasureRefreshRequest.put(sd, 0);
    win32::clock_advance_us(1199861900);  // 2^32 - 7631 ticks at 3579545 Hz
    LARGE_INTEGER last;
    QueryPerformanceCounter(&last);
    ASSERT_EQ(static_cast<std::uint64_t>(last.QuadPart) >> 32, 0u);
    sdd::LastFlipTime.put(sd, static_cast<std::uint64_t>(last.QuadPart));
    sdd::RefreshPeriodQpc.put(sd, 10000);
    sdd::FlipPending.put(sd, 1);
    sdd::ShownBeforeLastFlip.put(sd, 0x5000);
    EXPECT_EQ(IsFlipPending(0, sd), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(IsFlipPending(0x5000, sd), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(IsFlipPending(0x6000, sd), DD_OK) << "another surface may be drawn";
    win32::clock_advance_us(2500);  // about 8949 ticks: past the wrap, inside the period
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    ASSERT_EQ(static_cast<std::uint64_t>(now.QuadPart) >> 32, 1u);
    EXPECT_EQ(IsFlipPending(0, sd), DDERR_WASSTILLDRAWING);
    win32::clock_advance_us(400);
    EXPECT_EQ(IsFlipPending(0, sd), DD_OK);
    EXPECT_EQ(sdd::FlipPending.get(sd), 0u);

    DDHAL_GETBLTSTATUSDATA status{dd, nullptr, DDGBS_ISBLTDONE, 0x12345678, nullptr};
    sdd::FlipPending.put(sd, 1);
    EXPECT_EQ(GetBltStatus(&status), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(status.ddRVal, DD_OK) << "blits are not tracked";
}

// A flip is pending until the counter is beyond the last flip's time plus the period: at exactly
// that time it is still pending, one tick later it is done.
TEST_F(FlipTest, FlipPendingEndsOneTickAfterThePeriod) {
    Begin();
    sdd::MeasureRefreshRequest.put(sd, 0);
    win32::clock_set_read_step_us(0);  // reading the counter leaves it where it is
    win32::clock_advance_us(50000);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const std::uint64_t counter = static_cast<std::uint64_t>(now.QuadPart);
    sdd::RefreshPeriodQpc.put(sd, 10000);
    const struct {
        std::uint64_t last_flip;
        HRESULT result;
    } cases[] = {{counter - 10000, DDERR_WASSTILLDRAWING}, {counter - 10001, DD_OK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(counter - c.last_flip);
        sdd::LastFlipTime.put(sd, c.last_flip);
        sdd::FlipPending.put(sd, 1);
        EXPECT_EQ(IsFlipPending(0, sd), c.result);
        EXPECT_EQ(sdd::FlipPending.get(sd), c.result == DD_OK ? 0u : 1u);
    }
}

// The refresh period is the ticks of 64 frames divided by 64, rounded to the nearest tick, a half
// up: frames of 993 us measured from frame 100 take 227487 ticks, 3554.48 a frame (3554); frames
// of 1012 us measured from frame 300 take 231840 ticks, 3622.5 a frame (3623). The counter is read
// at the start of a retrace and at the start of the 64th one after it.
TEST_F(FlipTest, RefreshPeriodRoundsToTheNearestTick) {
    const struct Case {
        DWORD frame_us;
        std::uint64_t from_frame;
        std::uint64_t ticks;
        std::uint32_t period;
    } cases[] = {{993, 100, 227487, 3554}, {1012, 300, 231840, 3623}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_us);
        Begin();
        chip::vga_set_timing({c.frame_us, 525, 480, 490, 492});
        win32::clock_set_read_step_us(0);  // only the retrace polls move the clock, 1 us each
        AdvanceTo(c.from_frame * c.frame_us);
        MeasureRefreshPeriod(sd);
        LARGE_INTEGER end;
        QueryPerformanceCounter(&end);
        ASSERT_EQ(static_cast<std::uint64_t>(end.QuadPart) - sdd::LastFlipTime.get(sd), c.ticks);
        EXPECT_EQ(sdd::RefreshPeriodQpc.get(sd), c.period);
        win32::clock_set_read_step_us(1);
    }
}

// The first status query after DriverInit measures the refresh period over 64 frames:
// (t1 - t0 + 32) >> 6 ticks, here 1000 us = 3579.5 ticks a frame.
TEST_F(FlipTest, FirstStatusQueryMeasuresTheRefreshPeriod) {
    Begin();
    ASSERT_EQ(sdd::MeasureRefreshRequest.get(sd), 1u);
    sdd::ShownBeforeLastFlip.put(sd, 5);
    sdd::FlipPending.put(sd, 1);
    const std::uint64_t start = win32::clock_now_us();
    DDRAWI_DDRAWSURFACE_LCL* s = Placed(kBack, 64, 64, 0x100000, 128);
    DDHAL_GETBLTSTATUSDATA status{dd, s, DDGBS_CANBLT, 0x12345678, nullptr};
    EXPECT_EQ(GetBltStatus(&status), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(status.ddRVal, DD_OK);
    EXPECT_GE(win32::clock_now_us() - start, 64u * 1000u);
    EXPECT_NEAR(double(sdd::RefreshPeriodQpc.get(sd)), 3579.5, 3.0);
    EXPECT_EQ(sdd::MeasureRefreshRequest.get(sd), 0u);
    EXPECT_EQ(sdd::ShownBeforeLastFlip.get(sd), 0u);
    EXPECT_EQ(sdd::FlipPending.get(sd), 0u);
    EXPECT_NE(sdd::LastFlipTime.get(sd), 0u);
}

TEST_F(FlipTest, OverlayFlipStatusByTagOrThirtyMilliseconds) {
    Begin();
    sdd::MeasureRefreshRequest.put(sd, 0);
    DDRAWI_DDRAWSURFACE_LCL* overlay = Placed(DDSCAPS_OVERLAY | kLocal, 64, 64, 0x100000, 128);
    SurfaceNode* node = AllocSurfaceNode();
    SetSurfaceNode(overlay, node);
    chip::set_engine_position(10, 0);
    node->overlay_flip_tag = 11;
    node->overlay_flip_time = timeGetTime();
    DDHAL_GETFLIPSTATUSDATA status{dd, overlay, DDGFS_ISFLIPDONE, 0, nullptr};
    GetFlipStatus(&status);
    EXPECT_EQ(status.ddRVal, DDERR_WASSTILLDRAWING);
    win32::clock_advance_ms(29);
    GetFlipStatus(&status);
    EXPECT_EQ(status.ddRVal, DDERR_WASSTILLDRAWING);
    win32::clock_advance_ms(1);
    GetFlipStatus(&status);
    EXPECT_EQ(status.ddRVal, DD_OK);
    node->overlay_flip_time = timeGetTime();
    node->overlay_flip_tag = 10;
    GetFlipStatus(&status);
    EXPECT_EQ(status.ddRVal, DD_OK) << "the engine has reached the tag";
}

TEST_F(FlipTest, WaitForVerticalBlankRequests) {
    Begin();
    chip::vga_set_timing({16667, 525, 480, 490, 492});
    auto wait = [&](DWORD flags, DDHAL_WAITFORVERTICALBLANKDATA* out) {
        *out = {dd, flags, 0xFF, 0, 0x12345678, nullptr};
        return WaitForVerticalBlank(out);
    };
    DDHAL_WAITFORVERTICALBLANKDATA d;
    AdvanceTo(16667 * 10 + 15560);  // line 490: in retrace
    EXPECT_EQ(wait(DDWAITVB_I_TESTVB, &d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.bIsInVB, 8u);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_EQ(wait(DDWAITVB_BLOCKEND, &d), DDHAL_DRIVER_HANDLED);
    EXPECT_FALSE(chip::vga_in_vertical_retrace());
    EXPECT_LT(win32::clock_now_us(), 16667u * 11) << "the same retrace's end";
    EXPECT_EQ(wait(DDWAITVB_I_TESTVB, &d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.bIsInVB, 0u);

    AdvanceTo(16667 * 12 + 1000);
    wait(DDWAITVB_BLOCKEND, &d);  // outside: a whole retrace first
    EXPECT_GT(win32::clock_now_us(), 16667u * 12 + 15556);
    EXPECT_FALSE(chip::vga_in_vertical_retrace());

    AdvanceTo(16667 * 14 + 1000);
    cbs::VblankStartWait.put(cb(), 0);
    wait(DDWAITVB_BLOCKBEGIN, &d);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_LT(win32::clock_now_us(), 16667u * 14 + 2000) << "no wait while the display driver forbids it";
    cbs::VblankStartWait.put(cb(), 1);
    wait(DDWAITVB_BLOCKBEGIN, &d);
    EXPECT_TRUE(chip::vga_in_vertical_retrace());

    EXPECT_EQ(wait(2, &d), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(d.ddRVal, static_cast<HRESULT>(0x12345678));
}

TEST_F(FlipTest, ScanLineKeepsBitsFourToTen) {
    Begin();
    chip::vga_set_timing({16667, 525, 480, 490, 492});
    const struct {
        std::uint64_t us;  // into a frame
        HRESULT result;
        DWORD line;
    } cases[] = {{9625, DD_OK, 288},                          // line 303 = 0x12F
                 {15400, DD_OK, 480},                         // line 485 = 0x1E5, blank but no retrace
                 {480, DD_OK, 0},                             // line 15
                 {15560, DDERR_VERTICALBLANKINPROGRESS, 0}};  // line 490
    std::uint64_t frame = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.us);
        AdvanceTo(16667 * frame++ + c.us);
        DDHAL_GETSCANLINEDATA d{dd, 0, 0x12345678, nullptr};
        EXPECT_EQ(GetScanLine(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, c.result);
        EXPECT_EQ(d.dwScanLine, c.line);
    }
}
