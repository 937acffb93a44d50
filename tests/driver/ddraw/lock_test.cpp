// Lock and Unlock: the pointer each surface class gets, the windows and their owners, and
// textures whose texels round-trip through a lock whatever form they are stored in.
#include <cstring>

#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/texture_load.h"
#include "platform/chip/mmio.h"
#include "platform/fault/control.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

// A window word as the window registers take it: offset / 32, tiles per row from bit 20, bit 29
// for surfaces of at most 1024 texels of more than 8 bits, the depth code in bits 30-31.
std::uint32_t window_word(std::uint32_t offset, std::uint32_t width, std::uint32_t bits) {
    const std::uint32_t tiles = bits == 32 ? (width + 31) >> 5 : (width + 63) >> 6;
    const std::uint32_t depth = bits == 8 ? 1 : bits == 16 ? 2 : 3;
    return offset / 32 | tiles << 20 | (bits > 8 && width <= 1024 ? 1u << 29 : 0) | depth << 30;
}

class LockTest : public DdrawFixture {
protected:
    std::uint32_t aperture_pitch = 0;

    void SetUp() override {
        DdrawFixture::SetUp();
        Begin();
        dd->dwModeStamp = sdd::ModeStamp.get(sd);
        SetOptions(0, opt::AC | opt::AP | opt::AM | opt::ICD | opt::TP);
        aperture_pitch = sdd::DetileApertureStride.get(sd);
    }
    struct Locked {
        DWORD handled;
        HRESULT result;
        std::uint32_t at;
    };
    Locked DoLock(DDRAWI_DDRAWSURFACE_LCL* s, const RECTL* rect = nullptr) {
        DDHAL_LOCKDATA d{};
        d.lpDD = dd;
        d.lpDDSurface = s;
        if (rect) {
            d.bHasRect = 1;
            d.rArea = *rect;
        }
        const DWORD h = Lock(&d);
        return {h, d.ddRVal, Flat(d.lpSurfData)};
    }
    Answer DoUnlock(DDRAWI_DDRAWSURFACE_LCL* s) {
        DDHAL_UNLOCKDATA d{dd, s, DD_OK, nullptr};
        const DWORD h = Unlock(&d);
        return {h, d.ddRVal};
    }
    std::vector<std::vector<std::uint8_t>> images;
    DDRAWI_DDRAWSURFACE_LCL* Source(std::uint32_t w, std::uint32_t h, const DDPIXELFORMAT* pf, std::vector<std::uint8_t> bytes) {
        images.push_back(std::move(bytes));
        DDRAWI_DDRAWSURFACE_LCL* s = Make(DDSCAPS_SYSTEMMEMORY, w, h, pf);
        s->lpGbl->fpVidMem = Flat(images.back().data());
        s->lpGbl->lPitch = static_cast<LONG>(w * pf->dwRGBBitCount / 8);
        return s;
    }
    DDRAWI_DDRAWSURFACE_LCL* Surface(DWORD caps, std::uint32_t w, std::uint32_t h, const DDPIXELFORMAT* pf = nullptr) {
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(caps, w, h, pf, &a);
        EXPECT_EQ(a.result, DD_OK);
        if (s->lpGbl->fpVidMem == DDHAL_PLEASEALLOC_BLOCKSIZE)  // the runtime's share: a block of its heap
            s->lpGbl->fpVidMem = DDHAL32_VidMemAlloc(dd, 0, s->lpGbl->dwBlockSizeX, s->lpGbl->dwBlockSizeY);
        return s;
    }
    // Texels whose value tells their place.
    static std::vector<std::uint8_t> Pattern(std::uint32_t w, std::uint32_t h, std::uint32_t bytes, std::uint32_t salt = 0) {
        std::vector<std::uint8_t> v(w * h * bytes);
        for (std::uint32_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 13 + i / 251 + salt);
        return v;
    }
    // The image a lock hands out, read a row at a time at the surface's pitch (through the
    // accessor, which reaches both memory and the apertures).
    std::vector<std::uint8_t> ReadLocked(std::uint32_t at, DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t row_bytes) {
        std::vector<std::uint8_t> out;
        for (std::uint32_t y = 0; y < s->lpGbl->wHeight; ++y)
            for (std::uint32_t x = 0; x < row_bytes; ++x) out.push_back(chip::mmio_read8(at + y * s->lpGbl->lPitch + x));
        return out;
    }
    void WriteLocked(std::uint32_t at, DDRAWI_DDRAWSURFACE_LCL* s, const std::vector<std::uint8_t>& img, std::uint32_t row_bytes) {
        for (std::uint32_t y = 0; y < s->lpGbl->wHeight; ++y)
            for (std::uint32_t x = 0; x < row_bytes; ++x) chip::mmio_write8(at + y * s->lpGbl->lPitch + x, img[y * row_bytes + x]);
    }
};

}  // namespace

