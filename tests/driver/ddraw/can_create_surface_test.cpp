/*
 * Checks the driver's CanCreateSurface verdicts by building a 64x64 request with the fixture's
 * Request, passing it in a DDHAL_CANCREATESURFACEDATA, and comparing the ddRVal it returns. For
 * some formats the test also compares the bit count the driver writes back into the request. The
 * first test crosses surface kinds with pixel formats. The second changes options and record
 * fields after Begin to show each one changes a verdict. The third resets the registry and
 * hardware flags before each Begin, so listed application names and capture flags decide the
 * result. Begin must run before Ask, because Ask passes dd, which is null until Begin sets it.
 */
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

class CanCreate : public DdrawFixture {
protected:
    // Sends one request and returns the verdict, which is only in ddRVal; the call itself must
    // report DDHAL_DRIVER_HANDLED. The third field, bIsDifferentPixelFormat, is 1 exactly when a
    // format is given, matching the DDSD_PIXELFORMAT bit Request sets. ddRVal starts as
    // 0x12345678, a value no case expects, so a verdict the driver never writes fails instead of
    // reading as DD_OK.
    HRESULT Ask(DWORD caps, const DDPIXELFORMAT* pf, DDPIXELFORMAT* after = nullptr) {
        DDSURFACEDESC desc = Request(caps, 64, 64, pf);
        DDHAL_CANCREATESURFACEDATA data{dd, &desc, pf ? 1u : 0u, 0x12345678, nullptr};
        EXPECT_EQ(CanCreateSurface(&data), DDHAL_DRIVER_HANDLED);
        // The format is copied after the call because the driver may rewrite the request's bit
        // count, as the "bit count set" rows expect.
        if (after) *after = desc.ddpfPixelFormat;
        return data.ddRVal;
    }
};

constexpr DWORD kOverlay = DDSCAPS_OVERLAY;
constexpr DWORD kTexture = DDSCAPS_TEXTURE;
constexpr DWORD kZ = DDSCAPS_ZBUFFER;
// A plain surface counts as a video-memory request only with both bits set; the two VBID rows
// differ by DDSCAPS_VIDEOMEMORY alone.
constexpr DWORD kPlainVideo = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;

}  // namespace

