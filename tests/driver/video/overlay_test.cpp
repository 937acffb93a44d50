// The overlay: UpdateOverlay's registers, prescale, formats, keys, blending, hiding, the live-video
// takeover and the checks made before anything changes; SetColorKey, SetOverlayPosition,
// SyncSurfaceData and the overlay flip.
#include "driver/core/core_callbacks.h"
#include "driver/video/motion_comp.h"
#include "driver/video/overlay.h"
#include "tests/driver/video/video_fixture.h"

namespace {

constexpr DWORD kOverlay = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
constexpr std::uint32_t kAt = 0x200000;  // where the overlay lies in video memory
const DDPIXELFORMAT kYuy2 = px::FourCC(fourcc::YUY2, 16);

struct Result {
    DWORD handled;
    HRESULT r;
};

class Overlay : public VideoFixture {
protected:
    DDRAWI_DDRAWSURFACE_LCL* primary = nullptr;

    void BeginMode(std::uint32_t bits = 16) {
        setup.bits_per_pixel = bits;
        Begin();
        primary = Placed(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE, 640, 480, 0, 640 * bits / 8);
        StreamsOnNow();
    }
    DDRAWI_DDRAWSURFACE_LCL* Source(DWORD w, DWORD h, const DDPIXELFORMAT& pf, DWORD caps = kOverlay,
                                    std::uint32_t at = kAt) {
        const DWORD bytes = pf.dwRGBBitCount ? pf.dwRGBBitCount / 8 : 2;
        return Placed(caps, w, h, at, static_cast<LONG>((w * bytes + 15) & ~15u), &pf);
    }
    Result Update(DDRAWI_DDRAWSURFACE_LCL* src, RECTL rs, RECTL rd, DWORD flags, DDOVERLAYFX fx = {},
                  DDRAWI_DDRAWSURFACE_LCL* dest = nullptr) {
        DDHAL_UPDATEOVERLAYDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = dest ? dest : primary;
        d.rDest = rd;
        d.lpDDSrcSurface = src;
        d.rSrc = rs;
        d.dwFlags = flags;
        d.overlayFX = fx;
        d.ddRVal = 0x12345678;
        const DWORD h = UpdateOverlay(&d);
        return {h, d.ddRVal};
    }
    Result Show(DDRAWI_DDRAWSURFACE_LCL* src, DWORD flags = 0) {
        const RECTL all{0, 0, src->lpGbl->wWidth, src->lpGbl->wHeight};
        return Update(src, all, all, DDOVER_SHOW | flags);
    }
    // The overlay buffer address a flip sent to the command port (engine register 0xB4).
    std::uint32_t OverlayAddressSent() {
        const auto ports = PortValues();
        for (std::size_t i = 0; i + 1 < ports.size(); ++i)
            if (ports[i] == 0x960100B4) return ports[i + 1];
        ADD_FAILURE() << "no overlay address sent";
        return 0;
    }
    DDRAWI_DDRAWSURFACE_LCL* Current() {
        return reinterpret_cast<DDRAWI_DDRAWSURFACE_LCL*>(static_cast<std::uintptr_t>(sdd::CurrentOverlay.get(sd)));
    }
};

// A YUY2 overlay of 320 x 240 shown at (10, 20) at 640 x 480 (stretched twice each way) with a
// destination key of the 565 desktop.
TEST_F(Overlay, ShownStretchedWithADestinationKey) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(320, 240, kYuy2);
    primary->ddckCKDestOverlay = {0xF81F, 0xF81F};
    const Result r = Update(src, {0, 0, 320, 240}, {10, 20, 650, 500}, DDOVER_SHOW | DDOVER_KEYDEST);
    ASSERT_EQ(r.handled, DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(r.r, DD_OK);
    EXPECT_EQ(Current(), src);
    EXPECT_EQ(Reg(0x81D0), kAt);
    EXPECT_EQ(Reg(0x81F8), 0x000B0015u);       // (10 + 1) << 16 | (20 + 1)
    EXPECT_EQ(Reg(0x81FC), 0x027F01E0u);       // (640 - 1) << 16 | 480
    EXPECT_EQ(Reg(0x8190), 0x81000140u);       // YUV stretched vertically, format 1, code 0, 320
    EXPECT_EQ(Reg(0x8198), 0x4000u);           // (320 << 15) / 640
    EXPECT_EQ(Reg(0x81E0), 0x4000u);           // (240 << 15) / 480
    EXPECT_EQ(Reg(0x81E4), 0u);
    EXPECT_EQ(Reg(0x81E8), 0x80F0u);           // 240 with bit 15
    EXPECT_EQ(Reg(0x81D8), 640u);
    EXPECT_EQ(Reg(0x8208), kAt + 640 * 480);
    EXPECT_EQ(Reg(0x820C), kAt + 640 * 480 + 320 * 240);
    EXPECT_EQ(Reg(0x8218), 320u);
    EXPECT_EQ(Reg(0xFF88), 0u);
    EXPECT_EQ(Reg(0x8184), 0x15F800F8u);       // 565 spread to 888, compare mode 5, enabled
    EXPECT_EQ(Reg(0x8194), 0x00F800F8u);
    EXPECT_EQ(Reg(0x81A0), 0x05000000u);
    EXPECT_EQ(Reg(0x81EC), 0x1FFE1u);
    EXPECT_EQ(sdd::BitsPerPixel.get(sd), 2u);
    EXPECT_EQ(RecordWord(0x3A2), 0u);
    EXPECT_EQ(Word(display16::Word::OverlayOffset), kAt);
    EXPECT_EQ(rec::get<std::uint8_t>(sd, 0x3DE), 1) << "a YUV source";
    EXPECT_EQ(Word(display16::Word::StreamsFormat) & 2u, 2u);
    EXPECT_EQ(CmdBufWord(0x76), 0x000B0015u);
    EXPECT_EQ(CaptureOverlayOffset.load(), kAt);
}

// Prescale: shrinking by 2 to 64 takes the codes 2 to 6 with the width divided by 4 to 64; the
// horizontal factor (f << 15) / dw reads 0xFFFF for 0x10000; beyond 64 times nothing is
// programmed and the runtime is left the call.
TEST_F(Overlay, PrescaleTable) {
    struct Case {
        std::uint32_t sw, dw, code, f;
    };
    const Case cases[] = {
        {19, 10, 0, 19}, {20, 10, 0, 20}, {21, 10, 2, 5},   {40, 10, 2, 10},  {41, 10, 3, 5},
        {80, 10, 3, 10}, {81, 10, 4, 5},  {160, 10, 4, 10}, {161, 10, 5, 5},  {320, 10, 5, 10},
        {321, 10, 6, 5}, {640, 10, 6, 10}, {640, 100, 3, 80},
    };
    BeginMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << " to " << c.dw);
        DDRAWI_DDRAWSURFACE_LCL* src = Source(c.sw, 10, kYuy2);
        const Result r = Update(src, {0, 0, LONG(c.sw), 10}, {0, 0, LONG(c.dw), 10}, DDOVER_SHOW);
        ASSERT_EQ(r.r, DD_OK);
        ASSERT_EQ(r.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(Reg(0x8190), 0x01000000u | (c.code << 16) | c.sw);
        const std::uint32_t factor = (c.f << 15) / c.dw;
        EXPECT_EQ(Reg(0x8198), factor == 0x10000 ? 0xFFFFu : factor);
        sdd::CurrentOverlay.put(sd, 0);
    }
    chip::clear_access_log();
    DDRAWI_DDRAWSURFACE_LCL* wide = Source(650, 10, kYuy2);
    const Result r = Update(wide, {0, 0, 650, 10}, {0, 0, 10, 10}, DDOVER_SHOW);
    EXPECT_EQ(r.handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(r.r, DD_OK);
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    EXPECT_EQ(Current(), nullptr);
}

// Keys by the format of the surface they belong to (destination keys here, one colour each).
TEST_F(Overlay, KeyConversionTable) {
    struct Case {
        const char* what;
        DDPIXELFORMAT pf;
        bool index_option;
        std::uint32_t v;
        HRESULT result;
        std::uint32_t key, high;
    };
    const DDPIXELFORMAT rgb8 = px::Rgb(8, 0, 0, 0);
    const DDPIXELFORMAT other_yuv = px::FourCC(fourcc::DXT1);
    const DDPIXELFORMAT not_rgb = {32, 0, 0, 16, 0, 0, 0, 0};
    const Case cases[] = {
        {"YUY2", kYuy2, false, 0x8010, DD_OK, 0x10008010, 0x8010},
        {"other FourCC", other_yuv, false, 0x8010, DDERR_INVALIDPARAMS, 0, 0},
        {"palette index", px::Pal8, true, 0x21, DD_OK, 0x37000021, 0x21},
        {"palette colour", px::Pal8, false, 0x21, DD_OK, 0x15103454, 0x103454},
        {"RGB 8 bits", rgb8, true, 0x21, DD_OK, 0x15103454, 0x103454},
        {"555 red and blue", px::Rgb555, false, 0x7C1F, DD_OK, 0x14F800F8, 0xF800F8},
        {"555 green", px::Rgb555, false, 0x03E0, DD_OK, 0x1400F800, 0x00F800},
        {"565 green", px::Rgb565, false, 0x07E0, DD_OK, 0x1500FC00, 0x00FC00},
        {"888", px::Rgb888, false, 0x123456, DD_OK, 0x17123456, 0x123456},
        {"24 bits", px::Rgb24, false, 0x123456, DD_OK, 0x17123456, 0x123456},
        {"4444", px::Argb4444, false, 0x0F0F, DDERR_INVALIDPARAMS, 0, 0},
        {"not RGB", not_rgb, false, 0x0F0F, DDERR_INVALIDPARAMS, 0, 0},
    };
    BeginMode();
    display16::palette()[0x21] = 0x00123457;
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdd::OverlayFlags.put(sd, c.index_option ? 0x10 : 0);
        DDRAWI_DDRAWSURFACE_LCL* dest = Placed(DDSCAPS_PRIMARYSURFACE, 640, 480, 0, 1280, &c.pf);
        chip::set_reg32(0x8184, 0xDEAD);
        DDOVERLAYFX fx{};
        fx.dckDestColorkey = {c.v, c.v};
        const Result r = Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, fx, dest);
        EXPECT_EQ(r.r, c.result);
        if (c.result != DD_OK) {
            EXPECT_EQ(Reg(0x8184), 0xDEADu) << "nothing programmed";
            continue;
        }
        EXPECT_EQ(Reg(0x8184), c.key);
        EXPECT_EQ(Reg(0x8194), c.high);
        EXPECT_EQ(Reg(0x81A0), 0x05000000u);
    }
}