// The primary at offset 0 through the fixed aperture, with the rectangle's offset.
TEST_F(LockTest, PrimaryThroughTheFixedAperture) {
    DDRAWI_DDRAWSURFACE_LCL* primary = Surface(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE, 640, 480);
    primary->lpGbl->fpVidMem = vram;  // the runtime puts the primary at the display's memory
    const RECTL r{10, 20, 30, 40};
    const Locked l = DoLock(primary, &r);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(l.at, vram + 0x2000000 + 20 * aperture_pitch + 10 * 2);
    EXPECT_EQ(DoUnlock(primary).handled, DDHAL_DRIVER_NOTHANDLED);
}

// Off-screen surfaces take the general windows: B, then A, after an Unlock; a third lock while
// both are held does not take the window of a surface still locked.
TEST_F(LockTest, GeneralWindowsAndTheirOwners) {
    DDRAWI_DDRAWSURFACE_LCL* s[3];
    for (auto& p : s) p = Surface(DDSCAPS_OFFSCREENPLAIN, 128, 64);
    DoUnlock(s[2]);
    const Locked first = DoLock(s[0]);
    const Locked second = DoLock(s[1]);
    EXPECT_EQ(first.at, vram + 0x4000000) << "window B";
    EXPECT_EQ(second.at, vram + 0x3000000) << "window A";
    EXPECT_EQ(chip::reg32(0x48C48), window_word(SurfaceOffset(s[0], sd), 128, 16));
    EXPECT_EQ(chip::reg32(0x48C44), window_word(SurfaceOffset(s[1], sd), 128, 16));
    // s[1] lets go; s[2] takes window A, and s[0] keeps B.
    DoUnlock(s[1]);
    const Locked third = DoLock(s[2]);
    EXPECT_EQ(third.at, vram + 0x3000000);
    EXPECT_EQ(chip::reg32(0x48C48), window_word(SurfaceOffset(s[0], sd), 128, 16));
    // A pixel written through s[0]'s pointer lands in s[0]: (3, 2) of a tiled 16-bit surface.
    chip::mmio_write16(first.at + 2 * aperture_pitch + 3 * 2, 0xBEEF);
    std::uint16_t v;
    std::memcpy(&v, reinterpret_cast<void*>(static_cast<std::uintptr_t>(s[0]->lpGbl->fpVidMem + 2 * 8 + 3 * 2)), 2);
    EXPECT_EQ(v, 0xBEEF);
    // With option TP the pointer stands in for the surface's address until Unlock.
    DoUnlock(s[2]);
    SetOptions(opt::TP);
    const FLATPTR own = s[2]->lpGbl->fpVidMem;
    const Locked tp = DoLock(s[2]);
    EXPECT_EQ(s[2]->lpGbl->fpVidMem, tp.at);
    DoUnlock(s[2]);
    EXPECT_EQ(s[2]->lpGbl->fpVidMem, own);
}

