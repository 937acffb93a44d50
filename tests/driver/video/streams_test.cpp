// The streams processor switched on and off, the panel's overlay settings, the overlay origin and
// the panel's scaling of overlay sizes and positions.
#include "tests/driver/video/video_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class Streams : public VideoFixture {
protected:
    // A display of `bits` per pixel, 640 x 480, linear unless `tiled`; the horizontal display end
    // 0x1FF (CR01 = FF, CR5D bit 1 set, CR5F bits 2-3 clear) with its timing registers protected.
    void BeginMode(std::uint32_t bits, bool tiled = false) {
        setup.bits_per_pixel = bits;
        setup.tiled = tiled;
        Begin();
        SetCr(0x01, 0xFF);
        SetCr(0x5D, 0x02);
        SetCr(0x5F, 0x00);
        SetCr(0x11, 0x80);
        chip::set_reg32(0x81EC, 0x12345678);
    }
    std::uint32_t CursorColours() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(chip::vga_cursor_colour(i)) << (8 * i);
        return v;
    }
};

// The horizontal display end 0x1FF widened by 2 is 0x201: bit 8 goes out of CR5D, bit 9 into CR5F.
const Strings kWidenedBy2 = {"CR11=00", "CR01=01", "CR5D=00", "CR5F=04", "CR11=80"};
const Strings kBackTo1FF = {"CR11=00", "CR01=FF", "CR5D=02", "CR5F=00", "CR11=80"};

Strings Concat(std::initializer_list<Strings> parts) {
    Strings out;
    for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Streams, OnAtSixteenBitsGoldenSequence) {
    BeginMode(16);
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    StreamsOn(sd);
    const Strings expected = Concat({{"CR38=48", "CR39=A5", "CR67=0C"},
                                     {"CR39=A0", "CR4A=FF", "CR4A=FF", "CR4A=FF", "CR4A=FF", "CR39=A5"},
                                     {"8180=05000000", "81C0=00000000", "81C8=00000500", "81F0=00010001",
                                      "81F4=027F01E0", "81FC=00090002", "81A0=01000000", "81DC=00000000"},
                                     kWidenedBy2});
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(CursorColours(), 0xFFFFFFFFu);
    EXPECT_EQ(PortValues(), (std::vector<std::uint32_t>{CmdEventTag(tag), CmdEventTag(tag)})) << "an engine-idle test first";
    EXPECT_EQ(CmdBufWord(0x4A), 0x12345678u) << "the streams FIFO value saved";
    EXPECT_EQ(CmdBufWord(0x46) & 0x0Eu, 0x0Eu);
    EXPECT_EQ(Word(display16::Word::SavedCrtHorizontalEnd), 0x1FFu);
}