// A source key (of the source surface, or the effects' override) blends 0x6000000; a source key
// with a destination key is refused; a destination key must be one colour. Refusals change
// nothing: no register, no current overlay, no record word.
TEST_F(Overlay, KeyRefusalsChangeNothing) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    src->ddckCKSrcOverlay = {0x1234, 0x5678};
    EXPECT_EQ(Show(src, DDOVER_KEYSRC).r, DD_OK);
    EXPECT_EQ(Reg(0x8184), 0x10001234u);
    EXPECT_EQ(Reg(0x8194), 0x5678u);
    EXPECT_EQ(Reg(0x81A0), 0x06000000u);
    DDOVERLAYFX fx{};
    fx.dckSrcColorkey = {0x4321, 0x4321};
    EXPECT_EQ(Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW | DDOVER_KEYSRCOVERRIDE, fx).r, DD_OK);
    EXPECT_EQ(Reg(0x8184), 0x10004321u);

    sdd::CurrentOverlay.put(sd, 0);
    const std::uint32_t bits = sdd::BitsPerPixel.get(sd), start = RecordWord(0x3A2);
    chip::clear_access_log();
    EXPECT_EQ(Show(src, DDOVER_KEYSRC | DDOVER_KEYDEST).r, DDERR_UNSUPPORTED);
    fx.dckDestColorkey = {0x0010, 0x0020};
    EXPECT_EQ(Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, fx).r,
              DDERR_INVALIDPARAMS)
        << "a destination key with a range";
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(sdd::BitsPerPixel.get(sd), bits);
    EXPECT_EQ(RecordWord(0x3A2), start);
}

// Rectangles are checked first: empty, inverted, outside the source surface or wider than the
// window registers hold are refused with nothing changed.
TEST_F(Overlay, RectanglesAreCheckedFirst) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    const struct {
        RECTL rs, rd;
    } cases[] = {
        {{0, 0, 0, 64}, {0, 0, 64, 64}},    {{0, 0, 64, 64}, {10, 10, 10, 20}}, {{20, 0, 10, 64}, {0, 0, 64, 64}},
        {{0, 0, 64, 65}, {0, 0, 64, 64}},   {{-1, 0, 63, 64}, {0, 0, 64, 64}},  {{0, 0, 64, 64}, {0, 0, 2048, 64}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Update(src, c.rs, c.rd, DDOVER_SHOW).r, DDERR_INVALIDPARAMS);
        EXPECT_EQ(Current(), nullptr);
    }
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    EXPECT_EQ(Update(src, {0, 0, 64, 64}, {0, 0, 2047, 64}, DDOVER_SHOW).r, DD_OK) << "2047 fits";
}

// Flags: keys and blending together, or no flag at all, are refused; the engine unavailable is
// unsupported.
TEST_F(Overlay, FlagChecks) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    Result r = Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_KEYSRC | DDOVER_ALPHADEST);
    EXPECT_EQ(r.r, DDERR_INVALIDPARAMS);
    EXPECT_EQ(r.handled, DDHAL_DRIVER_HANDLED);
    r = Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, 0);
    EXPECT_EQ(r.r, DDERR_INVALIDPARAMS);
    EXPECT_EQ(r.handled, DDHAL_DRIVER_NOTHANDLED);
    display16::set_engine_unavailable(true);
    EXPECT_EQ(Show(src).r, DDERR_UNSUPPORTED);
}

// Blending by the first alpha flag: source or destination alpha, or a constant alpha of 1 to 7
// (a zero source constant hides the overlay, a zero destination constant blends nothing).
TEST_F(Overlay, Blending) {
    struct Case {
        DWORD flag;
        DWORD constant;
        std::uint32_t blend;
        bool hidden;
    };
    const Case cases[] = {
        {DDOVER_ALPHASRC, 0, 0x06000000, false},
        {DDOVER_ALPHADEST, 0, 0x05000000, false},
        {DDOVER_ALPHASRCCONSTOVERRIDE, 3, 0x02000000 | (5u << 10), false},
        {DDOVER_ALPHASRCCONSTOVERRIDE, 1, 0x02000000 | (7u << 10), false},
        {DDOVER_ALPHASRCCONSTOVERRIDE, 8, 0x01000000, true},
        {DDOVER_ALPHADESTCONSTOVERRIDE, 5, 0x02000000 | (5u << 10), false},
        {DDOVER_ALPHADESTCONSTOVERRIDE, 8, 0, false},
    };
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flag << " " << c.constant);
        ASSERT_EQ(Show(src).r, DD_OK);
        DDOVERLAYFX fx{};
        fx.dwAlphaSrcConst = fx.dwAlphaDestConst = c.constant;
        EXPECT_EQ(Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, c.flag, fx).r, DD_OK);
        EXPECT_EQ(Reg(0x81A0), c.blend);
        EXPECT_EQ(Current() == nullptr, c.hidden);
    }
}