// A surface destroyed while locked (option TP: its address stands in for the window's pointer)
// gives its node back; the next surface given that node shows its own memory through the window
// and keeps its own address after Unlock.
TEST_F(LockTest, ReusedNodeForgetsTheLockedSurfacesAddress) {
    SetOptions(opt::TP);
    DDRAWI_DDRAWSURFACE_LCL* gone = Surface(DDSCAPS_OFFSCREENPLAIN, 128, 64);
    SurfaceNode* node = NodeOf(gone);
    DoLock(gone);
    Destroy(gone);
    DDRAWI_DDRAWSURFACE_LCL* next = Surface(DDSCAPS_OFFSCREENPLAIN, 256, 64);
    ASSERT_EQ(NodeOf(next), node) << "the freed node is reused";
    const FLATPTR own = next->lpGbl->fpVidMem;
    const Locked l = DoLock(next);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(chip::reg32(l.at == vram + 0x3000000 ? 0x48C44 : 0x48C48), window_word(own - vram, 256, 16));
    DoUnlock(next);
    EXPECT_EQ(next->lpGbl->fpVidMem, own);
}

TEST_F(LockTest, DepthBufferWindowAndRectangle) {
    const DDPIXELFORMAT z16 = px::Z(16);
    DDRAWI_DDRAWSURFACE_LCL* z = Surface(DDSCAPS_ZBUFFER, 64, 32, &z16);
    const RECTL r{2, 3, 10, 10};
    const Locked l = DoLock(z, &r);
    EXPECT_EQ(l.at, vram + 0x5000000 + 3 * aperture_pitch + 2 * 2);
    EXPECT_EQ(chip::reg32(0x48C4C), window_word(SurfaceOffset(z, sd), 64, 16));
}

