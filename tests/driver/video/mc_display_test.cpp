// Showing motion-compensated pictures: the overlay registers of the YUV path for frames and for
// fields (the bob settings), and the composite's passes into the display buffer and on into the
// panel-expansion buffer.
#include "tests/driver/video/mc_fixture.h"

namespace {

class McYuvDisplay : public McFixture {
protected:
    void SetUp() override {
        McFixture::SetUp();
        BeginMc(opt::MCZqINYUV);
        ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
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
    sdd::McShownSize.put(sd, (200u << 16) | 100);
    mci::CompositeSurface.put(Record(), 1);
    chip::clear_commands();
    McComposite(sd);
    const std::vector<std::uint32_t> quad = From(0x800600CC);
    ASSERT_GE(quad.size(), 37u);
    EXPECT_EQ(std::vector<std::uint32_t>(quad.begin(), quad.begin() + 37), QuadWords(64, 74, 64.5f, 16.5f));
}

}  // namespace