TEST_F(CanCreate, VerdictsByKindAndFormat) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2), uyvy = px::FourCC(fourcc::UYVY), yv12 = px::FourCC(fourcc::YV12);
    const DDPIXELFORMAT mczq = px::FourCC(fourcc::MCZq), vbid = px::FourCC(fourcc::VBID);
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1), dxt5 = px::FourCC(fourcc::DXT5), zqtc = px::FourCC(fourcc::ZQTC);
    // Fields in order are size, flags, FourCC, bit count, then masks: a 16-bit count with no
    // flags, so it is neither RGB nor FourCC.
    const DDPIXELFORMAT no_kind = {32, 0, 0, 16, 0, 0, 0, 0};
    // The blue mask 0x1E differs from Rgb555's 0x1F in its low bit only, so this 16-bit RGB format
    // matches neither Rgb555 nor Rgb565.
    const DDPIXELFORMAT rgb16_other = px::Rgb(16, 0x7C00, 0x3E0, 0x1E);
    // Rgb888 with its red and blue masks swapped.
    const DDPIXELFORMAT rgb32_other = px::Rgb(32, 0xFF, 0xFF00, 0xFF0000);
    const DDPIXELFORMAT rgb8 = px::Rgb(8, 0xE0, 0x1C, 0x3);
    // RGB with every mask zero; a Z-buffer request accepts the 16-bit one and refuses the 24-bit
    // one.
    const DDPIXELFORMAT rgb_z16 = px::Rgb(16, 0, 0, 0), rgb_z24 = px::Rgb(24, 0, 0, 0);
    const DDPIXELFORMAT z16 = px::Z(16), z24 = px::Z(24), z32 = px::Z(32);
    const DDPIXELFORMAT stencil16 = px::Stencil(16), stencil32 = px::Stencil(32);
    // When pf is null, Request sets no DDSD_PIXELFORMAT and Ask passes 0 as the different-format
    // flag.
    const struct Case {
        const char* what;
        DWORD caps;
        const DDPIXELFORMAT* pf;  // null: the primary's format
        HRESULT expected;
        DWORD bits_after;  // 0: unchanged
    } cases[] = {
        {"overlay YUY2 (bit count set)", kOverlay, &yuy2, DD_OK, 16},
        {"overlay UYVY (bit count set)", kOverlay, &uyvy, DD_OK, 16},
        {"overlay MCZq", kOverlay, &mczq, DD_OK, 0},
        {"overlay MCZq complex", kOverlay | DDSCAPS_COMPLEX, &mczq, DDERR_INVALIDCAPS, 0},
        {"overlay MCZq flip", kOverlay | DDSCAPS_FLIP, &mczq, DDERR_INVALIDCAPS, 0},
        {"overlay other FourCC", kOverlay, &yv12, DDERR_INVALIDPIXELFORMAT, 0},
        {"overlay palettised", kOverlay, &px::Pal8, DDERR_INVALIDPIXELFORMAT, 0},
        {"overlay neither RGB nor FourCC", kOverlay, &no_kind, DDERR_INVALIDPIXELFORMAT, 0},
        {"overlay 555", kOverlay, &px::Rgb555, DD_OK, 0},
        {"overlay 565", kOverlay, &px::Rgb565, DD_OK, 0},
        {"overlay 888", kOverlay, &px::Rgb888, DD_OK, 0},
        {"overlay other 16-bit RGB goes on", kOverlay, &rgb16_other, DD_OK, 0},
        {"overlay other 16-bit RGB non-local", kOverlay | DDSCAPS_NONLOCALVIDMEM, &rgb16_other, DDERR_OUTOFVIDEOMEMORY, 0},
        {"overlay other 32-bit RGB goes on", kOverlay, &rgb32_other, DD_OK, 0},
        {"overlay 24-bit RGB", kOverlay, &px::Rgb24, DDERR_INVALIDPIXELFORMAT, 0},
        {"alpha 555", DDSCAPS_ALPHA, &px::Rgb555, DD_OK, 0},
        {"alpha 565", DDSCAPS_ALPHA, &px::Rgb565, DDERR_INVALIDPIXELFORMAT, 0},
        {"Z as RGB 16", kZ, &rgb_z16, DD_OK, 0},
        {"Z as RGB 24", kZ, &rgb_z24, DDERR_INVALIDPIXELFORMAT, 0},
        {"stencil 32", kZ, &stencil32, DD_OK, 0},
        {"stencil 16", kZ, &stencil16, DDERR_INVALIDPIXELFORMAT, 0},
        {"Z 16", kZ, &z16, DD_OK, 0},
        {"Z 32 without ZB", kZ, &z32, DDERR_INVALIDPIXELFORMAT, 0},
        {"Z 24", kZ, &z24, DDERR_INVALIDPIXELFORMAT, 0},
        {"texture 565", kTexture, &px::Rgb565, DD_OK, 0},
        {"texture 8-bit RGB", kTexture, &rgb8, DD_OK, 0},
        {"texture palettised", kTexture, &px::Pal8, DD_OK, 0},
        {"texture 24-bit", kTexture, &px::Rgb24, DDERR_INVALIDPIXELFORMAT, 0},
        {"texture DXT1 (bit count set)", kTexture, &dxt1, DD_OK, 4},
        {"texture DXT5 (bit count set)", kTexture, &dxt5, DD_OK, 4},
        {"texture ZQTC (bit count set)", kTexture, &zqtc, DD_OK, 4},
        {"texture YUY2", kTexture, &yuy2, DDERR_INVALIDPIXELFORMAT, 0},
        {"plain video-memory VBID", kPlainVideo, &vbid, DD_OK, 0},
        {"plain VBID without video memory", DDSCAPS_OFFSCREENPLAIN, &vbid, DDERR_INVALIDPIXELFORMAT, 0},
        {"plain video-memory YUY2", kPlainVideo, &yuy2, DDERR_INVALIDPIXELFORMAT, 0},
        {"primary's format, plain", DDSCAPS_OFFSCREENPLAIN, nullptr, DD_OK, 0},
        {"primary's format, non-local texture", kTexture | DDSCAPS_NONLOCALVIDMEM, nullptr, DD_OK, 0},
        {"primary's format, non-local plain", DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM, nullptr,
         DDERR_OUTOFVIDEOMEMORY, 0},
    };
    // Begin runs once, so all rows share one started driver with the options Begin leaves; ZB is
    // off here, which is why 32-bit Z is refused below.
    Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DDPIXELFORMAT after{};
        EXPECT_EQ(Ask(c.caps, c.pf, &after), c.expected);
        // Only rows with a format check the bit count. The expected count is bits_after when it is
        // nonzero, otherwise the format's own count. For example, YUY2 is built with 0 bits and
        // must come back as 16, while Rgb565 must stay 16.
        if (c.pf) {
            EXPECT_EQ(after.dwRGBBitCount, c.bits_after ? c.bits_after : c.pf->dwRGBBitCount);
        }
    }
}