// The primary stream by depth and masks: 8 bits 0 (start 0x60001 without panel expansion), 555
// 0x03000000, 565 0x05000000, 24 bits 0x06000000, 32 bits 0x07000000; the cursor's colours forced
// at 8 and 16 bits only; a format the table lacks programs no stream.
TEST_F(Streams, PrimaryStreamByDepth) {
    struct Case {
        std::uint32_t bits, r, g, b;
        bool programmed;
        std::uint32_t format, start;
        bool cursor;
    };
    const Case cases[] = {
        {8, 0xFF0000, 0xFF00, 0xFF, true, 0, 0x60001, true},
        {16, 0x7C00, 0x3E0, 0x1F, true, 0x03000000, 0x10001, true},
        {16, 0xF800, 0x7E0, 0x1F, true, 0x05000000, 0x10001, true},
        {16, 0xF00, 0xF0, 0xF, false, 0, 0, true},
        {24, 0xFF0000, 0xFF00, 0xFF, true, 0x06000000, 0x10001, false},
        {32, 0xFF0000, 0xFF00, 0xFF, true, 0x07000000, 0x10001, false},
        {32, 0xFF, 0xFF00, 0xFF0000, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, red " << std::hex << c.r);
        BeginMode(c.bits);
        sdd::PrimaryRedMask.put(sd, c.r);
        sdd::PrimaryGreenMask.put(sd, c.g);
        sdd::PrimaryBlueMask.put(sd, c.b);
        chip::set_reg32(0x8180, 0xDEAD);
        StreamsOn(sd);
        EXPECT_EQ(Cr(0x67) & 0x0C, 0x0C);
        EXPECT_EQ(Reg(0x8180), c.programmed ? c.format : 0xDEADu);
        if (c.programmed) {
            EXPECT_EQ(Reg(0x81F0), c.start);
            EXPECT_EQ(Reg(0x81C8), 640 * c.bits / 8);
        }
        EXPECT_EQ(CursorColours() == 0xFFFFFFFFu, c.cursor);
    }
}

// Tiled surfaces keep the primary stream's stride; 8 bits with CR6D bit 2 clears SR35 bit 6.
TEST_F(Streams, TiledModeKeepsTheStrideAndEightBitsClearSr35) {
    BeginMode(8, true);
    chip::set_reg32(0x81C8, 0x80000800);
    SetCr(0x6D, 0x04);
    SetSr(0x08, 0x06);
    SetSr(0x35, 0x41);
    StreamsOn(sd);
    EXPECT_EQ(Reg(0x81C8), 0x80000800u);
    EXPECT_EQ(Sr(0x35), 0x01);
}

// Managed by the display driver (HardwareFlags bit 2): no streams register, the horizontal end is
// still widened. Already on (CR67 bit 2) or the engine unavailable: only the unlock.
TEST_F(Streams, OnLeavesTheStreamsAloneWhenNotTheLibrarys) {
    BeginMode(16);
    sdd::HardwareFlags.set_bits(sd, hwflag::StreamsByDisplayDriver);
    StreamsOn(sd);
    EXPECT_EQ(Writes(), Concat({{"CR38=48", "CR39=A5"}, kWidenedBy2}));
    EXPECT_EQ(CmdBufWord(0x46) & 0x0Eu, 0x0Eu);

    sdd::HardwareFlags.clear_bits(sd, hwflag::StreamsByDisplayDriver);
    SetCr(0x67, 0x04);
    chip::clear_access_log();
    StreamsOn(sd);
    EXPECT_EQ(Writes(), (Strings{"CR38=48", "CR39=A5"}));

    SetCr(0x67, 0x00);
    display16::set_engine_unavailable(true);
    chip::clear_access_log();
    StreamsOn(sd);
    EXPECT_EQ(Writes(), (Strings{"CR38=48", "CR39=A5"}));
}

// Panel expansion with the display as wide as the panel: the panel's horizontal value (SR61,
// SR66 bit 1 for bit 8, bits 2-3 for 9-10) is saved and widened too; the display driver's saved
// CR90 loses its bits above 7 and goes back to CR90; centring clears CR35.
TEST_F(Streams, OnWithPanelExpansion) {
    BeginMode(16);
    SetPanel(640, 480, 0x02 | 0x04, 0);
    Word(display16::Word::SavedCr90) = 0x1A5;
    SetSr(0x61, 0x7F);
    SetSr(0x66, 0x02);
    SetCr(0x35, 0x3C);
    StreamsOn(sd);
    EXPECT_EQ(Word(display16::Word::SavedCr90), 0xA5u);
    EXPECT_EQ(Cr(0x90), 0xA5);
    EXPECT_EQ(Word(display16::Word::SavedPanelHorizontal), 0x17Fu);
    EXPECT_EQ(Sr(0x61), 0x81);
    EXPECT_EQ(Sr(0x66), 0x02);
    EXPECT_EQ(Cr(0x35), 0x00);
    EXPECT_EQ(Reg(0x81F0), 0x10001u);
}

TEST_F(Streams, OffAtSixteenBitsGoldenSequence) {
    BeginMode(16);
    StreamsOn(sd);
    rec::put<std::uint32_t>(cb(), 0x6A, 0x44332211);
    chip::set_reg32(0x8190, 0x01070140);
    chip::set_reg32(0x819C, 0x80008000);
    SetCr(0x92, 0x85);
    Word(display16::Word::StreamsFormat) = 0x02;
    Word(display16::Word::ColourAdjustShadow) = 0x80C08040;
    sdd::CurrentOverlay.put(sd, 0x1234);
    rec::put<std::uint8_t>(cb(), 0x2B, 0x77);
    chip::clear_access_log();
    StreamsOff(sd);
    const Strings expected = Concat({{"819C=00C00040", "81EC=12345678", "8180=00000000", "8190=01000140", "CR67=00"},
                                     {"CR39=A0", "CR4A=11", "CR4A=22", "CR4A=33", "CR4A=44", "CR39=A5"},
                                     kBackTo1FF,
                                     {"CR92=05"}});
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(CursorColours(), 0x44332211u);
    EXPECT_EQ(Word(display16::Word::StreamsFormat), 0u);
    EXPECT_EQ(Word(display16::Word::ColourAdjustShadow), 0x00C00040u);
    EXPECT_EQ(sdd::CurrentOverlay.get(sd), 0u);
    EXPECT_EQ(rec::get<std::uint8_t>(cb(), 0x2B), 0);
    EXPECT_EQ(CmdBufWord(0x46) & 0x0Eu, 0u);
}

// Switching the streams off clears only bits 18:16 of 0x8190 (the prescale code).
TEST_F(Streams, OffClearsThePrescaleCodeOnly) {
    const struct Case {
        std::uint32_t before, after;
    } cases[] = {{0x010F8140, 0x01088140}, {0xFFFFFFFF, 0xFFF8FFFF}, {0x00070000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.before);
        BeginMode(16);
        StreamsOn(sd);
        chip::set_reg32(0x8190, c.before);
        StreamsOff(sd);
        EXPECT_EQ(Reg(0x8190), c.after);
    }
}

// Streams not on (CR67 bits 2-3 not both set): off stops before the registers.
TEST_F(Streams, OffStopsWhenTheStreamsAreNotOn) {
    BeginMode(16);
    SetCr(0x67, 0x04);
    StreamsOff(sd);
    EXPECT_EQ(Writes(), Strings{});
}

TEST_F(Streams, PanelEnterAndLeaveGolden) {
    BeginMode(16);
    SetPanel(1024, 768, 0x02, 0x10);
    rec::put<std::uint16_t>(cb(), 0x54, 16);
    SetCr(0x90, 0x01);
    SetCr(0x65, 0x02);
    SetSr(0x5D, 0x10);
    SetCr(0x67, 0x0C);
    Word(display16::Word::SavedCrtHorizontalEnd) = 0x1FF;
    SetCr(0x5D, 0x00);
    PanelOverlayEnter(sd);
    EXPECT_EQ(Writes(), Concat({{"SR08=06", "CR90=49", "SR3D=10", "CR67=04", "CR65=C2", "SR5D=12", "8180=02000000",
                                 "81F4=03FF0300"},
                                kBackTo1FF}));
    EXPECT_EQ(PanelMode(), 0x1010u);
    EXPECT_EQ(Word(display16::Word::SavedCr90), 0x01u);
    EXPECT_EQ(Word(display16::Word::SavedCr65), 0x02u);
    EXPECT_EQ(Word(display16::Word::SavedSr5d), 0x10u);

    chip::clear_access_log();
    PanelOverlayLeave(sd);
    EXPECT_EQ(Writes(), (Strings{"SR08=06", "CR67=0C", "CR65=02", "CR90=01", "SR5D=10", "81F4=027F01E0", "SR3D=00",
                                 "8180=05000000"}));
    EXPECT_EQ(PanelMode(), 0x10u);

    chip::clear_access_log();
    PanelOverlayLeave(sd);
    EXPECT_EQ(Writes(), Strings{}) << "no settings to leave";
}

// Enter needs panel expansion and an expansion mode; at 8 bits CR90 gets 0x40 and the primary
// format 0, and SR3D stays.
TEST_F(Streams, PanelEnterConditionsAndEightBits) {
    BeginMode(16);
    SetPanel(1024, 768, 0x00, 0x10);
    PanelOverlayEnter(sd);
    SetPanel(1024, 768, 0x02, 0x00);
    PanelOverlayEnter(sd);
    EXPECT_EQ(Writes(), Strings{});

    SetPanel(1024, 768, 0x02, 0x20);
    rec::put<std::uint16_t>(cb(), 0x54, 8);
    SetCr(0x90, 0x01);
    chip::set_reg32(0x8180, 0xDEAD);
    PanelOverlayEnter(sd);
    EXPECT_EQ(Cr(0x90), 0x41);
    EXPECT_EQ(Sr(0x3D), 0x00);
    EXPECT_EQ(Reg(0x8180), 0u);
}

// The overlay origin from SR58 and SR5A: without the overlay settings ((SR58 >> 1) << 19) | SR5A;
// with them by SR59 bits 6:4.
TEST_F(Streams, PanelOverlayOrigin) {
    struct Case {
        std::uint32_t mode;
        std::uint8_t sr59;
        std::uint32_t width;
        std::uint32_t origin;
    };
    constexpr std::uint32_t kUnchanged = 0xCAFEF00D;
    const Case cases[] = {
        {0x10, 0x00, 640, 0x00800005},     // (0x21 >> 1) << 19 | 5
        {0x1010, 0x40, 640, 0x00440005},   // (0x21 x 2 + 2) << 16 | 5
        {0x1010, 0x60, 640, 0x00840005},   // 0x21 << 18 | 5
        {0x1010, 0x30, 640, 0x00820006},   // ((0x21 >> 1) x 8 + 2) << 16 | (5 + 1)
        {0x1010, 0x30, 800, kUnchanged},
        {0x20, 0x00, 640, kUnchanged},     // no bit 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " " << int(c.sr59) << " " << std::dec << c.width);
        BeginMode(16);
        sdd::ModeWidth.put(sd, c.width);
        SetPanel(1024, 768, 0x02, c.mode);
        SetSr(0x58, 0x21);
        SetSr(0x59, c.sr59);
        SetSr(0x5A, 0x05);
        Word(display16::Word::PanelOrigin) = kUnchanged;
        PanelOverlayOrigin(sd);
        EXPECT_EQ(Word(display16::Word::PanelOrigin), c.origin);
    }
}

// Sizes through the panel: SR59 bits 6:4 scale the width, SR5B bits 7:4 the height, the latter
// only for SR5B of 64 or more or below -112 (as a signed byte).
TEST_F(Streams, PanelScaleSize) {
    struct Case {
        std::uint8_t sr59, sr5b;
        std::uint32_t mode_width;
        std::uint32_t w, h;
    };
    const Case cases[] = {
        {0x30, 0x00, 800, 700 * 8 / 7, 300}, {0x40, 0x40, 800, 700 * 5 / 4, 300 * 5 / 4},
        {0x60, 0x50, 800, 700 * 3 / 2, 300 * 4 / 3}, {0x70, 0x70, 800, 1400, 450},
        {0x00, 0x80, 640, 1400, 600},         {0x00, 0x60, 800, 700, 300},
        {0x00, 0x3F, 800, 700, 300},          {0x00, 0x8F, 800, 700, 600},  // 63: no; -113: yes
        {0x00, 0x90, 800, 700, 300},                                        // -112: no
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.sr59) << " " << int(c.sr5b));
        BeginMode(16);
        sdd::ModeWidth.put(sd, c.mode_width);
        SetPanel(1024, 768, 0x02, 0x10);
        SetSr(0x59, c.sr59);
        SetSr(0x5B, c.sr5b);
        std::uint32_t w = 700, h = 300;
        PanelScaleSize(sd, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    SetPanel(1024, 768, 0x02, 0x20);
    std::uint32_t w = 700, h = 300;
    PanelScaleSize(sd, &w, &h);
    EXPECT_EQ(w, 700u) << "without bit 4 nothing scales";
}

// Positions: scaled with bit 4, moved by the panel origin with bit 4 or 5, each half in 16 bits.
TEST_F(Streams, PanelAdjustPosition) {
    BeginMode(16);
    SetSr(0x59, 0x40);  // x 5/4
    SetSr(0x5B, 0x80);  // y x 2
    Word(display16::Word::PanelOrigin) = (0x0010u << 16) | 0xFFF0u;
    SetPanel(1024, 768, 0x02, 0x10);
    EXPECT_EQ(PanelAdjustPosition(sd, (100u << 16) | 20u), ((125u + 0x10) << 16) | ((40u + 0xFFF0) & 0xFFFF));
    SetPanel(1024, 768, 0x02, 0x20);
    EXPECT_EQ(PanelAdjustPosition(sd, (100u << 16) | 20u), ((100u + 0x10) << 16) | ((20u + 0xFFF0) & 0xFFFF));
    SetPanel(1024, 768, 0x02, 0x00);
    EXPECT_EQ(PanelAdjustPosition(sd, (100u << 16) | 20u), (100u << 16) | 20u);
}

}  // namespace
