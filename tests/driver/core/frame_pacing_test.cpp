#include <cmath>

#include "driver/core/driver_options.h"
#include "driver/d3d/d3d_context.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

class Pacer : public DriverFixture {
protected:
    D3DContext context{};
    void SetUp() override {
        DriverFixture::SetUp();
        ASSERT_NE(Start(), 0u);
        context.head.owner = sd;
    }
    void BeginDirect3D() {
        sdd::HardwareFlags.set_bits(sd, hwflag::Direct3DActive);
        FramePacingInit(&context, 15);
    }
    void Frame() {
        FramePacingFrameStart();
        FramePacingFlip();
    }
    bool on() { return sdd::PacingWord.get(sd) != 0; }
};

}  // namespace

TEST_F(Pacer, WithoutDirect3DFlipsDoNothing) {
    FramePacingInit(&context, 15);
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_FALSE(on());
    EXPECT_EQ(Pacing.frame_count, 0u);
}

TEST_F(Pacer, SwitchesOnAtFrame151AndOffAtTheFlipThatFinds152) {
    BeginDirect3D();
    D3DFrameCounter = 300;  // Direct3D's own frame counter, far into a run
    for (int i = 0; i < 150; ++i) Frame();
    EXPECT_FALSE(on());
    EXPECT_EQ(D3DFrameCounter, 300u);
    Frame();  // the count reaches 151
    EXPECT_TRUE(on());
    EXPECT_EQ(D3DFrameCounter, 0u);  // switching on starts Direct3D's frame count again
    EXPECT_EQ(context.head.pacing_flags, 1u);
    EXPECT_EQ(context.head.pacing_lod_bias, 1.0f);
    EXPECT_TRUE(sdd::DriverOptions.get(sd) & 0x2);
    // The refresh period: one 16667 us frame of the display at the 300 MHz time-stamp counter.
    EXPECT_NEAR(sdd::RefreshPeriodTsc.get(sd), 16667.0 * 300.0, 16667.0 * 3.0);
    Frame();  // 151 -> 152: stays on
    EXPECT_TRUE(on());
    Frame();  // finds 152: off
    EXPECT_FALSE(on());
    EXPECT_EQ(context.head.pacing_flags, 0u);
    EXPECT_EQ(context.head.pacing_lod_bias, 1.0f);
    EXPECT_FALSE(sdd::DriverOptions.get(sd) & 0x2);
    EXPECT_EQ(sdd::FlipQueueDepth.get(sd), 4u);
    Frame();
    EXPECT_FALSE(on());
}

TEST_F(Pacer, ContextCreationStartsTheModeAfresh) {
    // As a paced run with the hidden switch left it.
    BeginDirect3D();
    sdd::PacingWord.put(sd, 1);
    sdd::FlipQueueDepth.put(sd, 50);
    Pacing.shortcut = 1;
    Pacing.frame_count = 100;
    context.head.pacing_flags = 1;
    EXPECT_EQ(FramePacingInit(&context, 6), 0u);
    EXPECT_FALSE(on());
    EXPECT_EQ(sdd::FlipQueueDepth.get(sd), 4u);
    EXPECT_EQ(Pacing.shortcut, 0u);
    EXPECT_EQ(Pacing.frame_count, 0u);
    EXPECT_EQ(Pacing.context, &context);
    EXPECT_EQ(Pacing.flags, 6u);
    EXPECT_EQ(context.head.pacing_flags, 0u);
}

TEST_F(Pacer, BrokenAlternationKeepsTheModeOff) {
    BeginDirect3D();
    for (int i = 0; i < 400; ++i) {
        FramePacingFrameStart();
        if (i % 100 == 50) FramePacingFrameStart();  // a second Blt before the flip
        FramePacingFlip();
        if (i % 100 == 70) FramePacingFlip();         // a second flip without a Blt
    }
    EXPECT_FALSE(on());
    EXPECT_LT(Pacing.frame_count, 151u);
}

// A second Blt since the last flip starts the count again; the first keeps it.
TEST_F(Pacer, ASecondBltBeforeTheFlipStartsTheCountAgain) {
    BeginDirect3D();
    for (int i = 0; i < 100; ++i) Frame();
    ASSERT_EQ(Pacing.frame_count, 100u);
    FramePacingFrameStart();
    EXPECT_EQ(Pacing.frame_count, 100u);
    FramePacingFrameStart();
    EXPECT_EQ(Pacing.frame_count, 0u);
    FramePacingFlip();
    EXPECT_EQ(Pacing.frame_count, 1u);
}