TEST_F(Overlay, HideOnlyTheCurrentOverlay) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    DDRAWI_DDRAWSURFACE_LCL* other = Source(64, 64, kYuy2);
    ASSERT_EQ(Show(src).r, DD_OK);
    chip::set_reg32(0x81CC, 0xE6);
    chip::set_reg32(0x8190, 0x01070140);
    chip::clear_access_log();
    EXPECT_EQ(Update(other, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_HIDE).r, DD_OK);
    EXPECT_EQ(Writes(), std::vector<std::string>{}) << "not the current overlay";
    EXPECT_EQ(Current(), src);
    EXPECT_EQ(Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_HIDE).r, DD_OK);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"81A0=01000000", "81FC=00090002", "81DC=00000000", "81CC=000000E0",
                                                  "8190=01000140"}));
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(CmdBufWord(0x46) & 0x20u, 0x20u);
}

// One overlay is shown at a time: another ordinary one is refused; a live-video (or codec)
// overlay takes over from an ordinary one, which loses its visible flag; a current live-video
// overlay stays current.
TEST_F(Overlay, LiveVideoTakeover) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* ordinary = Source(64, 64, kYuy2, kOverlay | DDSCAPS_VISIBLE);
    DDRAWI_DDRAWSURFACE_LCL* other = Source(64, 64, kYuy2, kOverlay);
    DDRAWI_DDRAWSURFACE_LCL* live = Source(64, 64, kYuy2, kOverlay | DDSCAPS_LIVEVIDEO, 0x300000);
    DDRAWI_DDRAWSURFACE_LCL* codec = Source(64, 64, kYuy2, kOverlay | DDSCAPS_HWCODEC, 0x340000);
    ASSERT_EQ(Show(ordinary).r, DD_OK);
    EXPECT_EQ(Show(other).r, DDERR_OUTOFCAPS);
    EXPECT_EQ(Current(), ordinary);
    EXPECT_EQ(Show(live).r, DD_OK);
    EXPECT_EQ(Current(), live);
    EXPECT_EQ(ordinary->ddsCaps.dwCaps & DDSCAPS_VISIBLE, 0u);
    EXPECT_EQ(Reg(0x81D0), 0x300000u);
    EXPECT_EQ(Show(ordinary).r, DDERR_OUTOFCAPS);
    EXPECT_EQ(Show(codec).r, DD_OK);
    EXPECT_EQ(Current(), live) << "a live-video overlay stays current";
    EXPECT_EQ(Reg(0x81D0), 0x300000u) << "only the current overlay is programmed";
}

// A live-video overlay shown with a zero source constant alpha while an ordinary overlay is
// current: the live-video source first takes over (the ordinary one loses its visible flag), then
// the zero alpha hides it, taking the overlay off the screen.
TEST_F(Overlay, AZeroSourceAlphaHidesALiveVideoOverlayThatTakesOver) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* ordinary = Source(64, 64, kYuy2, kOverlay | DDSCAPS_VISIBLE);
    DDRAWI_DDRAWSURFACE_LCL* live = Source(64, 64, kYuy2, kOverlay | DDSCAPS_LIVEVIDEO, 0x300000);
    ASSERT_EQ(Show(ordinary).r, DD_OK);
    ASSERT_NE(Reg(0x81FC), 0x90002u);
    DDOVERLAYFX fx{};
    fx.dwAlphaSrcConst = 8;  // AND 7: 0
    EXPECT_EQ(Update(live, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW | DDOVER_ALPHASRCCONSTOVERRIDE, fx).r, DD_OK);
    EXPECT_EQ(ordinary->ddsCaps.dwCaps & DDSCAPS_VISIBLE, 0u);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Reg(0x81FC), 0x90002u);
    EXPECT_EQ(Reg(0x81A0), 0x01000000u);
    EXPECT_EQ(CmdBufWord(0x46) & 0x20u, 0x20u);
}

