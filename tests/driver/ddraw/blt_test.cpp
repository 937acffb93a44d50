#include <algorithm>

#include "driver/d3d/oversampled_surface.h"
#include "driver/ddraw/blt_internal.h"
#include "platform/fault/control.h"
#include "tests/driver/ddraw/ddraw_fixture.h"
#include "tests/driver/ddraw/tiled_reference.h"

namespace {

constexpr DWORD kLocal = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
constexpr DWORD kPrimary = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | kLocal;
constexpr DWORD kPlain = DDSCAPS_OFFSCREENPLAIN | kLocal;

class BltTest : public DdrawFixture {
protected:
    DDHAL_BLTDATA Fill(DDRAWI_DDRAWSURFACE_LCL* dest, RECTL r, DWORD color) {
        DDHAL_BLTDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = dest;
        d.rDest = r;
        d.dwFlags = DDBLT_COLORFILL;
        d.bltFX.dwFillColor = color;
        return d;
    }
    DDHAL_BLTDATA Copy(DDRAWI_DDRAWSURFACE_LCL* src, RECTL rs, DDRAWI_DDRAWSURFACE_LCL* dest, RECTL rd) {
        DDHAL_BLTDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = dest;
        d.rDest = rd;
        d.lpDDSrcSurface = src;
        d.rSrc = rs;
        d.dwFlags = DDBLT_ROP;
        d.bltFX.dwROP = SRCCOPY;
        return d;
    }
    DWORD Run(DDHAL_BLTDATA* d) {
        d->ddRVal = 0x12345678;
        return Blt(d);
    }
    std::uint16_t* Pixels16(DDRAWI_DDRAWSURFACE_LCL* s) {
        return reinterpret_cast<std::uint16_t*>(static_cast<std::uintptr_t>(s->lpGbl->fpVidMem));
    }
};

}  // namespace

// Full-screen fills of tiled surfaces are split (HardwareFlags bit 1): whole 16-line bands in the
// linear descriptor form (stride in pixels + bpp << 16, no tile code, no bit 28), then the rest.
TEST_F(BltTest, FillWordsAndTheSplitFullScreenFill) {
    const struct Case {
        const char* what;
        DWORD mode_w, mode_h;
        std::uint32_t hw;
        RECTL rect;
        std::vector<std::uint32_t> words;
    } cases[] = {
        // 800 x 2 bytes: stride (1600 + 127) AND 0xFF80 = 1664, 832 pixels.
        {"800x600: 592 lines linear, 8 tiled", 800, 600, hwflag::SplitTiledFills, {0, 0, 800, 600},
         {Cmd2DFill, 0, 0x00100340, 0x1234, 0x00000000, 0x02500340,
          Cmd2DFill, 0, 0x12100340, 0x1234, 0x02500000, 0x00080320}},
        {"1024x768: one linear fill", 1024, 768, hwflag::SplitTiledFills, {0, 0, 1024, 768},
         {Cmd2DFill, 0, 0x00100400, 0x1234, 0x00000000, 0x03000400}},
        {"not split without the flag", 640, 480, 0, {0, 0, 640, 480},
         {Cmd2DFill, 0, 0x12100280, 0x1234, 0x00000000, 0x01E00280}},
        {"not the whole screen", 640, 480, hwflag::SplitTiledFills, {10, 20, 110, 70},
         {Cmd2DFill, 0, 0x12100280, 0x1234, 0x0014000A, 0x00320064}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.width = c.mode_w;
        setup.height = c.mode_h;
        setup.hardware_flags = c.hw;
        Begin();
        DDRAWI_DDRAWSURFACE_LCL* primary = Placed(kPrimary, c.mode_w, c.mode_h, 0, LONG(c.mode_w * 2));
        DDHAL_BLTDATA d = Fill(primary, c.rect, 0x1234);
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
        EXPECT_EQ(PortValues(), c.words);
    }
}

TEST_F(BltTest, FillOutsideLocalVideoMemoryIsLeftToTheRuntime) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* agp = Placed(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM, 64, 64, 0x100000, 128);
    DDHAL_BLTDATA d = Fill(agp, {0, 0, 64, 64}, 0);
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_TRUE(chip::port_words().empty());
}

// A texture lies where creation placed it. One placed in AGP memory while a Direct3D context
// existed keeps the caps it was asked with (local video memory here), yet every blit reaches it
// as AGP memory, as it does a twin placed with no context, whose caps say AGP: a fill or a raster
// operation on it is the runtime's, and so is a copy or a stretch from it (its texels lie in the
// texture's own layout, not in rows; the runtime reads them through Lock). The engine never gets
// its AGP address as an offset into video memory.
TEST_F(BltTest, ATextureInAgpMemoryIsReachedThereWhateverItsCaps) {
    enum class Op { ColourFill, Blackness, CopyFrom, StretchFrom };
    const struct Case {
        const char* what;
        Op op;
        DWORD handled;
    } cases[] = {
        {"colour fill", Op::ColourFill, DDHAL_DRIVER_NOTHANDLED},
        {"BLACKNESS", Op::Blackness, DDHAL_DRIVER_NOTHANDLED},
        {"same-size copy from it", Op::CopyFrom, DDHAL_DRIVER_NOTHANDLED},
        {"stretch from it", Op::StretchFrom, DDHAL_DRIVER_NOTHANDLED},
    };
    for (const Case& c : cases) {
        for (const bool context_at_placement : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (context_at_placement ? ", placed under a context" : ""));
            setup.hardware_flags = hwflag::NonLocalVideoMemory;
            Begin();
            SetOptions(opt::AA, opt::AC | opt::AP | opt::AM);
            if (context_at_placement) sdd::HardwareFlags.set_bits(sd, hwflag::Direct3DActive);
            Answer a;
            DDRAWI_DDRAWSURFACE_LCL* tex = CreateOne(DDSCAPS_TEXTURE | kLocal, 64, 64, &px::Rgb565, &a);
            ASSERT_EQ(a.result, DD_OK);
            const FLATPTR at = tex->lpGbl->fpVidMem;
            ASSERT_TRUE(at >= agp && at < agp + kAgpSize);
            ASSERT_EQ(HasCaps(tex, DDSCAPS_LOCALVIDMEM), context_at_placement);
            // Loaded as an application fills it: its memory holds what the load stored.
            std::vector<std::uint8_t> texels(64 * 64 * 2, 0x5A);
            DDRAWI_DDRAWSURFACE_LCL* src = Make(DDSCAPS_SYSTEMMEMORY, 64, 64, &px::Rgb565);
            src->lpGbl->fpVidMem = Flat(texels.data());
            src->lpGbl->lPitch = 128;
            DDHAL_BLTDATA load = Copy(src, {0, 0, 64, 64}, tex, {0, 0, 64, 64});
            ASSERT_EQ(Run(&load), DDHAL_DRIVER_HANDLED);
            sdd::HardwareFlags.set_bits(sd, hwflag::Direct3DActive);
            DDRAWI_DDRAWSURFACE_LCL* plain = Placed(kPlain, 128, 128, 0x200000, 256, &px::Rgb565);
            chip::clear_commands();
            DDHAL_BLTDATA d{};
            switch (c.op) {
                case Op::ColourFill: d = Fill(tex, {0, 0, 64, 64}, 0x1234); break;
                case Op::Blackness:
                    d = Fill(tex, {0, 0, 64, 64}, 0);
                    d.dwFlags = DDBLT_ROP;
                    d.bltFX.dwROP = 0x00000042;
                    break;
                case Op::CopyFrom: d = Copy(tex, {0, 0, 64, 64}, plain, {0, 0, 64, 64}); break;
                case Op::StretchFrom: d = Copy(tex, {0, 0, 32, 32}, plain, {0, 0, 64, 64}); break;
            }
            EXPECT_EQ(Run(&d), c.handled);
            EXPECT_EQ(d.ddRVal, DD_OK);
            EXPECT_TRUE(BufferCommands().empty());
            const std::vector<std::uint32_t> words = PortValues();
            for (std::uint32_t w : words) EXPECT_NE(w, at - vram) << "the AGP address as a video-memory offset";
            EXPECT_TRUE(commands_of(chip::CmdKind::TwoD).empty() && commands_of(chip::CmdKind::SetRegisters).empty())
                << "no engine operation";
            EXPECT_EQ(chip::video_memory_faults(), 0u);
        }
    }
}

// A colour fill of a 3D render target is marked, whether the engine fills it or leaves it to the
// runtime (a target in AGP memory, a render-target texture smaller than a tile); a depth fill and
// a colour fill of any other surface are not.
TEST_F(BltTest, ColourFillOfA3DTargetIsMarked) {
    const struct Case {
        const char* what;
        DWORD caps;
        DWORD w, h, pitch;
        DWORD handled;
    } cases[] = {
        {"local target", kPlain | DDSCAPS_3DDEVICE, 64, 64, 128, DDHAL_DRIVER_HANDLED},
        {"target in AGP memory", DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM | DDSCAPS_3DDEVICE, 64, 64, 128,
         DDHAL_DRIVER_NOTHANDLED},
        {"16 x 16 render-target texture", DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | kLocal, 16, 16, 32, DDHAL_DRIVER_NOTHANDLED},
        {"plain surface", kPlain, 64, 64, 128, DDHAL_DRIVER_HANDLED},
    };
    for (const Case& c : cases)
        for (const DWORD flag : {DWORD(DDBLT_DEPTHFILL), DWORD(DDBLT_COLORFILL)}) {
            SCOPED_TRACE(testing::Message() << c.what << (flag == DDBLT_COLORFILL ? ", colour fill" : ", depth fill"));
            Begin();
            DDRAWI_DDRAWSURFACE_LCL* target = Placed(c.caps, c.w, c.h, 0x100000, LONG(c.pitch));
            DDHAL_BLTDATA d = Fill(target, {0, 0, LONG(c.w), LONG(c.h)}, 0);
            d.dwFlags = flag;
            EXPECT_EQ(Run(&d), c.handled);
            EXPECT_EQ(d.ddRVal, DD_OK);
            const bool marked = flag == DDBLT_COLORFILL && (c.caps & DDSCAPS_3DDEVICE);
            EXPECT_EQ(sdd::AppCompatFlags.get(sd) & appcompat::ColourFilled3DTarget, marked ? appcompat::ColourFilled3DTarget : 0u);
        }
}