TEST_F(LockTest, RefusalsAndTheSurfacesLeftToTheRuntime) {
    DDRAWI_DDRAWSURFACE_LCL* s = Surface(DDSCAPS_OFFSCREENPLAIN, 64, 64);
    dd->dwModeStamp += 1;
    EXPECT_EQ(DoLock(s).result, DDERR_WRONGMODE);
    dd->dwModeStamp -= 1;
    // The OpenGL driver holds the engine.
    SetOptions(opt::ICD);
    std::uint32_t* icd = display16::icd_share();
    icd[0] = 1;
    const Locked busy = DoLock(s);
    EXPECT_EQ(busy.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(busy.result, DDERR_WASSTILLDRAWING);
    icd[0] = 0;
    EXPECT_EQ(DoLock(s).result, DD_OK);
    EXPECT_EQ(icd[1], 0xFFFFFFFFu);
    DoUnlock(s);
    // A non-local surface: linear pitch, left to the runtime.
    DDRAWI_DDRAWSURFACE_LCL* agp_surface = Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM, 100, 10);
    agp_surface->lpGbl->fpVidMem = agp;
    EXPECT_EQ(DoLock(agp_surface).handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(agp_surface->lpGbl->lPitch, 200);
}

TEST_F(LockTest, LinearModeLeavesSurfacesToTheRuntime) {
    setup.tiled = false;
    Begin();
    dd->dwModeStamp = sdd::ModeStamp.get(sd);
    DDRAWI_DDRAWSURFACE_LCL* s = Surface(DDSCAPS_OFFSCREENPLAIN, 64, 64);
    const Locked l = DoLock(s);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(l.result, DD_OK);
}

// The motion-compensation surface hands out its interface record; Unlock keeps only the run and
// display requests and clears the list count.
TEST_F(LockTest, MotionCompensationInterface) {
    std::uint32_t record[57] = {};
    record[0] = 228;
    record[0x9C / 4] = 0x1F;
    record[0x2C / 4] = 4;
    sdd::McInterfaceRecord.put(sd, Flat(record));
    const DDPIXELFORMAT mc = px::FourCC(fourcc::MCZq, 16);
    DDRAWI_DDRAWSURFACE_LCL* s = Make(DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY, 720, 480, &mc);
    const Locked l = DoLock(s);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(l.at, Flat(record));
    EXPECT_EQ(record[2], 2u);
    DoUnlock(s);
    EXPECT_EQ(record[0x9C / 4], 0x03u);
    EXPECT_EQ(record[0x2C / 4], 0u);
}

// Textures of every stored form give back the texels they were loaded with, and an Unlock loads
// what the application wrote.
TEST_F(LockTest, TexelsRoundTrip) {
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        std::uint32_t w, h;
        std::uint32_t options;
        bool d3d;            // a Direct3D context exists (the scratch buffer serves)
        bool through_window; // read through the tiling window
    } cases[] = {
        {"16-bit, tiled", &px::Rgb565, 64, 64, 0, false, true},
        {"32-bit, tiled", &px::Rgb888, 32, 16, 0, false, true},
        {"16-bit, block form", &px::Rgb565, 32, 16, 0, false, false},
        {"8-bit, block form, scratch", &px::Pal8, 16, 8, 0, true, false},
        {"16-bit, 2 x 2", &px::Rgb565, 2, 2, 0, false, false},
        {"565 palettised", &px::Rgb565, 64, 64, opt::AP, false, false},
        {"4444 palettised, scratch", &px::Argb4444, 32, 32, opt::AP, true, false},
        {"1555 with a driver chain", &px::Argb1555, 64, 64, opt::AM, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        SetOptions(c.options);
        sdd::Tm.put(sd, 8);
        sdd::HardwareFlags.put(sd, (sdd::HardwareFlags.get(sd) & ~hwflag::Direct3DActive) | (c.d3d ? hwflag::Direct3DActive : 0));
        DDRAWI_DDRAWSURFACE_LCL* t = Surface(DDSCAPS_TEXTURE, c.w, c.h, c.pf);
        const std::uint32_t bytes = c.pf->dwRGBBitCount / 8, row = c.w * bytes;
        // At most 256 colours (16-bit values of the pattern) for the palettised cases.
        std::vector<std::uint8_t> img = Pattern(c.w, c.h, bytes);
        if (c.options & opt::AP)
            for (std::uint32_t i = 0; i < img.size(); i += 2) img[i + 1] = static_cast<std::uint8_t>(0xF0 | (img[i] & 1));
        LoadTextureFromSurface(Source(c.w, c.h, c.pf, img), t, sd);
        const Locked l = DoLock(t);
        ASSERT_EQ(l.result, DD_OK);
        ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(l.at >= vram + 0x6000000 && l.at < vram + 0x7000000, c.through_window);
        if (c.d3d) {
            EXPECT_EQ(l.at, Flat(TextureScratchBuffer));
        }
        ASSERT_TRUE(ReadLocked(l.at, t, row) == img);
        // The application changes the texels; Unlock loads them; a second lock shows them.
        std::vector<std::uint8_t> changed = Pattern(c.w, c.h, bytes, 77);
        if (c.options & opt::AP)
            for (std::uint32_t i = 0; i < changed.size(); i += 2) changed[i + 1] = static_cast<std::uint8_t>(0xE0 | (changed[i] & 1));
        WriteLocked(l.at, t, changed, row);
        EXPECT_EQ(DoUnlock(t).handled, DDHAL_DRIVER_NOTHANDLED);
        const Locked again = DoLock(t);
        ASSERT_TRUE(ReadLocked(again.at, t, row) == changed);
        DoUnlock(t);
        Destroy(t);
    }
    EXPECT_TRUE(ddraw::bad_frees().empty());
}

// An automatically compressed texture gives back its decoded texels: blocks of one or two
// colours come back exactly.
TEST_F(LockTest, CompressedTextureDecodes) {
    SetOptions(opt::AC);
    sdd::Tc.put(sd, 64);
    DDRAWI_DDRAWSURFACE_LCL* t = Surface(DDSCAPS_TEXTURE, 64, 64, &px::Rgb565);
    std::vector<std::uint16_t> texels(64 * 64);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) texels[y * 64 + x] = (x / 4 + y / 4) % 3 == 0 ? 0xF800 : (x % 4 < 2 ? 0x07E0 : 0x001F);
    std::vector<std::uint8_t> bytes(texels.size() * 2);
    std::memcpy(bytes.data(), texels.data(), bytes.size());
    LoadTextureFromSurface(Source(64, 64, &px::Rgb565, bytes), t, sd);
    const Locked l = DoLock(t);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(t->lpGbl->lPitch, 128);
    EXPECT_TRUE(ReadLocked(l.at, t, 128) == bytes);
    DoUnlock(t);
}