TEST_F(CanCreate, OptionsAndRecordBitsThatChangeAVerdict) {
    Begin();
    // SetOptions ORs ZB into the stored option word, so it stays on for the rest of this test.
    SetOptions(opt::ZB);
    const DDPIXELFORMAT z32 = px::Z(32);
    EXPECT_EQ(Ask(kZ, &z32), DD_OK) << "32-bit Z with option ZB";
    // Only bit 3 of OverlayFlags is set; Rgb888, which the first test accepted as an overlay, must
    // now be refused while Rgb565 still passes.
    sdd::OverlayFlags.put(sd, 1u << 3);
    EXPECT_EQ(Ask(kOverlay, &px::Rgb888), DDERR_INVALIDPIXELFORMAT) << "no 32-bit RGB overlays";
    EXPECT_EQ(Ask(kOverlay, &px::Rgb565), DD_OK);
    // With one overlay recorded, another overlay request is out of video memory, but a texture of
    // the same format still passes.
    sdd::OverlayCount.put(sd, 1);
    EXPECT_EQ(Ask(kOverlay, &px::Rgb565), DDERR_OUTOFVIDEOMEMORY) << "one overlay at a time";
    EXPECT_EQ(Ask(kTexture, &px::Rgb565), DD_OK);
}

TEST_F(CanCreate, BusmasterCaptureApplications) {
    // Keys are created under HKEY_LOCAL_MACHINE with the application name as the last subkey. The
    // row with a lower-case name expects no match.
    const char* flip_list = "Software\\Zq\\BusmasterDevices\\Flip";
    const char* timer_list = "Software\\Zq\\BusmasterDevices\\Timer";
    const struct Case {
        const char* what;
        bool capture_hardware;
        const char* listed_under;  // key path, or null
        const char* listed_name;
        bool engine_flag;          // CmdBufState +0x46 bit 1
        bool capture_overlay;      // AppCompatFlags bit 26
        DWORD caps;
        HRESULT expected;
    } cases[] = {
        {"listed for flips", true, flip_list, "DEMO.EXE", false, false, DDSCAPS_OFFSCREENPLAIN, DDERR_INVALIDPIXELFORMAT},
        {"listed in another case", true, flip_list, "demo.exe", false, false, DDSCAPS_OFFSCREENPLAIN, DD_OK},
        {"listed, no capture hardware", false, flip_list, "DEMO.EXE", false, false, DDSCAPS_OFFSCREENPLAIN, DD_OK},
        {"listed, video port", true, flip_list, "DEMO.EXE", false, false, DDSCAPS_VIDEOPORT, DD_OK},
        {"listed for timer, flag set", true, timer_list, "DEMO.EXE", true, false, DDSCAPS_OFFSCREENPLAIN,
         DDERR_INVALIDPIXELFORMAT},
        {"listed for timer, flag clear", true, timer_list, "DEMO.EXE", false, false, DDSCAPS_OFFSCREENPLAIN, DD_OK},
        {"listed for timer, capture overlay exists", true, timer_list, "DEMO.EXE", true, true, DDSCAPS_OFFSCREENPLAIN,
         DD_OK},
        {"second capture overlay", true, nullptr, nullptr, false, true, DDSCAPS_OVERLAY, DDERR_OUTOFVIDEOMEMORY},
        {"capture overlay exists, plain surface", true, nullptr, nullptr, false, true, DDSCAPS_OFFSCREENPLAIN, DD_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared on every row so a key created for an earlier row cannot still list the
        // application.
        win32::registry_reset();
        if (c.listed_under) win32::registry_create_key(HKEY_LOCAL_MACHINE, std::string(c.listed_under) + "\\" + c.listed_name);
        // Set before Begin, which starts the driver from this setup.
        setup.hardware_flags = c.capture_hardware ? hwflag::BusmasterCapture : 0;
        Begin();
        // 2 sets bit 1 of DriverFlags, the engine flag that the timer-list rows turn on and off.
        cbs::DriverFlags.put(cb(), c.engine_flag ? 2u : 0u);
        sdd::AppCompatFlags.put(sd, c.capture_overlay ? appcompat::BusmasterCaptureOverlay : 0u);
        // Overlay rows need a format, so they get Rgb565, which the first test accepts for
        // overlays; every other row sends no format.
        EXPECT_EQ(Ask(c.caps, c.caps & DDSCAPS_OVERLAY ? &px::Rgb565 : nullptr), c.expected);
    }
}