// A blit other than a fill into a 3D render target while anti-aliasing is on and the target was
// flipped since (AppCompatFlags 0x04) marks the target touched (0x20); a render-target texture,
// a surface that is no 3D device, anti-aliasing off, no flip since, and a fill are not marked.
TEST_F(BltTest, ABlitMarksAnAntiAliasedTargetTouchedAfterAFlip) {
    const struct Case {
        const char* what;
        DWORD caps;
        std::uint32_t anti_alias, flags;
        bool fill;
        bool marked;
    } cases[] = {
        {"3D target", kPlain | DDSCAPS_3DDEVICE, 1, appcompat::AntiAliasFlipped, false, true},
        {"render-target texture", DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | kLocal, 1, appcompat::AntiAliasFlipped, false, false},
        {"plain surface", kPlain, 1, appcompat::AntiAliasFlipped, false, false},
        {"anti-aliasing off", kPlain | DDSCAPS_3DDEVICE, 0, appcompat::AntiAliasFlipped, false, false},
        {"no flip since", kPlain | DDSCAPS_3DDEVICE, 1, 0x01 | 0x02 | 0x08 | 0x10 | 0x40, false, false},
        {"colour fill", kPlain | DDSCAPS_3DDEVICE, 1, appcompat::AntiAliasFlipped, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        DDRAWI_DDRAWSURFACE_LCL* target = Placed(c.caps, 64, 64, 0x100000, 128);
        sdd::AntiAliasActive.put(sd, c.anti_alias);
        sdd::AppCompatFlags.put(sd, c.flags);
        DDHAL_BLTDATA d = Fill(target, {0, 0, 64, 64}, 0);
        if (!c.fill) {
            d.dwFlags = DDBLT_ROP;
            d.bltFX.dwROP = 0x00000042;  // BLACKNESS
        }
        Run(&d);
        EXPECT_EQ(d.ddRVal, DD_OK);
        EXPECT_EQ(sdd::AppCompatFlags.get(sd) & appcompat::AntiAliasTargetTouched,
                  c.marked ? appcompat::AntiAliasTargetTouched : 0u);
    }
}

// Copies within one 256x256 16-bit tiled surface: a destination later in raster order runs
// backwards from the bottom-right corners. Stride (512 + 127) AND 0xFF80 = 512: 256 pixels.
TEST_F(BltTest, CopyDirectionAndWords) {
    const struct Case {
        const char* what;
        RECTL src, dst;
        std::uint32_t command, src_pos, dst_pos;
    } cases[] = {
        {"down one line", {10, 20, 110, 70}, {10, 21, 110, 71}, 0x48CC0D40, 0x0045006D, 0x0046006D},
        {"right on the same lines", {10, 20, 110, 70}, {11, 20, 111, 70}, 0x48CC0D40, 0x0045006D, 0x0045006E},
        {"up one line", {10, 21, 110, 71}, {10, 20, 110, 70}, 0x4BCC0D40, 0x0015000A, 0x0014000A},
        {"left on the same lines", {11, 20, 111, 70}, {10, 20, 110, 70}, 0x4BCC0D40, 0x0014000B, 0x0014000A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        DDRAWI_DDRAWSURFACE_LCL* s = Placed(kPlain, 256, 256, 0x200000, 512);
        DDHAL_BLTDATA d = Copy(s, c.src, s, c.dst);
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
        const auto cmds = BufferCommands();
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(cmds[0].word, 0xC0020000u);
        EXPECT_EQ(cmds[1].word, c.command);
        EXPECT_EQ(cmds[1].args, (std::vector<std::uint32_t>{0x200000, 0x12100100, 0x200000, 0x12100100, c.src_pos,
                                                             c.dst_pos, 0x00320064}));
        EXPECT_EQ(*display16::lock_byte(), 0);
    }
}

TEST_F(BltTest, CopyDescriptorsOfTexturesAndOverlays) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* texture = Placed(DDSCAPS_TEXTURE | kLocal, 64, 64, 0x100000, 2048);
    DDRAWI_DDRAWSURFACE_LCL* plain = Placed(kPlain, 256, 256, 0x200000, 512);
    DDRAWI_DDRAWSURFACE_LCL* overlay = Placed(DDSCAPS_OVERLAY | kLocal, 256, 256, 0x300000, 1024);
    // A texture never loaded (its memory may hold rows an in-place lock left) is the runtime's to
    // read; a loaded one is read tiled (ACopyFromATextureShowsItsImage).
    DDHAL_BLTDATA d = Copy(texture, {0, 0, 8, 8}, plain, {0, 0, 8, 8});
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    auto cmds = BufferCommands();
    EXPECT_TRUE(cmds.empty());
    // Into an overlay neither side is tiled and both keep their pitch: 512 and 1024 bytes.
    chip::clear_commands();
    d = Copy(plain, {0, 0, 8, 8}, overlay, {0, 0, 8, 8});
    Run(&d);
    cmds = BufferCommands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[1].args[1], 0x10100100u);
    EXPECT_EQ(cmds[1].args[3], 0x10100200u);
}

// The strides a copy's descriptors carry, by mode: tiled, a line is rounded up to 128 bytes above
// 8 bits and to 64 bytes (one 8-bit tile) at 8 bits, for source and destination alike; linear,
// both keep their pitch. A descriptor is the stride in pixels, bits << 16, the tile code
// (1, 2, 3 for 8, 16, 32 bits) << 24 when tiled, and bit 28.
TEST_F(BltTest, CopyStridesByMode) {
    const struct Case {
        DWORD w;
        const DDPIXELFORMAT* pf;
        bool tiled;
        std::uint32_t src_desc, dst_desc;
    } cases[] = {
        {960, &px::Pal8, true, 0x110803C0, 0x110803C0},    // 960 bytes: both 960
        {1000, &px::Pal8, true, 0x11080400, 0x11080400},   // 1000: both 1024
        {1024, &px::Pal8, true, 0x11080400, 0x11080400},
        {1030, &px::Pal8, true, 0x11080440, 0x11080440},   // 1030: both 1088
        {640, &px::Rgb565, true, 0x12100280, 0x12100280},  // 1280 bytes: 640 pixels
        {800, &px::Rgb565, true, 0x12100340, 0x12100340},  // 1600 bytes: 1664, 832 pixels
        {800, &px::Rgb888, true, 0x13200320, 0x13200320},  // 3200 bytes: 800 pixels
        {1000, &px::Rgb888, true, 0x13200400, 0x13200400}, // 4000 bytes: 4096, 1024 pixels
        {960, &px::Pal8, false, 0x100803C0, 0x100803C0},   // linear: the pitch
        {800, &px::Rgb565, false, 0x10100320, 0x10100320},
        {1000, &px::Rgb888, false, 0x102003E8, 0x102003E8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.pf->dwRGBBitCount << (c.tiled ? " tiled" : " linear"));
        setup.tiled = c.tiled;
        Begin();
        const LONG pitch = static_cast<LONG>(c.w * c.pf->dwRGBBitCount / 8);
        DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, c.w, 16, 0x100000, pitch, c.pf);
        DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, c.w, 16, 0x200000, pitch, c.pf);
        DDHAL_BLTDATA d = Copy(src, {0, 0, 8, 8}, dst, {8, 0, 16, 8});
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        const auto cmds = BufferCommands();
        ASSERT_EQ(cmds.size(), 2u);
        ASSERT_GE(cmds[1].args.size(), 4u);
        EXPECT_EQ(cmds[1].args[1], c.src_desc);
        EXPECT_EQ(cmds[1].args[3], c.dst_desc);
    }
}

// At 32 bits the key carries the source's own top byte when its first pixel is the key colour:
// its low 24 bits, so a first pixel that differs from the key only in bit 16 or bit 23 leaves the
// key as it is.
TEST_F(BltTest, KeyedCopyKeyWord) {
    const struct Case {
        const DDPIXELFORMAT* pf;
        std::uint32_t first_pixel, key, sent;
    } cases[] = {{&px::Rgb888, 0xFF00FF00, 0x00FF00, 0xFF00FF00},
                 {&px::Rgb888, 0x1200FF01, 0x00FF00, 0x0000FF00},
                 {&px::Rgb888, 0xFF01FF00, 0x00FF00, 0x0000FF00},
                 {&px::Rgb888, 0xFF80FF00, 0x00FF00, 0x0000FF00},
                 {&px::Rgb888, 0x7F80FF00, 0x80FF00, 0x7F80FF00},
                 {&px::Rgb565, 0x0000F81F, 0xF81F, 0xF81F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first_pixel);
        Begin();
        DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 64, 64, 0x100000, 256, c.pf);
        DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x200000, 256, c.pf);
        *reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(src->lpGbl->fpVidMem)) = c.first_pixel;
        DDHAL_BLTDATA d = Copy(src, {0, 0, 16, 16}, dst, {8, 8, 24, 24});
        d.dwFlags |= DDBLT_KEYSRCOVERRIDE;
        d.bltFX.ddckSrcColorkey.dwLowValue = c.key;
        Run(&d);
        const auto cmds = BufferCommands();
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(cmds[1].word, 0x4BCC8F40u);
        ASSERT_EQ(cmds[1].args.size(), 8u);
        EXPECT_EQ(cmds[1].args[4], c.sent);
    }
}

// A copy into a texture from a plain surface the engine sees tiled is the runtime's (the load would
// read the tiles as rows); the engine is not asked either.
TEST_F(BltTest, CopyIntoATextureNeverTouchesTheEngine) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 64, 64, 0x100000, 128);
    DDRAWI_DDRAWSURFACE_LCL* tex = Placed(DDSCAPS_TEXTURE | kLocal, 64, 64, 0x200000, 2048);
    DDHAL_BLTDATA d = Copy(src, {0, 0, 64, 64}, tex, {0, 0, 64, 64});
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_TRUE(chip::port_words().empty());
}