TEST_F(Pacer, NoPacingApplicationsMeasureButStayOff) {
    BeginDirect3D();
    sdd::AppCompatFlags.set_bits(sd, appcompat::NoPacing);
    for (int i = 0; i < 151; ++i) Frame();
    EXPECT_FALSE(on());
    EXPECT_GT(sdd::RefreshPeriodTsc.get(sd), 0.0);
    EXPECT_TRUE(sdd::DriverOptions.get(sd) & 0x2);
    EXPECT_EQ(context.head.pacing_flags, 1u);
}

TEST_F(Pacer, TheHiddenSwitchSkipsIdleWaitsWhilePacing) {
    const struct {
        const char* value;
        bool shortcut;
    } cases[] = {{"wm5jrk2d", true}, {"WM5JRK2D", true}, {"WM5JRK2", false}, {"WM5JRK2DX", false}};
    for (const auto& c : cases) {
        win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "FOURCCZQTC", c.value);
        BeginDirect3D();
        EXPECT_EQ(Pacing.shortcut, c.shortcut ? 1u : 0u) << c.value;
    }
    sdd::PacingWord.put(sd, 1);
    chip::clear_commands();
    WaitForEngineIdle();  // the last switch value was not the fixed one: waits
    EXPECT_FALSE(chip::port_words().empty());
    Pacing.shortcut = 1;
    chip::clear_commands();
    WaitForEngineIdle();
    EXPECT_TRUE(chip::port_words().empty());
    sdd::FlipQueueDepth.put(sd, 50);  // as the switch's QF left it
    Pacing.frame_count = 100;
    FramePacingReset();
    EXPECT_FALSE(on());
    EXPECT_EQ(Pacing.shortcut, 0u);
    EXPECT_EQ(sdd::FlipQueueDepth.get(sd), 4u);
    EXPECT_EQ(Pacing.frame_count, 0u);
}

TEST_F(Pacer, PacedFlipsAreSpacedAndTheQueueDeepensWithTheSwitch) {
    BeginDirect3D();
    Pacing.shortcut = 1;
    Pacing.queue_depth_qf = 50;
    sdd::RefreshPeriodTsc.put(sd, 300000.0);  // 1 ms
    sdd::PacingWord.put(sd, 1);
    Pacing.history = 1;
    Pacing.ring_index = 150;
    for (int i = 0; i < 32; ++i) Pacing.ring[i] = __rdtsc();
    const std::uint64_t before = win32::clock_now_us();
    FramePacingFlip();
    // AVCT (5) periods since five flips ago: about 5 ms of virtual time.
    EXPECT_GE(win32::clock_now_us() - before, 4900u);
    EXPECT_EQ(sdd::FlipQueueDepth.get(sd), 50u);
    EXPECT_EQ(Pacing.ring_index, 151u);
}

TEST_F(Pacer, TscElapsedAcrossTheHighWord) {
    const struct {
        std::uint64_t a, b;
        double elapsed;
    } cases[] = {{100, 250, 150.0},
                 {0x00000000FFFFFF00ull, 0x0000000100000010ull, 272.0},
                 {0x0000000100000010ull, 0x00000003FFFFFF00ull, 3.0 * 4294967296.0 - 272.0},
                 {0x0000000200000000ull, 0x0000000400000005ull, 2.0 * 4294967296.0 + 5.0}};
    for (const auto& c : cases) EXPECT_EQ(TscElapsed(&c.a, &c.b), c.elapsed);
}

TEST_F(Pacer, EarlyLocksOfTheDisplaysRenderTargetWaitForIdle) {
    DDRAWI_DDRAWSURFACE_GBL gbl{};
    DDRAWI_DDRAWSURFACE_LCL lcl{};
    lcl.lpGbl = &gbl;
    lcl.ddsCaps.dwCaps = DDSCAPS_3DDEVICE;
    gbl.dwGlobalFlags = 4;
    const struct {
        std::uint32_t frame;
        bool waits;
    } cases[] = {{47, false}, {48, true}, {427, true}, {428, false}};
    for (const auto& c : cases) {
        D3DFrameCounter = c.frame;
        chip::clear_commands();
        WaitIdleOnEarlyLock(&lcl, sd);
        EXPECT_EQ(!chip::port_words().empty(), c.waits) << c.frame;
    }
}

