// The flip thread on the virtual clock: a picture waits for its event tag, flips are at least
// 16 ms apart, the buffer shown before is released at the next frame, a skipped slot holds the
// picture for one more turn, a dropped picture leaves every buffer released, YUV pictures go
// through the thread with their registers; the thread ends with the surfaces, its timers with it
// (also when it does not answer); the thread's numbers in a table.
#include "driver/video/video_callbacks.h"
#include "platform/chip/access_log.h"
#include "platform/chip/interrupts.h"
#include "platform/fault/control.h"
#include "tests/driver/video/mc_fixture.h"

namespace {

class McFlipThread : public McFixture {
protected:
    virtual std::uint32_t Options() const { return opt::MCZqUSETIMER; }
    void SetUp() override {
        McFixture::SetUp();
        BeginMc(Options());
        ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
        ASSERT_EQ(Mc.display_count, 4u);
        MarkShown();
        win32::clock_advance_ms(1);  // the thread starts its timer
        ASSERT_EQ(McFlip.running, 1u);
        chip::set_reg32(0x81D0, 0);
    }
    std::uint16_t Tag() {
        const std::uint16_t tag = sdd::NextEventTag.get(sd);
        WriteEventTagToPort(sd);
        return tag;
    }
    // Advances the clock 0.1 ms at a time until the overlay address becomes `offset` (at most
    // `limit` ms); answers the time (ms) it took, or -1.
    double MsUntilShown(std::uint32_t offset, int limit = 100) {
        for (int step = 0; step <= 10 * limit; ++step) {
            if (chip::reg32(0x81D0) == sdd::DisplayStartOffset.get(sd) + offset) return step / 10.0;
            win32::clock_advance_us(100);
        }
        return -1;
    }
    static bool Signalled(HANDLE e) { return WaitForSingleObject(e, 0) == WAIT_OBJECT_0; }
    // Every overlay address the chip received since the access log was cleared, less the display
    // start offset.
    std::vector<std::uint32_t> Flips() {
        std::vector<std::uint32_t> out;
        for (const chip::Access& a : chip::access_log())
            if (a.kind == chip::AccessKind::MmioWrite && a.address == 0x81D0)
                out.push_back(a.value - sdd::DisplayStartOffset.get(sd));
        return out;
    }
    // The set made again with three display buffers (the fourth refused), shown, its thread running.
    void RemakeWithThreeBuffers() {
        Destroy(surface);
        surface = nullptr;
        fault::fail_call("DDHAL32_VidMemAlloc", 8);  // four pictures, the page block, three display buffers
        EXPECT_EQ(CreateMc(64, 16).result, DD_OK);
        EXPECT_EQ(Mc.display_count, 3u);
        MarkShown();
        win32::clock_advance_ms(1);
    }
    // Shows a new picture (another index than the last) as the client's unlock would.
    void Display() {
        mci::ShowIndex.put(Record(), shown++ % 4);
        McDisplayPicture(sd, surface);
    }
    std::uint32_t shown = 0;
};

TEST_F(McFlipThread, APictureWaitsForItsEventTag) {
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    chip::hold_at_tag(tag);
    Tag();
    ASSERT_TRUE(McQueueFlip(0x1000, tag, 1, 64, nullptr, false));
    EXPECT_EQ(MsUntilShown(0x1000, 60), -1);
    chip::release();
    EXPECT_GE(MsUntilShown(0x1000, 10), 0);
    EXPECT_EQ(McFlip.shown_flags, 64u);
}

TEST_F(McFlipThread, FlipsAreAtLeastSixteenMillisecondsApart) {
    const std::uint64_t queued = win32::clock_now_us();
    ASSERT_TRUE(McQueueFlip(0x1000, Tag(), 1, 64, nullptr, false));
    ASSERT_GE(MsUntilShown(0x1000), 0);
    const std::uint64_t first = win32::clock_now_us();
    ASSERT_LE(first - queued, 4100u) << "the first picture is shown at the next tick";
    win32::clock_advance_us(queued + 4000 - std::min<std::uint64_t>(first, queued + 4000));
    ASSERT_TRUE(McQueueFlip(0x2000, Tag(), 2, 64, nullptr, false));
    ASSERT_GE(MsUntilShown(0x2000), 0);
    const std::uint64_t apart = win32::clock_now_us() - first;
    EXPECT_GE(apart, 16000u - 100);  // seen within a step of 0.1 ms after each flip
    EXPECT_LE(apart, 16300u);        // the one-shot timer catches the 16 ms mark
}

TEST_F(McFlipThread, TheBufferShownBeforeIsReleasedAtTheNextFrame) {
    for (HANDLE e : Mc.events) ASSERT_TRUE(Signalled(e));  // auto-reset: now all taken
    ASSERT_TRUE(McQueueFlip(0x1000, Tag(), 1, 64, nullptr, false));
    ASSERT_GE(MsUntilShown(0x1000), 0);
    EXPECT_FALSE(Signalled(Mc.events[0]));
    ASSERT_TRUE(McQueueFlip(0x2000, Tag(), 2, 64, nullptr, false));
    ASSERT_GE(MsUntilShown(0x2000), 0);
    win32::clock_advance_ms(5);  // a tick in a later frame (frames of 1 ms here)
    EXPECT_TRUE(Signalled(Mc.events[0])) << "buffer 0 went off screen when buffer 1 was shown";
    EXPECT_TRUE(Signalled(Mc.events[1])) << "buffer 1 went off screen when buffer 2 was shown";
    EXPECT_FALSE(Signalled(Mc.events[2]));
}

TEST_F(McFlipThread, ASkippedSlotHoldsThePictureOneTurn) {
    ASSERT_TRUE(McQueueFlip(0x1000, Tag(), 1, 64, nullptr, false));
    ASSERT_TRUE(McQueueSkip());
    ASSERT_TRUE(McQueueFlip(0x2000, Tag(), 2, 64, nullptr, false));
    ASSERT_GE(MsUntilShown(0x1000), 0);
    EXPECT_GE(MsUntilShown(0x2000), 32);
}

// The flip waits for the beam below the overlay's destination top, wherever UpdateOverlay last
// placed the overlay while the thread runs.
TEST_F(McFlipThread, FlipsWaitForTheBeamBelowTheOverlaysTop) {
    ASSERT_EQ(sdd::ModeHeight.get(sd), 480u);
    DDRAWI_DDRAWSURFACE_LCL* primary = Placed(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE, 640, 480, 0, 1280);
    std::uint32_t picture = 0;
    for (LONG top : {100, 400, 250}) {
        SCOPED_TRACE(top);
        mci::ShowIndex.put(Record(), ++picture % 4);  // a new picture each time
        DDHAL_UPDATEOVERLAYDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = primary;
        d.lpDDSrcSurface = surface;
        d.rSrc = {0, 0, 64, 16};
        d.rDest = {0, top, 64, top + 16};
        d.dwFlags = DDOVER_SHOW;
        chip::clear_access_log();
        ASSERT_EQ(UpdateOverlay(&d), DDHAL_DRIVER_HANDLED);
        ASSERT_EQ(d.ddRVal, DD_OK);
        win32::clock_advance_ms(20);
        // The thread's flip is the last overlay address written; the scan line read just before
        // it ended the beam wait.
        const std::vector<chip::Access>& log = chip::access_log();
        std::size_t flip = log.size();
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].kind == chip::AccessKind::MmioWrite && log[i].address == 0x81D0) flip = i;
        ASSERT_LT(flip, log.size());
        ASSERT_EQ(log[flip].value, sdd::DisplayStartOffset.get(sd) + Offset(Mc.display[(picture - 1) % 4].address));
        std::uint32_t line = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < flip; ++i)
            if (log[i].kind == chip::AccessKind::MmioRead && log[i].address == 0x48C08) line = log[i].value & 0x7FF;
        EXPECT_GT(line, std::uint32_t(top));
        EXPECT_LT(line, 480u);
    }
}