TEST_F(BltTest, StretchPaths) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2, 16);
    const struct Case {
        const char* what;
        DWORD sw, sh, dw, dh;
        bool rgb;
        std::uint32_t stride;
        bool tiled_dest;
        StretchPath path;
    } cases[] = {
        {"20 x 20", 64, 64, 20, 20, true, 128, false, StretchPath::Processor},
        {"destination 32 wide", 64, 64, 32, 64, true, 128, false, StretchPath::Processor},
        {"destination 33 wide", 64, 64, 33, 64, true, 128, false, StretchPath::TwoEnginePasses},
        {"destination 32 high", 64, 64, 64, 32, true, 128, false, StretchPath::Processor},
        {"64 to 128", 64, 64, 128, 128, true, 128, false, StretchPath::OneEnginePass},
        {"1280x1024 to 640x480", 1280, 1024, 640, 480, true, 2560, false, StretchPath::TwoEnginePasses},
        {"source 1281 wide", 1281, 64, 640, 480, true, 2562, false, StretchPath::Processor},
        {"16 times wider", 40, 40, 640, 100, true, 80, false, StretchPath::OneEnginePass},
        {"more than 16 times wider", 40, 40, 641, 100, true, 80, false, StretchPath::Processor},
        {"more than 16 times taller", 40, 40, 100, 641, true, 80, false, StretchPath::Processor},
        {"magnify RGB to 809", 64, 64, 809, 100, true, 128, false, StretchPath::OneEnginePass},
        {"magnify RGB to 810", 64, 64, 810, 100, true, 128, false, StretchPath::TwoEnginePasses},
        {"magnify YUV to 1079", 128, 64, 1079, 100, false, 256, false, StretchPath::OneEnginePass},
        {"magnify YUV to 1080", 128, 64, 1080, 100, false, 256, false, StretchPath::TwoEnginePasses},
        {"shrink RGB to 539", 800, 600, 539, 400, true, 1600, false, StretchPath::OneEnginePass},
        {"shrink RGB to 540", 800, 600, 540, 400, true, 1600, false, StretchPath::TwoEnginePasses},
        {"shrink YUV to 809", 1000, 600, 809, 400, false, 2000, false, StretchPath::OneEnginePass},
        {"shrink YUV to 810", 1000, 600, 810, 400, false, 2000, false, StretchPath::TwoEnginePasses},
        {"wider, lower RGB 539", 800, 100, 539, 200, true, 1600, false, StretchPath::OneEnginePass},
        {"narrower, taller RGB 539", 100, 800, 539, 400, true, 200, false, StretchPath::OneEnginePass},
        {"narrower, taller RGB 540", 100, 800, 540, 400, true, 200, false, StretchPath::TwoEnginePasses},
        // Linear: (stride + 7) AND 0xFFFF0000.
        {"linear stride 65528", 64, 64, 128, 128, true, 65528, false, StretchPath::OneEnginePass},
        {"linear stride 65529", 64, 64, 128, 128, true, 65529, false, StretchPath::Processor},
        {"YUV stride 65529", 64, 64, 128, 128, false, 65529, false, StretchPath::OneEnginePass},
        // Tiled 16-bit: (16 x stride - 0x437) AND 0xFFFF0000 (32-bit arithmetic).
        {"tiled stride 4163", 64, 64, 128, 128, true, 4163, true, StretchPath::OneEnginePass},
        {"tiled stride 4164", 64, 64, 128, 128, true, 4164, true, StretchPath::Processor},
        {"tiled stride 68", 64, 64, 128, 128, true, 68, true, StretchPath::OneEnginePass},
        {"tiled stride 67 wraps", 64, 64, 128, 128, true, 67, true, StretchPath::Processor},
    };
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* tiled_dest = Placed(kPlain, 2048, 2048, 0x200000, 4096);
    DDRAWI_DDRAWSURFACE_LCL* linear_dest = Placed(DDSCAPS_OVERLAY | kLocal, 2048, 2048, 0x200000, 4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, c.sw, c.sh, 0x100000, LONG(c.stride), c.rgb ? &px::Rgb565 : &yuy2);
        DDHAL_BLTDATA d = Copy(src, {0, 0, LONG(c.sw), LONG(c.sh)}, c.tiled_dest ? tiled_dest : linear_dest,
                               {0, 0, LONG(c.dw), LONG(c.dh)});
        const BltSurface s{src, c.rgb ? px::Rgb565 : yuy2, 16, c.stride, 0x100000, c.tiled_dest};
        EXPECT_EQ(ChooseStretchPath(&d, s), c.path);
    }
    // 32 bits per pixel, tiled: 0x46F in place of 0x437 (16 x 4167 - 0x46F = 0x10001).
    DDRAWI_DDRAWSURFACE_LCL* src32 = Placed(kPlain, 64, 64, 0x100000, 4167, &px::Rgb888);
    DDHAL_BLTDATA d = Copy(src32, {0, 0, 64, 64}, tiled_dest, {0, 0, 128, 128});
    EXPECT_EQ(StrideExceedsEngine(&d, DDPF_RGB, 32, 4167), 0x10000u);
    EXPECT_EQ(StrideExceedsEngine(&d, DDPF_RGB, 32, 4166), 0u);
    EXPECT_EQ(StrideExceedsEngine(&d, DDPF_RGB, 32, 71), 0u) << "16 x 71 - 0x46F = 1";
    EXPECT_EQ(StrideExceedsEngine(&d, DDPF_RGB, 32, 70), 0xFFFF0000u) << "16 x 70 - 0x46F wraps";
    EXPECT_EQ(StrideExceedsEngine(&d, DDPF_RGB, 8, 100000), 0u) << "other depths never";
}

// A stretch beyond the engine, between linear surfaces: each destination pixel (x, y) of the
// 8x8 rectangle at (10, 20) takes the source pixel (2 + 4(x-10)/8, 3 + 4(y-20)/8).
TEST_F(BltTest, ProcessorStretchUsesTheRectanglesOrigins) {
    setup.tiled = false;
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 64, 64, 0x100000, 128);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x200000, 128);
    std::uint16_t* sp = Pixels16(src);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) sp[y * 64 + x] = static_cast<std::uint16_t>(x | (y << 8));
    DDHAL_BLTDATA d = Copy(src, {2, 3, 6, 7}, dst, {10, 20, 18, 28});
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    const std::uint16_t* dp = Pixels16(dst);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 18 && y >= 20 && y < 28;
            const std::uint16_t want = inside ? static_cast<std::uint16_t>((2 + (x - 10) / 2) | ((3 + (y - 20) / 2) << 8)) : 0;
            ASSERT_EQ(dp[y * 64 + x], want) << x << "," << y;
        }
    EXPECT_TRUE(BufferCommands().empty()) << "the engine is not used";
}

TEST_F(BltTest, ProcessorStretchBetweenFormatsIsNotDone) {
    setup.tiled = false;
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 64, 64, 0x100000, 128, &px::Rgb565);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x200000, 128, &px::Rgb555);
    Pixels16(src)[0] = 0xFFFF;
    DDHAL_BLTDATA d = Copy(src, {0, 0, 4, 4}, dst, {0, 0, 8, 8});
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, E_NOTIMPL);
    EXPECT_EQ(Pixels16(dst)[0], 0);
}

// Bad rectangles and a missing source are refused before anything is written.
TEST_F(BltTest, RequestsAreCheckedFirst) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* a = Placed(kPlain, 64, 64, 0x100000, 128);
    DDRAWI_DDRAWSURFACE_LCL* b = Placed(kPlain, 32, 32, 0x200000, 128);
    const struct Case {
        const char* what;
        bool fill;
        DDRAWI_DDRAWSURFACE_LCL* src;
        RECTL rs, rd;
        HRESULT expected;
    } cases[] = {
        {"empty destination", true, nullptr, {}, {5, 5, 5, 10}, DDERR_INVALIDRECT},
        {"inverted destination", true, nullptr, {}, {5, 10, 10, 5}, DDERR_INVALIDRECT},
        {"destination beyond the right edge", true, nullptr, {}, {60, 0, 65, 4}, DDERR_INVALIDRECT},
        {"destination beyond the bottom", true, nullptr, {}, {0, 60, 4, 65}, DDERR_INVALIDRECT},
        {"destination left of 0", true, nullptr, {}, {-1, 0, 4, 4}, DDERR_INVALIDRECT},
        {"no source", false, nullptr, {0, 0, 4, 4}, {0, 0, 4, 4}, DDERR_INVALIDPARAMS},
        {"source beyond its surface", false, b, {30, 0, 34, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {"empty source", false, b, {3, 0, 3, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {"source above 0", false, b, {0, -2, 4, 2}, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {"whole surfaces", false, b, {0, 0, 32, 32}, {32, 32, 64, 64}, DD_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chip::clear_commands();
        DDHAL_BLTDATA d = c.fill ? Fill(a, c.rd, 0) : Copy(c.src, c.rs, a, c.rd);
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, c.expected);
        if (c.expected != DD_OK) {
            EXPECT_TRUE(chip::commands().empty());
            EXPECT_EQ(display16::icd_share()[0], 0u);
        }
    }
}

// The source rectangle is checked whatever flag chose an operation that reads the source: an
// 8 x 8 system-memory source (exactly 128 bytes) with rows 8-15 asked for is refused before a
// byte of it is read, and the destination keeps its pixels.
TEST_F(BltTest, SourceRectangleIsCheckedWhateverFlagChoseTheOperation) {
    setup.tiled = false;
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x100000, 128);
    std::vector<std::uint16_t> pixels(8 * 8, 0x5A5A);
    DDRAWI_DDRAWSURFACE_LCL* src = Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 8, 8);
    src->lpGbl->fpVidMem = Flat(pixels.data());
    src->lpGbl->lPitch = 16;
    const struct Case {
        const char* what;
        DWORD flags;
        DWORD rop, ddrop;
        RECTL rd;
    } cases[] = {
        {"SRCCOPY from dwDDROP", DDBLT_DDROPS, 0, SRCCOPY, {0, 0, 8, 8}},
        {"SRCCOPY from dwROP without DDBLT_ROP", 0, SRCCOPY, 0, {0, 0, 8, 8}},
        {"stretch from dwDDROP", DDBLT_DDROPS, 0, SRCCOPY, {0, 0, 16, 16}},
        {"SRCINVERT (0x66) from dwDDROP", DDBLT_DDROPS, 0, 0x00660046, {0, 0, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chip::clear_commands();
        DDHAL_BLTDATA d = Copy(src, {0, 8, 8, 16}, dst, c.rd);
        d.dwFlags = c.flags;
        d.bltFX.dwROP = c.rop;
        d.bltFX.dwDDROP = c.ddrop;
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DDERR_INVALIDRECT);
        EXPECT_TRUE(chip::commands().empty());
        for (std::uint32_t i = 0; i < 64 * 64; ++i) ASSERT_EQ(Pixels16(dst)[i], 0) << i;
    }
    // Inside the source, the same request through dwDDROP copies it.
    DDHAL_BLTDATA d = Copy(src, {0, 0, 8, 8}, dst, {0, 0, 8, 8});
    d.dwFlags = DDBLT_DDROPS;
    d.bltFX.dwROP = 0;
    d.bltFX.dwDDROP = SRCCOPY;
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_EQ(Pixels16(dst)[7 * 64 + 7], 0x5A5A);
}

// The busy bit of IcdShareRecord guards the engine against the OpenGL driver (option ICD).
TEST_F(BltTest, IcdBusyBitRefusesAndIsClearedOnEveryExit) {
    setup.tiled = false;
    Begin();
    ASSERT_NE(sdd::DriverOptions.get(sd) & opt::ICD, 0u) << "on by default";
    std::uint32_t& busy = display16::icd_share()[0];
    DDRAWI_DDRAWSURFACE_LCL* a = Placed(kPlain, 64, 64, 0x100000, 128);
    DDRAWI_DDRAWSURFACE_LCL* b = Placed(kPlain, 64, 64, 0x200000, 128);
    DDRAWI_DDRAWSURFACE_LCL* agp = Placed(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM, 64, 64, 0x300000, 128);
    DDRAWI_DDRAWSURFACE_LCL* tex = Placed(DDSCAPS_TEXTURE | kLocal, 64, 64, 0x300000, 2048);

    busy = 1;
    DDHAL_BLTDATA d = Fill(a, {0, 0, 8, 8}, 0);
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DDERR_WASSTILLDRAWING);
    EXPECT_TRUE(chip::port_words().empty());
    EXPECT_EQ(busy, 1u) << "the other driver's bit stays";
    busy = 0;

    const struct Case {
        const char* what;
        DDHAL_BLTDATA data;
        DWORD handled;
        HRESULT result;
    } cases[] = {
        {"fill", Fill(a, {0, 0, 8, 8}, 0), DDHAL_DRIVER_HANDLED, DD_OK},
        {"fill left to the runtime", Fill(agp, {0, 0, 8, 8}, 0), DDHAL_DRIVER_NOTHANDLED, DD_OK},
        {"engine copy", Copy(a, {0, 0, 8, 8}, b, {0, 0, 8, 8}), DDHAL_DRIVER_HANDLED, DD_OK},
        {"texture load", Copy(a, {0, 0, 64, 64}, tex, {0, 0, 64, 64}), DDHAL_DRIVER_HANDLED, DD_OK},
        // From the AGP surface: the processor copies it (the raster-operation blit).
        {"raster-operation blit", Copy(agp, {0, 0, 8, 8}, b, {0, 0, 8, 8}), DDHAL_DRIVER_HANDLED, DD_OK},
        {"engine stretch", Copy(a, {0, 0, 64, 64}, b, {0, 0, 40, 40}), DDHAL_DRIVER_HANDLED, DD_OK},
        {"processor stretch", Copy(a, {0, 0, 8, 8}, b, {0, 0, 16, 16}), DDHAL_DRIVER_HANDLED, DD_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DDHAL_BLTDATA data = c.data;
        EXPECT_EQ(Run(&data), c.handled);
        EXPECT_EQ(data.ddRVal, c.result);
        EXPECT_EQ(busy, 0u);
    }

    // Without option ICD the bit is neither tested nor touched.
    SetOptions(0, opt::ICD);
    busy = 1;
    d = Fill(a, {0, 0, 8, 8}, 0);
    Run(&d);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_EQ(busy, 1u);
}

TEST_F(BltTest, EngineUnavailable) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* a = Placed(kPlain, 64, 64, 0x100000, 128);
    cbs::AccessFlags.put(cb(), 0x02);
    DDHAL_BLTDATA d = Fill(a, {0, 0, 8, 8}, 0);
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DDERR_WASSTILLDRAWING);
    EXPECT_TRUE(chip::port_words().empty());
}

namespace {

// Byte offset of texel (x, y) of a tiled 16-bit surface with `tiles` tiles a row: 2048-byte tiles
// of 64 x 16 texels, made of 4 x 8 sub-blocks (64 bytes each, 16 across, 2 down).
std::uint32_t Tiled16(std::uint32_t x, std::uint32_t y, std::uint32_t tiles) {
    return ((y / 16) * tiles + x / 64) * 2048 + ((y / 8) % 2) * 1024 + ((x / 4) % 16) * 64 + (y % 8) * 8 + (x % 4) * 2;
}

class BltPixels : public BltTest {
protected:
    std::uint16_t& At(DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t x, std::uint32_t y, std::uint32_t tiles) {
        auto* base = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(s->lpGbl->fpVidMem));
        return *reinterpret_cast<std::uint16_t*>(base + Tiled16(x, y, tiles));
    }
    static std::uint16_t Pattern(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint16_t>(0x100 * y + x + 1); }
    void Paint(DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t w, std::uint32_t h, std::uint32_t tiles) {
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) At(s, x, y, tiles) = Pattern(x, y);
    }
};

}  // namespace