TEST_F(Pacer, RunAheadLimiterWaitsAtMostOnePeriod) {
    // A buffer of 2048 chunks (16 MB) lets the writer run more than 1024 chunks ahead.
    setup.command_buffer_bytes = 2048 * 8192;
    ASSERT_NE(Start(), 0u);
    context.head.owner = sd;
    BeginDirect3D();
    sdd::HardwareFlags.set_bits(sd, hwflag::RunAheadLimiter);
    sdd::RefreshPeriodTsc.put(sd, 300000.0);  // 1 ms
    sdd::PacingWord.put(sd, 1);
    Pacing.history = 1;
    Pacing.ring_index = 10;
    Pacing.last_distance = 1000;
    cbs::CurrentChunk.put(cb(), chunk_address(1500));
    chip::set_engine_position(0, 100);  // 1400 chunks behind
    const std::uint64_t before = win32::clock_now_us();
    FramePacingFlip();
    EXPECT_EQ(Pacing.last_distance, 1400);
    EXPECT_EQ(Pacing.last_growth, 200);  // (400 + 0) / 2
    const std::uint64_t waited = win32::clock_now_us() - before;
    EXPECT_GE(waited, 900u);
    EXPECT_LT(waited, 5000u);
}

TEST_F(Pacer, FromThe150thPacedFlipEachFlipWaitsAvctPeriodsSinceAvctFlipsAgo) {
    // The ring holds 32 readings, so AVCT can look back at most 31 flips.
    const struct {
        std::uint32_t index, avct;
        std::uint64_t wait_us;  // AVCT periods of 1 ms, from index 150 on
    } cases[] = {{149, 5, 0}, {150, 5, 5000}, {150, 1, 1000}, {150, 31, 31000}, {150, 0, 0}, {181, 5, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " AVCT " << c.avct);
        BeginDirect3D();
        sdd::RefreshPeriodTsc.put(sd, 300000.0);  // 1 ms at the 300 MHz time-stamp counter
        sdd::PacingWord.put(sd, 1);
        sdd::Avct.put(sd, c.avct);
        Pacing.history = 1;
        Pacing.ring_index = c.index;
        for (std::uint64_t& r : Pacing.ring) r = __rdtsc();
        const std::uint64_t before = win32::clock_now_us();
        FramePacingFlip();
        const std::uint64_t waited = win32::clock_now_us() - before;
        if (c.wait_us == 0) {
            EXPECT_LT(waited, 100u);
        } else {
            EXPECT_GE(waited, c.wait_us - 100);
            EXPECT_LT(waited, c.wait_us + 500);
        }
        EXPECT_EQ(Pacing.ring_index, c.index + 1);
    }
}

namespace {

// A command buffer of 2048 chunks (16 MB), so the writer can run more than 1024 chunks ahead.
class RunAhead : public Pacer {
protected:
    void SetUp() override {
        setup.command_buffer_bytes = 2048 * 8192;
        Pacer::SetUp();
    }
};

}  // namespace