// An entry's overlay registers are written in the order 0x8190, 0x8198, 0x81D8, 0x81E0-0x81E8,
// 0x8218, 0x81F8, 0x81FC, then the address; with bit 3 the vertical three wait for the beam and
// come just before the address. The window start is the overlay's position at the flip (0x27
// here), not the one the entry was queued with.
TEST_F(McFlipThread, AnEntrysRegistersInTheirOrder) {
    const std::uint32_t values[9] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    McOverlayState.window_start = 0x27;
    const std::string address = Hex(0x81D0, sdd::DisplayStartOffset.get(sd) + 0x1000);
    const std::vector<std::string> in_order = {"8190=00000010", "8198=00000011", "81D8=00000012",
                                               "81E0=00000013", "81E4=00000014", "81E8=00000015",
                                               "8218=00000016", "81F8=00000027", "81FC=00000018", address};
    const std::vector<std::string> vertical_last = {"8190=00000010", "8198=00000011", "81D8=00000012",
                                                    "8218=00000016", "81F8=00000027", "81FC=00000018",
                                                    "81E0=00000013", "81E4=00000014", "81E8=00000015", address};
    for (bool after_beam : {false, true}) {
        SCOPED_TRACE(after_beam);
        chip::set_reg32(0x81D0, 0);
        chip::clear_access_log();
        ASSERT_TRUE(McQueueFlip(0x1000, Tag(), 1, 64, values, after_beam));
        ASSERT_GE(MsUntilShown(0x1000), 0);
        std::vector<std::string> streams;
        for (const std::string& w : Writes())
            if (w.rfind("CR", 0) != 0) streams.push_back(w);
        EXPECT_EQ(streams, after_beam ? vertical_last : in_order);
        win32::clock_advance_ms(20);
    }
}