// A 128 x 32 tiled 16-bit surface: engine stride (256 + 127) AND 0xFF80 = 256 bytes, two tiles a
// row. The engine fills and copies its pixels where the tiled layout keeps them.
TEST_F(BltPixels, FillAndCopiesLeaveThePixels) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* s = Placed(kPlain, 128, 32, 0x100000, 2048);
    DDHAL_BLTDATA d = Fill(s, {60, 10, 70, 20}, 0x1234);
    Run(&d);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) {
            const bool inside = x >= 60 && x < 70 && y >= 10 && y < 20;
            ASSERT_EQ(At(s, x, y, 2), inside ? 0x1234 : 0) << x << "," << y;
        }

    // Down one line over itself: every destination pixel holds the source pixel above it.
    Paint(s, 128, 32, 2);
    d = Copy(s, {60, 4, 76, 20}, s, {60, 5, 76, 21});
    Run(&d);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) {
            const bool inside = x >= 60 && x < 76 && y >= 5 && y < 21;
            ASSERT_EQ(At(s, x, y, 2), inside ? Pattern(x, y - 1) : Pattern(x, y)) << x << "," << y;
        }

    // Right by one over itself.
    Paint(s, 128, 32, 2);
    d = Copy(s, {60, 4, 76, 20}, s, {61, 4, 77, 20});
    Run(&d);
    for (std::uint32_t y = 4; y < 20; ++y)
        for (std::uint32_t x = 61; x < 77; ++x) ASSERT_EQ(At(s, x, y, 2), Pattern(x - 1, y)) << x << "," << y;

    // Keyed: the source pixels of the key colour leave the destination as it was.
    Paint(s, 128, 32, 2);
    const std::uint16_t key = Pattern(3, 2);
    d = Copy(s, {0, 0, 8, 4}, s, {100, 20, 108, 24});
    d.dwFlags |= DDBLT_KEYSRCOVERRIDE;
    d.bltFX.ddckSrcColorkey.dwLowValue = key;
    Run(&d);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            const std::uint16_t want = x == 3 && y == 2 ? Pattern(103, 22) : Pattern(x, y);
            ASSERT_EQ(At(s, 100 + x, 20 + y, 2), want) << x << "," << y;
        }
    EXPECT_EQ(chip::video_memory_faults(), 0u);
}

// 8-bit tiled surfaces keep 64 x 32-pixel tiles, (w + 63) / 64 of them a row: a same-size copy
// between two of them moves every pixel, on the rows below the first tile row too (widths whose
// count of 64-pixel tiles is odd: 1, 3 and 13 tiles).
TEST_F(BltPixels, EightBitTiledCopyKeepsEveryPixel) {
    for (const DWORD w : {64u, 192u, 800u}) {
        SCOPED_TRACE(w);
        Begin();
        DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, w, 64, 0x100000, 8192, &px::Pal8);
        DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, w, 64, 0x200000, 8192, &px::Pal8);
        auto byte = [w](DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t x, std::uint32_t y) -> std::uint8_t& {
            return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(s->lpGbl->fpVidMem))[RefTiledOffset(x, y, w, 8)];
        };
        auto pattern = [](std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x * 5 + (x >> 8) + y * 11 + 1); };
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < w; ++x) byte(src, x, y) = pattern(x, y);
        DDHAL_BLTDATA d = Copy(src, {0, 0, LONG(w), 64}, dst, {0, 0, LONG(w), 64});
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < w; ++x) wrong += byte(dst, x, y) != pattern(x, y);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(chip::video_memory_faults(), 0u);
    }
}

// A fill of the mode's size is split into linear bands only where those bands are the rectangle:
// it starts at (0, 0) on a surface as wide as the mode. Elsewhere (a surface wider than the mode,
// a rectangle elsewhere, a surface 20 pixels wider within the same 128-byte line) no pixel outside
// the rectangle changes; the 640 x 480 primary is still split, and filled whole.
TEST_F(BltPixels, SplitFillStaysInsideItsRectangle) {
    const struct Case {
        const char* what;
        DWORD mode_w, mode_h, surface_w, surface_h;
        RECTL rect;
        std::size_t fills;
    } cases[] = {
        {"1024 x 512 surface under a 640 x 480 mode", 640, 480, 1024, 512, {0, 0, 640, 480}, 1},
        {"rectangle at (10, 20)", 640, 480, 1024, 512, {10, 20, 650, 500}, 1},
        {"820 wide under 800 x 600: both lines 1664 bytes", 800, 600, 820, 600, {0, 0, 800, 600}, 1},
        {"the mode's own size", 640, 480, 640, 480, {0, 0, 640, 480}, 1},
        {"the mode's own size, 600 lines", 800, 600, 800, 600, {0, 0, 800, 600}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.width = c.mode_w;
        setup.height = c.mode_h;
        setup.hardware_flags = hwflag::SplitTiledFills;
        Begin();
        const std::uint32_t tiles = (c.surface_w + 63) / 64;
        DDRAWI_DDRAWSURFACE_LCL* s = Placed(kPlain, c.surface_w, c.surface_h, 0x100000, 4096);
        Paint(s, c.surface_w, c.surface_h, tiles);
        DDHAL_BLTDATA d = Fill(s, c.rect, 0x1234);
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
        std::size_t fills = 0;
        for (std::uint32_t w : PortValues()) fills += w == Cmd2DFill;
        EXPECT_EQ(fills, c.fills);
        std::uint32_t outside = 0, inside = 0;
        for (std::uint32_t y = 0; y < c.surface_h; ++y)
            for (std::uint32_t x = 0; x < c.surface_w; ++x) {
                const bool in = LONG(x) >= c.rect.left && LONG(x) < c.rect.right && LONG(y) >= c.rect.top && LONG(y) < c.rect.bottom;
                const std::uint16_t v = At(s, x, y, tiles);
                if (in) inside += v != 0x1234;
                else outside += v != Pattern(x, y);
            }
        EXPECT_EQ(inside, 0u) << "pixels of the rectangle not filled";
        EXPECT_EQ(outside, 0u) << "pixels outside the rectangle changed";
    }
}

// Beyond the engine (8 x 8 is at most 32), through the tiling window: for each destination row
// the window selects the source (its pixels go to a scratch row), then the destination.
// Words: offset / 32, one tile a row (bit 20), narrow lines (bit 29), 16 bits (2 << 30).
TEST_F(BltPixels, ProcessorStretchThroughTheTilingWindow) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 64, 64, 0x100000, 2048);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 64, 64, 0x200000, 2048);
    Paint(src, 64, 64, 1);
    chip::clear_access_log();
    const std::uint16_t key = Pattern(3, 4);
    DDHAL_BLTDATA d = Copy(src, {2, 3, 6, 7}, dst, {10, 20, 18, 28});
    d.dwFlags |= DDBLT_KEYSRCOVERRIDE;
    d.bltFX.ddckSrcColorkey.dwLowValue = 0xFFFF0000u | key;  // masked to 16 bits
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 18 && y >= 20 && y < 28;
            std::uint16_t want = 0;
            if (inside) want = Pattern(2 + (x - 10) / 2, 3 + (y - 20) / 2);
            if (want == key) want = 0;
            ASSERT_EQ(At(dst, x, y, 1), want) << x << "," << y;
        }
    std::vector<std::uint32_t> windows;
    for (const chip::Access& a : chip::access_log())
        if (a.kind == chip::AccessKind::MmioWrite && a.address == 0x48C50) windows.push_back(a.value);
    std::vector<std::uint32_t> expected;
    for (int row = 0; row < 8; ++row) expected.insert(expected.end(), {0xA0108000, 0xA0110000});
    EXPECT_EQ(windows, expected);
}

