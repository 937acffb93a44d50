#include <algorithm>

#include "tests/common/fault_loop.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

class SurfaceCreation : public DdrawFixture {
protected:
    static constexpr DWORD kZ = DDSCAPS_ZBUFFER;
    static constexpr DWORD kOverlay = DDSCAPS_OVERLAY;
    static constexpr DWORD kPlain = DDSCAPS_OFFSCREENPLAIN;
};

constexpr std::uint32_t RoundUp(std::uint32_t v, std::uint32_t unit) { return (v + unit - 1) / unit * unit; }

}  // namespace

// A 16-bit Z-buffer in a 16-bit mode: the width in 64-texel units (128 bytes), the height in
// 16-line bands, 2048 bytes more for the alignment, and rows stepping by the stride class.
TEST_F(SurfaceCreation, DepthBufferSizesAndAlignment) {
    const DDPIXELFORMAT z16 = px::Z(16);
    const struct Case {
        const char* what;
        bool tiled;
        bool anti_aliased;
        DWORD w, h;
        std::uint32_t bytes;  // asked of the heap
        std::uint32_t stride;
    } cases[] = {
        {"tiled 640x480", true, false, 640, 480, 2 * 640 * 480 + 2048, 2048},
        {"tiled 100x30: 128 x 32", true, false, 100, 30, 2 * 128 * 32 + 2048, 2048},
        {"tiled 1025 wide: stride class 4096", true, false, 1025, 16, 2 * 1088 * 16 + 2048, 4096},
        {"linear 640x480: pitch times height", false, false, 640, 480, 2048 * 480 + 2048, 2048},
        {"tiled, anti-aliased 2 x 1.5", true, true, 640, 480, 2 * 640 * 1440 + 2048, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.tiled = c.tiled;
        Begin();
        if (c.anti_aliased) {
            sdd::AntiAliasActive.put(sd, 1);
            sdd::AntiAliasScaleX.put(sd, 2.0f);
            sdd::AntiAliasScaleY.put(sd, 1.5f);
        }
        Answer a;
        DDSURFACEDESC desc;
        DDRAWI_DDRAWSURFACE_LCL* z = CreateOne(kZ, c.w, c.h, &z16, &a, &desc);
        ASSERT_EQ(a.result, DD_OK);
        EXPECT_EQ(a.handled, DDHAL_DRIVER_HANDLED);
        const auto blocks = ddraw::live_blocks();
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].bytes, RoundUp(c.bytes, 32));
        EXPECT_EQ(z->lpGbl->fpVidMem, RoundUp(blocks[0].memory, 2048));
        EXPECT_EQ(z->lpGbl->lPitch, LONG(c.stride));
        EXPECT_EQ(desc.lPitch, LONG(c.stride));
        EXPECT_NE(desc.dwFlags & DDSD_PITCH, 0u);
        EXPECT_EQ(NodeOf(z)->depth_allocation, blocks[0].memory);
        EXPECT_EQ(sdd::DepthAllocation.get(sd), blocks[0].memory);
        EXPECT_EQ(sdd::DepthSurface.get(sd), Flat(z));
        EXPECT_EQ(ZBufferCount, 1u);
        const Answer d = Destroy(z);
        EXPECT_EQ(d.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_TRUE(ddraw::live_blocks().empty());
        EXPECT_EQ(ZBufferCount, 0u);
        EXPECT_EQ(sdd::DepthSurface.get(sd), 0u);
    }
}

