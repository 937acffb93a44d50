// Showing motion-compensated pictures: the overlay registers of the YUV path for frames and for
// fields (the bob settings), and the composite's passes into the display buffer and on into the
// panel-expansion buffer.
#include "platform/win32/control.h"
#include "tests/driver/video/mc_fixture.h"

namespace {

class McYuvDisplay : public McFixture {
protected:
    void SetUp() override {
        McFixture::SetUp();
        BeginMc(opt::MCZqINYUV);
        ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
        MarkShown();
        LeaveYuvOverlayValues();
        sdd::ModeHeight.put(sd, 480);
        mci::ShowIndex.put(Record(), 1);
        picture = Offset(Mc.pictures[1].address) + 0x40;
    }
    std::vector<std::uint32_t> Show(std::uint32_t structure, std::uint32_t order = 0) {
        mci::Structure.put(Record(), structure);
        mci::FieldOrder.put(Record(), order);
        chip::clear_commands();
        McDisplayPicture(sd, surface);
        return PortValues();
    }
    // The registers of one shown frame or field.
    std::vector<std::uint32_t> Words(std::uint32_t vertical, std::uint32_t phase, std::uint32_t accumulator,
                                     std::uint32_t stride, std::uint32_t chroma, std::uint32_t address) const {
        return {0x960100A4, 0x01000040, 0x960100A6, 0x8000,     0x960300B8, vertical,   phase,  accumulator,
                0x960200BE, 0x00010001, 0x003F000F, 0x960100B6, stride,     0x960100C6, chroma, 0x960100B4,
                address};
    }
    static std::vector<std::uint32_t> Join(std::vector<std::uint32_t> a, std::initializer_list<std::uint32_t> mid,
                                           const std::vector<std::uint32_t>& b) {
        a.insert(a.end(), mid);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    std::uint32_t picture = 0;
};

// A frame: the values UpdateOverlay left. A field: every other line (strides doubled, half the
// vertical factor and accumulator start, its flag kept), the field's phase, the bottom field one
// line down.
TEST_F(McYuvDisplay, FramesAndFieldsWithTheBobSettings) {
    const std::vector<std::uint32_t> frame = Words(0x8000, 0, 0x81E0, 128, 64, picture);
    const std::vector<std::uint32_t> top = Words(0x4000, 0xE000E000, 0x80F0, 256, 128, picture);
    const std::vector<std::uint32_t> bottom = Words(0x4000, 0x20002000, 0x80F0, 256, 128, picture + 128);
    EXPECT_EQ(Show(64), frame);
    EXPECT_EQ(Show(16), top);
    EXPECT_EQ(Show(32), bottom);
    // The same field again: only the address.
    EXPECT_EQ(Show(32), (std::vector<std::uint32_t>{0x960100B4, picture + 128}));
}

// A frame shown field by field: the first field, a wait for the last line of the mode, the
// second; a non-zero even field order shows the bottom field first.
TEST_F(McYuvDisplay, AFrameFieldByFieldInItsFieldOrder) {
    const std::uint32_t wait = 0xC2000000u + 479;
    for (std::uint32_t order : {0u, 1u, 2u, 3u, 4u}) {
        const bool bottom_first = order == 2 || order == 4;
        mci::ShowIndex.put(Record(), order % 4);  // not the same picture as before
        picture = Offset(Mc.pictures[order % 4].address) + 0x40;
        const std::vector<std::uint32_t> t = Words(0x4000, 0xE000E000, 0x80F0, 256, 128, picture);
        const std::vector<std::uint32_t> b = Words(0x4000, 0x20002000, 0x80F0, 256, 128, picture + 128);
        EXPECT_EQ(Show(48, order), bottom_first ? Join(b, {wait}, t) : Join(t, {wait}, b)) << "order " << order;
    }
}

// Under the YUV state bit the composite draws nothing: the current picture is shown straight from
// its buffer, its address and the vertical values UpdateOverlay left set through the port.
TEST_F(McYuvDisplay, TheCompositeShowsThePictureItself) {
    mci::Current.put(Record(), 2);
    mci::CompositeSurface.put(Record(), 1);
    chip::clear_commands();
    McComposite(sd);
    EXPECT_EQ(PortValues(), (std::vector<std::uint32_t>{0x960100B4, Offset(Mc.pictures[2].address) + 0x40, 0x960300B8,
                                                        0x8000, 0, 0x8000 | 480}));
}

std::vector<std::uint32_t> QuadWords(float w, float h, float su, float sv) {
    const float x[] = {0, w, 0, w, w, 0}, y[] = {0, 0, h, 0, h, h};
    const float u[] = {0.5f, su, 0.5f, su, su, 0.5f}, v[] = {0.5f, 0.5f, sv, 0.5f, sv, sv};
    std::vector<std::uint32_t> out{0x800600CC};
    for (int i = 0; i < 6; ++i)
        for (float f : {x[i], y[i], 0.0f, 1.0f, u[i], v[i]}) out.push_back(mcfake::FloatBits(f));
    return out;
}

// With HardwareFlags bit 26 and both panel expansion bits the composite draws the picture into
// the display buffer and copies it from there into the panel-expansion buffer, which is shown.
TEST_F(McFixture, CompositeWithThePanelExpansionBuffer) {
    BeginMc();
    sdd::HardwareFlags.put(sd, sdd::HardwareFlags.get(sd) | hwflag::PanelExpansionOverlay);
    SetPanel(1024, 768, 0x02, 0x30);
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);  // W 64, P 96
    MarkShown();
    ASSERT_NE(Mc.panel_buffer.address, 0u);
    EXPECT_NE(McOverlayState.flags & mcstate::PanelBuffer, 0u);
    std::uint8_t* mc = Record();
    mci::Current.put(mc, 2);
    mci::CompositeSurface.put(mc, 1);
    chip::clear_commands();
    McComposite(sd);
    const std::uint32_t picture = Offset(Mc.pictures[2].address), display = Offset(Mc.display[0].address),
                        panel = Offset(Mc.panel_buffer.address);
    std::vector<std::uint32_t> expected = {0xC00F0000, 0x96040051, picture, (64u << 16) | 16, 96, display,
                                           0x96010050, (1u << 7) | 0x10E00003, 0x96010056, 0x50001};
    const std::vector<std::uint32_t> first = QuadWords(64, 16, 64.5f, 16.5f);
    expected.insert(expected.end(), first.begin(), first.end());
    const std::vector<std::uint32_t> second_head = {0xC00F0000, 0x96040051, display, (64u << 16) | 16, 128, panel,
                                                    0x96010050, (1u << 7) | 0x10E00001, 0x96010056, 0x50001};
    expected.insert(expected.end(), second_head.begin(), second_head.end());
    expected.insert(expected.end(), first.begin(), first.end());
    expected.insert(expected.end(), {0x960100B4, panel + sdd::DisplayStartOffset.get(sd)});
    EXPECT_EQ(PortValues(), expected);
    Destroy(surface);
    surface = nullptr;
    EXPECT_EQ(McOverlayState.flags & mcstate::PanelBuffer, 0u);