// A texture placed in the AGP heap is de-tiled the same way; its pitch is linear.
TEST_F(LockTest, NonLocalTexture) {
    setup.hardware_flags = hwflag::NonLocalVideoMemory;
    Begin();
    dd->dwModeStamp = sdd::ModeStamp.get(sd);
    SetOptions(opt::AA, opt::AC | opt::AP | opt::AM);
    DDRAWI_DDRAWSURFACE_LCL* t = Surface(DDSCAPS_TEXTURE, 64, 32, &px::Rgb565);
    ASSERT_NE(NodeOf(t)->texture_state & (1u << 17), 0u);
    const std::vector<std::uint8_t> img = Pattern(64, 32, 2);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, img), t, sd);
    const Locked l = DoLock(t);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(t->lpGbl->lPitch, 128);
    EXPECT_TRUE(ReadLocked(l.at, t, 128) == img);
    DoUnlock(t);
}

// A texture nothing was loaded into holds the application's image: the runtime's pointer, with
// a linear pitch (an 8-bit 32 x 32 level of a tiled chain: pitch 32).
TEST_F(LockTest, UnloadedTextureIsTheRuntimes) {
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* t = CreateOne(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 64, 64, &px::Pal8, &a);
    DDRAWI_DDRAWSURFACE_LCL* level = Make(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 32, 32, &px::Pal8);
    ddraw::attach(t, level);
    DDSURFACEDESC desc = Request(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 32, 32, &px::Pal8);
    ASSERT_EQ(Create(&desc, {level}).result, DD_OK);
    ASSERT_NE(NodeOf(level)->texture_state & (1u << 18), 0u) << "a level of a tiled chain";
    const Locked l = DoLock(level);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(level->lpGbl->lPitch, 32);
}

// Without memory for the lock buffer the lock fails and holds nothing.
TEST_F(LockTest, NoLockBuffer) {
    DDRAWI_DDRAWSURFACE_LCL* t = Surface(DDSCAPS_TEXTURE, 16, 16, &px::Rgb565);
    LoadTextureFromSurface(Source(16, 16, &px::Rgb565, Pattern(16, 16, 2)), t, sd);
    fault::fail_call("HeapAlloc");
    const Locked l = DoLock(t);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(l.result, DDERR_OUTOFMEMORY);
    EXPECT_EQ(LockBufferOf(t->lpGbl), nullptr);
}

// A rectangle moves the pointer to its first texel for textures too: through the tiling window
// (aperture lines) and in a rebuilt image (its own pitch).
TEST_F(LockTest, TextureRectangles) {
    SetOptions(0, opt::AC | opt::AP | opt::AM);
    const RECTL r{2, 3, 10, 10};
    DDRAWI_DDRAWSURFACE_LCL* tiled = Surface(DDSCAPS_TEXTURE, 64, 64, &px::Rgb565);
    LoadTextureFromSurface(Source(64, 64, &px::Rgb565, Pattern(64, 64, 2)), tiled, sd);
    Locked l = DoLock(tiled, &r);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    // 16 bits, at most 1024 wide: aperture lines of 2048 bytes.
    EXPECT_EQ(l.at, vram + 0x6000000 + 3 * 2048 + 2 * 2);
    DoUnlock(tiled);

    sdd::HardwareFlags.put(sd, sdd::HardwareFlags.get(sd) | hwflag::Direct3DActive);
    DDRAWI_DDRAWSURFACE_LCL* small = Surface(DDSCAPS_TEXTURE, 32, 16, &px::Rgb565);
    LoadTextureFromSurface(Source(32, 16, &px::Rgb565, Pattern(32, 16, 2)), small, sd);
    l = DoLock(small, &r);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(small->lpGbl->lPitch, 64);
    EXPECT_EQ(l.at, Flat(TextureScratchBuffer) + 3 * 64 + 2 * 2);
    DoUnlock(small);
}