TEST_F(SurfaceCreation, DepthBufferHeapsAndTheCurrentDepthBuffer) {
    const DDPIXELFORMAT z16 = px::Z(16);
    setup.hardware_flags = hwflag::SecondHeapDisplayBuffers;
    Begin(true);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* first = CreateOne(kZ, 64, 64, &z16, &a);
    ASSERT_EQ(a.result, DD_OK);
    EXPECT_EQ(first->lpGbl->dwBlockSizeX, 1u) << "the second heap first";
    ASSERT_NE(DDHAL32_VidMemAlloc(dd, 1, kHeap1Size - (2 * 64 * 64 + 2048), 1), 0u);  // heap 1 now full
    DDRAWI_DDRAWSURFACE_LCL* second = CreateOne(kZ, 64, 64, &z16, &a);
    ASSERT_EQ(a.result, DD_OK);
    EXPECT_EQ(second->lpGbl->dwBlockSizeX, 0u) << "then heap 0";
    EXPECT_EQ(sdd::DepthSurface.get(sd), Flat(second));
    // Destroying the older one leaves the current depth buffer's fields alone.
    Destroy(first);
    EXPECT_EQ(sdd::DepthSurface.get(sd), Flat(second));
    EXPECT_EQ(sdd::DepthAllocation.get(sd), NodeOf(second)->depth_allocation);
    EXPECT_EQ(ZBufferCount, 1u);
    Destroy(second);
    EXPECT_EQ(sdd::DepthSurface.get(sd), 0u);
    EXPECT_EQ(ddraw::live_blocks().size(), 1u) << "only the test's own block";
}

TEST_F(SurfaceCreation, DepthBufferWiderThanItsStrideClassIsRefused) {
    const DDPIXELFORMAT z16 = px::Z(16);
    Begin();
    Answer a;
    CreateOne(kZ, 2048, 16, &z16, &a);
    EXPECT_EQ(a.result, DD_OK);
    CreateOne(kZ, 2049, 16, &z16, &a);  // 2112 texels of 2 bytes > 4096
    EXPECT_EQ(a.result, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(ddraw::live_blocks().size(), 1u);
}

// Surfaces the runtime allocates: the pitch and block size the driver asks for.
TEST_F(SurfaceCreation, PitchAndBlockOfOtherSurfaces) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2), yv12 = px::FourCC(fourcc::YV12);
    const DDPIXELFORMAT vbid = px::FourCC(fourcc::VBID), zqtc = px::FourCC(fourcc::ZQTC);
    const struct Case {
        const char* what;
        bool tiled;
        DWORD caps;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        LONG pitch;
        DWORD block_x, block_y;
        DWORD desc_width;  // 0: the request's width is left alone
    } cases[] = {
        // Tiled 16 bits: stride class 2048; 200 bytes to 256, 50 lines to 64; width 256 / 2.
        {"tiled 16-bit", true, kPlain, &px::Rgb565, 100, 50, 2048, 256, 64, 128},
        {"tiled 32-bit", true, kPlain, &px::Rgb888, 100, 50, 4096, 512, 64, 128},
        {"tiled 8-bit", true, kPlain, &px::Pal8, 100, 50, 8192, 128, 64, 0},
        {"linear 8-bit", false, kPlain, &px::Pal8, 100, 50, 104, 104, 50, 0},
        {"linear 16-bit", false, kPlain, &px::Rgb565, 100, 50, 208, 208, 50, 0},
        {"linear 32-bit", false, kPlain, &px::Rgb888, 100, 50, 416, 416, 50, 0},
        // Whole display lines of 1280 bytes: ceil(pitch x height / 1280).
        {"YUY2 overlay: pitch to 16", true, kOverlay, &yuy2, 100, 50, 208, 1280, 9, 0},
        {"RGB overlay: pitch to 32", true, kOverlay, &px::Rgb565, 100, 50, 224, 1280, 9, 0},
        {"YV12 plain: 1 byte, pitch to 32", true, kPlain | DDSCAPS_VIDEOMEMORY, &yv12, 100, 50, 128, 1280, 5, 0},
        {"VBID plain", true, kPlain | DDSCAPS_VIDEOMEMORY, &vbid, 720, 2, 736, 1280, 2, 0},
        {"ZQTC: no whole byte", true, kPlain, &zqtc, 100, 50, 56, 1280, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.tiled = c.tiled;
        Begin();
        Answer a;
        DDSURFACEDESC desc;
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(c.caps, c.w, c.h, c.pf, &a, &desc);
        ASSERT_EQ(a.result, DD_OK);
        EXPECT_EQ(a.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(s->lpGbl->fpVidMem, DDHAL_PLEASEALLOC_BLOCKSIZE);
        EXPECT_EQ(s->lpGbl->lPitch, c.pitch);
        EXPECT_EQ(desc.lPitch, c.pitch);
        EXPECT_NE(desc.dwFlags & DDSD_PITCH, 0u);
        EXPECT_EQ(s->lpGbl->dwBlockSizeX, c.block_x);
        EXPECT_EQ(s->lpGbl->dwBlockSizeY, c.block_y);
        EXPECT_EQ(desc.dwWidth, c.desc_width ? c.desc_width : c.w);
        EXPECT_TRUE(ddraw::live_blocks().empty());
        if (c.caps & kOverlay) Destroy(s);
    }
}

// Tiled surfaces take the line stride of their class, by width on each side of its ends: 16 bits
// 2048 up to 2048 bytes a line, 4096 up to 4096; 32 bits 4096 up to 4096 bytes, 8192 up to 8192;
// 8 bits always 8192 with no width limit. Wider lines than the class are refused.
TEST_F(SurfaceCreation, TiledStrideClassByWidth) {
    const struct Case {
        const DDPIXELFORMAT* pf;
        DWORD w;
        HRESULT result;
        LONG pitch;
    } cases[] = {
        {&px::Rgb565, 1024, DD_OK, 2048},    {&px::Rgb565, 1025, DD_OK, 4096},
        {&px::Rgb565, 2048, DD_OK, 4096},    {&px::Rgb565, 2049, DDERR_OUTOFVIDEOMEMORY, 0},
        {&px::Rgb888, 1024, DD_OK, 4096},    {&px::Rgb888, 1025, DD_OK, 8192},
        {&px::Rgb888, 2048, DD_OK, 8192},    {&px::Rgb888, 2049, DDERR_OUTOFVIDEOMEMORY, 0},
        {&px::Pal8, 1000, DD_OK, 8192},      {&px::Pal8, 4100, DD_OK, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.pf->dwRGBBitCount);
        Begin();
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kPlain, c.w, 16, c.pf, &a);
        EXPECT_EQ(a.result, c.result);
        if (c.result == DD_OK) {
            EXPECT_EQ(s->lpGbl->lPitch, c.pitch);
        }
    }
}