// An 8-bit tiled stretch wider than one scratch row: 1300 source pixels (beyond the engine's 1280)
// onto 2100 destination pixels a row. Every destination pixel (x, y) takes source pixel
// (1300 x / 2100, y), through the window line of 8192 bytes.
TEST_F(BltPixels, ProcessorStretchOfWide8BitRows) {
    Begin();
    DDRAWI_DDRAWSURFACE_LCL* src = Placed(kPlain, 1300, 40, 0x100000, 1344, &px::Pal8);
    DDRAWI_DDRAWSURFACE_LCL* dst = Placed(kPlain, 2100, 40, 0x200000, 2112, &px::Pal8);
    auto byte = [](DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t x, std::uint32_t y) -> std::uint8_t& {
        return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(s->lpGbl->fpVidMem))[RefTiledOffset(x, y, s->lpGbl->wWidth, 8)];
    };
    auto pattern = [](std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x * 7 + (x >> 8) + y * 13 + 1); };
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 1300; ++x) byte(src, x, y) = pattern(x, y);
    DDHAL_BLTDATA d = Copy(src, {0, 0, 1300, 40}, dst, {0, 0, 2100, 40});
    EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 2100; ++x) ASSERT_EQ(byte(dst, x, y), pattern(1300 * x / 2100, y)) << x << "," << y;
    EXPECT_EQ(chip::video_memory_faults(), 0u);
}

// At 8 bits a tile holds 32 lines, so the linear bands of a split fill are whole 32-line tile rows
// (a 16-line band in the linear form fills half a tile row's memory: the left half of the tiles,
// all 32 of their lines). Every pixel of the mode-sized rectangle takes the colour, whatever the
// height: 600 (576 lines in bands, 24 tiled), 480 and 768 (bands only).
TEST_F(BltPixels, SplitFillOf8BitTilesFillsEveryPixel) {
    const struct Case {
        DWORD w, h;
        std::size_t fills;
    } cases[] = {{800, 600, 2}, {640, 480, 1}, {1024, 768, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        setup.width = c.w;
        setup.height = c.h;
        setup.bits_per_pixel = 8;
        setup.hardware_flags = hwflag::SplitTiledFills;
        Begin();
        DDRAWI_DDRAWSURFACE_LCL* s = Placed(kPlain, c.w, c.h, 0x100000, 8192, &px::Pal8);
        auto* base = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(s->lpGbl->fpVidMem));
        const std::uint32_t tile_rows = (c.h + 31) / 32, tiles = (c.w + 63) / 64;
        std::memset(base, 0, tile_rows * tiles * 2048);
        DDHAL_BLTDATA d = Fill(s, {0, 0, LONG(c.w), LONG(c.h)}, 0x12);
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        std::size_t fills = 0;
        for (std::uint32_t w : PortValues()) fills += w == Cmd2DFill;
        EXPECT_EQ(fills, c.fills);
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < c.h; ++y)
            for (std::uint32_t x = 0; x < c.w; ++x) wrong += base[RefTiledOffset(x, y, c.w, 8)] != 0x12;
        EXPECT_EQ(wrong, 0u);
    }
}

