// Colour controls: the register codes mapped to DirectDraw's scales and back, and the get and set
// requests with the register they leave.
#include "driver/video/color_adjust.h"
#include "tests/driver/video/video_fixture.h"

namespace {

// A colour-adjust register value with colour components u (bits 20:16) and v (bits 28:24).
constexpr std::uint32_t Uv(int u, int v) {
    return ((static_cast<std::uint32_t>(v) & 0x1F) << 24) | ((static_cast<std::uint32_t>(u) & 0x1F) << 16);
}

TEST(ColourMaps, RegisterToValue) {
    // Brightness codes: 0..128 onto 0..750, 128..255 onto 750..10000.
    const std::pair<std::uint32_t, std::int32_t> brightness[] = {
        {0, 0}, {64, 375}, {127, 744}, {128, 750}, {129, 822}, {255, 10000},
    };
    for (auto [code, value] : brightness) EXPECT_EQ(BrightnessFromReg(code), value) << code;
    // Contrast codes (bits 12:8): 0..16 onto 0..10000, 16..31 onto 10000..20000.
    const std::pair<std::uint32_t, std::int32_t> contrast[] = {
        {0, 0}, {8, 5000}, {15, 9375}, {16, 10000}, {17, 10666}, {31, 20000},
    };
    for (auto [code, value] : contrast) EXPECT_EQ(ContrastFromReg(code << 8), value) << code;
    // Saturation: the length of (u, v) rounded, 0..8 onto 0..10000, 8..15 onto 10000..20000.
    struct Uvs {
        int u, v;
        std::int32_t saturation, hue;
    };
    const Uvs uvs[] = {
        {4, 0, 5000, 0},     {8, 0, 10000, 0},   {9, 0, 11428, 0},    {1, 1, 1250, 45},   {2, 3, 5000, 56},
        {0, 4, 5000, 90},    {-4, 0, 5000, 180}, {0, -4, 5000, -90},  {-3, -3, 5000, -135}, {3, 1, 3750, 18},
        {2, 1, 2500, 27},    {0, 0, 0, 0},
    };
    for (const Uvs& c : uvs) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        EXPECT_EQ(SaturationFromReg(Uv(c.u, c.v)), c.saturation);
        EXPECT_EQ(HueFromReg(Uv(c.u, c.v)), c.hue);
    }
}

TEST(ColourMaps, ValueToRegister) {
    struct Bc {
        std::int32_t brightness, contrast;
        std::uint32_t reg;
    };
    const Bc bc[] = {
        {750, 10000, 0x1080}, {0, 0, 0x0000},      {10000, 20000, 0x1FFF}, {749, 9999, 0x0F7F},
        {751, 10001, 0x1080}, {375, 5000, 0x0840}, {-5, 30000, 0x1F00},    {20000, -1, 0x00FF},
    };
    for (const Bc& c : bc) EXPECT_EQ(BrightContrastToReg(c.brightness, c.contrast), c.reg) << c.brightness;
    struct Hs {
        std::int32_t hue, saturation;
        std::uint32_t reg;
    };
    const Hs hs[] = {
        {0, 5000, Uv(4, 0)},    {90, 10000, Uv(0, 8)},   {180, 10000, Uv(-8, 0)}, {-90, 10000, Uv(0, -8)},
        {45, 20000, Uv(11, 11)}, {0, 10001, Uv(8, 0)},   {0, 9999, Uv(7, 0)},     {0, -3, 0},
        {60, 10000, Uv(4, 7)},
    };
    for (const Hs& c : hs) EXPECT_EQ(HueSatToReg(c.hue, c.saturation), c.reg) << c.hue << " " << c.saturation;
}

// The breakpoints survive the way there and back, both ways.
TEST(ColourMaps, BreakpointsBothWays) {
    for (std::uint32_t code : {0u, 128u, 255u}) EXPECT_EQ(BrightContrastToReg(BrightnessFromReg(code), 10000) & 0xFF, code);
    for (std::uint32_t code : {0u, 16u, 31u}) EXPECT_EQ((BrightContrastToReg(750, ContrastFromReg(code << 8)) >> 8) & 0x1F, code);
    for (std::int32_t v : {0, 750, 10000}) EXPECT_EQ(BrightnessFromReg(BrightContrastToReg(v, 10000)), v);
    for (std::int32_t v : {0, 10000, 20000}) EXPECT_EQ(ContrastFromReg(BrightContrastToReg(750, v)), v);
    for (std::int32_t v : {0, 10000, 20000}) EXPECT_EQ(SaturationFromReg(HueSatToReg(0, v)), v);
    for (std::int32_t h : {-90, 0, 90, 180}) EXPECT_EQ(HueFromReg(HueSatToReg(h, 10000)), h);
}