TEST_F(SurfaceCreation, SizeLimitsOfOtherSurfaces) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2), y211 = px::FourCC(fourcc::Y211);
    Begin();
    Answer a;
    CreateOne(kPlain, 2048, 16, &px::Rgb565, &a);
    EXPECT_EQ(a.result, DD_OK);
    CreateOne(kPlain, 2049, 16, &px::Rgb565, &a);
    EXPECT_EQ(a.result, DDERR_OUTOFVIDEOMEMORY) << "tiled rows wider than the stride class";
    CreateOne(kPlain | DDSCAPS_VIDEOMEMORY, 2047, 2, &y211, &a);
    EXPECT_EQ(a.result, DD_OK) << "pitch 2048";
    CreateOne(kPlain | DDSCAPS_VIDEOMEMORY, 2048, 2, &y211, &a);
    EXPECT_EQ(a.result, DDERR_OUTOFVIDEOMEMORY) << "width above 2047";
    CreateOne(kPlain | DDSCAPS_VIDEOMEMORY, 2047, 2, &yuy2, &a);
    EXPECT_EQ(a.result, DD_OK) << "pitch 4096";
}

TEST_F(SurfaceCreation, OneOverlayAtATimeAndTheStreamsState) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2);
    Begin();
    std::uint32_t* format_word = reinterpret_cast<std::uint32_t*>(sdd::StreamsFormatWord.get(sd));
    std::uint32_t* shadow = reinterpret_cast<std::uint32_t*>(sdd::ColorAdjustShadow.get(sd));
    *shadow = 0x00000001;
    cbs::DriverFlags.put(cb(), 0x20);
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* overlay = CreateOne(kOverlay | DDSCAPS_VISIBLE, 320, 240, &yuy2, &a);
    ASSERT_EQ(a.result, DD_OK);
    EXPECT_EQ(sdd::OverlayCount.get(sd), 1u);
    EXPECT_EQ(*format_word & 2u, 2u) << "a YUV overlay exists";
    EXPECT_EQ(*shadow, 0x80008001u);
    // The streams processor goes on after an engine-idle test (a tag sent twice), then the
    // colour adjust follows.
    EXPECT_EQ(PortValues(), (std::vector<std::uint32_t>{CmdEventTag(tag), CmdEventTag(tag), 0x960100A7, 0x80008001}));
    EXPECT_EQ(sdd::AppCompatFlags.get(sd) & appcompat::CaptureApplication, 0u);

    CreateOne(kOverlay, 64, 64, &yuy2, &a);
    EXPECT_EQ(a.result, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(sdd::OverlayCount.get(sd), 1u);

    EXPECT_EQ(Destroy(overlay).handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(sdd::OverlayCount.get(sd), 0u);
    EXPECT_EQ(cbs::DriverFlags.get(cb()) & 0x20u, 0u);
    CreateOne(kOverlay, 64, 64, &px::Rgb565, &a);
    EXPECT_EQ(a.result, DD_OK) << "the next overlay may be made";
    EXPECT_EQ(*format_word & 2u, 0u) << "an RGB overlay clears the YUV mark";
}

TEST_F(SurfaceCreation, OverlayColourAdjustFromTheRegistryValue) {
    const DDPIXELFORMAT uyvy = px::FourCC(fourcc::UYVY);
    Begin();
    sdd::YuvColorAdjust.put(sd, 0x00400020);
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    Answer a;
    CreateOne(kOverlay, 64, 64, &uyvy, &a);
    EXPECT_EQ(*reinterpret_cast<std::uint32_t*>(sdd::ColorAdjustShadow.get(sd)), 0x00400020u);
    EXPECT_EQ(PortValues(), (std::vector<std::uint32_t>{CmdEventTag(tag), CmdEventTag(tag), 0x960100A7, 0x00400020}));
}

TEST_F(SurfaceCreation, PrimaryTakesThePrimaryNode) {
    setup.tiled = false;
    Begin();
    chip::set_reg32(0x81C8, 0x80000500);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* primary = CreateOne(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE, 640, 480, nullptr, &a);
    ASSERT_EQ(a.result, DD_OK);
    EXPECT_EQ(NodeOf(primary), &PrimarySurfaceNode);
    EXPECT_EQ(PrimarySurfaceNode.stride_class, 2048u);
    EXPECT_EQ(chip::reg32(0x81C8), 0x00000500u) << "bit 31 cleared in linear mode";
    EXPECT_EQ(primary->lpGbl->lPitch, 1280);
    EXPECT_EQ(Destroy(primary).handled, DDHAL_DRIVER_NOTHANDLED);
}

TEST_F(SurfaceCreation, NonLocalSurfacesOtherThanTexturesAreRefused) {
    Begin();
    Answer a;
    CreateOne(kPlain | DDSCAPS_NONLOCALVIDMEM, 64, 64, &px::Rgb565, &a);
    EXPECT_EQ(a.result, DDERR_OUTOFVIDEOMEMORY);
}

// While the display driver's byte at CmdBufState +0x67 is 0, DestroySurface refuses (handled,
// DDERR_WASSTILLDRAWING) and gives nothing back: neither the texture's block nor its palette
// block, nor its node; the engine hears nothing.
TEST_F(SurfaceCreation, DestroyRefusedWhileTheDisplayDriverHoldsIt) {
    Begin();
    SetOptions(0, opt::AC | opt::AP | opt::AM);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* t = CreateOne(DDSCAPS_TEXTURE, 64, 64, &px::Pal8, &a);
    ASSERT_EQ(a.result, DD_OK);
    ASSERT_EQ(ddraw::live_blocks().size(), 2u) << "the texture's block and its palette block";
    SurfaceNode* node = NodeOf(t);
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    chip::clear_commands();
    cbs::VblankStartWait.put(cb(), 0);
    const Answer refused = Destroy(t);
    EXPECT_EQ(refused.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(refused.result, DDERR_WASSTILLDRAWING);
    EXPECT_EQ(ddraw::live_blocks().size(), 2u);
    EXPECT_TRUE(ddraw::freed_blocks().empty());
    EXPECT_EQ(SurfaceNodeOf(t), node) << "the node stays in use";
    EXPECT_NE(node->palette_block, 0u);
    EXPECT_EQ(TextureSurfaceCount, 1u);
    EXPECT_NE(TextureScratchBuffer, nullptr);
    EXPECT_TRUE(chip::port_words().empty());
    EXPECT_EQ(sdd::NextEventTag.get(sd), tag);

    cbs::VblankStartWait.put(cb(), 1);
    EXPECT_EQ(Destroy(t).result, DD_OK);
    EXPECT_TRUE(ddraw::live_blocks().empty());
}

// Destroying a texture first waits for the 3D unit and tags the stream, straight to the port:
// 0xC0010000, then 0x98000000 + the tag twice, and the tag moves on by one; then it waits for the
// engine to be idle, which in status-shadow mode tags the stream with the next tag twice.
TEST_F(SurfaceCreation, TextureDestroyWaitsAndTagsTheStream) {
    Begin();
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* t = CreateOne(DDSCAPS_TEXTURE, 64, 64, &px::Rgb565, &a);
    ASSERT_EQ(a.result, DD_OK);
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    chip::clear_commands();
    EXPECT_EQ(Destroy(t).handled, DDHAL_DRIVER_HANDLED);
    const std::uint32_t next = 0x98000000u + static_cast<std::uint16_t>(tag + 1);
    EXPECT_EQ(PortValues(), (std::vector<std::uint32_t>{0xC0010000u, 0x98000000u + tag, 0x98000000u + tag, next, next}));
    EXPECT_EQ(sdd::NextEventTag.get(sd), static_cast<std::uint16_t>(tag + 2));
    EXPECT_TRUE(chip::engine_idle());
    // Other surfaces send nothing of it.
    DDRAWI_DDRAWSURFACE_LCL* plain = CreateOne(kPlain, 64, 64, &px::Rgb565, &a);
    chip::clear_commands();
    Destroy(plain);
    EXPECT_TRUE(chip::port_words().empty());
}

// A back or front buffer destroyed while HardwareFlags bit 16 is set clears the bit and sends
// 0xA0000000 to the port; other surfaces, or the bit clear, send nothing.
TEST_F(SurfaceCreation, BufferDestroyOwesTheFlipSync) {
    const struct Case {
        const char* what;
        DWORD caps;
        bool owed;
        bool sent;
    } cases[] = {
        {"back buffer", kPlain | DDSCAPS_BACKBUFFER, true, true},
        {"front buffer", kPlain | DDSCAPS_FRONTBUFFER, true, true},
        {"plain surface", kPlain, true, false},
        {"back buffer, nothing owed", kPlain | DDSCAPS_BACKBUFFER, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(c.caps, 64, 64, &px::Rgb565, &a);
        ASSERT_EQ(a.result, DD_OK);
        if (c.owed) sdd::HardwareFlags.put(sd, sdd::HardwareFlags.get(sd) | (1u << 16));
        chip::clear_commands();
        EXPECT_EQ(Destroy(s).handled, DDHAL_DRIVER_NOTHANDLED);
        EXPECT_EQ(PortValues(), c.sent ? std::vector<std::uint32_t>{0xA0000000u} : std::vector<std::uint32_t>{});
        EXPECT_EQ(sdd::HardwareFlags.get(sd) & (1u << 16), c.owed && !c.sent ? 1u << 16 : 0u);
    }
}

// Option ATB: the first tiled primary that is also a 3D device reserves a block of its block size
// (640 x 2 bytes to 128: 1280; 480 lines to 16: 480) from heap 0; a second does not. Destroying a
// front buffer keeps it; destroying a back buffer gives it back to heap 0 and switches ATB off.
// A reservation that fails switches ATB off.
TEST_F(SurfaceCreation, AtbBlockReservedAndGivenBack) {
    Begin();
    SetOptions(opt::ATB);
    constexpr DWORD kPrimary3D = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE | DDSCAPS_VISIBLE;
    Answer a;
    CreateOne(kPlain | DDSCAPS_3DDEVICE, 640, 480, &px::Rgb565, &a);
    EXPECT_TRUE(ddraw::live_blocks().empty()) << "no primary";
    DDRAWI_DDRAWSURFACE_LCL* primary = CreateOne(kPrimary3D | DDSCAPS_FRONTBUFFER, 640, 480, &px::Rgb565, &a);
    ASSERT_EQ(a.result, DD_OK);
    auto blocks = ddraw::live_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].heap, 0);
    EXPECT_EQ(blocks[0].bytes, 1280u * 480u);
    const FLATPTR atb = blocks[0].memory;
    CreateOne(kPrimary3D, 640, 480, &px::Rgb565, &a);
    EXPECT_EQ(ddraw::live_blocks().size(), 1u) << "one block at a time";

    Destroy(primary);
    EXPECT_EQ(ddraw::live_blocks().size(), 1u) << "a front buffer keeps it";
    EXPECT_NE(sdd::DriverOptions.get(sd) & opt::ATB, 0u);
    DDRAWI_DDRAWSURFACE_LCL* back = CreateOne(kPlain | DDSCAPS_3DDEVICE | DDSCAPS_BACKBUFFER, 640, 480, &px::Rgb565, &a);
    Destroy(back);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    ASSERT_EQ(ddraw::freed_blocks().size(), 1u);
    EXPECT_EQ(ddraw::freed_blocks()[0].heap, 0);
    EXPECT_EQ(ddraw::freed_blocks()[0].memory, atb);
    EXPECT_EQ(sdd::DriverOptions.get(sd) & opt::ATB, 0u);

    // 2048 x 2048 at 16 bits: 4096 x 2048 bytes, more than heap 0 holds.
    Begin();
    SetOptions(opt::ATB);
    CreateOne(kPrimary3D, 2048, 2048, &px::Rgb565, &a);
    EXPECT_EQ(a.result, DD_OK);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    EXPECT_EQ(sdd::DriverOptions.get(sd) & opt::ATB, 0u);
}

// A capture application's overlay: flip capture (SharedDriverData +0x480 bit 0) starts the
// capture worker and takes a busmaster capture buffer of pitch x height from the AGP heap.
TEST_F(SurfaceCreation, BusmasterCaptureOverlay) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2);
    setup.hardware_flags = hwflag::BusmasterCapture;
    Begin();
    sdd::BusmasterCaptureFlips.put(sd, 1);
    dd->ddCaps.dwFXCaps = DDFXCAPS_OVERLAYSHRINKX | DDFXCAPS_OVERLAYSHRINKY | 1;
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* overlay = CreateOne(kOverlay, 320, 240, &yuy2, &a);
    ASSERT_EQ(a.result, DD_OK);
    ASSERT_EQ(win32::thread_count(), 1u);
    const win32::ThreadRecord t = win32::thread_record(0);
    EXPECT_EQ(t.stack_size, 8192u);
    EXPECT_EQ(t.parameter, static_cast<void*>(sd));
    EXPECT_EQ(sdd::CaptureThreadId.get(sd), t.id);
    EXPECT_EQ(CaptureActive.load(), 1);
    EXPECT_EQ(sdd::AppCompatFlags.get(sd) & (appcompat::CaptureApplication | appcompat::BusmasterCaptureOverlay),
              appcompat::BusmasterCaptureOverlay);
    // Flip capture without the kernel-streaming module: the runtime's minimum stretches go to 1000.
    EXPECT_EQ(dd->ddCaps.dwMinOverlayStretch, 1000u);
    EXPECT_EQ(dd->ddCaps.dwMinHwCodecStretch, 1000u);
    EXPECT_EQ(dd->ddCaps.dwFXCaps, 1u);

    // Pitch 640 (320 x 2, to 16): a buffer of 640 x 240 bytes in the AGP heap.
    const auto blocks = ddraw::live_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].heap, 1);
    EXPECT_EQ(blocks[0].bytes, 640u * 240u);
    SurfaceNode* node = NodeOf(overlay);
    EXPECT_EQ(node->capture_buffer, blocks[0].memory);
    EXPECT_EQ(node->capture_size, 640u * 240u / 8 - 1);
    EXPECT_EQ(node->capture_address, ((blocks[0].memory - agp + kAgpDevice) & ~0x1Cu) | 3);
    EXPECT_EQ(node->capture_flags, 0x5000000u);
    EXPECT_EQ(CaptureBufferAddress, node->capture_address);
    EXPECT_EQ(CaptureBufferSize, node->capture_size);

    // A second creation does not start another worker.
    DDRAWI_DDRAWSURFACE_LCL* plain = CreateOne(kPlain, 64, 64, &px::Rgb565, &a);
    EXPECT_EQ(a.result, DD_OK);
    EXPECT_EQ(win32::thread_count(), 1u);
    Destroy(plain);

    chip::clear_commands();
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    EXPECT_EQ(Destroy(overlay).handled, DDHAL_DRIVER_NOTHANDLED);
    // The capture's tag twice, then the engine-idle test before the streams processor goes off.
    const std::uint16_t next = static_cast<std::uint16_t>(tag + 1);
    EXPECT_EQ(PortValues(), (std::vector<std::uint32_t>{CmdEventTag(tag), CmdEventTag(tag), CmdEventTag(next),
                                                        CmdEventTag(next)}));
    EXPECT_EQ(CaptureActive.load(), 0);
    EXPECT_EQ(sdd::CaptureThreadId.get(sd), 0u) << "the capture's end stops the worker";
    EXPECT_TRUE(win32::thread_ended(t.id));
    EXPECT_EQ(sdd::AppCompatFlags.get(sd) & appcompat::BusmasterCaptureOverlay, 0u);
    EXPECT_TRUE(ddraw::live_blocks().empty());
}