// Under the YUV state bit the composite queues the current picture's own buffer to the thread.
TEST_F(McFlipThread, TheCompositeQueuesThePictureUnderTheYuvBit) {
    McOverlayState.flags |= mcstate::ShownAsYuv;
    mci::Current.put(Record(), 3);
    mci::CompositeSurface.put(Record(), 1);
    chip::clear_commands();
    McComposite(sd);
    const std::vector<std::uint32_t> words = PortValues();
    EXPECT_EQ(std::count(words.begin(), words.end(), 0xC00F0000u), 0) << "no engine pass";
    EXPECT_GE(MsUntilShown(Offset(Mc.pictures[3].address)), 0);
    EXPECT_EQ(McFlip.shown_flags, 64u);
}

// While the engine is held the ring fills (each picture holds the screen for five turns: four
// slots) and a picture finds no free slot. Once the engine goes on, pictures shown at the usual
// pace each find their buffer free in time, are drawn, and reach the screen in order: the dropped
// picture left no buffer unreleased.
TEST_F(McFlipThread, ADroppedPictureLeavesNoBufferUnreleased) {
    mci::Structure.put(Record(), 48);
    mci::RepeatCount.put(Record(), 5);
    chip::hold_at_tag(sdd::NextEventTag.get(sd));
    const std::uint64_t held = win32::clock_now_us();
    while (win32::clock_now_us() - held < 400000) {
        Display();
        win32::clock_advance_ms(33);
    }
    chip::release();
    mci::Structure.put(Record(), 64);
    chip::clear_access_log();
    std::vector<std::uint32_t> drawn;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        chip::clear_commands();
        const std::uint64_t before = win32::clock_now_us();
        Display();
        EXPECT_LT(win32::clock_now_us() - before, 1000000u) << "the buffer came free in time";
        const std::vector<std::uint32_t> words = PortValues();
        EXPECT_EQ(std::count(words.begin(), words.end(), 0xC00F0000u), 1) << "drawn";
        drawn.push_back(Mc.last_shown_offset);
        win32::clock_advance_ms(33);
    }
    win32::clock_advance_ms(500);
    const std::vector<std::uint32_t> flips = Flips();
    ASSERT_GE(flips.size(), 8u);
    EXPECT_EQ(std::vector<std::uint32_t>(flips.end() - 8, flips.end()), drawn);
}