namespace {

// A blit that writes a texture level: the texture made and loaded as an application does it.
class BltIntoTextures : public BltTest {
protected:
    // The first 256 KB of heap 0, where the textures here lie.
    static constexpr DWORD kWatched = 0x40000;
    std::vector<std::uint8_t> Heap0() {
        const std::uint8_t* p = FlatBytes(vram + kHeap0);
        return {p, p + kWatched};
    }
    // Bytes of `got` that differ from `want` (those marked in `skip` aside), and the first of them
    // (`n` when none).
    struct Mismatch {
        std::size_t count, first;
    };
    static Mismatch Differences(const std::uint8_t* got, const std::uint8_t* want, std::size_t n,
                                const std::vector<bool>* skip = nullptr) {
        Mismatch m{0, n};
        for (std::size_t i = 0; i < n; ++i)
            if (!(skip && (*skip)[i]) && got[i] != want[i]) {
                ++m.count;
                m.first = std::min(m.first, i);
            }
        return m;
    }
    // One texture, or a mip chain of `levels` levels, created in local video memory, with `more`
    // caps (a render target's).
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> CreateTexture(const DDPIXELFORMAT* pf, DWORD w, DWORD h, int levels,
                                                        DWORD more = 0) {
        const DWORD caps = DDSCAPS_TEXTURE | kLocal | more | (levels > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> list;
        for (int i = 0; i < levels; ++i) {
            list.push_back(Make(caps, std::max(w >> i, 1u), std::max(h >> i, 1u), pf));
            if (i > 0) ddraw::attach(list[i - 1], list[i]);
        }
        DDSURFACEDESC desc = Request(caps, w, h, pf);
        EXPECT_EQ(Create(&desc, list).result, DD_OK);
        return list;
    }
    // A source-copy blit of a system-memory image of the level's size: the level is loaded.
    void Load(DDRAWI_DDRAWSURFACE_LCL* level, const DDPIXELFORMAT* pf) {
        const DWORD w = level->lpGbl->wWidth, h = level->lpGbl->wHeight;
        const bool blocks = (pf->dwFlags & DDPF_FOURCC) != 0;
        const DWORD pitch = blocks ? (w + 3) / 4 * 8 : w * pf->dwRGBBitCount / 8;
        const DWORD rows = blocks ? (h + 3) / 4 : h;
        image.resize(pitch * rows);
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
        DDRAWI_DDRAWSURFACE_LCL* src = Make(DDSCAPS_SYSTEMMEMORY, w, h, pf);
        src->lpGbl->fpVidMem = Flat(image.data());
        src->lpGbl->lPitch = static_cast<LONG>(pitch);
        DDHAL_BLTDATA d = Copy(src, {0, 0, LONG(w), LONG(h)}, level, {0, 0, LONG(w), LONG(h)});
        ASSERT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        ASSERT_EQ(d.ddRVal, DD_OK);
    }
    // What the runtime does with a blit left to it: the level locked, `use` given its rows and
    // their pitch, the level unlocked.
    template <class Use>
    void ThroughLock(DDRAWI_DDRAWSURFACE_LCL* level, Use use) {
        DDHAL_LOCKDATA l{};
        l.lpDD = dd;
        l.lpDDSurface = level;
        const DWORD locked = Lock(&l);
        ASSERT_EQ(l.ddRVal, DD_OK);
        use(FlatBytes(locked == DDHAL_DRIVER_HANDLED ? Flat(l.lpSurfData) : level->lpGbl->fpVidMem),
            static_cast<std::uint32_t>(level->lpGbl->lPitch));
        DDHAL_UNLOCKDATA u{dd, level, DD_OK, nullptr};
        Unlock(&u);
    }
    std::vector<std::uint8_t> image;
};

}  // namespace

// A blit that writes a texture level changes exactly the texels of its rectangle where the level
// keeps them, and nothing else. The engine reaches a level stored tiled at its format's own depth
// whose memory holds what a load stored; its texel (x, y) lies at tile T x 2048 plus, at 16 bits,
// ((y / 8) mod 2) x 1024 + ((x / 4) mod 16) x 64 + (y mod 8) x 8 + (x mod 4) x 2; at 32 bits
// ((y / 8) mod 2) x 1024 + ((x / 4) mod 8) x 128 + (y mod 8) x 16 + (x mod 4) x 4; at 8 bits
// ((y / 8) mod 4) x 512 + ((x / 4) mod 16) x 32 + (y mod 8) x 4 + (x mod 4). Every other level
// is left to the runtime with nothing written, whatever the operation (a colour fill, BLACKNESS,
// DSTINVERT, SRCINVERT from a plain surface, PATCOPY; the engine here decodes pattern operations
// without drawing them): a level smaller than a tile (kept in 8 x 8 blocks side by side, or in its
// quadrant of the block a chain's levels of 4 x 4 and smaller share), compressed blocks, a texture
// kept as 8-bit indices of its own palette (option AP), and any texture while surfaces are
// linear. A level locked in place and written is stored again by its Unlock, context or not.
TEST_F(BltIntoTextures, AnEngineBlitWritesOnlyTheTexelsOfItsLevel) {
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        int levels, level;
        std::uint32_t level_at;  // bytes from the texture's start to the level's
        RECTL rect;
        std::vector<std::uint32_t> texels;  // bytes from the level's start, row by row; empty: left to the runtime
        std::uint32_t options;
        bool locked_since, linear;
    } cases[] = {
        {"16-bit 64 x 16, one tile: texel (5, 9) at 1024 + 64 + 8 + 2", &px::Rgb565, 64, 16, 1, 0, 0, {5, 9, 6, 10}, {1098}, 0,
         false, false},
        // Tile 0 ends at x = 31: (31, 3) at 7 x 128 + 3 x 16 + 3 x 4 = 956; (32, 3) at 2048 + 48.
        {"32-bit 64 x 16, two tiles a row", &px::Rgb888, 64, 16, 1, 0, 0, {31, 3, 33, 4}, {956, 2096}, 0, false, false},
        // (70, 33): tile 1 x 2 + 1 = 3, then 0 x 512 + 1 x 32 + 1 x 4 + 2.
        {"8-bit 128 x 64, tile 3", &px::Pal8, 128, 64, 1, 0, 0, {70, 33, 71, 34}, {6182}, 0, false, false},
        // The smallest tiled levels, and a side one short of a tile beside them.
        {"8-bit 64 x 32: (5, 9) at 512 + 32 + 4 + 1", &px::Pal8, 64, 32, 1, 0, 0, {5, 9, 6, 10}, {549}, 0, false, false},
        {"8-bit 64 x 16", &px::Pal8, 64, 16, 1, 0, 0, {0, 0, 64, 16}, {}, 0, false, false},
        {"8-bit 32 x 32", &px::Pal8, 32, 32, 1, 0, 0, {0, 0, 32, 32}, {}, 0, false, false},
        {"16-bit 32 x 16", &px::Rgb565, 32, 16, 1, 0, 0, {0, 0, 32, 16}, {}, 0, false, false},
        {"16-bit 64 x 8", &px::Rgb565, 64, 8, 1, 0, 0, {0, 0, 64, 8}, {}, 0, false, false},
        {"32-bit 32 x 16: (5, 9) at 1024 + 128 + 16 + 4", &px::Rgb888, 32, 16, 1, 0, 0, {5, 9, 6, 10}, {1172}, 0, false,
         false},
        {"32-bit 16 x 16", &px::Rgb888, 16, 16, 1, 0, 0, {0, 0, 16, 16}, {}, 0, false, false},
        {"32-bit 32 x 8", &px::Rgb888, 32, 8, 1, 0, 0, {0, 0, 32, 8}, {}, 0, false, false},
        // 128 x 32 is 16 x 4 blocks of 8 x 8 texels at 128 bytes before level 1. Rows 7, 8, 9 of
        // columns 3, 4, 5: (3, 7) at 56 + 6, (4, 7) at 64 + 56; row 8 starts the second band at 1024.
        {"16-bit 64 x 16 level 1 of a 128 x 32 chain", &px::Rgb565, 128, 32, 8, 1, 8192, {3, 7, 6, 10},
         {62, 120, 122, 1030, 1088, 1090, 1038, 1096, 1098}, 0, false, false},
        // 64 x 128 chain: 128 + 32 + 8 blocks before level 3, which keeps rows 8-15 in its second
        // block, 128 bytes in; the engine's tiled rows 8-15 lie 1024 bytes in, past the chain.
        {"8 x 16 level 3 of a 64 x 128 1555 chain", &px::Argb1555, 64, 128, 7, 3, 21504, {0, 0, 8, 16}, {}, 0, false, false},
        {"16 x 4 565 texture, rows repeated to fill its blocks", &px::Rgb565, 16, 4, 1, 0, 0, {0, 0, 16, 4}, {}, 0, false, false},
        {"2 x 2 level of an 8 x 8 565 chain, in the shared block's top-right quadrant", &px::Rgb565, 8, 8, 4, 2, 128,
         {0, 0, 2, 2}, {}, 0, false, false},
        {"64 x 64 DXT1", &dxt1, 64, 64, 1, 0, 0, {0, 0, 16, 16}, {}, 0, false, false},
        {"64 x 64 565 kept as 8-bit indices (option AP)", &px::Rgb565, 64, 64, 1, 0, 0, {0, 0, 64, 64}, {}, opt::AP, false,
         false},
        // Its Unlock stores the rows the lock left in place back into tiles: (0, 1) at 16.
        {"32-bit 32 x 16 locked in place, written and unlocked since its load", &px::Rgb888, 32, 16, 1, 0, 0, {0, 1, 1, 2},
         {16}, 0, true, false},
        {"16-bit 64 x 16 while surfaces are linear", &px::Rgb565, 64, 16, 1, 0, 0, {5, 9, 6, 10}, {}, 0, false, true},
    };
    enum class Op { ColourFill, Blackness, DstInvert, SrcInvert, PatCopy };
    constexpr std::uint32_t kColour = 0x89ABCDEF, kSource = 0x3C3C3C3C;
    for (const Case& c : cases) {
        for (const Op op : {Op::ColourFill, Op::Blackness, Op::DstInvert, Op::SrcInvert, Op::PatCopy}) {
            SCOPED_TRACE(testing::Message() << c.what << ", operation " << static_cast<int>(op));
            setup.tiled = !c.linear;
            Begin();
            dd->dwModeStamp = sdd::ModeStamp.get(sd);
            SetOptions(c.options, (opt::AA | opt::AC | opt::AP | opt::AM) & ~c.options);
            std::memset(FlatBytes(vram + kHeap0), 0xA5, kWatched);
            const auto list = CreateTexture(c.pf, c.w, c.h, c.levels);
            DDRAWI_DDRAWSURFACE_LCL* level = list[static_cast<std::size_t>(c.level)];
            ASSERT_EQ(level->lpGbl->fpVidMem - list[0]->lpGbl->fpVidMem, c.level_at);
            Load(level, c.pf);
            if (c.locked_since) {
                DDHAL_LOCKDATA l{};
                l.lpDD = dd;
                l.lpDDSurface = level;
                ASSERT_EQ(Lock(&l), DDHAL_DRIVER_NOTHANDLED);
                ASSERT_EQ(l.ddRVal, DD_OK);
                std::memcpy(FlatBytes(level->lpGbl->fpVidMem), image.data(), image.size());
                DDHAL_UNLOCKDATA u{dd, level, DD_OK, nullptr};
                Unlock(&u);
            }
            // A plain surface of the texture's depth (DXT1: 16 bits) to copy from, every byte 0x3C.
            const DDPIXELFORMAT* plain_pf = c.pf == &dxt1 ? &px::Rgb565 : c.pf;
            DDRAWI_DDRAWSURFACE_LCL* plain = Placed(kPlain, 128, 64, 0x380000, 512, plain_pf);
            std::memset(FlatBytes(plain->lpGbl->fpVidMem), 0x3C, 0x10000);
            const RECTL& r = c.rect;
            DDHAL_BLTDATA d = Fill(level, r, kColour);
            if (op != Op::ColourFill) {
                d.dwFlags = DDBLT_ROP;
                const std::uint32_t rop = op == Op::Blackness ? 0x00 : op == Op::DstInvert ? 0x55 : op == Op::SrcInvert ? 0x66 : 0xF0;
                d.bltFX.dwROP = rop << 16;
                d.lpDDSrcSurface = plain;
                d.rSrc = {0, 0, r.right - r.left, r.bottom - r.top};
                d.bltFX.lpDDSPattern = plain;
            }
            const std::vector<std::uint8_t> before = Heap0();
            chip::clear_commands();
            const DWORD handled = Run(&d);
            EXPECT_EQ(d.ddRVal, DD_OK);
            std::vector<std::uint8_t> expected = before;
            if (c.texels.empty()) {
                EXPECT_EQ(handled, DDHAL_DRIVER_NOTHANDLED);
                EXPECT_TRUE(commands_of(chip::CmdKind::TwoD).empty()) << "no engine operation";
            } else {
                EXPECT_EQ(handled, DDHAL_DRIVER_HANDLED);
                EXPECT_FALSE(commands_of(chip::CmdKind::TwoD).empty());
                const std::uint32_t bytes = op == Op::PatCopy ? 0 : c.pf->dwRGBBitCount / 8;
                const std::size_t at = level->lpGbl->fpVidMem - (vram + kHeap0);
                for (std::uint32_t t : c.texels)
                    for (std::uint32_t b = 0; b < bytes; ++b) {
                        std::uint8_t& v = expected[at + t + b];
                        if (op == Op::ColourFill) v = static_cast<std::uint8_t>(kColour >> (8 * b));
                        else if (op == Op::Blackness) v = 0;
                        else if (op == Op::DstInvert) v = static_cast<std::uint8_t>(~v);
                        else v = static_cast<std::uint8_t>(v ^ (kSource >> (8 * b)));
                    }
            }
            const std::vector<std::uint8_t> after = Heap0();
            const Mismatch m = Differences(after.data(), expected.data(), after.size());
            EXPECT_EQ(m.count, 0u) << "bytes not as expected, the first at heap 0 +" << m.first;
            EXPECT_EQ(chip::video_memory_faults(), 0u);
        }
    }
}

// A texture that is also a render target holds what Direct3D drew into it in the tiled form its
// size gives (here every stored byte set, as drawn), whether or not it was ever loaded; a lock
// and its unlock keep it so. A colour fill of part of it changes exactly the texels of its
// rectangle, at (x, y) by the tiled offsets, and keeps every other drawn texel: done on the
// engine or, when left to the runtime, by a lock, the rectangle written at the lock's pitch and
// the unlock. With or without a Direct3D context; a 32-bit target (locked in place at a linear
// pitch) and a 16-bit one (locked through the tiling window).
TEST_F(BltIntoTextures, AFillOfARenderTargetTextureKeepsWhatWasDrawnAroundIt) {
    const struct Case {
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        RECTL rect;
    } cases[] = {
        {&px::Rgb888, 64, 32, {5, 3, 40, 20}},
        {&px::Rgb888, 32, 16, {0, 0, 31, 16}},
        {&px::Rgb565, 128, 32, {60, 10, 70, 30}},
    };
    constexpr std::uint32_t kColour = 0x89ABCDEF;
    for (const Case& c : cases)
        for (const bool context : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.pf->dwRGBBitCount << " bits " << c.w << " x " << c.h
                                            << (context ? ", context" : ", no context"));
            Begin();
            dd->dwModeStamp = sdd::ModeStamp.get(sd);
            SetOptions(0, opt::AA | opt::AC | opt::AP | opt::AM);
            if (context) sdd::HardwareFlags.set_bits(sd, hwflag::Direct3DActive);
            DDRAWI_DDRAWSURFACE_LCL* target = Make(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | kLocal, c.w, c.h, c.pf);
            DDSURFACEDESC desc = Request(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | kLocal, c.w, c.h, c.pf);
            ASSERT_EQ(Create(&desc, {target}).result, DD_OK);
            const std::uint32_t bytes = c.pf->dwRGBBitCount / 8, level_bytes = c.w * c.h * bytes;
            std::uint8_t* memory = FlatBytes(target->lpGbl->fpVidMem);
            for (std::uint32_t i = 0; i < level_bytes; ++i) memory[i] = static_cast<std::uint8_t>(i * 37 + 11);
            std::vector<std::uint8_t> expected(memory, memory + level_bytes);
            const RECTL& r = c.rect;
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    for (std::uint32_t b = 0; b < bytes; ++b)
                        expected[RefTiledOffset(std::uint32_t(x), std::uint32_t(y), c.w, c.pf->dwRGBBitCount) + b] =
                            static_cast<std::uint8_t>(kColour >> (8 * b));
            DDHAL_BLTDATA d = Fill(target, r, kColour);
            if (Run(&d) == DDHAL_DRIVER_NOTHANDLED) {
                ASSERT_EQ(d.ddRVal, DD_OK);
                ThroughLock(target, [&](std::uint8_t* rows, std::uint32_t pitch) {
                    for (LONG y = r.top; y < r.bottom; ++y)
                        for (LONG x = r.left; x < r.right; ++x)
                            std::memcpy(rows + std::uint32_t(y) * pitch + std::uint32_t(x) * bytes, &kColour, bytes);
                });
            }
            const Mismatch m = Differences(memory, expected.data(), level_bytes);
            EXPECT_EQ(m.count, 0u) << "bytes not as expected, the first at +" << m.first;
            EXPECT_EQ(chip::video_memory_faults(), 0u);
        }
}