TEST_F(SurfaceCreation, KernelStreamingCaptureKeepsTheStretchLimits) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2);
    win32::process_load_module("ksWdmCap.ax");
    Begin();
    sdd::BusmasterCaptureFlips.put(sd, 1);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* overlay = CreateOne(kOverlay, 320, 240, &yuy2, &a);
    ASSERT_EQ(a.result, DD_OK);
    EXPECT_EQ(dd->ddCaps.dwMinOverlayStretch, 0u);
    EXPECT_EQ(CaptureActive.load(), 1);
    EXPECT_EQ(NodeOf(overlay)->capture_flags, 0x5000000u);
    Destroy(overlay);
}

TEST_F(SurfaceCreation, CaptureBufferFailureIsOutOfMemory) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2);
    Begin();
    sdd::BusmasterCaptureFlips.put(sd, 1);
    fault::fail_call("DDHAL32_VidMemAlloc");
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* overlay = CreateOne(kOverlay, 320, 240, &yuy2, &a);
    EXPECT_EQ(a.result, E_OUTOFMEMORY);
    EXPECT_EQ(sdd::AppCompatFlags.get(sd) & (appcompat::CaptureApplication | appcompat::BusmasterCaptureOverlay), 0u);
    Destroy(overlay);
    EXPECT_TRUE(ddraw::live_blocks().empty());
}