// A zero source constant alpha hides the overlay only after the update has settled everything
// before the blending: +0x46 bit 5 cleared, the colour adjustment written (from the format the
// stream control holds), the YUV byte, the bytes per pixel, the start offset and the buffer
// offset, the auto-flip buffers, the bandwidth result and the motion-compensation state's bit 3.
// Then the hide: a source that became current is taken off the screen; one that is not current
// is left as it is. Line buffer 200 bytes (400 for YUV), compared value 5 below its limit 10.
TEST_F(Overlay, AZeroSourceAlphaSettlesTheUpdateBeforeItHides) {
    constexpr std::uint32_t kAdjust = 0x84008080;
    const DDPIXELFORMAT mczq = px::FourCC(fourcc::MCZq, 16);
    const struct Case {
        const char* what;
        DDPIXELFORMAT pf;
        DWORD w, h;
        RECTL rs, rd;
        DWORD extra;              // flags besides the zero source constant alpha
        DWORD back_buffers;
        bool mc_yuv_option, mc_bit3_before;
        std::uint32_t format_before;  // bits 26:24 of 0x8190 when the update comes
        // Expected:
        std::uint32_t bytes;      // +0x366
        std::uint8_t yuv;         // +0x3DE
        std::uint32_t start;      // +0x3A2
        bool fits;                // +0x3CA bit 0
        bool mc_bit3;
        bool hidden;
    } cases[] = {
        // 120 x 2 = 240 bytes a line, within twice the buffer; start 2 x 256 + 2 x 4.
        {"YUY2, two back buffers", kYuy2, 128, 64, {4, 2, 124, 64}, {10, 10, 130, 72},
         DDOVER_SHOW | DDOVER_AUTOFLIP, 2, false, false, 1, 2, 1, 520, true, false, true},
        // 240 bytes beyond the 200 of an RGB line.
        {"RGB 565, one back buffer", px::Rgb565, 128, 64, {4, 2, 124, 64}, {10, 10, 130, 72},
         DDOVER_SHOW | DDOVER_AUTOFLIP, 1, false, false, 5, 2, 0, 520, false, false, true},
        // 2 x 384 + 3 x 4 = 780, rounded down to 776; not current (no show): nothing hidden.
        {"RGB 24 bits, not current", px::Rgb24, 128, 64, {4, 2, 124, 64}, {10, 10, 130, 72},
         0, 0, false, false, 1, 3, 0, 776, false, false, false},
        // 2 x 640 >= 720: shown as YUV, the odd top 3 made even: 2 x 1440; 1440 bytes a line.
        {"MCZq as YUV", mczq, 720, 480, {0, 3, 720, 401}, {0, 0, 640, 300},
         DDOVER_SHOW, 0, true, false, 1, 2, 1, 2880, false, true, true},
        // 2 x 300 < 720: 32 bits, one line cut (top 33), tiled: (33 / 16) x (1440 / 128) x 2048.
        {"MCZq shrunk", mczq, 720, 480, {0, 32, 720, 480}, {0, 0, 300, 480},
         DDOVER_SHOW, 0, true, true, 1, 4, 1, 2 * 11 * 2048, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginMode();
        McOverlayState = McState{};
        if (c.mc_bit3_before) McOverlayState.flags |= mcstate::ShownAsYuv;
        SetOptions(c.mc_yuv_option ? opt::MCZqINYUV : 0, c.mc_yuv_option ? 0 : opt::MCZqINYUV);
        sdd::YuvColorAdjust.put(sd, kAdjust);
        Word(display16::Word::ColourAdjustShadow) = 0;
        Word(display16::Word::StreamsFormat) = 0;
        Word(display16::Word::OverlayOffset) = 0xDEAD0;
        sdd::BitsPerPixel.put(sd, 0x58);
        rec::put<std::uint8_t>(sd, 0x3DE, 0x55);
        SetRecordWord(0x3A2, 0xDEAD0);
        SetRecordWord(0x3C2, 0x01);
        SetRecordWord(0x3C6, 0x03);
        SetRecordWord(0x3CA, 0x02);
        rec::put<std::uint16_t>(sd, 0x3D2, 5);
        rec::put<std::uint16_t>(sd, 0x3D8, 200);
        rec::put<std::uint16_t>(sd, 0x3DC, 10);
        rec::put<std::uint32_t>(cb(), 0x46, CmdBufWord(0x46) | 0x20);
        DDRAWI_DDRAWSURFACE_LCL* src = Source(c.w, c.h, c.pf);
        DDRAWI_DDRAWSURFACE_LCL* back1 = Source(c.w, c.h, c.pf, kOverlay, 0x210000);
        DDRAWI_DDRAWSURFACE_LCL* back2 = Source(c.w, c.h, c.pf, kOverlay, 0x220000);
        ddraw::attach(src, back1);
        ddraw::attach(back1, back2);
        src->dwBackBufferCount = c.back_buffers;
        const std::uint32_t control_before = (c.format_before << 24) | 0x70000 | c.w;
        chip::set_reg32(0x8190, control_before);
        chip::set_reg32(0x819C, 0xDEAD);
        chip::set_reg32(0x81CC, 0x0F);
        chip::clear_access_log();

        DDOVERLAYFX fx{};
        fx.dwAlphaSrcConst = 8;  // AND 7: 0
        const Result r = Update(src, c.rs, c.rd, c.extra | DDOVER_ALPHASRCCONSTOVERRIDE, fx);
        EXPECT_EQ(r.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(r.r, DD_OK);

        EXPECT_EQ(sdd::BitsPerPixel.get(sd), c.bytes);
        EXPECT_EQ(rec::get<std::uint8_t>(sd, 0x3DE), c.yuv);
        EXPECT_EQ(Word(display16::Word::StreamsFormat) & 2u, c.pf.dwFlags & DDPF_FOURCC ? 2u : 0u);
        EXPECT_EQ(RecordWord(0x3A2), c.start);
        EXPECT_EQ(Word(display16::Word::OverlayOffset), kAt + c.start);
        EXPECT_EQ(RecordWord(0x3CA), c.fits ? 0x03u : 0x02u);
        EXPECT_EQ((McOverlayState.flags & mcstate::ShownAsYuv) != 0, c.mc_bit3);
        // The adjustment follows the format code the stream control holds: 1 is YUV, 5 is RGB.
        const std::uint32_t adjust = c.format_before == 1 ? kAdjust : 0;
        std::vector<std::string> writes{Hex(0x819C, adjust)};
        if (c.back_buffers >= 1) writes.push_back(Hex(0x81D4, 0x210000 + c.start));
        if (c.back_buffers == 2) writes.push_back(Hex(0x8308, 0x220000 + c.start));
        const std::uint32_t double_buffer = c.back_buffers == 2 ? 0xE6 : c.back_buffers == 1 ? 0x66 : 0x0F;
        if (c.back_buffers >= 1) writes.push_back(Hex(0x81CC, double_buffer));
        if (c.hidden) {
            for (const std::string& w : {Hex(0x81A0, 0x01000000), Hex(0x81FC, 0x90002), Hex(0x81DC, 0),
                                         Hex(0x81CC, double_buffer & 0xF0), Hex(0x8190, control_before & ~0x70000u)})
                writes.push_back(w);
        }
        EXPECT_EQ(Writes(), writes);
        EXPECT_EQ(Current(), nullptr);
        EXPECT_EQ(CmdBufWord(0x46) & 0x20u, c.hidden ? 0x20u : 0u) << "set by the hide only";
    }
    // The motion-compensated sizes of the two MCZq cases, the last one left in place: 300 of 720
    // shown, 480 lines onto 480 (MCZqINYUV adds dh); the surface 720 wide, 446 lines after the cut.
    EXPECT_EQ(RecordWord(0x3BA), (300u << 16) + 480u);
    EXPECT_EQ(RecordWord(0x3BE), (720u << 16) + 446u);
}

// Formats: RGB overlays are never shrunk; +0x366 ends as the bytes per pixel; palettised sources
// and unknown formats are refused.
TEST_F(Overlay, Formats) {
    struct Case {
        DDPIXELFORMAT pf;
        HRESULT result;
        std::uint32_t format, bytes;
    };
    const Case cases[] = {
        {px::Rgb555, DD_OK, 3, 2},  {px::Rgb565, DD_OK, 5, 2}, {px::Rgb24, DD_OK, 6, 3},
        {px::Rgb888, DD_OK, 7, 4},  {px::FourCC(fourcc::UYVY, 16), DD_OK, 0, 2},
        {px::FourCC(fourcc::Y211, 8), DD_OK, 4, 1}, {px::FourCC(fourcc::YV12, 12), DD_OK, 1, 2},
        {px::Argb4444, DDERR_INVALIDPIXELFORMAT, 0, 0}, {px::Pal8, DDERR_INVALIDPIXELFORMAT, 0, 0},
        {px::FourCC(fourcc::DXT1, 4), DDERR_INVALIDPIXELFORMAT, 0, 0},
    };
    BeginMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pf.dwFourCC << " " << c.pf.dwRBitMask);
        sdd::CurrentOverlay.put(sd, 0);
        DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, c.pf);
        EXPECT_EQ(Update(src, {0, 0, 64, 64}, {0, 0, 128, 128}, DDOVER_SHOW).r, c.result);
        if (c.result != DD_OK) continue;
        EXPECT_EQ((Reg(0x8190) >> 24) & 7, c.format);
        EXPECT_EQ(sdd::BitsPerPixel.get(sd), c.bytes);
    }
    DDRAWI_DDRAWSURFACE_LCL* rgb = Source(320, 240, px::Rgb565);
    EXPECT_EQ(Update(rgb, {0, 0, 320, 240}, {0, 0, 160, 120}, DDOVER_SHOW).r, DDERR_UNSUPPORTED);
    EXPECT_EQ(Update(rgb, {0, 0, 320, 240}, {0, 0, 320, 120}, DDOVER_SHOW).r, DDERR_UNSUPPORTED);
}

// The colour adjustment follows the format the update shows: switching from an RGB overlay to a
// YUV one gives the YUV overlay its adjustment at once, and back again takes it away at once.
TEST_F(Overlay, ColourAdjustFollowsTheFormatShown) {
    BeginMode();
    sdd::YuvColorAdjust.put(sd, 0x84008080);
    DDRAWI_DDRAWSURFACE_LCL* rgb = Source(64, 64, px::Rgb565);
    DDRAWI_DDRAWSURFACE_LCL* yuv = Source(64, 64, kYuy2);
    ASSERT_EQ(Show(rgb).r, DD_OK);
    EXPECT_EQ(Reg(0x819C), 0u) << "RGB: no adjustment";
    ASSERT_EQ(Update(rgb, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_HIDE).r, DD_OK);
    ASSERT_EQ(Show(yuv).r, DD_OK);
    EXPECT_EQ(Reg(0x819C), 0x84008080u) << "YUV: the registry's adjustment on the first update";
    ASSERT_EQ(Update(yuv, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_HIDE).r, DD_OK);
    ASSERT_EQ(Show(rgb).r, DD_OK);
    EXPECT_EQ(Reg(0x819C), 0u) << "RGB again: none on the first update";
}