// A thread that does not answer the quit is left behind, but not its timer: once new surfaces
// start their own thread, the old ring's picture is never flipped.
TEST_F(McFlipThread, AThreadLeftBehindTakesItsTimerAlong) {
    // A picture whose event tag the engine reaches only after 50 more tags.
    const std::uint16_t ahead = static_cast<std::uint16_t>(sdd::NextEventTag.get(sd) + 50);
    ASSERT_TRUE(McQueueFlip(0x1000, ahead, 1, 64, nullptr, false));
    const DWORD old = Mc.thread_id;
    win32::thread_hang(old);
    Destroy(surface);
    surface = nullptr;
    EXPECT_FALSE(win32::thread_ended(old));
    EXPECT_EQ(win32::clock_timer_count(), 0u);
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    MarkShown();
    win32::clock_advance_ms(1);
    ASSERT_EQ(McFlip.running, 1u);
    EXPECT_EQ(win32::clock_timer_count(), 1u) << "the new thread's timer only";
    for (int i = 0; i < 60; ++i) Tag();
    chip::clear_access_log();
    win32::clock_advance_ms(100);
    EXPECT_EQ(Flips(), std::vector<std::uint32_t>{});
    // Held up rather than stuck for good, the old thread goes on: it takes the quit posted to it
    // and ends, leaving the new thread's ring, timer and flips as they were.
    win32::thread_resume(old);
    win32::clock_advance_ms(1);
    EXPECT_TRUE(win32::thread_ended(old));
    EXPECT_EQ(McFlip.running, 1u);
    EXPECT_EQ(win32::clock_timer_count(), 1u);
    ASSERT_TRUE(McQueueFlip(0x2000, Tag(), 1, 64, nullptr, false));
    EXPECT_GE(MsUntilShown(0x2000), 0) << "the new thread flips";
}

TEST_F(McFlipThread, DestroyEndsTheThreadAndItsTimers) {
    const DWORD id = Mc.thread_id;
    Destroy(surface);
    surface = nullptr;
    EXPECT_TRUE(win32::thread_ended(id));
    EXPECT_EQ(win32::clock_timer_count(), 0u);
    EXPECT_EQ(McFlip.running, 0u);
    EXPECT_EQ(Mc.thread, nullptr);
}

// Destroyed before the thread has run: it has no message queue yet, so the quit cannot be posted
// at once. The thread is ended all the same, its timers with it, and the destruction does not
// wait without end. (A surface without overlay caps: switching the streams processor on would
// wait for a retrace and let the thread run.)
TEST_F(McFixture, DestroyBeforeTheFlipThreadHasRunEndsIt) {
    BeginMc(opt::MCZqUSETIMER);
    DDRAWI_DDRAWSURFACE_LCL* s = Make(DDSCAPS_OFFSCREENPLAIN, 64, 16, &mczq);
    DDSURFACEDESC desc = Request(DDSCAPS_OFFSCREENPLAIN, 64, 16, &mczq);
    DDHAL_CREATESURFACEDATA create{dd, &desc, &s, 1, DD_OK, nullptr};
    McCreateSurface(&create);
    ASSERT_EQ(create.ddRVal, DD_OK);
    const DWORD id = Mc.thread_id;
    ASSERT_NE(Mc.thread, nullptr);
    ASSERT_FALSE(win32::thread_waiting(id) || win32::thread_ended(id)) << "the thread has not run yet";
    win32::poll_set_budget(100000);  // a stop that never ends fails here rather than hanging
    const std::uint64_t before = win32::clock_now_us();
    DDHAL_DESTROYSURFACEDATA destroy{dd, s, DD_OK, nullptr};
    McDestroySurface(&destroy);
    EXPECT_EQ(destroy.ddRVal, DD_OK);
    EXPECT_TRUE(win32::thread_ended(id));
    EXPECT_EQ(win32::clock_timer_count(), 0u);
    EXPECT_EQ(Mc.thread, nullptr);
    EXPECT_LT(win32::clock_now_us() - before, 100000u);
}

// A thread held up from its start past the destruction's patience is given up; new surfaces start
// their own thread. When the old thread does get to run, it finds another thread wanted and ends
// at once: the new thread keeps its ring and its timer, and destroying the new surfaces ends
// every thread and timer.
TEST_F(McFixture, AThreadGivenUpBeforeItRanEndsWhenItRuns) {
    BeginMc(opt::MCZqUSETIMER);
    const auto create = [&]() {
        DDRAWI_DDRAWSURFACE_LCL* s = Make(DDSCAPS_OFFSCREENPLAIN, 64, 16, &mczq);
        DDSURFACEDESC desc = Request(DDSCAPS_OFFSCREENPLAIN, 64, 16, &mczq);
        DDHAL_CREATESURFACEDATA data{dd, &desc, &s, 1, DD_OK, nullptr};
        McCreateSurface(&data);
        EXPECT_EQ(data.ddRVal, DD_OK);
        return s;
    };
    const auto destroy = [&](DDRAWI_DDRAWSURFACE_LCL* s) {
        DDHAL_DESTROYSURFACEDATA data{dd, s, DD_OK, nullptr};
        McDestroySurface(&data);
        EXPECT_EQ(data.ddRVal, DD_OK);
    };
    DDRAWI_DDRAWSURFACE_LCL* first = create();
    const DWORD old = Mc.thread_id;
    win32::thread_hang(old);
    destroy(first);
    ASSERT_FALSE(win32::thread_ended(old)) << "given up";
    DDRAWI_DDRAWSURFACE_LCL* second = create();
    const DWORD id = Mc.thread_id;
    win32::clock_advance_ms(1);
    ASSERT_EQ(McFlip.running, 1u);
    std::uint32_t* const ring = Mc.ring;
    win32::thread_resume(old);
    win32::clock_advance_ms(1);
    EXPECT_TRUE(win32::thread_ended(old));
    EXPECT_EQ(Mc.ring, ring);
    EXPECT_EQ(win32::clock_timer_count(), 1u) << "the new thread's timer only";
    destroy(second);
    EXPECT_TRUE(win32::thread_ended(id));
    EXPECT_EQ(win32::clock_timer_count(), 0u);
}

}  // namespace