// Every failable call of a capture overlay's creation and destruction fails in turn: the program
// name and the Timer list (not listed then), the worker thread (started at the next creation),
// the capture buffer (out of memory, and the worker stopped again). Nothing is left behind: no
// registry key stays open, no thread or event handle.
TEST_F(SurfaceCreation, CaptureOverlayFailures) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2);
    setup.hardware_flags = hwflag::BusmasterCapture;
    win32::registry_create_key(HKEY_LOCAL_MACHINE, "Software\\Zq\\BusmasterDevices\\Timer\\OTHER.EXE");
    auto start = [&] {
        win32::threads_join_all();
        Begin();
        sdd::BusmasterCaptureFlips.put(sd, 1);
        Answer warm;
        Destroy(CreateOne(kPlain, 8, 8, &px::Rgb565, &warm));
    };
    auto scenario = [&] {
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* overlay = CreateOne(kOverlay, 320, 240, &yuy2, &a);
        const fault::FailedCall* failed = InjectedFault();
        const bool no_buffer = failed && failed->call == "DDHAL32_VidMemAlloc";
        EXPECT_EQ(a.result, no_buffer ? E_OUTOFMEMORY : DD_OK);
        const bool no_thread = failed && (failed->call == "CreateThread" || failed->call == "CreateEventA");
        EXPECT_EQ(sdd::CaptureThreadId.get(sd) == 0, no_thread || no_buffer)
            << "a creation that fails stops the worker it started";
        Destroy(overlay);
    };
    const auto failed = RunFaultLoop(start, scenario);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.front(), "GetModuleFileNameA [service]");
    EXPECT_NE(std::find(failed.begin(), failed.end(), "CreateEventA [handle]"), failed.end());
    EXPECT_NE(std::find(failed.begin(), failed.end(), "CreateThread [handle]"), failed.end());
    EXPECT_EQ(failed.back(), "DDHAL32_VidMemAlloc [allocation]");
}