// Anti-aliasing oversamples the render target only: a raster operation from system memory into a
// texture while it is active writes the texture's own texels, rectangle for rectangle, and nothing
// outside them, whatever the oversampling factors and the application scheme that sends same-size
// blits to the render target through the processor stretch, also when the texture is the render
// target the oversampled buffer serves. Same size: SRCINVERT of every byte 0x3C over a loaded
// tiled level, each texel of the rectangle XORed. A stretch from a system surface of two pages
// (drawn by the processor): texels outside the rectangle keep their bytes.
TEST_F(BltIntoTextures, AnAntiAliasedBlitIntoATextureIsNotOversampled) {
    const struct Case {
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        RECTL src, dst;
        float fx, fy;
    } cases[] = {
        {&px::Rgb565, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, 2.0f, 2.0f},
        {&px::Rgb565, 128, 32, {8, 4, 40, 12}, {8, 4, 40, 12}, 2.0f, 1.0f},
        {&px::Rgb888, 32, 32, {0, 16, 32, 32}, {0, 16, 32, 32}, 1.0f, 2.0f},
        {&px::Rgb888, 64, 16, {3, 5, 37, 6}, {3, 5, 37, 6}, 1.0f, 1.0f},
        {&px::Rgb565, 128, 32, {0, 0, 32, 8}, {0, 0, 64, 16}, 2.0f, 2.0f},
        {&px::Rgb888, 64, 32, {0, 0, 20, 10}, {10, 6, 50, 26}, 1.0f, 2.0f},
    };
    for (const Case& c : cases)
        for (const bool served : {false, true}) {
            const bool stretch = c.src.right - c.src.left != c.dst.right - c.dst.left;
            SCOPED_TRACE(testing::Message() << c.pf->dwRGBBitCount << " bits " << c.w << " x " << c.h << ", factors " << c.fx
                                            << " x " << c.fy << (stretch ? ", stretched" : "")
                                            << (served ? ", a render target the buffer serves" : ""));
            Begin();
            dd->dwModeStamp = sdd::ModeStamp.get(sd);
            SetOptions(0, opt::AA | opt::AC | opt::AP | opt::AM);
            std::memset(FlatBytes(vram + kHeap0), 0xA5, kWatched);
            DDRAWI_DDRAWSURFACE_LCL* texture = CreateTexture(c.pf, c.w, c.h, 1, served ? DWORD(DDSCAPS_3DDEVICE) : 0)[0];
            Load(texture, c.pf);
            OversampledSurface = served ? texture : nullptr;
            const std::uint32_t bytes = c.pf->dwRGBBitCount / 8;
            std::vector<std::uint8_t> source(c.w * c.h * bytes, 0x3C);
            DDRAWI_DDRAWSURFACE_LCL* sys = Make(DDSCAPS_SYSTEMMEMORY, c.w, c.h, c.pf);
            sys->lpGbl->fpVidMem = Flat(source.data());
            sys->lpGbl->lPitch = static_cast<LONG>(c.w * bytes);
            DWORD pages[2] = {0x01234000, 0x05678000};
            GET_LPDDRAWSURFACE_GBL_MORE(sys->lpGbl)->lpPageTable = pages;
            GET_LPDDRAWSURFACE_GBL_MORE(sys->lpGbl)->dwPageCount = 2;
            sdd::AntiAliasActive.put(sd, 1);
            sdd::AntiAliasScaleX.put(sd, c.fx);
            sdd::AntiAliasScaleY.put(sd, c.fy);
            sdd::AppCompatFlags.put(sd, 8);
            DDHAL_BLTDATA d = Copy(sys, c.src, texture, c.dst);
            d.bltFX.dwROP = 0x66u << 16;
            std::vector<std::uint8_t> expected = Heap0();
            std::vector<bool> either(expected.size());
            const std::size_t at = texture->lpGbl->fpVidMem - (vram + kHeap0);
            for (LONG y = c.dst.top; y < c.dst.bottom; ++y)
                for (LONG x = c.dst.left; x < c.dst.right; ++x)
                    for (std::uint32_t b = 0; b < bytes; ++b) {
                        const std::size_t i = at + RefTiledOffset(std::uint32_t(x), std::uint32_t(y), c.w, c.pf->dwRGBBitCount) + b;
                        expected[i] ^= 0x3C;
                        either[i] = stretch;
                    }
            EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
            EXPECT_EQ(d.ddRVal, DD_OK);
            const std::vector<std::uint8_t> after = Heap0();
            const Mismatch m = Differences(after.data(), expected.data(), after.size(), &either);
            EXPECT_EQ(m.count, 0u) << "bytes not as expected, the first at heap 0 +" << m.first << " (the texture at +" << at << ")";
            EXPECT_EQ(chip::video_memory_faults(), 0u);
        }
    OversampledSurface = nullptr;
}