    // Offset-only expansion: no panel-expansion buffer, one pass into the display buffer.
    SetPanel(1024, 768, 0x02, 0x20);
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    MarkShown();
    EXPECT_EQ(Mc.panel_buffer.address, 0u);
    EXPECT_EQ(McOverlayState.flags & mcstate::PanelBuffer, 0u);
    mci::CompositeSurface.put(Record(), 1);
    chip::clear_commands();
    McComposite(sd);
    const std::vector<std::uint32_t> words = PortValues();
    EXPECT_EQ(std::count(words.begin(), words.end(), 0xC00F0000u), 1);
    EXPECT_EQ(words.back(), Offset(Mc.display[0].address) + sdd::DisplayStartOffset.get(sd));
}

// A shown size beyond the display buffer (W pixels by L lines) is drawn within it.
TEST_F(McFixture, TheCompositeStaysInsideTheDisplayBuffer) {
    BeginMc();
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);  // W 64, L 74
    MarkShown();
    sdd::McShownSize.put(sd, (200u << 16) | 100);
    mci::CompositeSurface.put(Record(), 1);
    chip::clear_commands();
    McComposite(sd);
    const std::vector<std::uint32_t> quad = From(0x800600CC);
    ASSERT_GE(quad.size(), 37u);
    EXPECT_EQ(std::vector<std::uint32_t>(quad.begin(), quad.begin() + 37), QuadWords(64, 74, 64.5f, 16.5f));
}

}  // namespace