TEST_F(RunAhead, LimitIsTheChunkCountLessRemainingFlipsTimesGrowthOverThree) {
    // distance = writer's chunk - engine's chunk (+ 2048 when negative); growth = distance - last
    // distance (0 when not positive); remaining = FRCT - ring index (11 after this flip). With
    // growth > 0, remaining > 0 and distance > 1024: growth = (growth + last growth) / 2 and
    // limit = max(2048 - remaining x growth / 3, 1024); the flip waits (one period at most)
    // while limit < distance.
    const struct {
        const char* what;
        std::uint32_t frct;
        std::int32_t last_distance, last_growth, writer, engine;
        std::int32_t distance, growth;
        bool waits;
    } cases[] = {
        {"remaining 9: 2048 - 9 x 200 / 3 = 1448 is not below 1400", 20, 1000, 0, 1500, 100, 1400, 200, false},
        {"remaining 10: 2048 - 10 x 200 / 3 = 1382 is below 1400", 21, 1000, 0, 1500, 100, 1400, 200, true},
        {"remaining 0: no limit, growth kept whole", 11, 1000, 0, 1500, 100, 1400, 400, false},
        {"remaining 1: 2048 - 200 / 3 = 1982", 12, 1000, 0, 1500, 100, 1400, 200, false},
        {"distance 1024: no limit", 900, 624, 0, 1124, 100, 1024, 400, false},
        {"distance 1025: the limit floors at 1024", 900, 625, 0, 1125, 100, 1025, 200, true},
        {"the average truncates: (401 + 0) / 2 = 200", 20, 999, 0, 1500, 100, 1400, 200, false},
        {"the last growth counts: (400 + 100) / 2 = 250, 2048 - 750 = 1298", 20, 1000, 100, 1500, 100, 1400, 250, true},
        {"the engine ahead in the ring: 10 - 2000 + 2048 = 58", 900, 0, 0, 10, 2000, 58, 58, false},
        {"a shrinking distance has no growth", 900, 1500, 7, 1500, 100, 1400, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BeginDirect3D();
        sdd::HardwareFlags.set_bits(sd, hwflag::RunAheadLimiter);
        sdd::RefreshPeriodTsc.put(sd, 300000.0);  // 1 ms
        sdd::PacingWord.put(sd, 1);
        sdd::Frct.put(sd, c.frct);
        Pacing.history = 1;
        Pacing.ring_index = 10;
        Pacing.last_distance = c.last_distance;
        Pacing.last_growth = c.last_growth;
        cbs::CurrentChunk.put(cb(), chunk_address(static_cast<std::uint32_t>(c.writer)));
        chip::set_engine_position(0, static_cast<std::uint16_t>(c.engine));
        const std::uint64_t before = win32::clock_now_us();
        FramePacingFlip();
        const std::uint64_t waited = win32::clock_now_us() - before;
        EXPECT_EQ(Pacing.last_distance, c.distance);
        EXPECT_EQ(Pacing.last_growth, c.growth);
        if (c.waits) {
            EXPECT_GE(waited, 900u);
            EXPECT_LT(waited, 5000u);
        } else {
            EXPECT_LT(waited, 100u);
        }
    }
}

// The limit never falls below 1024 chunks: 2048 - 890 x 200 / 3 is far below it. At a distance of
// 1025 the flip waits, and stops as soon as the engine's next chunk (after five polls) brings the
// distance to 1024, long before a period has passed.
TEST_F(RunAhead, TheLimitStopsAt1024Chunks) {
    BeginDirect3D();
    sdd::HardwareFlags.set_bits(sd, hwflag::RunAheadLimiter);
    sdd::RefreshPeriodTsc.put(sd, 300000.0);  // 1 ms
    sdd::PacingWord.put(sd, 1);
    sdd::Frct.put(sd, 900);
    Pacing.history = 1;
    Pacing.ring_index = 10;
    Pacing.last_distance = 625;
    Pacing.last_growth = 0;
    cbs::CurrentChunk.put(cb(), chunk_address(1125));
    chip::set_engine_position(0, 100);
    chip::delay_engine(5);
    WriteCommandPort(chip::kChunkMark + 101);
    const std::uint64_t before = win32::clock_now_us();
    FramePacingFlip();
    const std::uint64_t waited = win32::clock_now_us() - before;
    EXPECT_EQ(chip::engine_chunk(), 101);
    EXPECT_EQ(Pacing.last_distance, 1024);
    EXPECT_EQ(Pacing.last_growth, 200);
    EXPECT_LT(waited, 500u);
}

TEST_F(RunAhead, TheLimiterNeedsFrctAndTheEmittersFlag) {
    for (bool flag : {false, true}) {
        BeginDirect3D();
        if (flag) sdd::HardwareFlags.set_bits(sd, hwflag::RunAheadLimiter);
        sdd::Frct.put(sd, flag ? 0 : 900);
        sdd::PacingWord.put(sd, 1);
        Pacing.history = 1;
        Pacing.ring_index = 10;
        Pacing.last_distance = 77;
        cbs::CurrentChunk.put(cb(), chunk_address(1500));
        chip::set_engine_position(0, 100);
        FramePacingFlip();
        EXPECT_EQ(Pacing.last_distance, 77) << "flag " << flag;
    }
}