// At 8 bits per pixel without the panel in use the window starts 6 pixels further right; the
// panning offsets are added; CmdBufState +0x76 keeps the start before panning.
TEST_F(Overlay, WindowStartAtEightBitsAndPanning) {
    BeginMode(8);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    ASSERT_EQ(Update(src, {0, 0, 64, 64}, {100, 50, 164, 114}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(Reg(0x81F8), (106u << 16) | 51u);
    SetPanel(640, 480, 0x02, 0);
    ASSERT_EQ(Update(src, {0, 0, 64, 64}, {100, 50, 164, 114}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(Reg(0x81F8), (101u << 16) | 51u) << "the panel in use";
    SetPanel(640, 480, 0x00, 0);
    rec::put<std::uint16_t>(cb(), 0x6E, 5);
    rec::put<std::uint16_t>(cb(), 0x70, 7);
    DDHAL_SETOVERLAYPOSITIONDATA pos{dd, src, primary, 200, 30, 0x1234, nullptr};
    EXPECT_EQ(SetOverlayPosition(&pos), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(pos.ddRVal, DD_OK);
    EXPECT_EQ(CmdBufWord(0x76), (206u << 16) | 31u);
    EXPECT_EQ(Reg(0x81F8), (211u << 16) | 38u);

    SetCr(0x67, 0x00);
    chip::clear_access_log();
    pos.lXPos = 300;
    EXPECT_EQ(SetOverlayPosition(&pos), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(pos.ddRVal, DD_OK);
    EXPECT_EQ(Writes(), std::vector<std::string>{}) << "the streams processor is off";
}

// The window start at the far end of the caller's coordinates: x + 1 (x + 6 at 8 bits per pixel
// without the panel in use) and y + 1 wrap in 32 bits and keep their low 11 bits, in
// SetOverlayPosition (any position) and in UpdateOverlay (a one-pixel window whose right and
// bottom edges are at most 0x7FFFFFFF). No panning, no panel expansion: 0x81F8 and CmdBufState
// +0x76 both hold the start.
struct WindowStartCase {
    const char* what;
    bool set_position;  // SetOverlayPosition, else UpdateOverlay
    std::uint32_t bits;
    bool panel;  // the panel block's byte +6 bit 1
    LONG x, y;
    std::uint32_t start;  // worked out by hand
};
constexpr LONG kMax = 0x7FFFFFFF, kMin = -kMax - 1;
constexpr WindowStartCase kWindowStarts[] = {
    {"position, 16 bits: x + 1 and y + 1 = 0x80000000", true, 16, false, kMax, kMax, 0x00000000},
    {"position, 16 bits: x + 1 and y + 1 = 0x7FFFFFFF", true, 16, false, kMax - 1, kMax - 1, 0x07FF07FF},
    {"position, 16 bits: x + 1 and y + 1 = 0x80000001", true, 16, false, kMin, kMin, 0x00010001},
    {"position, 8 bits: x + 6 = 0x80000005, y + 1 = 1", true, 8, false, kMax, 0, 0x00050001},
    {"position, 8 bits: x + 6 = 0x7FFFFFFF, the last below 2^31", true, 8, false, kMax - 6, 0, 0x07FF0001},
    {"position, 8 bits: x + 6 = 0x80000000, the first at 2^31", true, 8, false, kMax - 5, 0, 0x00000001},
    {"position, 8 bits, panel in use: x + 1 and y + 1 = 0x80000000", true, 8, true, kMax, kMax, 0x00000000},
    {"position, 24 bits: x + 1 = 0x7FFFFFFF, y + 1 = 0x80000000", true, 24, false, kMax - 1, kMax, 0x07FF0000},
    {"position, 32 bits: x + 1 = 0x80000000, y + 1 = 0x7FFFFFFF", true, 32, false, kMax, kMax - 1, 0x000007FF},
    {"update, 8 bits: x + 6 = 0x80000004, y + 1 = 0x7FFFFFFF", false, 8, false, kMax - 1, kMax - 1, 0x000407FF},
    {"update, 8 bits: x + 6 = 0x7FFFFFFF, the last below 2^31", false, 8, false, kMax - 6, 0, 0x07FF0001},
    {"update, 8 bits: x + 6 = 0x80000000, the first at 2^31", false, 8, false, kMax - 5, 0, 0x00000001},
    {"update, 8 bits, panel in use: x + 1 = 0x7FFFFFFF", false, 8, true, kMax - 1, 0, 0x07FF0001},
    {"update, 16 bits: x + 1 and y + 1 = 0x7FFFFFFF", false, 16, false, kMax - 1, kMax - 1, 0x07FF07FF},
    {"update, 32 bits: x + 1 = 0x7FFFFFFF, y + 1 = 6", false, 32, false, kMax - 1, 5, 0x07FF0006},
};

class OverlayWindowStarts : public Overlay, public testing::WithParamInterface<WindowStartCase> {};

TEST_P(OverlayWindowStarts, WrapInElevenBits) {
    const WindowStartCase c = GetParam();
    SCOPED_TRACE(c.what);
    BeginMode(c.bits);
    if (c.panel) SetPanel(640, 480, 0x02, 0);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(2, 2, kYuy2);
    if (c.set_position) {
        DDHAL_SETOVERLAYPOSITIONDATA pos{dd, src, primary, c.x, c.y, 0x1234, nullptr};
        EXPECT_EQ(SetOverlayPosition(&pos), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(pos.ddRVal, DD_OK);
    } else {
        const Result r = Update(src, {0, 0, 1, 1}, {c.x, c.y, c.x + 1, c.y + 1}, DDOVER_SHOW);
        EXPECT_EQ(r.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(r.r, DD_OK);
    }
    EXPECT_EQ(Reg(0x81F8), c.start);
    EXPECT_EQ(CmdBufWord(0x76), c.start);
}
INSTANTIATE_TEST_SUITE_P(Ends, OverlayWindowStarts, testing::ValuesIn(kWindowStarts));

// Bob with interleaved fields doubles the pitch and halves the source; a shrinking prescale code
// with bit 1 and a vertical stretch without bob sets the second vertical constant.
TEST_F(Overlay, BobAndTheSecondVerticalConstant) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(320, 240, kYuy2);
    ASSERT_EQ(Update(src, {0, 0, 320, 240}, {0, 0, 320, 240}, DDOVER_SHOW | DDOVER_INTERLEAVED | DDOVER_BOB).r, DD_OK);
    EXPECT_EQ(Reg(0x81D8), 1280u);
    EXPECT_EQ(Reg(0x81E0), (120u << 15) / 240);
    EXPECT_EQ(Reg(0xFF88), 0x10600000u);
    EXPECT_EQ(Reg(0x81E4), 0u);
    DDRAWI_DDRAWSURFACE_LCL* wide = Source(400, 100, kYuy2);
    sdd::CurrentOverlay.put(sd, 0);
    ASSERT_EQ(Update(wide, {0, 0, 400, 100}, {0, 0, 100, 200}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ((Reg(0x8190) >> 16) & 7, 2u);
    EXPECT_EQ(Reg(0x81E4), 0x7FFF7FFFu);
    EXPECT_EQ(Reg(0x81EC), 0x1FE62u);
    ASSERT_EQ(Update(wide, {0, 0, 400, 100}, {0, 0, 100, 200}, DDOVER_SHOW | DDOVER_BOB).r, DD_OK);
    EXPECT_EQ(Reg(0x81E4), 0u);
}

// Auto-flip programs the back buffers' offsets (start offset added): one back buffer 0x66, two
// 0xE6; other counts and bob are refused.
TEST_F(Overlay, AutoFlip) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* front = Source(64, 64, kYuy2, kOverlay, 0x200000);
    DDRAWI_DDRAWSURFACE_LCL* back1 = Source(64, 64, kYuy2, kOverlay, 0x210000);
    DDRAWI_DDRAWSURFACE_LCL* back2 = Source(64, 64, kYuy2, kOverlay, 0x220000);
    ddraw::attach(front, back1);
    ddraw::attach(back1, back2);
    front->dwBackBufferCount = 2;
    ASSERT_EQ(Update(front, {0, 2, 64, 64}, {0, 0, 64, 62}, DDOVER_SHOW | DDOVER_AUTOFLIP).r, DD_OK);
    const std::uint32_t start = 2 * 128;
    EXPECT_EQ(Reg(0x81D4), 0x210000 + start);
    EXPECT_EQ(Reg(0x8308), 0x220000 + start);
    EXPECT_EQ(Reg(0x81CC), 0xE6u);
    front->dwBackBufferCount = 1;
    ASSERT_EQ(Update(front, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW | DDOVER_AUTOFLIP).r, DD_OK);
    EXPECT_EQ(Reg(0x81CC), 0x66u);
    front->dwBackBufferCount = 3;
    EXPECT_EQ(Update(front, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW | DDOVER_AUTOFLIP).r, DDERR_OUTOFCAPS);
    front->dwBackBufferCount = 1;
    EXPECT_EQ(Update(front, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW | DDOVER_AUTOFLIP | DDOVER_BOB).r,
              DDERR_OUTOFCAPS);
}

// The bandwidth test: bytes = bits x width / 8 (320 for a width of 0) against the line buffer
// (twice for YUV), the compared value below its limit; the result ANDed with the capability mask.
// A wide source cannot wrap into a small line.
TEST_F(Overlay, BandwidthTest) {
    struct Case {
        std::uint32_t bits, width;
        std::uint8_t yuv;
        std::uint16_t compared;
        std::uint32_t mask;
        bool fits;
    };
    const Case cases[] = {
        {16, 640, 0, 5, 3, true},    {16, 641, 0, 5, 3, false},  {16, 1280, 1, 5, 3, true},
        {16, 1281, 1, 5, 3, false},  {16, 640, 0, 9, 3, false},  {16, 640, 0, 8, 3, true},
        {16, 0, 0, 5, 3, true},      {16, 640, 0, 5, 2, false},  {32, 1500, 0, 5, 3, false},
        {32, 65535, 1, 5, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " x " << c.width);
        std::uint8_t block[0x1D] = {};
        rec::put<std::uint32_t>(block, 0x04, c.mask);
        rec::put<std::uint32_t>(block, 0x08, 0x2);
        rec::put<std::uint16_t>(block, 0x10, c.compared);
        rec::put<std::uint16_t>(block, 0x16, 1280);
        rec::put<std::uint16_t>(block, 0x1A, 9);
        rec::put<std::uint8_t>(block, 0x1C, c.yuv);
        CheckOverlayBandwidth(block, 2, c.bits, c.width, 0, 0, 0, 0, 0);
        EXPECT_EQ(rec::get<std::uint32_t>(block, 0x08), (0x2u | (c.fits ? 1u : 0u)) & c.mask);
    }
}

// With the test wanted and its result asking for it, the current overlay's fetch length goes to
// CR92/CR93 (q = 320 x 2 / 8 = 80), and CR85 = 0x11 with the panel in use.
TEST_F(Overlay, FetchLength) {
    BeginMode();
    SetRecordWord(0x3C2, 0x01);
    SetRecordWord(0x3C6, 0x03);
    SetRecordWord(0x3CA, 0x02);
    rec::put<std::uint16_t>(sd, 0x3D8, 1280);
    rec::put<std::uint16_t>(sd, 0x3DC, 10);
    SetCr(0x92, 0x7F);
    SetPanel(640, 480, 0x02, 0);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(320, 240, kYuy2);
    ASSERT_EQ(Show(src).r, DD_OK);
    EXPECT_EQ(RecordWord(0x3CA), 0x03u);
    EXPECT_EQ(Cr(0x93), 0x50);
    EXPECT_EQ(Cr(0x92), 0xF8);
    EXPECT_EQ(Cr(0x85), 0x11);
}

// Panel centring: the window's copies for the display driver, the size less 2 at the mode's width,
// the window clipped to the panel's visible limit.
TEST_F(Overlay, PanelCentringClipsTheWindow) {
    BeginMode();
    SetPanel(640, 480, 0x04, 0x02);
    Word(display16::Word::PanelVisibleLimit) = 400;
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    ASSERT_EQ(Update(src, {0, 0, 64, 64}, {0, 350, 640, 414}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(Word(display16::Word::OverlayWindowStart), (1u << 16) | 351u);
    EXPECT_EQ(Word(display16::Word::OverlayWindowSize), (639u << 16) | 62u) << "64 less 2";
    EXPECT_EQ(Reg(0x81FC), (639u << 16) | (400u - 351u + 2u));
    ASSERT_EQ(Update(src, {0, 0, 64, 64}, {0, 400, 64, 464}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(Reg(0x81F8), 0x7FF07FFu) << "at the limit: off screen";
}

// The horizontal display end that the display driver put back is widened again; a video-port
// source reloads the port's registers; the overlay flip reaches the start offset.
TEST_F(Overlay, DisplayEndVideoPortSourceAndTheOverlayFlip) {
    BeginMode();
    SetCr(0x01, 0x4F);
    SetCr(0x5D, 0x00);
    SetCr(0x5F, 0x00);
    Word(display16::Word::SavedCrtHorizontalEnd) = 0x4F;
    sdd::VideoPortFf30.put(sd, 0x55555555);
    chip::set_reg32(0xFF2C, 0xFFFFFFFF);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2, kOverlay | DDSCAPS_VIDEOPORT | DDSCAPS_VISIBLE);
    ASSERT_EQ(Update(src, {0, 4, 64, 64}, {0, 0, 64, 60}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(Cr(0x01), 0x51);
    EXPECT_EQ(Reg(0xFF30), 0x55555555u);
    EXPECT_EQ(Reg(0xFF2C), 0u);
    EXPECT_EQ(RecordWord(0x3A2), 4u * 128u);

    DDRAWI_DDRAWSURFACE_LCL* next = Source(64, 64, kYuy2, kOverlay, 0x280000);
    chip::clear_commands();
    DDHAL_FLIPDATA flip{dd, src, next, 0, DD_OK, nullptr};
    ASSERT_EQ(Flip(&flip), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(OverlayAddressSent(), 0x280000u + 4u * 128u);
}

// Step by step the display ends: the CRT's (CR01, bit 8 in CR5D bit 1, bits 10:9 in CR5F bits 3:2)
// grows by 2 when it is the saved value and the panel's mode word has no bit 12; the panel's
// (SR61, bit 8 in SR66 bit 1, bits 10:9 in SR66 bits 3:2, behind SR08 = 6) grows by 2 when it is
// its saved value, the mode is as wide as the panel and the panel bit is set, whatever bit 12
// says. Both start at 0x1FF, so 0x201 carries into the high bits.
TEST_F(Overlay, DisplayEndsOfTheCrtAndThePanel) {
    const struct Case {
        const char* what;
        std::uint32_t panel_width;
        std::uint8_t state;
        std::uint32_t mode;
        std::uint32_t saved_panel;
        bool crt, panel;
    } cases[] = {
        {"both widened", 640, 0x02, 0, 0x1FF, true, true},
        {"bit 12 leaves the CRT alone", 640, 0x02, 0x1000, 0x1FF, false, true},
        {"panel wider than the mode", 800, 0x02, 0, 0x1FF, true, false},
        {"no panel bit", 640, 0x00, 0, 0x1FF, true, false},
        {"panel end not the saved one", 640, 0x02, 0, 0x1FD, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginMode();
        SetPanel(c.panel_width, 480, c.state, c.mode);
        SetCr(0x01, 0xFF);
        SetCr(0x5D, 0x02);
        SetCr(0x5F, 0x30);
        SetSr(0x61, 0xFF);
        SetSr(0x66, 0x12);
        SetSr(0x08, 0x00);
        Word(display16::Word::SavedCrtHorizontalEnd) = 0x1FF;
        Word(display16::Word::SavedPanelHorizontal) = c.saved_panel;
        DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
        ASSERT_EQ(Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_SHOW).r, DD_OK);
        EXPECT_EQ(Cr(0x01), c.crt ? 0x01 : 0xFF);
        EXPECT_EQ(Cr(0x5D), c.crt ? 0x00 : 0x02);
        EXPECT_EQ(Cr(0x5F), c.crt ? 0x34 : 0x30);
        EXPECT_EQ(Sr(0x61), c.panel ? 0x01 : 0xFF);
        EXPECT_EQ(Sr(0x66), c.panel ? 0x14 : 0x12);
    }
}

// UpdateOverlay first waits for the scan line to lie between the mode height - 2 and the mode
// height (register 0x48C08, bits 10:0), by mode: first read at line 0 or at h - 3 it ends at
// h - 2, at h - 2 or h it ends there at once, at h + 1 it ends at h - 2 of the next frame. A line
// lasts 2 us; each multimedia-clock reading moves the clock 1 us (two readings, one line, come
// before the first look at the scan line).
TEST_F(Overlay, ScanLineWindowByMode) {
    for (const std::uint32_t h : {480u, 600u, 768u}) {
        for (const std::uint32_t first : {1u, h - 3, h - 2, h, h + 1}) {
            SCOPED_TRACE(testing::Message() << "height " << h << ", first at line " << first);
            setup.width = h * 4 / 3;
            setup.height = h;
            BeginMode();
            const std::uint32_t lines = h + 45;
            chip::vga_set_timing({2 * lines, lines, h, h + 10, h + 12});
            DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
            const std::uint64_t frame = 2 * lines, now = win32::clock_now_us();
            win32::clock_advance_us((now / frame + 1) * frame + 2 * (first - 1) - now);
            chip::clear_access_log();
            Update(src, {0, 0, 64, 64}, {0, 0, 64, 64}, DDOVER_HIDE);
            std::vector<std::uint32_t> seen;
            for (const chip::Access& a : chip::access_log())
                if (a.kind == chip::AccessKind::MmioRead && a.address == 0x48C08) seen.push_back(a.value & 0x7FF);
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), first);
            EXPECT_EQ(seen.back(), first == h - 2 || first == h ? first : h - 2);
            for (std::size_t i = 0; i + 1 < seen.size(); ++i)
                ASSERT_TRUE(seen[i] + 2 < h || seen[i] > h) << "line " << seen[i] << " would have ended the wait";
        }
    }
}

// Under the per-application bit 1 the rectangles are kept on the surface and the surface is
// unlocked (which draws it onto the screen at (8, 8) through the 3D engine, one band) and flipped
// to itself.
TEST_F(Overlay, UnlockAndFlipForTheApplicationRule) {
    BeginMode();
    sdd::AppCompatFlags.set_bits(sd, 0x2);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2, kOverlay | DDSCAPS_VISIBLE);
    chip::clear_commands();
    ASSERT_EQ(Update(src, {0, 0, 64, 64}, {8, 8, 72, 72}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(src->rcOverlayDest.left, 8);
    EXPECT_EQ(src->rcOverlaySrc.right, 64);
    std::vector<std::uint32_t> positions;
    const auto ports = PortValues();
    for (std::size_t i = 0; i + 1 < ports.size(); ++i)
        if (ports[i] == 0x960100D0) positions.push_back(ports[i + 1]);
    EXPECT_EQ(positions, std::vector<std::uint32_t>{0x00080008});
    EXPECT_EQ(OverlayAddressSent(), kAt) << "flipped to itself";
}

TEST_F(Overlay, SyncSurfaceData) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    SetRecordWord(0x3A2, 0x300);
    DDHAL_SYNCSURFACEDATA d{};
    d.lpDD = dd;
    d.lpDDSurface = src;
    d.ddRVal = 0x1234;
    EXPECT_EQ(SyncSurfaceData(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.dwSurfaceOffset, kAt);
    EXPECT_EQ(d.dwOverlayOffset, kAt + 0x300);
    EXPECT_EQ(d.ddRVal, 0x1234) << "left alone";
}

// A source stretched vertically (dh > sh) with prescale code 0: without panel centring the
// accumulator start gets bit 15; with it the start loses 1 while the window is not as wide as the
// mode (640). A 64 x 64 YUY2 source.
TEST_F(Overlay, AccumulatorStartOfAStretchedSource) {
    BeginMode();
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 64, kYuy2);
    const struct Case {
        const char* what;
        std::uint8_t panel_state;
        LONG dw, dh;
        std::uint32_t accumulator;
    } cases[] = {
        {"centring, 639 wide, stretched", 0x04, 639, 65, 63},
        {"centring, as wide as the mode", 0x04, 640, 65, 64},
        {"centring, 639 wide, not stretched", 0x04, 639, 64, 64},
        {"no centring, stretched", 0x00, 639, 65, 0x8000 | 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPanel(640, 480, c.panel_state, 0);
        ASSERT_EQ(Update(src, {0, 0, 64, 64}, {0, 0, c.dw, c.dh}, DDOVER_SHOW).r, DD_OK);
        EXPECT_EQ(Reg(0x81E8), c.accumulator);
    }
}

// The stride of a motion-compensated source shown from its tiled picture (state bit 3 clear: not
// shown as YUV): under MCZqINYUV the state keeps (width word << 16) - 0x7F788000, without the
// option 0x81D8 gets (width word + 0x8087) << 16; shown as YUV the state keeps the pitch (128).
// Width word 64; a 64 x 16 source shown 31 (2 x 31 < 64) or 32 wide.
TEST_F(Overlay, StrideOfAMotionCompensatedSource) {
    BeginMode();
    const DDPIXELFORMAT mczq = px::FourCC(fourcc::MCZq, 16);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(64, 16, mczq);
    const struct Case {
        const char* what;
        bool in_yuv;
        LONG dw;
        std::uint32_t stride;  // the state's under MCZqINYUV, else 0x81D8
    } cases[] = {
        {"MCZqINYUV, not shown as YUV", true, 31, (64u << 16) - 0x7F788000u},
        {"MCZqINYUV, shown as YUV", true, 32, 128},
        {"without MCZqINYUV", false, 31, (64u + 0x8087u) << 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOptions(c.in_yuv ? opt::MCZqINYUV : 0, c.in_yuv ? 0 : opt::MCZqINYUV);
        McOverlayState = McState{};
        McOverlayState.width_word = 64;
        chip::set_reg32(0x81D8, 0xDEAD);
        ASSERT_EQ(Update(src, {0, 0, 64, 16}, {0, 0, c.dw, 16}, DDOVER_SHOW).r, DD_OK);
        EXPECT_EQ(c.in_yuv ? McOverlayState.stride : Reg(0x81D8), c.stride);
        if (c.in_yuv) {
            EXPECT_EQ(Reg(0x81D8), 0xDEADu) << "left to the pictures";
        }
    }
}

// Motion-compensated sources: under MCZqINYUV, shown as YUV (2 dw >= sw), the registers' values
// stay with the pictures; without the option a larger source is clamped and shown as RGB 565.
TEST_F(Overlay, MotionCompensatedSources) {
    BeginMode();
    const DDPIXELFORMAT mczq = px::FourCC(fourcc::MCZq, 16);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(720, 480, mczq);
    SetOptions(opt::MCZqINYUV);
    chip::set_reg32(0x81D0, 0xDEAD);
    ASSERT_EQ(Update(src, {0, 0, 720, 480}, {0, 0, 640, 480}, DDOVER_SHOW).r, DD_OK);
    EXPECT_NE(McOverlayState.flags & mcstate::ShownAsYuv, 0u);
    EXPECT_NE(McOverlayState.flags & mcstate::OverlayValues, 0u);
    EXPECT_EQ(Reg(0x81D0), 0xDEADu) << "the pictures program the overlay";
    EXPECT_EQ(McOverlayState.stream_control, 0x010002D0u);
    EXPECT_EQ(McOverlayState.window_size, 0x027F01E0u);
    EXPECT_EQ(McOverlayState.stride, 1440u);
    // An even top keeps its 480 lines: not above the 480 shown, so dh is added.
    EXPECT_EQ(RecordWord(0x3BA), (640u << 16) + 480u);
    EXPECT_EQ(RecordWord(0x3BE), (720u << 16) + 480u);
    EXPECT_EQ(Reg(0x81EC), 0x1FE61u);
    // An odd top is made even and the source grows by the line: lines 2-400 (399) onto 300.
    ASSERT_EQ(Update(src, {0, 3, 720, 401}, {0, 0, 640, 300}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(McOverlayState.source_top, 2u);
    EXPECT_EQ(RecordWord(0x3BA), (640u << 16) + 480u * 300u / 399u);
    EXPECT_EQ(RecordWord(0x3BE), (720u << 16) + 480u);

    SetOptions(0, opt::MCZqINYUV);
    McOverlayState = McState{};
    sdd::CurrentOverlay.put(sd, 0);
    ASSERT_EQ(Update(src, {0, 0, 720, 480}, {0, 0, 360, 240}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(Reg(0x8190), 0x050002D0u) << "format 5, no prescale, the width before the clamp";
    EXPECT_EQ(Reg(0x8198), 0xFFFFu);  // (720 << 15) / 360
    EXPECT_EQ(Reg(0x81E0), 0x8000u);  // clamped to 240 lines
    EXPECT_EQ(Reg(0x81D8), 0x80870000u);
    EXPECT_EQ(RecordWord(0x3BA), (360u << 16) + 480u * 240u / 478u);
    EXPECT_EQ(RecordWord(0x3BE), (720u << 16) + 480u);

    // Two source lines lose both to the cut, shrunk sideways: the origin keeps its line (no
    // division by the empty height).
    sdd::CurrentOverlay.put(sd, 0);
    ASSERT_EQ(Update(src, {0, 32, 720, 34}, {0, 0, 360, 240}, DDOVER_SHOW).r, DD_OK);
    EXPECT_EQ(Reg(0x81E0), 0u) << "no lines";
    EXPECT_EQ(RecordWord(0x3A2), (33u / 16u) * (1440u / 128u) * 2048u) << "tiled start of line 33";
}

// SetColorKey: overlay keys only, converted for the format (8-bit keys as indices under the
// index option also for RGB 8 bits), written while the streams processor is on.
TEST_F(Overlay, SetColorKey) {
    BeginMode();
    display16::palette()[0x21] = 0x00123457;
    struct Case {
        const char* what;
        DDPIXELFORMAT pf;
        DWORD flags;
        bool index_option;
        std::uint32_t v, h;
        HRESULT result;
        std::uint32_t key, high, blend;
    };
    const DDPIXELFORMAT rgb8 = px::Rgb(8, 0, 0, 0);
    const Case cases[] = {
        {"YUY2", kYuy2, DDCKEY_DESTOVERLAY, false, 0x10, 0x20, DD_OK, 0x10000010, 0x20, 0x05000000},
        {"index", px::Pal8, DDCKEY_DESTOVERLAY, true, 0x21, 0x22, DD_OK, 0x37000021, 0x22, 0x05000000},
        {"RGB 8 index", rgb8, DDCKEY_SRCOVERLAY, true, 0x21, 0x22, DD_OK, 0x37000021, 0x22, 0x06000000},
        {"colour", px::Pal8, DDCKEY_DESTOVERLAY, false, 0x21, 0x99, DD_OK, 0x15103454, 0x103454, 0x05000000},
        {"555", px::Rgb555, DDCKEY_DESTOVERLAY, false, 0x7C1F, 0x7FFF, DD_OK, 0x14F800F8, 0xF8F8F8, 0x05000000},
        {"565", px::Rgb565, DDCKEY_SRCOVERLAY, false, 0xF800, 0xFFFF, DD_OK, 0x15F80000, 0xF8FCF8, 0x06000000},
        {"888", px::Rgb888, DDCKEY_DESTOVERLAY, false, 0x123456, 0x123457, DD_OK, 0x17123456, 0x123457, 0x05000000},
        {"DXT1", px::FourCC(fourcc::DXT1), DDCKEY_DESTOVERLAY, false, 1, 1, DDERR_UNSUPPORTED, 0, 0, 0},
        {"4444", px::Argb4444, DDCKEY_DESTOVERLAY, false, 1, 1, DDERR_UNSUPPORTED, 0, 0, 0},
        {"both", px::Rgb565, DDCKEY_DESTOVERLAY | DDCKEY_SRCOVERLAY, false, 1, 1, DDERR_UNSUPPORTED, 0, 0, 0},
        {"neither", px::Rgb565, DDCKEY_DESTBLT, false, 1, 1, DDERR_UNSUPPORTED, 0, 0, 0},
        {"blit key", px::Rgb565, DDCKEY_SRCBLT, false, 1, 1, DD_OK, 0, 0, 0},
        {"blit key, colour space", px::Rgb565, DDCKEY_SRCBLT | DDCKEY_COLORSPACE, false, 1, 1, DDERR_UNSUPPORTED, 0,
         0, 0},
        {"blit key, YUV", kYuy2, DDCKEY_SRCBLT, false, 1, 1, DDERR_UNSUPPORTED, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdd::OverlayFlags.put(sd, c.index_option ? 0x10 : 0);
        DDRAWI_DDRAWSURFACE_LCL* s = Source(64, 64, c.pf);
        chip::set_reg32(0x8184, 0xDEAD);
        DDHAL_SETCOLORKEYDATA d{dd, s, c.flags, {c.v, c.h}, 0x1234, nullptr};
        EXPECT_EQ(SetColorKey(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, c.result);
        if (!c.blend) {
            EXPECT_EQ(Reg(0x8184), 0xDEADu);
            continue;
        }
        EXPECT_EQ(Reg(0x8184), c.key);
        EXPECT_EQ(Reg(0x8194), c.high);
        EXPECT_EQ(Reg(0x81A0), c.blend);
        EXPECT_EQ(Word(display16::Word::OverlayBlend), c.blend);
    }
    SetCr(0x67, 0);
    chip::set_reg32(0x8184, 0xDEAD);
    DDHAL_SETCOLORKEYDATA off{dd, Source(64, 64, kYuy2), DDCKEY_DESTOVERLAY, {1, 1}, 0x1234, nullptr};
    EXPECT_EQ(SetColorKey(&off), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(off.ddRVal, DD_OK);
    EXPECT_EQ(Reg(0x8184), 0xDEADu) << "the streams processor is off";
}

}  // namespace