namespace {

// Pictures shown as YUV while the thread runs: the overlay values UpdateOverlay left.
class McYuvThread : public McFlipThread {
protected:
    std::uint32_t Options() const override { return opt::MCZqUSETIMER | opt::MCZqINYUV; }
    void SetUp() override {
        McFlipThread::SetUp();
        LeaveYuvOverlayValues();
    }
    // The streams registers the chip received since the access log was cleared.
    static std::vector<std::string> StreamsWrites() {
        std::vector<std::string> out;
        for (const std::string& w : Writes())
            if (w.rfind("CR", 0) != 0 && w.rfind("SR", 0) != 0) out.push_back(w);
        return out;
    }
    // The writes of one flip in the timer's order: the registers (the vertical three last when
    // they wait for the beam), then the address.
    std::vector<std::string> Flip(std::uint32_t vertical, std::uint32_t phase, std::uint32_t accumulator,
                                  std::uint32_t stride, std::uint32_t chroma, std::uint32_t offset,
                                  bool vertical_last) {
        std::vector<std::string> head = {Hex(0x8190, 0x01000040), Hex(0x8198, 0x8000), Hex(0x81D8, stride)};
        const std::vector<std::string> vert = {Hex(0x81E0, vertical), Hex(0x81E4, phase), Hex(0x81E8, accumulator)};
        const std::vector<std::string> tail = {Hex(0x8218, chroma), Hex(0x81F8, 0x00010001), Hex(0x81FC, 0x003F000F)};
        if (!vertical_last) head.insert(head.end(), vert.begin(), vert.end());
        head.insert(head.end(), tail.begin(), tail.end());
        if (vertical_last) head.insert(head.end(), vert.begin(), vert.end());
        head.push_back(Hex(0x81D0, 0x40 + offset));
        return head;
    }
    // Advances the clock until the overlay shows `offset`; answers the writes of that flip and
    // the time it came (ms).
    std::vector<std::string> NextFlip(std::uint32_t offset, double* at) {
        chip::clear_access_log();
        const double waited = MsUntilShown(offset);
        EXPECT_GE(waited, 0) << "never shown";
        *at = double(win32::clock_now_us()) / 1000;
        return StreamsWrites();
    }
};

// Nothing of a YUV picture goes to the command port or the chip at once: its registers and its
// address reach the chip at the timer's flips, in the timer's order, a flip per 16 ms turn. A
// frame: one flip; a frame shown field by field: its two fields (their vertical values after the
// beam, with the address), then one turn held for the repeat count of 3; then the next picture.
TEST_F(McYuvThread, YuvPicturesReachTheChipOnlyAtTheTimersFlips) {
    const std::vector<std::uint32_t> port_registers = {0x960100A4, 0x960100A6, 0x960300B8, 0x960200BE,
                                                       0x960100B6, 0x960100C6, 0x960100B4};
    const auto nothing_at_once = [&] {
        for (std::uint32_t w : PortValues())
            EXPECT_EQ(std::count(port_registers.begin(), port_registers.end(), w), 0) << std::hex << w;
        EXPECT_EQ(StreamsWrites(), std::vector<std::string>{});
    };
    const auto picture = [&](std::uint32_t i) { return Offset(Mc.pictures[i].address); };
    chip::clear_commands();
    chip::clear_access_log();
    mci::Structure.put(Record(), 64);
    Display();  // picture 0
    nothing_at_once();
    double t0, t1, t2, t3;
    EXPECT_EQ(NextFlip(picture(0), &t0), Flip(0x8000, 0, 0x81E0, 128, 64, picture(0), false));

    chip::clear_commands();
    chip::clear_access_log();
    mci::Structure.put(Record(), 48);
    mci::RepeatCount.put(Record(), 3);
    Display();  // picture 1, top field first
    mci::Structure.put(Record(), 64);
    Display();  // picture 2
    nothing_at_once();
    EXPECT_EQ(NextFlip(picture(1), &t1), Flip(0x4000, 0xE000E000, 0x80F0, 256, 128, picture(1), true));
    EXPECT_EQ(NextFlip(picture(1) + 128, &t2), Flip(0x4000, 0x20002000, 0x80F0, 256, 128, picture(1) + 128, true));
    EXPECT_EQ(NextFlip(picture(2), &t3), Flip(0x8000, 0, 0x81E0, 128, 64, picture(2), false));
    EXPECT_GE(t1 - t0, 16 - 0.1);
    EXPECT_GE(t2 - t1, 16 - 0.1);
    EXPECT_GE(t3 - t2, 32 - 0.1) << "the second field and one turn held";
}

// Pictures queued while the set was shown change nothing on the screen once it is hidden or
// another overlay (live video) is the current one: no register and no address is written at
// their flips. The buffers are released in turn all the same, so that a show afterwards takes a
// buffer without waiting and its picture reaches the screen.
TEST_F(McYuvThread, AHiddenOverlayStaysHiddenFromQueuedPictures) {
    for (const bool live_video : {false, true}) {
        SCOPED_TRACE(live_video ? "live video current" : "hidden");
        ASSERT_EQ(UpdateMc({0, 0, 64, 16}, {10, 10, 74, 26}, DDOVER_SHOW), DD_OK);
        win32::clock_advance_ms(40);
        mci::Structure.put(Record(), 48);  // field by field, held three more turns
        mci::RepeatCount.put(Record(), 5);
        Display();
        mci::Structure.put(Record(), 64);
        Display();
        DDRAWI_DDRAWSURFACE_LCL* live = LiveVideoSurface();
        ASSERT_EQ(live_video ? UpdateOverlayOf(live, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW) : HideMc(), DD_OK);
        chip::clear_access_log();
        win32::clock_advance_ms(150);
        EXPECT_EQ(StreamsWrites(), std::vector<std::string>{});
        if (live_video) {
            ASSERT_EQ(UpdateOverlayOf(live, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_HIDE), DD_OK);
        }
        const std::uint64_t before = win32::clock_now_us();
        ASSERT_EQ(UpdateMc({0, 0, 64, 16}, {10, 10, 74, 26}, DDOVER_SHOW), DD_OK);
        EXPECT_LT(win32::clock_now_us() - before, 100000u) << "a buffer was free";
        chip::set_reg32(0x81D0, 0);
        EXPECT_GE(MsUntilShown(Offset(Mc.pictures[mci::ShowIndex.get(Record())].address)), 0);
        EXPECT_EQ(Reg(0x81F8), 0x000B000Bu);
        ASSERT_EQ(HideMc(), DD_OK);
        win32::clock_advance_ms(40);
    }
}

// The beam is past the overlay's top from the top's own line on (line >= threshold): a buffer
// waiting for release after a tick that did not flip (a skipped slot) is released at a tick that
// reads the top's line, not at one that reads the line above it. Frames of 525 s: the scan line
// moves once a second, and the frame counter stands still.
TEST_F(McFlipThread, TheBeamIsPastTheTopFromItsOwnLine) {
    for (const std::uint32_t above : {0u, 1u}) {
        SCOPED_TRACE(above ? "the top one line below the beam" : "the top at the beam's line");
        chip::vga_set_timing({525000000, 525, 480, 490, 492});
        win32::clock_advance_us(1000000 - win32::clock_now_us() % 1000000 + 10000);  // 10 ms into a line
        const std::uint32_t line = chip::vga_scan_line();
        for (HANDLE e : Mc.events) WaitForSingleObject(e, 0);  // all taken
        chip::set_reg32(0x81D0, 0);
        McOverlayState.dest_top = 0;
        ASSERT_TRUE(McQueueFlip(0x1000, Tag(), 1, 64, nullptr, false));
        McOverlayState.dest_top = 479;  // the skipped slot's tick finds the beam above the top
        ASSERT_TRUE(McQueueSkip());
        ASSERT_GE(MsUntilShown(0x1000, 30), 0);
        win32::clock_advance_ms(20);  // the skipped slot's turn
        ASSERT_EQ(McFlip.last_tick_flipped, 0u);
        ASSERT_FALSE(Signalled(Mc.events[0]));
        McOverlayState.dest_top = line + above;
        win32::clock_advance_ms(5);
        ASSERT_EQ(chip::vga_scan_line(), line) << "the beam stood still";
        EXPECT_EQ(Signalled(Mc.events[0]), above == 0);
        chip::vga_set_timing({1000, 525, 480, 490, 492});
        win32::clock_advance_ms(20);
    }
}

// Pictures go through the flip thread with three display buffers as with four: nothing reaches
// the command port's overlay address, the thread flips them.
TEST_F(McFlipThread, ThreeDisplayBuffersQueueTheirPictures) {
    for (const std::uint32_t buffers : {4u, 3u}) {
        SCOPED_TRACE(buffers);
        if (buffers == 3) RemakeWithThreeBuffers();
        mci::Structure.put(Record(), 64);
        chip::clear_commands();
        Display();
        const std::vector<std::uint32_t> words = PortValues();
        EXPECT_EQ(std::count(words.begin(), words.end(), 0x960100B4u), 0) << "not at once";
        EXPECT_GE(MsUntilShown(Mc.last_shown_offset), 0) << "flipped by the thread";
    }
}

}  // namespace