namespace {

// ---- Pictures on the shown overlay only --------------------------------------------------------
// A 64x16 set shown through UpdateOverlay at (x, y) over a 16-bit 640 x 480 desktop: window start
// (x + 1) << 16 | (y + 1), size 63 << 16 | 16. Under MCZqINYUV it is shown as YUV (2 x 64 >= 64).
class McOnScreen : public McFixture {
protected:
    static constexpr RECTL kAll{0, 0, 64, 16};
    void Make(std::uint32_t options, DWORD width = 64) {
        BeginMc(options);
        sdd::ModeHeight.put(sd, 480);
        ASSERT_EQ(CreateMc(width, 16).result, DD_OK);
    }
    HRESULT ShowAt(LONG x, LONG y) {
        chip::clear_commands();
        return UpdateMc(kAll, {x, y, x + 64, y + 16}, DDOVER_SHOW);
    }
    // A new picture (another index than the last), shown as the client's unlock shows it; answers
    // the port words.
    std::vector<std::uint32_t> Picture() {
        mci::ShowIndex.put(Record(), next++ % 4);
        mci::Structure.put(Record(), 64);
        chip::clear_commands();
        McDisplayPicture(sd, surface);
        return PortValues();
    }
    // The port words from `word` on hold `values` right after it.
    static bool Carries(const std::vector<std::uint32_t>& words, std::uint32_t word,
                        const std::vector<std::uint32_t>& values) {
        for (std::size_t i = 0; i + values.size() < words.size(); ++i)
            if (words[i] == word && std::equal(values.begin(), values.end(), words.begin() + i + 1)) return true;
        return false;
    }
    std::uint32_t next = 1;
};

// A picture reaches the overlay (the address through 0xB4, under MCZqINYUV the whole set of
// overlay values) only while the set's surface is the shown, current overlay: not before it is
// shown, not after a hide, not while a live-video overlay is the current one; a show after a hide
// programs the whole overlay again. Steps: S show at (10, 10), H hide, L live video shown.
TEST_F(McOnScreen, PicturesReachTheOverlayOnlyWhileItsSurfaceIsShown) {
    const struct Case {
        const char* what;
        std::uint32_t options;
        const char* steps;
        bool shown;
    } cases[] = {
        {"never shown, YUV", opt::MCZqINYUV, "", false},
        {"shown, YUV", opt::MCZqINYUV, "S", true},
        {"shown, then hidden, YUV", opt::MCZqINYUV, "SH", false},
        {"shown, then live video, YUV", opt::MCZqINYUV, "SL", false},
        {"hidden, then shown again, YUV", opt::MCZqINYUV, "SHS", true},
        {"never shown, composited", 0, "", false},
        {"shown, composited", 0, "S", true},
        {"shown, then hidden, composited", 0, "SH", false},
        {"shown, then live video, composited", 0, "SL", false},
        {"hidden, then shown again, composited", 0, "SHS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        Make(c.options);
        sdd::CurrentOverlay.put(sd, 0);
        std::vector<std::uint32_t> shown;
        for (const char* s = c.steps; *s; ++s) {
            if (*s == 'S') {
                ASSERT_EQ(ShowAt(10, 10), DD_OK);
                shown = PortValues();
            }
            if (*s == 'H') {
                ASSERT_EQ(HideMc(), DD_OK);
            }
            if (*s == 'L') {
                ASSERT_EQ(UpdateOverlayOf(LiveVideoSurface(), {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW), DD_OK);
            }
        }
        if (c.options && c.shown) {
            EXPECT_TRUE(Carries(shown, 0x960200BE, {0x000B000B, 0x003F0010})) << "the show programs the window";
        }
        const std::vector<std::uint32_t> words = Picture();
        EXPECT_EQ(std::count(words.begin(), words.end(), 0x960100B4u), c.shown ? 1 : 0) << "a picture";
        mci::CompositeSurface.put(Record(), 1);
        mci::Current.put(Record(), 3);
        chip::clear_commands();
        McComposite(sd);
        const std::vector<std::uint32_t> composite = PortValues();
        EXPECT_EQ(std::count(composite.begin(), composite.end(), 0x960100B4u), c.shown ? 1 : 0) << "the composite";
        mci::CompositeSurface.put(Record(), 0);
    }
}

// SetOverlayPosition moves the shown set's overlay for good: the pictures after it, and a picture
// waiting in the flip thread's queue, are shown where it put the window, (100 + 1) << 16 |
// (50 + 1), not back at the show's (10, 10).
TEST_F(McOnScreen, APictureKeepsTheOverlaysNewPosition) {
    const struct Case {
        const char* what;
        bool thread;
        bool queued_before;  // the picture queued before the move
    } cases[] = {
        {"a picture after the move", false, false},
        {"a picture through the flip thread after the move", true, false},
        {"a picture queued before the move", true, true},
    };
    constexpr std::uint32_t kMoved = (101u << 16) | 51u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        Make(opt::MCZqINYUV | (c.thread ? opt::MCZqUSETIMER : 0));
        win32::clock_advance_ms(1);  // the thread starts its timer
        ASSERT_EQ(ShowAt(10, 10), DD_OK);
        win32::clock_advance_ms(40);  // the show's picture flipped
        const auto move = [&] {
            DDHAL_SETOVERLAYPOSITIONDATA d{dd, surface, primary, 100, 50, DD_OK, nullptr};
            ASSERT_EQ(SetOverlayPosition(&d), DDHAL_DRIVER_HANDLED);
            ASSERT_EQ(Reg(0x81F8), kMoved);
        };
        if (!c.queued_before) move();
        chip::clear_access_log();
        const std::vector<std::uint32_t> words = Picture();
        if (c.queued_before) {
            move();
            chip::clear_access_log();
        }
        if (!c.thread) {
            EXPECT_TRUE(Carries(words, 0x960200BE, {kMoved, 0x003F0010}));
            continue;
        }
        win32::clock_advance_ms(40);
        std::vector<std::uint32_t> starts;
        for (const chip::Access& a : chip::access_log())
            if (a.kind == chip::AccessKind::MmioWrite && a.address == 0x81F8) starts.push_back(a.value);
        ASSERT_FALSE(starts.empty()) << "the flip wrote the window";
        EXPECT_EQ(starts.back(), kMoved);
    }
}

// Panel centring with the window clipped to the panel's visible limit (400): a set shown as YUV
// keeps the clipped window for its pictures. A window starting at line 400 or beyond is moved off
// screen (0x7FF07FF); one reaching past 400 is shortened to 400 - start + 2 lines.
TEST_F(McOnScreen, PicturesKeepTheWindowClippedToThePanel) {
    const struct Case {
        LONG y;
        std::uint32_t start, size;
    } cases[] = {
        {383, (11u << 16) | 384, 0x003F0010},        // 384 + 16 = 400: as it is
        {384, (11u << 16) | 385, (63u << 16) | 17},  // 385 + 16 > 400: 400 - 385 + 2
        {390, (11u << 16) | 391, (63u << 16) | 11},  // 400 - 391 + 2
        {398, (11u << 16) | 399, (63u << 16) | 3},   // 400 - 399 + 2
        {399, 0x7FF07FF, 0x003F0010},                // starts at 400: off screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        Make(opt::MCZqINYUV);
        SetPanel(640, 480, 0x04, 0x02);
        Word(display16::Word::PanelVisibleLimit) = 400;
        ASSERT_EQ(ShowAt(10, c.y), DD_OK);
        EXPECT_TRUE(Carries(PortValues(), 0x960200BE, {c.start, c.size})) << "the show";
        EXPECT_TRUE(Carries(Picture(), 0x960200BE, {c.start, c.size})) << "the next picture";
    }
}

// A surface set starts from the motion-compensation state the library had at load, whatever the
// set before it left: not shown as YUV, no overlay values, no window, no picture. A 64x16 set
// shown as YUV from (2, 2) at (10, 10), a picture shown, the overlay moved; destroyed; a 128x32
// set made.
TEST_F(McOnScreen, EachSetStartsFromTheStateAtLoad) {
    Make(opt::MCZqINYUV);
    ASSERT_EQ(UpdateMc({2, 2, 64, 16}, {10, 10, 72, 24}, DDOVER_SHOW), DD_OK);
    Picture();
    DDHAL_SETOVERLAYPOSITIONDATA move{dd, surface, primary, 100, 50, DD_OK, nullptr};
    SetOverlayPosition(&move);
    ASSERT_NE(McOverlayState.flags & mcstate::ShownAsYuv, 0u);
    Destroy(surface);
    ASSERT_EQ(CreateMc(128, 32).result, DD_OK);
    const McState& s = McOverlayState;
    const struct Field {
        const char* name;
        std::uint32_t value, at_load;
    } fields[] = {
        {"state bits", s.flags, 0},
        {"width word: the new set's", s.width_word, 128},
        {"picture", s.picture_address, 0},
        {"source top", s.source_top, 0},
        {"source left", s.source_left, 0},
        {"destination top", s.dest_top, 0},
        {"window start", s.window_start, 0},
        {"window size", s.window_size, 0},
        {"stream control", s.stream_control, 0},
        {"horizontal scale", s.horizontal_scale, 0},
        {"vertical scale", s.vertical_scale, 0},
        {"second vertical constant", s.vertical_second, 0},
        {"accumulator", s.accumulator, 0},
        {"stride", s.stride, 0},
        {"chroma stride", s.chroma_stride, 0},
    };
    for (const Field& f : fields) EXPECT_EQ(f.value, f.at_load) << f.name;
}

// The overlay buffer of a new set's first show is its own surface, not the current picture of the
// set before it (64x16 without MCZqINYUV: picture 1 shown, the set destroyed, another made).
TEST_F(McOnScreen, ANewSetShowsItsOwnBuffer) {
    Make(0);
    ASSERT_EQ(ShowAt(10, 10), DD_OK);
    Picture();  // picture 1
    ASSERT_EQ(HideMc(), DD_OK);
    Destroy(surface);
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    ASSERT_EQ(ShowAt(10, 10), DD_OK);
    EXPECT_EQ(Reg(0x81D0), Offset(surface->lpGbl->fpVidMem) + sdd::DisplayStartOffset.get(sd));
}

// The composite's filter: for a scale ratio (surface width x 16 / shown width, in sixteenths)
// from 32 to 64, ((26 - ratio) << 3) OR 0x51007; else 0x50001. A 720-wide set shown 361, 360,
// 180 and 177 wide: ratios 31, 32, 64 and 65.
TEST_F(McOnScreen, TheCompositesFilterFollowsTheScale) {
    Make(0, 720);
    MarkShown();
    const struct Case {
        std::uint32_t shown;
        std::int32_t ratio;
        bool filtered;
    } cases[] = {{361, 31, false}, {360, 32, true}, {180, 64, true}, {177, 65, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        sdd::McShownSize.put(sd, (c.shown << 16) | 16);
        mci::CompositeSurface.put(Record(), 1);
        chip::clear_commands();
        McComposite(sd);
        const std::uint32_t expected = c.filtered ? static_cast<std::uint32_t>((26 - c.ratio) * 8) | 0x51007u : 0x50001u;
        EXPECT_TRUE(Carries(PortValues(), 0x96010056, {expected}));
    }
}

}  // namespace