// A copy from a texture into a plain surface shows the texture's image: texel (x, y) of the image
// last loaded or written lands on pixel (x, y) of the plain surface (tiled by the engine's layout
// of a surface 128 wide); a stretch to a rectangle at most 32 wide (the processor's) takes for
// pixel (j, i) of its rectangle texel (sw x j / dw, sh x i / dh) of the source rectangle. Done by
// the engine or, when left to the runtime, by a lock of the texture, its rows read at the lock's
// pitch, and its unlock. A level stored tiled, one kept in 8 x 8 blocks, and one locked in place
// and written since its load.
TEST_F(BltIntoTextures, ACopyFromATextureShowsItsImage) {
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        RECTL src, dst;
        bool locked_since;
    } cases[] = {
        {"16-bit 64 x 16, tiled", &px::Rgb565, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false},
        {"32-bit 64 x 32, tiled", &px::Rgb888, 64, 32, {3, 5, 40, 30}, {3, 5, 40, 30}, false},
        {"16-bit 32 x 16, in blocks", &px::Rgb565, 32, 16, {0, 0, 32, 16}, {0, 0, 32, 16}, false},
        {"32-bit 32 x 16 locked in place since", &px::Rgb888, 32, 16, {0, 0, 32, 16}, {0, 0, 32, 16}, true},
        {"16-bit 128 x 32, tiled, shrunk", &px::Rgb565, 128, 32, {8, 2, 120, 30}, {5, 40, 33, 54}, false},
        {"32-bit 64 x 32, tiled, enlarged", &px::Rgb888, 64, 32, {40, 3, 52, 19}, {70, 1, 100, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        dd->dwModeStamp = sdd::ModeStamp.get(sd);
        SetOptions(0, opt::AA | opt::AC | opt::AP | opt::AM);
        DDRAWI_DDRAWSURFACE_LCL* texture = CreateTexture(c.pf, c.w, c.h, 1)[0];
        Load(texture, c.pf);
        const std::uint32_t bits = c.pf->dwRGBBitCount, bytes = bits / 8, pitch = c.w * bytes;
        if (c.locked_since) {
            DDHAL_LOCKDATA l{};
            l.lpDD = dd;
            l.lpDDSurface = texture;
            ASSERT_EQ(Lock(&l), DDHAL_DRIVER_NOTHANDLED);
            for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(b ^ 0x5A);
            std::memcpy(FlatBytes(texture->lpGbl->fpVidMem), image.data(), image.size());
            DDHAL_UNLOCKDATA u{dd, texture, DD_OK, nullptr};
            Unlock(&u);
        }
        DDRAWI_DDRAWSURFACE_LCL* plain = Placed(kPlain, 128, 64, 0x380000, LONG(128 * bytes), c.pf);
        std::uint8_t* shown = FlatBytes(plain->lpGbl->fpVidMem);
        std::memset(shown, 0, 0x10000);
        // The source texel that pixel (x, y) of the destination rectangle shows.
        const auto from = [&](LONG x, LONG y) {
            const LONG sw = c.src.right - c.src.left, sh = c.src.bottom - c.src.top;
            const LONG dw = c.dst.right - c.dst.left, dh = c.dst.bottom - c.dst.top;
            return std::pair<std::uint32_t, std::uint32_t>(std::uint32_t(c.src.left + sw * (x - c.dst.left) / dw),
                                                           std::uint32_t(c.src.top + sh * (y - c.dst.top) / dh));
        };
        DDHAL_BLTDATA d = Copy(texture, c.src, plain, c.dst);
        if (Run(&d) == DDHAL_DRIVER_NOTHANDLED) {
            ASSERT_EQ(d.ddRVal, DD_OK);
            ThroughLock(texture, [&](const std::uint8_t* rows, std::uint32_t lock_pitch) {
                for (LONG y = c.dst.top; y < c.dst.bottom; ++y)
                    for (LONG x = c.dst.left; x < c.dst.right; ++x)
                        std::memcpy(shown + RefTiledOffset(std::uint32_t(x), std::uint32_t(y), 128, bits),
                                    rows + from(x, y).second * lock_pitch + from(x, y).first * bytes, bytes);
            });
        } else {
            EXPECT_EQ(d.ddRVal, DD_OK);
        }
        std::uint32_t wrong = 0;
        for (LONG y = c.dst.top; y < c.dst.bottom; ++y)
            for (LONG x = c.dst.left; x < c.dst.right; ++x)
                wrong += std::memcmp(shown + RefTiledOffset(std::uint32_t(x), std::uint32_t(y), 128, bits),
                                     image.data() + from(x, y).second * pitch + from(x, y).first * bytes, bytes) != 0;
        EXPECT_EQ(wrong, 0u) << "pixels not the texture's";
        EXPECT_EQ(chip::video_memory_faults(), 0u);
    }
}

// A source-copy blit into a texture loads it from the source's rows. A texture in video memory
// keeps its texels in the driver's stored form, not in rows: a blit from it into a texture is left
// to the runtime with nothing written, while a texture in system memory (rows of its own) still
// loads the target exactly as a load of the same image loads its twin.
TEST_F(BltIntoTextures, ALoadFromAnotherTextureTakesItsImage) {
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        bool source_in_video_memory;
        int agp = 0;  // 1: every texture in AGP memory; 2: placed there while a Direct3D context exists
    } cases[] = {
        {"16-bit 64 x 16, tiled", &px::Rgb565, 64, 16, true},
        {"16-bit 32 x 16, in blocks", &px::Rgb565, 32, 16, true},
        {"32-bit 32 x 16, in blocks", &px::Rgb888, 32, 16, true},
        {"16-bit 64 x 16 in AGP memory", &px::Rgb565, 64, 16, true, 1},
        {"16-bit 64 x 16 in AGP memory, placed under a context", &px::Rgb565, 64, 16, true, 2},
        {"16-bit 64 x 16 in system memory", &px::Rgb565, 64, 16, false},
        {"32-bit 32 x 16 in system memory", &px::Rgb888, 32, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.hardware_flags = c.agp ? hwflag::NonLocalVideoMemory : 0;
        Begin();
        SetOptions(c.agp ? opt::AA : 0, opt::AC | opt::AP | opt::AM | (c.agp ? 0 : opt::AA));
        if (c.agp == 2) sdd::HardwareFlags.set_bits(sd, hwflag::Direct3DActive);
        DDRAWI_DDRAWSURFACE_LCL* target = CreateTexture(c.pf, c.w, c.h, 1)[0];
        DDRAWI_DDRAWSURFACE_LCL* twin = CreateTexture(c.pf, c.w, c.h, 1)[0];
        Load(twin, c.pf);
        const std::uint32_t bytes = c.w * c.h * c.pf->dwRGBBitCount / 8;  // the level's stored bytes
        DDRAWI_DDRAWSURFACE_LCL* source;
        if (c.source_in_video_memory) {
            source = CreateTexture(c.pf, c.w, c.h, 1)[0];
            Load(source, c.pf);
            if (c.agp) {
                ASSERT_TRUE(source->lpGbl->fpVidMem >= agp && source->lpGbl->fpVidMem < agp + kAgpSize);
            }
        } else {
            source = Make(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, c.w, c.h, c.pf);
            source->lpGbl->fpVidMem = Flat(image.data());
            source->lpGbl->lPitch = static_cast<LONG>(c.w * c.pf->dwRGBBitCount / 8);
        }
        std::memset(FlatBytes(target->lpGbl->fpVidMem), 0xA5, bytes);
        DDHAL_BLTDATA d = Copy(source, {0, 0, LONG(c.w), LONG(c.h)}, target, {0, 0, LONG(c.w), LONG(c.h)});
        const DWORD handled = Run(&d);
        EXPECT_EQ(d.ddRVal, DD_OK);
        const std::uint8_t* stored = FlatBytes(target->lpGbl->fpVidMem);
        if (c.source_in_video_memory) {
            EXPECT_EQ(handled, DDHAL_DRIVER_NOTHANDLED);
            EXPECT_EQ(std::count(stored, stored + bytes, 0xA5), std::ptrdiff_t(bytes)) << "nothing written";
        } else {
            EXPECT_EQ(handled, DDHAL_DRIVER_HANDLED);
            EXPECT_EQ(std::memcmp(stored, FlatBytes(twin->lpGbl->fpVidMem), bytes), 0) << "stored as the twin";
        }
    }
}

// A source-copy blit into a texture is a load only where the load carries it exactly: the whole
// source onto the whole level, of the level's size and format, without a colour key, from a source
// whose memory holds rows (system memory; a surface in video memory only while surfaces are
// linear). The load then stores it as a load of the same image stores a twin. Every other
// source-copy into a texture is left to the runtime (DD_OK, not handled) with nothing written:
// the runtime carries it through Lock and Unlock.
TEST_F(BltIntoTextures, ASourceCopyIsALoadOnlyWhereTheLoadCarriesItExactly) {
    static constexpr DDPIXELFORMAT kDxt1 = px::FourCC(fourcc::DXT1, 4);
    static constexpr DDPIXELFORMAT kDxt5 = px::FourCC(fourcc::DXT5, 8);
    enum class Source { SystemMemory, Plain, Wide32 };
    const struct Case {
        const char* what;
        Source source;
        DWORD sw, sh;         // the source's size
        RECTL rs, rd;
        bool keyed, tiled_mode, loaded;
        DWORD tw = 64;        // the texture's width
        const DDPIXELFORMAT* tpf = &px::Rgb565;  // the texture's format (the source's too, unless Wide32 or `spf`)
        const DDPIXELFORMAT* spf = nullptr;
    } cases[] = {
        {"whole onto whole", Source::SystemMemory, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, true, true},
        {"a rectangle", Source::SystemMemory, 64, 16, {0, 0, 8, 8}, {16, 4, 24, 12}, false, true, false},
        {"a rectangle, keyed", Source::SystemMemory, 64, 16, {0, 0, 8, 8}, {16, 4, 24, 12}, true, true, false},
        {"whole, keyed", Source::SystemMemory, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, true, true, false},
        {"one texel short of the whole", Source::SystemMemory, 64, 16, {0, 0, 63, 16}, {0, 0, 63, 16}, false, true, false},
        {"a larger source's part", Source::SystemMemory, 128, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, true, false},
        {"a smaller source stretched", Source::SystemMemory, 32, 16, {0, 0, 32, 16}, {0, 0, 64, 16}, false, true, false},
        {"a 32-bit source", Source::Wide32, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, true, false},
        {"a plain surface the engine sees tiled", Source::Plain, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, true, false},
        {"a plain surface while surfaces are linear", Source::Plain, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, false, true},
        {"a texture whose width is no power of two", Source::SystemMemory, 48, 16, {0, 0, 48, 16}, {0, 0, 48, 16}, false, true, false, 48},
        {"the whole source onto part of the level", Source::SystemMemory, 64, 16, {0, 0, 64, 16}, {0, 0, 32, 8}, false, true, false},
        {"another 16-bit format (5:5:5)", Source::SystemMemory, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, true, false, 64,
         &px::Rgb565, &px::Rgb555},
        {"\"DXT1\" blocks onto a \"DXT1\" level", Source::SystemMemory, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, true, true, 64,
         &kDxt1},
        {"\"DXT1\" blocks onto a 5:6:5 level", Source::SystemMemory, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, true, false, 64,
         &px::Rgb565, &kDxt1},
        {"\"DXT5\" blocks onto a \"DXT1\" level", Source::SystemMemory, 64, 16, {0, 0, 64, 16}, {0, 0, 64, 16}, false, true, false, 64,
         &kDxt1, &kDxt5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        SetOptions(0, opt::AA | opt::AC | opt::AP | opt::AM);
        sdd::SurfacesTiled.put(sd, c.tiled_mode ? 1 : 0);
        DDRAWI_DDRAWSURFACE_LCL* target;
        if (c.tw == 64) {
            target = CreateTexture(c.tpf, 64, 16, 1)[0];
        } else {  // placed by the runtime
            Answer a;
            target = CreateOne(DDSCAPS_TEXTURE | kLocal, c.tw, 16, &px::Rgb565, &a);
            ASSERT_EQ(a.handled, DWORD(DDHAL_DRIVER_NOTHANDLED));
            target->lpGbl->fpVidMem = vram + 0x380000;
            target->lpGbl->lPitch = LONG(c.tw * 2);
        }
        DDRAWI_DDRAWSURFACE_LCL* twin = CreateTexture(c.tpf, 64, 16, 1)[0];
        const bool blocks = (c.tpf->dwFlags & DDPF_FOURCC) != 0;
        const std::uint32_t bytes = blocks ? c.tw / 4 * 4 * 8 : c.tw * 16 * 2;  // 8-byte blocks of 4 x 4
        if (c.tw == 64) Load(target, c.tpf);
        std::memset(FlatBytes(target->lpGbl->fpVidMem), 0xA5, bytes);  // what the level holds before
        const DDPIXELFORMAT* spf = c.source == Source::Wide32 ? &px::Rgb888 : c.spf ? c.spf : c.tpf;
        const bool source_blocks = (spf->dwFlags & DDPF_FOURCC) != 0;
        const std::uint32_t pitch = source_blocks ? c.sw / 4 * spf->dwRGBBitCount * 2 : c.sw * spf->dwRGBBitCount / 8;
        std::vector<std::uint8_t> rows(pitch * (source_blocks ? c.sh / 4 : c.sh));
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 29 + 3);
        DDRAWI_DDRAWSURFACE_LCL* source;
        if (c.source == Source::Plain) {
            source = Placed(kPlain, c.sw, c.sh, 0x300000, LONG(pitch), spf);
            std::memcpy(FlatBytes(source->lpGbl->fpVidMem), rows.data(), rows.size());
        } else {
            source = Make(DDSCAPS_SYSTEMMEMORY, c.sw, c.sh, spf);
            source->lpGbl->fpVidMem = Flat(rows.data());
            source->lpGbl->lPitch = LONG(pitch);
        }
        chip::clear_commands();
        DDHAL_BLTDATA d = Copy(source, c.rs, target, c.rd);
        if (c.keyed) {
            d.dwFlags |= DDBLT_KEYSRCOVERRIDE;
            d.bltFX.ddckSrcColorkey = {0x1234, 0x1234};
        }
        const DWORD handled = Run(&d);
        EXPECT_EQ(d.ddRVal, DD_OK);
        EXPECT_EQ(handled, c.loaded ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED);
        EXPECT_TRUE(chip::port_words().empty() && BufferCommands().empty()) << "no engine operation";
        const std::uint8_t* stored = FlatBytes(target->lpGbl->fpVidMem);
        if (c.loaded) {
            DDRAWI_DDRAWSURFACE_LCL* same = Make(DDSCAPS_SYSTEMMEMORY, 64, 16, c.tpf);
            same->lpGbl->fpVidMem = Flat(rows.data());
            same->lpGbl->lPitch = LONG(pitch);
            DDHAL_BLTDATA l = Copy(same, {0, 0, 64, 16}, twin, {0, 0, 64, 16});
            ASSERT_EQ(Run(&l), DDHAL_DRIVER_HANDLED);
            EXPECT_EQ(Differences(stored, FlatBytes(twin->lpGbl->fpVidMem), bytes).count, 0u) << "stored as the twin";
        } else {
            EXPECT_EQ(std::count(stored, stored + bytes, 0xA5), std::ptrdiff_t(bytes)) << "nothing written";
        }
    }
}

// A source-copy blit the load carries, whose load cannot get its working memory (the next-level
// scratch of a chain the driver builds), stores nothing and says so; with the memory it stores.
TEST_F(BltIntoTextures, ALoadWithoutWorkingMemoryReportsIt) {
    for (const bool starved : {true, false}) {
        SCOPED_TRACE(starved ? "no working memory" : "working memory");
        Begin();
        SetOptions(opt::AM, opt::AA | opt::AC | opt::AP);
        sdd::Tm.put(sd, 8);
        DDRAWI_DDRAWSURFACE_LCL* target = CreateTexture(&px::Rgb565, 64, 16, 1)[0];
        image.assign(64 * 16 * 2, 0x5A);
        DDRAWI_DDRAWSURFACE_LCL* src = Make(DDSCAPS_SYSTEMMEMORY, 64, 16, &px::Rgb565);
        src->lpGbl->fpVidMem = Flat(image.data());
        src->lpGbl->lPitch = 128;
        if (starved) fault::fail_call("GlobalAlloc");
        DDHAL_BLTDATA d = Copy(src, {0, 0, 64, 16}, target, {0, 0, 64, 16});
        EXPECT_EQ(Run(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(fault::fired(), starved);
        EXPECT_EQ(d.ddRVal, starved ? DDERR_OUTOFMEMORY : DD_OK);
        fault::reset();
    }
}