namespace {

// The flip thread's numbers, each measured on the virtual clock.
class McFlipTimer : public McFlipThread {
public:
    std::size_t ScanLineReads() {
        const std::vector<chip::Access>& log = chip::access_log();
        return std::size_t(std::count_if(log.begin(), log.end(), [](const chip::Access& a) {
            return a.kind == chip::AccessKind::MmioRead && a.address == 0x48C08;
        }));
    }
    // Pictures the ring takes while the engine flips none.
    double RingEntries() {
        const std::uint16_t tag = Tag();
        chip::hold_at_tag(tag);
        int taken = 0;
        while (taken < 20 && McQueueFlip(0x1000 + 0x100 * std::uint32_t(taken), tag, 1, 64, nullptr, false)) ++taken;
        chip::release();
        return taken;
    }
    double RingEntriesOfFourBuffers() { return RingEntries(); }
    // Three display buffers: the fourth is refused.
    double RingEntriesOfThreeBuffers() {
        RemakeWithThreeBuffers();
        return RingEntries();
    }
    // The timer's ticks in 40 ms with nothing queued: each reads the scan line once.
    double TicksIn40Ms() {
        chip::clear_access_log();
        win32::clock_advance_ms(40);
        return double(ScanLineReads());
    }
    // Two pictures queued together, the first flipped some milliseconds after its tick (the beam
    // wait): the second comes at the 16 ms mark, between two periodic ticks.
    double MsBetweenFlips() {
        // Frames of 1 s: the scan line moves by one every 1.9 ms; a flip waits for the beam below
        // the line three lines below the present one, 5.7 to 7.6 ms from now.
        chip::vga_set_timing({1000000, 525, 480, 490, 492});
        win32::clock_advance_us(1000000 - win32::clock_now_us() % 1000000 + 10000);
        McOverlayState.dest_top = chip::vga_scan_line() + 3;
        EXPECT_TRUE(McQueueFlip(0x1000, Tag(), 1, 64, nullptr, false));
        EXPECT_TRUE(McQueueFlip(0x2000, Tag(), 2, 64, nullptr, false));
        const double first = MsUntilShown(0x1000);
        const double then = MsUntilShown(0x2000);
        chip::vga_set_timing({1000, 525, 480, 490, 492});  // the fixture's short frames again
        return first < 0 || then < 0 ? -1 : then;
    }
    // A picture flipped, then the overlay's top moved down; a skipped slot comes while the beam is
    // above it, in the same frame: the buffer shown before the picture is released at the first
    // tick that finds the beam past the top, not at the next frame. Answers the time from the beam
    // reaching the top to the release (ms).
    double MsFromBeamToRelease() {
        chip::vga_set_timing({1000000, 525, 480, 490, 492});  // frames of 1 s, 1.905 ms a line
        win32::clock_advance_us(1000000 - win32::clock_now_us() % 1000000);
        McOverlayState.dest_top = 0;
        for (HANDLE e : Mc.events) WaitForSingleObject(e, 0);  // taken
        EXPECT_TRUE(McQueueFlip(0x1000, Tag(), 1, 64, nullptr, false));
        EXPECT_TRUE(McQueueSkip());
        EXPECT_GE(MsUntilShown(0x1000), 0);
        constexpr std::uint32_t kTop = 30;
        McOverlayState.dest_top = kTop;
        const double beam = kTop * 1000000.0 / 525 / 1000;  // ms into the frame
        double released = -1;
        for (int step = 0; step < 2000 && released < 0; ++step) {
            if (Signalled(Mc.events[0])) released = double(win32::clock_now_us() % 1000000) / 1000 - beam;
            win32::clock_advance_us(100);
        }
        chip::vga_set_timing({1000, 525, 480, 490, 492});
        return released;
    }
    // The client shows a picture into a buffer whose event nobody signals.
    double MsWaitingForABuffer() {
        WaitForSingleObject(Mc.events[Mc.display_next], 0);
        mci::Structure.put(Record(), 64);
        chip::clear_commands();
        const std::uint64_t before = win32::clock_now_us();
        Display();
        const std::vector<std::uint32_t> words = PortValues();
        EXPECT_EQ(std::count(words.begin(), words.end(), 0xC00F0000u), 0) << "nothing drawn";
        return double(win32::clock_now_us() - before) / 1000;
    }
    // A picture ready to run into the list buffer set the engine has still to read.
    double MsWaitingForAListSet() {
        std::uint8_t* mc = Record();
        const std::uint32_t frame = 3u << 29;
        for (int picture = 0; picture < 2; ++picture) {
            McBeginPicture(&frame, mc);
            McEndPicture(mc);
            if (picture == 0) chip::hold_at_tag(sdd::NextEventTag.get(sd));
            EXPECT_EQ(McRunPicture(sd), 1u);
        }
        // The third picture's lists as the second left them, ready to run.
        mci::ListCount.put(mc, 2);
        mci::PictureFlags.put(mc, mci::PictureFlags.get(mc) | mci::kPictureReady);
        win32::clock_set_read_step_us(100);  // fewer polls of the tick count
        const std::uint64_t before = win32::clock_now_us();
        EXPECT_EQ(McRunPicture(sd), 0u);
        const double waited = double(win32::clock_now_us() - before) / 1000;
        win32::clock_set_read_step_us(1);
        chip::release();
        return waited;
    }
};

struct TimerValue {
    const char* what;
    double (McFlipTimer::*measure)();
    double expected, tolerance;
};
const TimerValue kTimerValues[] = {
    {"the ring holds 3 x 4 entries with four display buffers", &McFlipTimer::RingEntriesOfFourBuffers, 12, 0},
    {"the ring holds 3 x 3 entries with three display buffers", &McFlipTimer::RingEntriesOfThreeBuffers, 9, 0},
    {"the periodic timer ticks every 4 ms", &McFlipTimer::TicksIn40Ms, 10, 0},
    {"a one-shot timer catches the 16 ms mark", &McFlipTimer::MsBetweenFlips, 16, 1},
    {"a release at the first tick past the overlay's top after a tick that did not flip",
     &McFlipTimer::MsFromBeamToRelease, 2, 2},
    {"the client waits 1000 ms for a display buffer", &McFlipTimer::MsWaitingForABuffer, 1000, 1},
    {"the client waits 500 ms for a list buffer set", &McFlipTimer::MsWaitingForAListSet, 500, 1},
};

class McFlipTimerValues : public McFlipTimer, public testing::WithParamInterface<TimerValue> {};

TEST_P(McFlipTimerValues, AsGiven) {
    const TimerValue v = GetParam();
    SCOPED_TRACE(v.what);
    EXPECT_NEAR((this->*v.measure)(), v.expected, v.tolerance);
}
INSTANTIATE_TEST_SUITE_P(Values, McFlipTimerValues, testing::ValuesIn(kTimerValues));

}  // namespace