class ColourControl : public VideoFixture {
protected:
    HRESULT Call(DWORD request, DDCOLORCONTROL* c) {
        DDHAL_COLORCONTROLDATA d{dd, nullptr, c, request, 0x1234, nullptr};
        EXPECT_EQ(ColorControl(&d), DDHAL_DRIVER_HANDLED);
        return d.ddRVal;
    }
    std::uint32_t& FormatWord() { return Word(display16::Word::StreamsFormat); }
    std::uint32_t& Shadow() { return Word(display16::Word::ColourAdjustShadow); }
};

// A get request reports the values of the register copy, taken from YUVColorAdjust while it is 0;
// once an application has set values they stand.
TEST_F(ColourControl, Get) {
    Begin();
    sdd::YuvColorAdjust.put(sd, 0x840090FF);  // brightness 0xFF, contrast 16, u 0, v 4
    DDCOLORCONTROL c{};
    EXPECT_EQ(Call(DDRAWI_GETCOLOR, &c), DD_OK);
    EXPECT_EQ(c.dwFlags, 15u);
    EXPECT_EQ(c.lBrightness, 10000);
    EXPECT_EQ(c.lContrast, 10000);
    EXPECT_EQ(c.lSaturation, 5000);
    EXPECT_EQ(c.lHue, 90);
    EXPECT_EQ(Shadow(), 0x840090FFu);

    FormatWord() |= 0x80000000;
    Shadow() = 0;
    sdd::OverlayBrightness.put(sd, 1234);
    EXPECT_EQ(Call(DDRAWI_GETCOLOR, &c), DD_OK);
    EXPECT_EQ(c.lBrightness, 1234) << "the application's value stands";
    EXPECT_EQ(Call(0, &c), DDERR_INVALIDPARAMS);
}

// A set request takes the values given, marks them as the application's and writes the register
// for a YUV overlay (neutral halves 0); an RGB overlay always gets 0.
TEST_F(ColourControl, Set) {
    Begin();
    chip::set_reg32(0x8190, 0x01000140);  // a YUV overlay (format 1)
    DDCOLORCONTROL c{};
    c.dwFlags = DDCOLOR_HUE;
    c.lHue = 90;
    c.lBrightness = 1;  // not given
    EXPECT_EQ(Call(DDRAWI_SETCOLOR, &c), DD_OK);
    EXPECT_EQ(FormatWord() & 0x80000000u, 0x80000000u);
    EXPECT_EQ(static_cast<std::int32_t>(sdd::OverlayBrightness.get(sd)), 750);
    EXPECT_EQ(static_cast<std::int32_t>(sdd::OverlayHue.get(sd)), 90);
    EXPECT_EQ(Reg(0x819C), 0x88000000u);  // neutral brightness and contrast: low half 0
    EXPECT_EQ(Shadow(), 0x88000000u);

    c.dwFlags = DDCOLOR_HUE | DDCOLOR_SATURATION | DDCOLOR_BRIGHTNESS | DDCOLOR_CONTRAST;
    c.lHue = 0;
    c.lSaturation = 5000;
    c.lBrightness = 375;
    c.lContrast = 5000;
    EXPECT_EQ(Call(DDRAWI_SETCOLOR, &c), DD_OK);
    EXPECT_EQ(Reg(0x819C), 0x80048840u);

    c.lSaturation = 10000;
    c.lBrightness = 750;
    c.lContrast = 10000;
    EXPECT_EQ(Call(DDRAWI_SETCOLOR, &c), DD_OK);
    EXPECT_EQ(Reg(0x819C), 0u) << "all neutral";

    for (std::uint32_t format : {3u, 5u, 6u, 7u}) {
        chip::set_reg32(0x8190, format << 24);
        c.lSaturation = 5000;
        EXPECT_EQ(Call(DDRAWI_SETCOLOR, &c), DD_OK);
        EXPECT_EQ(Reg(0x819C), 0u) << "RGB format " << format;
    }
}

// Without an application's values the register is the copy, taken from YUVColorAdjust while it
// is 0, for YUV overlays; RGB overlays get 0.
TEST_F(ColourControl, WriteWithoutApplicationValues) {
    Begin();
    sdd::YuvColorAdjust.put(sd, 0x84008080);
    chip::set_reg32(0x8190, 0x04000000);
    WriteColorAdjust(sd);
    EXPECT_EQ(Shadow(), 0x84008080u);
    EXPECT_EQ(Reg(0x819C), 0x84008080u);
    chip::set_reg32(0x8190, 0x07000000);
    WriteColorAdjust(sd);
    EXPECT_EQ(Reg(0x819C), 0u);
}

}  // namespace
