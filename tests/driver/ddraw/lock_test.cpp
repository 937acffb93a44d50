// Lock and Unlock: the pointer each surface class gets, the windows and their owners, and
// textures whose texels round-trip through a lock whatever form they are stored in.
#include <cstring>

#include "driver/core/core_callbacks.h"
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
        return ReadImage(at, static_cast<std::uint32_t>(s->lpGbl->lPitch), {row_bytes, s->lpGbl->wHeight});
    }
    void WriteLocked(std::uint32_t at, DDRAWI_DDRAWSURFACE_LCL* s, const std::vector<std::uint8_t>& img, std::uint32_t row_bytes) {
        WriteImage(at, static_cast<std::uint32_t>(s->lpGbl->lPitch), {row_bytes, s->lpGbl->wHeight}, img);
    }
    // A level's image as the application sees it: rows of texels, or rows of 4x4 blocks (8 bytes
    // each for "DXT1", 16 for "DXT2" to "DXT5").
    struct Shape {
        std::uint32_t row, rows;
    };
    static Shape ImageShape(const DDPIXELFORMAT* pf, DWORD w, DWORD h) {
        if (!(pf->dwFlags & DDPF_FOURCC)) return {w * pf->dwRGBBitCount / 8, h};
        return {(w + 3) / 4 * (pf->dwFourCC == fourcc::DXT1 ? 8 : 16), (h + 3) / 4};
    }
    std::vector<std::uint8_t> ReadImage(std::uint32_t at, std::uint32_t pitch, Shape s) {
        std::vector<std::uint8_t> out;
        for (std::uint32_t y = 0; y < s.rows; ++y)
            for (std::uint32_t x = 0; x < s.row; ++x) out.push_back(chip::mmio_read8(at + y * pitch + x));
        return out;
    }
    void WriteImage(std::uint32_t at, std::uint32_t pitch, Shape s, const std::vector<std::uint8_t>& img) {
        for (std::uint32_t y = 0; y < s.rows; ++y)
            for (std::uint32_t x = 0; x < s.row; ++x) chip::mmio_write8(at + y * pitch + x, img[y * s.row + x]);
    }
    // Bytes of the block a chain of `levels` levels from w x h down takes: ceil(w / 8) x ceil(h / 8)
    // blocks of `block` bytes for each level more than 4 texels on a side, one block for the others.
    static std::uint32_t ChainBytes(DWORD w, DWORD h, int levels, std::uint32_t block) {
        std::uint32_t blocks = 0, shared = 0;
        for (int i = 0; i < levels; ++i, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
            if (w > 4 || h > 4) blocks += (w + 7) / 8 * ((h + 7) / 8);
            else shared = 1;
        }
        return (blocks + shared) * block;
    }
    // Rounds of Lock, write and Unlock on level `locked` of `t`, beside `twin`, a texture made
    // alike. Every level of both is first loaded with an image of its own; the first of three rounds
    // writes nothing, the others a new image, which is then loaded into the twin's level. Each lock
    // is answered `handled` and shows the image last stored; after each Unlock the texture's whole
    // block (`stored` bytes) is what the twin's is.
    void Rounds(const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& t, const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& twin,
                std::size_t locked, const DDPIXELFORMAT* pf, DWORD handled, std::uint32_t stored) {
        auto load = [&](DDRAWI_DDRAWSURFACE_LCL* level, const std::vector<std::uint8_t>& img) {
            LoadTextureFromSurface(Source(level->lpGbl->wWidth, level->lpGbl->wHeight, pf, img), level, sd);
        };
        auto image = [&](std::size_t i, std::uint32_t salt) {
            const Shape s = ImageShape(pf, t[i]->lpGbl->wWidth, t[i]->lpGbl->wHeight);
            return Pattern(s.row, s.rows, 1, salt);
        };
        for (std::size_t i = 0; i < t.size(); ++i) {
            load(t[i], image(i, static_cast<std::uint32_t>(i * 31)));
            load(twin[i], image(i, static_cast<std::uint32_t>(i * 31)));
        }
        DDRAWI_DDRAWSURFACE_LCL* level = t[locked];
        const Shape shape = ImageShape(pf, level->lpGbl->wWidth, level->lpGbl->wHeight);
        std::vector<std::uint8_t> last = image(locked, static_cast<std::uint32_t>(locked * 31));
        for (std::uint32_t round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            const Locked l = DoLock(level);
            ASSERT_EQ(l.result, DD_OK);
            EXPECT_EQ(l.handled, handled);
            const std::uint32_t at = l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(level->lpGbl->fpVidMem);
            const bool blocks = (pf->dwFlags & DDPF_FOURCC) != 0;
            const std::uint32_t pitch = blocks ? shape.row : static_cast<std::uint32_t>(level->lpGbl->lPitch);
            EXPECT_TRUE(ReadImage(at, pitch, shape) == last) << "the lock shows the image last stored";
            if (round > 1) {
                last = image(locked, 100 + round);
                WriteImage(at, pitch, shape, last);
                load(twin[locked], last);
            }
            DoUnlock(level);
            EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), stored), 0)
                << "the texture keeps what the application left";
        }
    }
    // A texture of `levels` levels from w x h down (more than one: a mipmap chain, each level
    // counting the levels from it down, as the runtime counts them), created in one call.
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> Texture(DWORD caps, const DDPIXELFORMAT* pf, DWORD w, DWORD h, int levels = 1) {
        if (levels > 1) caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> chain;
        for (int i = 0; i < levels; ++i) {
            chain.push_back(Make(DDSCAPS_TEXTURE | caps, w >> i ? w >> i : 1, h >> i ? h >> i : 1, pf));
            if (i > 0) ddraw::attach(chain[i - 1], chain[i]);
        }
        for (int i = 0; i < levels; ++i) chain[std::size_t(i)]->lpSurfMore->dwMipMapCount = levels > 1 ? DWORD(levels - i) : 0;
        DDSURFACEDESC desc = Request(DDSCAPS_TEXTURE | caps, w, h, pf);
        EXPECT_EQ(Create(&desc, chain).result, DD_OK);
        return chain;
    }
    // A history of level `locked` of `t`, one letter a step: 'L' a load of a new image, 'C' and 'N'
    // a Direct3D context created and destroyed, 'W' Lock, a new image written, Unlock, 'R' Lock and
    // Unlock, 'O' another texture (`other`) locked, written and unlocked under a context, 'X' Lock
    // under a context, a new image written, the context destroyed, Unlock, 'T' the top level
    // locked and unlocked under a context, nothing written. Every lock shows the
    // image last written, rows at the pitch it hands out (a linear pitch of whole rows; compressed:
    // rows of blocks one after another). At the end, when the last update was a load or made under
    // a context, the texture's block (`stored` bytes) holds what `twin`'s holds, loaded alike.
    void Story(const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& t, const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& twin,
               std::size_t locked, const DDPIXELFORMAT* pf, const char* steps, std::uint32_t stored,
               DDRAWI_DDRAWSURFACE_LCL* other = nullptr) {
        auto load = [&](DDRAWI_DDRAWSURFACE_LCL* level, const std::vector<std::uint8_t>& img) {
            LoadTextureFromSurface(Source(level->lpGbl->wWidth, level->lpGbl->wHeight, pf, img), level, sd);
        };
        auto shape_of = [&](DDRAWI_DDRAWSURFACE_LCL* s) { return ImageShape(pf, s->lpGbl->wWidth, s->lpGbl->wHeight); };
        // An image of the level: a "DXT1" block of a level narrower or lower than 4 texels has
        // only the level's texels, its 2-bit indices repeated over the rest of the block (2 wide:
        // columns 0-1 as 2-3, 1 wide: column 0 everywhere; rows likewise).
        auto image = [&](DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t salt) {
            const Shape sh = shape_of(s);
            std::vector<std::uint8_t> img = Pattern(sh.row, sh.rows, 1, salt);
            const DWORD w = s->lpGbl->wWidth, h = s->lpGbl->wHeight;
            if (pf->dwFourCC != fourcc::DXT1 || (w >= 4 && h >= 4)) return img;
            std::uint8_t* rows = img.data() + 4;
            for (int r = 0; r < 4; ++r) {
                if (w == 2) rows[r] = std::uint8_t((rows[r] & 0x0F) | (rows[r] & 0x0F) << 4);
                if (w == 1) rows[r] = std::uint8_t((rows[r] & 3) * 0x55);
            }
            for (int r = 0; r < 4; ++r) rows[r] = rows[h == 1 ? 0 : h == 2 ? r % 2 : r];
            return img;
        };
        for (std::size_t i = 0; i < t.size(); ++i) {
            load(t[i], image(t[i], static_cast<std::uint32_t>(i * 31)));
            load(twin[i], image(t[i], static_cast<std::uint32_t>(i * 31)));
        }
        DDRAWI_DDRAWSURFACE_LCL* level = t[locked];
        const Shape shape = shape_of(level);
        std::vector<std::uint8_t> last = image(level, static_cast<std::uint32_t>(locked * 31));
        bool kept = true, context = (sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive) != 0;
        std::uint32_t salt = 50;
        for (const char* step = steps; *step; ++step) {
            SCOPED_TRACE(std::string("step ") + std::to_string(step - steps + 1) + " '" + *step + "'");
            const std::vector<std::uint8_t> next = image(level, ++salt);
            switch (*step) {
                case 'L': load(level, next), last = next, kept = true; break;
                case 'C': Direct3D(context = true); break;
                case 'N': Direct3D(context = false); break;
                case 'T': {
                    Direct3D(true);
                    ASSERT_EQ(DoLock(t[0]).result, DD_OK);
                    DoUnlock(t[0]);
                    Direct3D(context);
                    break;
                }
                case 'O': {
                    Direct3D(true);
                    const Locked o = DoLock(other);
                    ASSERT_EQ(o.result, DD_OK);
                    const Shape os = shape_of(other);
                    WriteImage(o.handled == DDHAL_DRIVER_HANDLED ? o.at : static_cast<std::uint32_t>(other->lpGbl->fpVidMem),
                               os.row, os, Pattern(os.row, os.rows, 1, 200));
                    DoUnlock(other);
                    Direct3D(context);
                    break;
                }
                default: {
                    if (*step == 'X') Direct3D(context = true);
                    const Locked l = DoLock(level);
                    ASSERT_EQ(l.result, DD_OK);
                    const std::uint32_t at = l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(level->lpGbl->fpVidMem);
                    std::uint32_t pitch = shape.row;
                    if (!(pf->dwFlags & DDPF_FOURCC)) {
                        ASSERT_GE(level->lpGbl->lPitch, LONG(shape.row)) << "a pitch of whole rows";
                        pitch = static_cast<std::uint32_t>(level->lpGbl->lPitch);
                    }
                    EXPECT_TRUE(ReadImage(at, pitch, shape) == last) << "the lock shows the image last written";
                    if (*step != 'R') {
                        WriteImage(at, pitch, shape, next);
                        last = next;
                        kept = context;
                    }
                    if (*step == 'X') Direct3D(context = false);
                    DoUnlock(level);
                }
            }
        }
        if (!kept) return;
        load(twin[locked], last);
        EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), stored), 0)
            << "the texture stores the image last written";
    }
    std::uint32_t& State(DDRAWI_DDRAWSURFACE_LCL* s) { return NodeOf(s)->texture_state; }
    // The driver started afresh, with AGP memory (textures go there first: option AA) or without,
    // no texture option on and no Direct3D context.
    void Restart(bool agp) {
        setup.hardware_flags = agp ? hwflag::NonLocalVideoMemory : 0;
        ResetDdrawLoadState();
        Begin();
        dd->dwModeStamp = sdd::ModeStamp.get(sd);
        SetOptions(agp ? opt::AA : 0, opt::AC | opt::AP | opt::AM | opt::ICD | opt::TP | (agp ? 0 : opt::AA));
    }
    void Direct3D(bool context) {
        const std::uint32_t hw = sdd::HardwareFlags.get(sd) & ~hwflag::Direct3DActive;
        sdd::HardwareFlags.put(sd, hw | (context ? hwflag::Direct3DActive : 0));
    }
    static std::uint8_t* Bytes(FLATPTR p) { return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(p)); }
    // "DXT1" block k: colours 0x10k0 and 0x20k0, index rows 0x1B, 0x4E, 0xE4, 0xB1 plus k.
    static std::vector<std::uint8_t> Dxt1Block(std::uint8_t k) {
        return std::vector<std::uint8_t>{0x00, std::uint8_t(0x10 + k), 0x00, std::uint8_t(0x20 + k),
                                         std::uint8_t(0x1B + k), std::uint8_t(0x4E + k), std::uint8_t(0xE4 + k), std::uint8_t(0xB1 + k)};
    }
    // An index row of a level 2 texels wide (columns 0-1 repeated) and 1 texel wide (column 0).
    static std::uint8_t two_wide(std::uint8_t row) { return std::uint8_t((row & 0x0F) | (row & 0x0F) << 4); }
    static std::uint8_t one_texel(std::uint8_t row) { return std::uint8_t((row & 3) * 0x55); }
};

// Texture state bits Lock and Unlock read and write.
constexpr std::uint32_t kNonLocal = 1u << 17, kTiled = 1u << 18, kThroughWindow = 1u << 19, kThroughScratch = 1u << 20;
constexpr std::uint32_t kLoaded = 1u << 29;
constexpr std::uint32_t kLockBits = kNonLocal | kTiled | kThroughWindow | kThroughScratch | kLoaded;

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

// Where a texture's lock comes from, by how the texture is kept, each rule on each side of its
// bounds. Options AC and AM are switched on after creation, so that every texture is stored in
// its own format; "loaded" stands for a load since the texture's last lock (state bit 29).
TEST_F(LockTest, TextureLockRules) {
    enum class Where { Window, Scratch, Runtime };
    enum : std::uint32_t {
        kWasLoaded = 1, kContext = 2, kDevice = 4, kAgp = 8, kWithheld = 16, kAlwaysLevels = 32, kForceTiled = 64
    };
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4), zqtc = px::FourCC(fourcc::ZQTC, 4);
    const DDPIXELFORMAT dxt3 = px::FourCC(fourcc::DXT3, 4);
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        int levels, locked;      // levels made in one call, the one locked
        DWORD mip_count;         // the top's count of levels
        std::uint32_t options;   // AC, AM at the lock
        DWORD tc, tm;
        std::uint32_t flags;
        Where where;
        LONG pitch;              // after the lock; 0: as before
        std::uint32_t state;     // bits 17, 18, 19, 20 and 29 after the lock
    } cases[] = {
        // Tiled, the next load compresses it: linear, de-tiled in place once loaded.
        {"AC, a 565 texture TC wide", &px::Rgb565, 64, 64, 1, 0, 0, opt::AC, 64, 8, kWasLoaded, Where::Runtime, 128, kTiled},
        {"AC, a level below a top TC wide", &px::Rgb565, 64, 64, 3, 1, 3, opt::AC, 64, 8, kWasLoaded, Where::Runtime, 64, kTiled},
        {"AC, a top narrower than TC", &px::Rgb565, 64, 64, 1, 0, 0, opt::AC, 128, 8, kWasLoaded, Where::Window, 0, kTiled | kThroughWindow | kLoaded},
        {"AC, a 4444 texture", &px::Argb4444, 64, 64, 1, 0, 0, opt::AC, 64, 8, kWasLoaded, Where::Window, 0, kTiled | kThroughWindow | kLoaded},
        // Tiled, the next load builds its levels: linear, de-tiled in place once loaded.
        {"AM, never loaded", &px::Rgb565, 64, 64, 1, 0, 0, opt::AM, 64, 8, 0, Where::Runtime, 128, 0},
        {"AM, loaded", &px::Rgb565, 64, 64, 1, 0, 0, opt::AM, 64, 8, kWasLoaded, Where::Runtime, 128, kTiled},
        {"AM, a top of three levels", &px::Rgb565, 64, 64, 3, 0, 3, opt::AM, 64, 8, kWasLoaded, Where::Window, 0, kTiled | kThroughWindow | kLoaded},
        {"AM, a level of a chain", &px::Rgb565, 64, 64, 3, 1, 3, opt::AM, 64, 8, kWasLoaded, Where::Runtime, 64, kTiled},
        {"AM, below TM", &px::Rgb565, 64, 64, 1, 0, 0, opt::AM, 64, 128, kWasLoaded, Where::Window, 0, kTiled | kThroughWindow | kLoaded},
        {"AM, withheld by the runtime", &px::Rgb565, 64, 64, 1, 0, 0, opt::AM, 64, 8, kWasLoaded | kWithheld, Where::Window, 0, kTiled | kThroughWindow | kLoaded},
        {"levels for every texture of the application", &px::Rgb565, 64, 64, 1, 0, 0, 0, 64, 8, kAlwaysLevels, Where::Runtime, 128, 0},
        {"AM with AC: the top of one counted level decides", &px::Rgb565, 64, 64, 2, 1, 1, opt::AC | opt::AM, 128, 8, 0, Where::Runtime, 64, 0},
        {"AM alone: the level of a chain decides", &px::Rgb565, 64, 64, 2, 1, 1, opt::AM, 128, 8, 0, Where::Runtime, 64, kTiled},
        // Tiled, neither: the window from one tile's size on, else linear (every 32-bit texture),
        // de-tiled in place once loaded.
        {"8 bits, 64 x 32", &px::Pal8, 64, 32, 1, 0, 0, 0, 64, 8, kWasLoaded, Where::Window, 0, kTiled | kThroughWindow | kLoaded},
        {"8 bits, 32 x 32", &px::Pal8, 64, 64, 2, 1, 2, 0, 64, 8, kWasLoaded, Where::Runtime, 32, kTiled},
        {"8 bits, 64 x 16", &px::Pal8, 128, 32, 2, 1, 2, 0, 64, 8, kWasLoaded, Where::Runtime, 64, kTiled},
        {"16 bits, 64 x 16", &px::Rgb565, 64, 16, 1, 0, 0, 0, 64, 8, kWasLoaded, Where::Window, 0, kTiled | kThroughWindow | kLoaded},
        {"16 bits, 32 x 16", &px::Rgb565, 64, 32, 2, 1, 2, 0, 64, 8, kWasLoaded, Where::Runtime, 64, kTiled},
        {"16 bits, 64 x 8", &px::Rgb565, 128, 16, 2, 1, 2, 0, 64, 8, kWasLoaded, Where::Runtime, 128, kTiled},
        {"32 bits, 32 x 16", &px::Rgb888, 32, 16, 1, 0, 0, 0, 64, 8, kWasLoaded, Where::Runtime, 128, kTiled},
        {"32 bits, 64 x 64", &px::Rgb888, 64, 64, 1, 0, 0, 0, 64, 8, kWasLoaded, Where::Runtime, 256, kTiled},
        // Non-local: de-tiled, under Direct3D into the scratch buffer when it serves the lock.
        {"AGP, a context", &px::Rgb565, 64, 32, 1, 0, 0, 0, 64, 8, kAgp | kWasLoaded | kContext, Where::Scratch, 128, kNonLocal | kThroughScratch},
        {"AGP, a context, 256 KB", &px::Rgb888, 256, 256, 1, 0, 0, 0, 64, 8, kAgp | kWasLoaded | kContext, Where::Scratch, 1024, kNonLocal | kThroughScratch},
        {"AGP, a context, 512 KB", &px::Rgb888, 512, 256, 1, 0, 0, 0, 64, 8, kAgp | kWasLoaded | kContext, Where::Runtime, 2048, kNonLocal},
        {"AGP, a 3D device", &px::Rgb565, 64, 32, 1, 0, 0, 0, 64, 8, kAgp | kWasLoaded | kDevice, Where::Runtime, 128, kNonLocal},
        {"AGP, no Direct3D: de-tiled in place", &px::Rgb565, 64, 32, 1, 0, 0, 0, 64, 8, kAgp | kWasLoaded, Where::Runtime, 128, kNonLocal},
        {"AGP DXT1, a context", &dxt1, 64, 64, 1, 0, 0, 0, 64, 8, kAgp | kWasLoaded | kContext, Where::Scratch, 32, kNonLocal | kThroughScratch},
        {"AGP, never loaded, a context", &px::Rgb565, 64, 32, 1, 0, 0, 0, 64, 8, kAgp | kContext, Where::Scratch, 128, kNonLocal | kThroughScratch},
        // A tiled "ZQTC" texture is left as it is; any other texture is no longer counted
        // loaded, its texels at a linear pitch.
        {"tiled ZQTC", &zqtc, 64, 64, 1, 0, 0, 0, 64, 8, kWasLoaded | kForceTiled, Where::Runtime, 0, kTiled | kLoaded},
        // Automatic levels act only for format codes 1 to 7: a tiled texture of code 0 ("DXT1") or
        // 8 ("DXT3") goes on to the window.
        {"AM, a tiled DXT1", &dxt1, 64, 64, 1, 0, 0, opt::AM, 64, 8, kWasLoaded | kForceTiled, Where::Window, 8192, kTiled | kThroughWindow | kLoaded},
        {"AM, a tiled DXT3", &dxt3, 64, 64, 1, 0, 0, opt::AM, 64, 8, kWasLoaded | kForceTiled, Where::Window, 8192, kTiled | kThroughWindow | kLoaded},
        {"local 565, 32 x 16", &px::Rgb565, 32, 16, 1, 0, 0, 0, 64, 8, kWasLoaded | kContext, Where::Runtime, 64, 0},
        {"local DXT1", &dxt1, 64, 64, 1, 0, 0, 0, 64, 8, kWasLoaded | kContext, Where::Runtime, 0, 0},
        // The level of 4 x 4 at its shared block's corner (the smaller ones take a buffer of their own).
        {"local 565, a 4 x 4 level", &px::Rgb565, 8, 8, 3, 1, 3, 0, 64, 8, kWasLoaded | kContext, Where::Runtime, 8, 0},
        {"local DXT1, a 4 x 4 level", &dxt1, 8, 8, 3, 1, 3, 0, 64, 8, kWasLoaded | kContext, Where::Runtime, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.flags & kAgp);
        const auto chain = Texture((c.flags & kDevice) ? DDSCAPS_3DDEVICE : 0, c.pf, c.w, c.h, c.levels);
        chain[0]->lpSurfMore->dwMipMapCount = c.mip_count;
        DDRAWI_DDRAWSURFACE_LCL* t = chain[static_cast<std::size_t>(c.locked)];
        ASSERT_EQ((State(t) & kNonLocal) != 0, (c.flags & kAgp) != 0);
        if (c.flags & kForceTiled) State(t) |= kTiled;
        if (c.flags & kWasLoaded) State(t) |= kLoaded;
        SetOptions(c.options);
        sdd::Tc.put(sd, c.tc);
        sdd::Tm.put(sd, c.tm);
        if (c.flags & kWithheld) dd->ddCaps.dwCaps2 |= 4;
        sdd::AppCompatFlags2.put(sd, (c.flags & kAlwaysLevels) ? 0x04 : 0);
        Direct3D(c.flags & kContext);
        const LONG before = t->lpGbl->lPitch;
        const Locked l = DoLock(t);
        EXPECT_EQ(l.result, DD_OK);
        EXPECT_EQ(l.handled, c.where == Where::Runtime ? DDHAL_DRIVER_NOTHANDLED : DDHAL_DRIVER_HANDLED);
        if (c.where == Where::Window) {
            EXPECT_EQ(l.at, vram + 0x6000000);
        }
        if (c.where == Where::Scratch) {
            EXPECT_EQ(l.at, Flat(TextureScratchBuffer));
            EXPECT_EQ(ScratchLockCount, 1u);
        }
        EXPECT_EQ(t->lpGbl->lPitch, c.pitch ? c.pitch : before);
        EXPECT_EQ(State(t) & kLockBits, c.state);
    }
}

// Textures whose lock shows the application its texels give back those they were loaded with,
// and an Unlock stores what the application wrote: through the tiling window, de-tiled in place,
// de-tiled into the scratch buffer, or (for the driver's own stored forms) rebuilt in a buffer.
TEST_F(LockTest, TexelsRoundTrip) {
    enum class Where { Window, Scratch, Runtime, LockBuffer };
    enum : std::uint32_t { kAgp = 1, kContext = 2, kDevice = 4 };
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        std::uint32_t w, h;
        std::uint32_t options;  // at creation
        std::uint32_t flags;
        Where where;
    } cases[] = {
        {"16-bit, tiled: the tiling window", &px::Rgb565, 64, 64, 0, 0, Where::Window},
        {"1555 with a driver chain: de-tiled in place", &px::Argb1555, 64, 64, opt::AM, kContext, Where::Runtime},
        {"565 in AGP memory, a context: the scratch buffer", &px::Rgb565, 64, 32, 0, kAgp | kContext, Where::Scratch},
        {"565 in AGP memory, a 3D device: de-tiled in place", &px::Rgb565, 64, 32, 0, kAgp | kDevice, Where::Runtime},
        {"565 palettised: a lock buffer", &px::Rgb565, 64, 64, opt::AP, 0, Where::LockBuffer},
        {"4444 palettised, a context: the scratch buffer", &px::Argb4444, 32, 32, opt::AP, kContext, Where::Scratch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.flags & kAgp);
        SetOptions(c.options);
        sdd::Tm.put(sd, 8);
        DDRAWI_DDRAWSURFACE_LCL* t = Texture((c.flags & kDevice) ? DDSCAPS_3DDEVICE : 0, c.pf, c.w, c.h)[0];
        Direct3D(c.flags & kContext);
        const std::uint32_t bytes = c.pf->dwRGBBitCount / 8, row = c.w * bytes;
        // At most 256 colours (16-bit values of the pattern) for the palettised cases.
        std::vector<std::uint8_t> img = Pattern(c.w, c.h, bytes);
        if (c.options & opt::AP)
            for (std::uint32_t i = 0; i < img.size(); i += 2) img[i + 1] = static_cast<std::uint8_t>(0xF0 | (img[i] & 1));
        LoadTextureFromSurface(Source(c.w, c.h, c.pf, img), t, sd);
        auto where_locked = [&](const Locked& l) {
            EXPECT_EQ(l.result, DD_OK);
            EXPECT_EQ(l.handled, c.where == Where::Runtime ? DDHAL_DRIVER_NOTHANDLED : DDHAL_DRIVER_HANDLED);
            std::uint32_t want = l.at;
            if (c.where == Where::Window) want = vram + 0x6000000;
            if (c.where == Where::Scratch) want = Flat(TextureScratchBuffer);
            if (c.where == Where::LockBuffer) want = Flat(LockBufferOf(t->lpGbl));
            EXPECT_EQ(l.at, want);
            if (c.where == Where::Runtime) {
                EXPECT_EQ(t->lpGbl->lPitch, LONG(row));
            }
            return c.where == Where::Runtime ? static_cast<std::uint32_t>(t->lpGbl->fpVidMem) : l.at;
        };
        const std::uint32_t at = where_locked(DoLock(t));
        ASSERT_TRUE(ReadLocked(at, t, row) == img);
        // The application changes the texels; Unlock stores them; a second lock shows them.
        std::vector<std::uint8_t> changed = Pattern(c.w, c.h, bytes, 77);
        if (c.options & opt::AP)
            for (std::uint32_t i = 0; i < changed.size(); i += 2) changed[i + 1] = static_cast<std::uint8_t>(0xE0 | (changed[i] & 1));
        WriteLocked(at, t, changed, row);
        EXPECT_EQ(DoUnlock(t).handled, DDHAL_DRIVER_NOTHANDLED);
        const std::uint32_t again = where_locked(DoLock(t));
        ASSERT_TRUE(ReadLocked(again, t, row) == changed);
        DoUnlock(t);
        Destroy(t);
    }
    EXPECT_TRUE(ddraw::bad_frees().empty());
}

// The scratch buffer's image of a texture is handed out again without a de-tile only while the
// texture holds it: a texture loaded from elsewhere since is de-tiled afresh.
TEST_F(LockTest, ScratchImageFollowsLoads) {
    Restart(true);
    DDRAWI_DDRAWSURFACE_LCL* t = Texture(0, &px::Rgb565, 64, 32)[0];
    Direct3D(true);
    const std::vector<std::uint8_t> first = Pattern(64, 32, 2), second = Pattern(64, 32, 2, 5);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, first), t, sd);
    Locked l = DoLock(t);
    ASSERT_EQ(l.at, Flat(TextureScratchBuffer));
    DoUnlock(t);
    l = DoLock(t);
    EXPECT_TRUE(ReadLocked(l.at, t, 128) == first);
    DoUnlock(t);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, second), t, sd);
    l = DoLock(t);
    ASSERT_EQ(l.at, Flat(TextureScratchBuffer));
    EXPECT_TRUE(ReadLocked(l.at, t, 128) == second);
    DoUnlock(t);
}

// What Unlock writes back of an image the application wrote into the texture's memory: under
// Direct3D (a context or a 3D-device texture) a texture not loaded since its lock is loaded from
// it (as a load of the same image stores it), unless it was written through the tiling window;
// a texture loaded since its lock is loaded again only for the applications that ask for it. A
// load before the lock is the texture's image the lock de-tiles; it does not stop the write-back.
TEST_F(LockTest, UnlockLoadsWhatTheApplicationWrote) {
    enum : std::uint32_t { kContext = 1, kDevice = 2, kLoadedFirst = 4, kReloadAlways = 8, kLoadedSince = 16 };
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        std::uint32_t flags;
        bool window;  // locked through the tiling window
        bool stored;  // the texture stores the new image
    } cases[] = {
        {"local 32 x 16, a context", &px::Rgb565, 32, 16, kContext, false, true},
        {"local 32 x 16, a 3D device", &px::Rgb565, 32, 16, kDevice, false, true},
        {"local 32 x 16, no Direct3D", &px::Rgb565, 32, 16, 0, false, true},
        {"32 bits, loaded before its lock", &px::Rgb888, 32, 16, kContext | kLoadedFirst, false, true},
        {"32 bits, loaded before its lock, reloaded always", &px::Rgb888, 32, 16, kContext | kLoadedFirst | kReloadAlways, false, true},
        {"32 bits, loaded since its lock", &px::Rgb888, 32, 16, kContext | kLoadedSince, false, false},
        {"32 bits, loaded since its lock, reloaded always", &px::Rgb888, 32, 16, kContext | kLoadedSince | kReloadAlways, false, true},
        {"through the tiling window", &px::Rgb565, 64, 64, kContext, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(false);
        const DWORD caps = (c.flags & kDevice) ? DDSCAPS_3DDEVICE : 0;
        DDRAWI_DDRAWSURFACE_LCL* t = Texture(caps, c.pf, c.w, c.h)[0];
        DDRAWI_DDRAWSURFACE_LCL* twin = Texture(caps, c.pf, c.w, c.h)[0];
        Direct3D(c.flags & kContext);
        sdd::AppCompatFlags.put(sd, (c.flags & kReloadAlways) ? 0x200 : 0);
        const std::uint32_t bytes = c.pf->dwRGBBitCount / 8, row = c.w * bytes;
        if (c.flags & kLoadedFirst) LoadTextureFromSurface(Source(c.w, c.h, c.pf, Pattern(c.w, c.h, bytes, 9)), t, sd);
        const std::vector<std::uint8_t> img = Pattern(c.w, c.h, bytes, 3);
        LoadTextureFromSurface(Source(c.w, c.h, c.pf, img), twin, sd);
        const Locked l = DoLock(t);
        ASSERT_EQ(l.handled, c.window ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED);
        if (c.flags & kLoadedSince) LoadTextureFromSurface(Source(c.w, c.h, c.pf, Pattern(c.w, c.h, bytes, 9)), t, sd);
        const std::uint32_t loaded_before = State(t) & kLoaded;
        // The application's rows: through the window, else at the texture's memory, a row apart.
        if (c.window) {
            WriteLocked(l.at, t, img, row);
        } else {
            for (std::uint32_t i = 0; i < img.size(); ++i) Bytes(t->lpGbl->fpVidMem)[i] = img[i];
        }
        DoUnlock(t);
        EXPECT_EQ(State(t) & kLoaded, c.stored ? kLoaded : loaded_before) << "loaded again";
        const std::uint32_t stored = ((c.w + 7) / 8) * ((c.h + 7) / 8) * bytes * 64;
        const bool same = std::memcmp(Bytes(t->lpGbl->fpVidMem), Bytes(twin->lpGbl->fpVidMem), stored) == 0;
        EXPECT_EQ(same, c.stored || c.window) << "stored as a load of the image stores it";
    }
}

// A compressed chain written back on Unlock, level after level, from the blocks in each level's
// memory: an 8 x 8 "DXT1" chain of 8 x 8, 4 x 4, 2 x 2 and 1 x 1 levels, in 64 bytes: the 8 x 8
// level's 2 x 2 blocks (32 bytes), then the 2 x 2-block group the small levels share.
// - 8 x 8: 32 bytes from its memory, stored for each block column the upper block, then the lower.
// - 4 x 4: 8 bytes from the group, stored as block 0.
// - 2 x 2: 16 bytes from 8 bytes into the group; their first block is stored as block 2 with
//   each row's two texels repeated and rows 0-1 repeated as rows 2-3; the second block is the
//   1 x 1 level's (which counts as done), stored as block 3 with texel 0 everywhere.
// Every level written back is marked loaded, the unlocked one too (its next lock de-tiles it).
// The 1 x 1 level unlocked alone takes its 16 bytes from 16 bytes into the group.
TEST_F(LockTest, CompressedChainWriteBack) {
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
    const auto chain = Texture(0, &dxt1, 8, 8, 4);
    std::uint8_t* level0 = Bytes(chain[0]->lpGbl->fpVidMem);
    std::uint8_t* group = Bytes(chain[1]->lpGbl->fpVidMem);
    ASSERT_EQ(group, level0 + 32);
    ASSERT_EQ(Bytes(chain[3]->lpGbl->fpVidMem), group);
    State(chain[0]) |= kLoaded;
    Direct3D(true);
    ASSERT_EQ(DoLock(chain[0]).handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(State(chain[0]) & kLoaded, 0u);
    for (std::uint8_t k = 0; k < 8; ++k) std::memcpy(level0 + 8 * k, Dxt1Block(k).data(), 8);
    DoUnlock(chain[0]);

    const std::vector<std::uint8_t> b0 = Dxt1Block(0), b1 = Dxt1Block(1), b2 = Dxt1Block(2), b3 = Dxt1Block(3);
    const std::vector<std::uint8_t> g0 = Dxt1Block(4), g1 = Dxt1Block(5), g2 = Dxt1Block(6);
    std::vector<std::uint8_t> want;
    for (const auto* b : {&b0, &b2, &b1, &b3}) want.insert(want.end(), b->begin(), b->end());
    want.insert(want.end(), g0.begin(), g0.end());
    want.insert(want.end(), g1.begin(), g1.end());
    want.insert(want.end(), {g1[0], g1[1], g1[2], g1[3], two_wide(g1[4]), two_wide(g1[5]), two_wide(g1[4]), two_wide(g1[5])});
    const std::uint8_t t = one_texel(g2[4]);
    want.insert(want.end(), {g2[0], g2[1], g2[2], g2[3], t, t, t, t});
    EXPECT_EQ(std::vector<std::uint8_t>(level0, level0 + 64), want);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(State(chain[static_cast<std::size_t>(i)]) & kLoaded, kLoaded) << i;

    // The 1 x 1 level locked alone: its block in a buffer of its own (laid out in the group, it
    // would cover the 4 x 4 level's block 0); the block the application leaves there is stored
    // as block 3 with texel 0 everywhere, and block 0 keeps the 4 x 4 level.
    const Locked one = DoLock(chain[3]);
    ASSERT_EQ(one.handled, DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(one.result, DD_OK);
    const std::vector<std::uint8_t> g3 = Dxt1Block(11);
    WriteImage(one.at, 8, {8, 1}, g3);
    DoUnlock(chain[3]);
    const std::uint8_t t3 = one_texel(g3[4]);
    EXPECT_EQ(std::vector<std::uint8_t>(group + 24, group + 32),
              (std::vector<std::uint8_t>{g3[0], g3[1], g3[2], g3[3], t3, t3, t3, t3}));
    EXPECT_EQ(std::vector<std::uint8_t>(group, group + 8), g0);
}

// The last level of a compressed chain's count, when below 4 x 4, is written back twice: as
// itself from the second block of its source (8 bytes in from its memory for a 2 x 2 level: block
// 1 of the group into block 2) and as 1 x 1 from the source's byte 8 (block 2 of the group, its
// indices those of texel 0) into the group's block 3, the 1 x 1 level's place; block 0 keeps the
// 4 x 4 level and block 1 what lay there.
TEST_F(LockTest, CompressedChainsLastSmallLevelAlsoFillsTheOneTexelPlace) {
    Restart(false);
    Direct3D(true);
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
    const auto chain = Texture(0, &dxt1, 8, 8, 3);  // 8 x 8, 4 x 4, 2 x 2
    std::uint8_t* level0 = Bytes(chain[0]->lpGbl->fpVidMem);
    std::uint8_t* group = Bytes(chain[1]->lpGbl->fpVidMem);
    ASSERT_EQ(group, level0 + 32);
    ASSERT_EQ(Bytes(chain[2]->lpGbl->fpVidMem), group);
    ASSERT_EQ(DoLock(chain[0]).handled, DDHAL_DRIVER_NOTHANDLED);
    for (std::uint8_t k = 0; k < 8; ++k) std::memcpy(level0 + 8 * k, Dxt1Block(k).data(), 8);
    DoUnlock(chain[0]);
    const std::vector<std::uint8_t> g0 = Dxt1Block(4), g1 = Dxt1Block(5), g2 = Dxt1Block(6);
    std::vector<std::uint8_t> want = g0;
    want.insert(want.end(), g1.begin(), g1.end());
    want.insert(want.end(), {g1[0], g1[1], g1[2], g1[3], two_wide(g1[4]), two_wide(g1[5]), two_wide(g1[4]), two_wide(g1[5])});
    const std::uint8_t t = one_texel(g2[4]);
    want.insert(want.end(), {g2[0], g2[1], g2[2], g2[3], t, t, t, t});
    EXPECT_EQ(std::vector<std::uint8_t>(group, group + 32), want);
}

// The scratch buffer serves one texture's lock at a time. While one texture holds it another is
// de-tiled in place and left to the runtime; the holder gets it again on a second lock (two locks
// counted). The last Unlock of its holder writes back from it and frees it: lock count 0 and state bit 20 clear,
// also for a compressed texture, whose blocks it writes back (stored as a load of the same blocks
// stores them), so that a later lock of that texture while another holds the buffer is not handed
// the buffer too.
TEST_F(LockTest, ScratchBufferServesOneLockAtATime) {
    Restart(true);
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
    DDRAWI_DDRAWSURFACE_LCL* a = Texture(0, &px::Rgb565, 64, 32)[0];
    DDRAWI_DDRAWSURFACE_LCL* b = Texture(0, &px::Rgb565, 64, 32)[0];
    DDRAWI_DDRAWSURFACE_LCL* c = Texture(0, &dxt1, 64, 64)[0];
    DDRAWI_DDRAWSURFACE_LCL* twin = Texture(0, &dxt1, 64, 64)[0];
    ASSERT_EQ(State(c) & kNonLocal, kNonLocal);
    Direct3D(true);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, Pattern(64, 32, 2)), a, sd);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, Pattern(64, 32, 2, 1)), b, sd);
    const std::uint32_t scratch = Flat(TextureScratchBuffer);
    EXPECT_EQ(DoLock(a).at, scratch);
    const Locked other = DoLock(b);
    EXPECT_EQ(other.handled, DDHAL_DRIVER_NOTHANDLED) << "de-tiled in place";
    EXPECT_EQ(State(b) & kThroughScratch, 0u);
    EXPECT_EQ(DoLock(a).at, scratch) << "its holder";
    EXPECT_EQ(ScratchLockCount, 2u);
    DoUnlock(a);
    EXPECT_EQ(ScratchLockCount, 1u) << "the second lock still holds it";
    EXPECT_EQ(State(a) & kThroughScratch, kThroughScratch);
    DoUnlock(a);
    EXPECT_EQ(ScratchLockCount, 0u);
    EXPECT_EQ(State(a) & kThroughScratch, 0u);
    DoUnlock(b);

    // 64 x 64 "DXT1": 16 x 16 blocks of 8 bytes, written into the scratch buffer.
    const std::vector<std::uint8_t> blocks = Pattern(16 * 16, 1, 8, 3);
    ASSERT_EQ(DoLock(c).at, scratch);
    std::memcpy(Bytes(scratch), blocks.data(), blocks.size());
    DoUnlock(c);
    EXPECT_EQ(ScratchLockCount, 0u);
    EXPECT_EQ(State(c) & kThroughScratch, 0u);
    LoadTextureFromSurface(Source(64, 64, &dxt1, blocks), twin, sd);
    EXPECT_EQ(std::memcmp(Bytes(c->lpGbl->fpVidMem), Bytes(twin->lpGbl->fpVidMem), blocks.size()), 0)
        << "stored as a load of the same blocks";
    EXPECT_EQ(DoLock(a).at, scratch);
    const Locked again = DoLock(c);
    EXPECT_EQ(again.handled, DDHAL_DRIVER_NOTHANDLED) << "the buffer is another texture's";
    EXPECT_EQ(ScratchLockCount, 1u);
    DoUnlock(c);
    DoUnlock(a);
}

// A texture placed in AGP memory while a Direct3D context exists keeps its local caps, so Lock
// gives it no linear pitch (here none at all): whether its image fits the scratch buffer is
// judged by whole rows, so a 512 x 256 32-bit image (512 KB) is de-tiled in place, and a
// 256 x 256 one (256 KB) into the scratch buffer.
TEST_F(LockTest, ScratchBufferTakesWholeRows) {
    const struct Case {
        DWORD w;
        bool scratch;
    } cases[] = {{512, false}, {256, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Restart(true);
        Direct3D(true);
        DDRAWI_DDRAWSURFACE_LCL* t = Texture(0, &px::Rgb888, c.w, 256)[0];
        ASSERT_EQ(State(t) & kNonLocal, kNonLocal);
        ASSERT_FALSE(HasCaps(t, DDSCAPS_NONLOCALVIDMEM));
        t->lpGbl->lPitch = 0;
        const std::vector<std::uint8_t> img = Pattern(c.w, 256, 4);
        LoadTextureFromSurface(Source(c.w, 256, &px::Rgb888, img), t, sd);
        const Locked l = DoLock(t);
        EXPECT_EQ(l.result, DD_OK);
        EXPECT_EQ(l.handled, c.scratch ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED);
        const std::uint8_t* image = c.scratch ? Bytes(l.at) : Bytes(t->lpGbl->fpVidMem);
        EXPECT_EQ(std::memcmp(image, img.data(), img.size()), 0) << "the image, rows " << c.w * 4 << " bytes apart";
        DoUnlock(t);
    }
}

// A compressed texture's lPitch holds the runtime's whole linear size; placed in AGP memory while a
// Direct3D context exists it keeps its local caps, and with them that lPitch, so its image as Lock
// measures it, wHeight rows of lPitch, passes 32 bits for large textures: a 2048 x 2048 "DXT1"
// texture (2^21 bytes, 2048 rows: 2^32) and a 1024 x 2048 "DXT3" one (2^21 bytes, 2048 rows:
// 2^32) do not fit the 256 KB scratch buffer and are left in place. 128 x 64 "DXT1" (4,096 bytes,
// 64 rows: 0x40000) fits it; 64 x 128 "DXT1" (4,096 bytes, 128 rows: 0x80000) does not.
TEST_F(LockTest, ScratchBufferFitIsMeasuredWithoutWrap) {
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4), dxt3 = px::FourCC(fourcc::DXT3, 4);
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        LONG linear_size;
        bool scratch;
    } cases[] = {
        {"DXT1 2048 x 2048", &dxt1, 2048, 2048, 2048 * 2048 / 2, false},
        {"DXT3 1024 x 2048", &dxt3, 1024, 2048, 1024 * 2048, false},
        {"DXT1 128 x 64", &dxt1, 128, 64, 128 * 64 / 2, true},
        {"DXT1 64 x 128", &dxt1, 64, 128, 64 * 128 / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(true);
        Direct3D(true);
        DDRAWI_DDRAWSURFACE_LCL* t = Texture(0, c.pf, c.w, c.h)[0];
        ASSERT_EQ(State(t) & kNonLocal, kNonLocal);
        ASSERT_FALSE(HasCaps(t, DDSCAPS_NONLOCALVIDMEM)) << "placed while a context exists";
        t->lpGbl->lPitch = c.linear_size;
        const Locked l = DoLock(t);
        EXPECT_EQ(l.result, DD_OK);
        EXPECT_EQ(l.handled, c.scratch ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED);
        if (c.scratch) {
            EXPECT_EQ(l.at, Flat(TextureScratchBuffer));
        }
        EXPECT_EQ(ScratchLockCount, c.scratch ? 1u : 0u);
        EXPECT_EQ(t->lpGbl->lPitch, c.linear_size) << "a compressed texture keeps the runtime's size";
        DoUnlock(t);
    }
}

// A compressed texture's lock shows its level's 4x4 blocks in scan-line order of blocks, and what
// the application leaves there is what the texture keeps, the chain's other levels included: in
// AGP memory through the scratch buffer when it serves the lock (the texture placed while a
// context exists, lPitch the runtime's linear size: 64 rows of 4,096 bytes for 64 x 64 "DXT3"
// fit it, 128 rows of 8,192 bytes for 128 x 128 "DXT1" do not; without a pitch of the runtime's,
// 512 x 512 "DXT3" is 512 rows of 512 bytes, 256 KB, and fits it too), else in place; in local
// memory in place. A lock and Unlock that change nothing leave the texture as its load stored it.
TEST_F(LockTest, CompressedLockShowsItsBlocks) {
    enum : std::uint32_t { kAgp = 1, kDevice = 2, kNoPitch = 4 };
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4), dxt3 = px::FourCC(fourcc::DXT3, 4);
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        int levels, locked;
        std::uint32_t flags;
        bool scratch;
    } cases[] = {
        {"AGP DXT1 64 x 64, a context", &dxt1, 64, 64, 1, 0, kAgp, true},
        {"AGP DXT1 64 x 64, a 3D device", &dxt1, 64, 64, 1, 0, kAgp | kDevice, false},
        {"AGP DXT1 128 x 128, a context", &dxt1, 128, 128, 1, 0, kAgp, false},
        {"AGP DXT3 64 x 64, a context", &dxt3, 64, 64, 1, 0, kAgp, true},
        {"AGP DXT3 128 x 128, a context", &dxt3, 128, 128, 1, 0, kAgp, false},
        {"AGP DXT3 512 x 512 (256 KB), a context, no pitch", &dxt3, 512, 512, 1, 0, kAgp | kNoPitch, true},
        {"AGP DXT1 chain of 7 levels, its top", &dxt1, 64, 64, 7, 0, kAgp, true},
        {"AGP DXT1 chain of 7 levels, its 32 x 32 level", &dxt1, 64, 64, 7, 1, kAgp, true},
        {"local DXT1 64 x 64", &dxt1, 64, 64, 1, 0, 0, false},
        {"local DXT1 chain of 7 levels, its top", &dxt1, 64, 64, 7, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.flags & kAgp);
        const DWORD caps = (c.flags & kDevice) ? DDSCAPS_3DDEVICE : 0;
        Direct3D(!(c.flags & kDevice));
        const auto t = Texture(caps, c.pf, c.w, c.h, c.levels), twin = Texture(caps, c.pf, c.w, c.h, c.levels);
        ASSERT_EQ((State(t[0]) & kNonLocal) != 0, (c.flags & kAgp) != 0);
        for (DDRAWI_DDRAWSURFACE_LCL* level : t) {
            const Shape s = ImageShape(c.pf, level->lpGbl->wWidth, level->lpGbl->wHeight);
            level->lpGbl->lPitch = (c.flags & kNoPitch) ? 0 : static_cast<LONG>(s.row * s.rows);
        }
        const std::uint32_t block = c.pf == &dxt1 ? 32 : 64;
        Rounds(t, twin, static_cast<std::size_t>(c.locked), c.pf, c.scratch ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED,
               ChainBytes(c.w, c.h, c.levels, block));
    }
}

// Every update an application makes through Lock is stored, however the texture is kept: a
// texture of each kind, loaded, is locked, written and unlocked in rounds (the first writes
// nothing); each lock shows the image last stored, and after each Unlock the texture holds what a
// twin holds that is loaded with the same images. Options AC and AM are switched on after
// creation, so that the texture is stored in its own format.
TEST_F(LockTest, EveryUpdateThroughLockIsStored) {
    enum : std::uint32_t { kAgp = 1, kDevice = 2 };
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        int levels, locked;
        std::uint32_t options;
        std::uint32_t flags;
        bool handled;  // through the tiling window or the scratch buffer; else in place
    } cases[] = {
        {"32 bits, 32 x 16", &px::Rgb888, 32, 16, 1, 0, 0, 0, false},
        {"32 bits, 64 x 64, a 3D device", &px::Rgb888, 64, 64, 1, 0, 0, kDevice, false},
        {"8 bits, a 32 x 32 level", &px::Pal8, 64, 64, 2, 1, 0, 0, false},
        {"8 bits, a 64 x 16 level", &px::Pal8, 128, 32, 2, 1, 0, 0, false},
        {"16 bits, a 32 x 16 level", &px::Rgb565, 64, 32, 2, 1, 0, 0, false},
        {"16 bits, a 64 x 8 level", &px::Rgb565, 128, 16, 2, 1, 0, 0, false},
        {"AC, a 565 texture TC wide", &px::Rgb565, 64, 64, 1, 0, opt::AC, 0, false},
        {"AC, a level below a top TC wide", &px::Rgb565, 64, 64, 2, 1, opt::AC, 0, false},
        {"AM, a 565 texture", &px::Rgb565, 64, 64, 1, 0, opt::AM, 0, false},
        {"16 bits, 32 x 16, below a tile", &px::Rgb565, 32, 16, 1, 0, 0, 0, false},
        {"16 bits, 64 x 64, the tiling window", &px::Rgb565, 64, 64, 1, 0, 0, 0, true},
        {"AGP 565, a context: the scratch buffer", &px::Rgb565, 64, 32, 1, 0, 0, kAgp, true},
        {"AGP 565, a 3D device", &px::Rgb565, 64, 32, 1, 0, 0, kAgp | kDevice, false},
        {"AGP 32 bits, 256 x 256 (256 KB), a context: the scratch buffer", &px::Rgb888, 256, 256, 1, 0, 0, kAgp, true},
        {"AGP 32 bits, 512 x 256 (512 KB), a context", &px::Rgb888, 512, 256, 1, 0, 0, kAgp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.flags & kAgp);
        const DWORD caps = (c.flags & kDevice) ? DDSCAPS_3DDEVICE : 0;
        const auto t = Texture(caps, c.pf, c.w, c.h, c.levels), twin = Texture(caps, c.pf, c.w, c.h, c.levels);
        ASSERT_EQ((State(t[0]) & kNonLocal) != 0, (c.flags & kAgp) != 0);
        SetOptions(c.options);
        sdd::Tc.put(sd, 64);
        sdd::Tm.put(sd, 8);
        Direct3D(!(c.flags & kDevice));
        Rounds(t, twin, static_cast<std::size_t>(c.locked), c.pf, c.handled ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED,
               ChainBytes(c.w, c.h, c.levels, c.pf->dwRGBBitCount * 8));
    }
}

// A "DXT3" texture of 2 x 2 texels is one 16-byte block (4 x 4 texels of 8 bits): its lock hands
// out the whole block, and its Unlock stores what the application left there as a load of that
// block does.
TEST_F(LockTest, BlockTextureSmallerThanABlockWritesBackTheBlock) {
    Restart(false);
    const DDPIXELFORMAT dxt3 = px::FourCC(fourcc::DXT3, 4);
    DDRAWI_DDRAWSURFACE_LCL* t = Texture(0, &dxt3, 2, 2)[0];
    DDRAWI_DDRAWSURFACE_LCL* twin = Texture(0, &dxt3, 2, 2)[0];
    Direct3D(true);
    const std::vector<std::uint8_t> block = Pattern(16, 1, 1, 7);
    const Locked l = DoLock(t);
    ASSERT_EQ(l.result, DD_OK);
    WriteImage(l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(t->lpGbl->fpVidMem), 16, {16, 1}, block);
    DoUnlock(t);
    EXPECT_EQ(State(t) & kLoaded, kLoaded) << "loaded again";
    LoadTextureFromSurface(Source(2, 2, &dxt3, block), twin, sd);
    // The blocks from the second on, the level's stored place among them.
    EXPECT_EQ(std::memcmp(Bytes(t->lpGbl->fpVidMem) + 16, Bytes(twin->lpGbl->fpVidMem) + 16, 48), 0);
}

// Without working memory the lock fails and changes nothing: the lock buffer of a texture
// rebuilt from the driver's own stored form, the copy of a texture de-tiled in place (one whose
// levels the driver builds, one in AGP memory).
TEST_F(LockTest, NoWorkingMemory) {
    SetOptions(opt::AP);
    DDRAWI_DDRAWSURFACE_LCL* t = Surface(DDSCAPS_TEXTURE, 16, 16, &px::Rgb565);
    LoadTextureFromSurface(Source(16, 16, &px::Rgb565, Pattern(16, 16, 2)), t, sd);
    fault::fail_call("HeapAlloc");
    Locked l = DoLock(t);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(l.result, DDERR_OUTOFMEMORY);
    EXPECT_EQ(LockBufferOf(t->lpGbl), nullptr);

    SetOptions(opt::AM, opt::AP);
    sdd::Tm.put(sd, 8);
    t = Surface(DDSCAPS_TEXTURE, 64, 64, &px::Rgb565);
    LoadTextureFromSurface(Source(64, 64, &px::Rgb565, Pattern(64, 64, 2)), t, sd);
    const std::uint32_t state = State(t);
    const LONG pitch = t->lpGbl->lPitch;
    fault::fail_call("HeapAlloc");
    l = DoLock(t);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(l.result, DDERR_OUTOFMEMORY);
    EXPECT_EQ(State(t), state);
    EXPECT_EQ(t->lpGbl->lPitch, pitch);

    // A texture in AGP memory that the scratch buffer does not serve (a 3D device, no context).
    Restart(true);
    t = Texture(DDSCAPS_3DDEVICE, &px::Rgb565, 64, 32)[0];
    const std::vector<std::uint8_t> img = Pattern(64, 32, 2);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, img), t, sd);
    const std::uint32_t agp_state = State(t);
    std::vector<std::uint8_t> stored(Bytes(t->lpGbl->fpVidMem), Bytes(t->lpGbl->fpVidMem) + img.size());
    fault::fail_call("HeapAlloc");
    l = DoLock(t);
    EXPECT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(l.result, DDERR_OUTOFMEMORY);
    EXPECT_EQ(State(t), agp_state) << "still counted loaded: the next lock de-tiles it";
    EXPECT_EQ(std::memcmp(Bytes(t->lpGbl->fpVidMem), stored.data(), stored.size()), 0);
}

// A rectangle moves the pointer to its first texel for textures too: through the tiling window
// (aperture lines) and in the scratch buffer (the texture's pitch).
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

    Restart(true);
    DDRAWI_DDRAWSURFACE_LCL* agp_texture = Surface(DDSCAPS_TEXTURE, 64, 32, &px::Rgb565);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, Pattern(64, 32, 2)), agp_texture, sd);
    Direct3D(true);
    l = DoLock(agp_texture, &r);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(agp_texture->lpGbl->lPitch, 128);
    EXPECT_EQ(l.at, Flat(TextureScratchBuffer) + 3 * 128 + 2 * 2);
    DoUnlock(agp_texture);
}

// A texture placed in AGP memory while a Direct3D context exists keeps its local caps and the
// pitch the runtime gave it (none). Its lock hands out the image at the pitch its rows lie apart,
// whole rows: in the scratch buffer, and de-tiled in place while another texture holds the
// buffer. What the application writes row by row at that pitch is what a second lock shows.
TEST_F(LockTest, AgpTextureOfAContextIsHandedOutAtItsRowPitch) {
    Restart(true);
    Direct3D(true);
    DDRAWI_DDRAWSURFACE_LCL* holder = Texture(0, &px::Rgb565, 64, 32)[0];
    DDRAWI_DDRAWSURFACE_LCL* t = Texture(0, &px::Rgb565, 64, 32)[0];
    ASSERT_EQ(State(t) & kNonLocal, kNonLocal);
    ASSERT_EQ(t->lpGbl->lPitch, 0);
    const std::vector<std::uint8_t> img = Pattern(64, 32, 2), changed = Pattern(64, 32, 2, 41);
    for (const bool scratch : {true, false}) {
        SCOPED_TRACE(scratch ? "the scratch buffer" : "in place");
        LoadTextureFromSurface(Source(64, 32, &px::Rgb565, img), t, sd);
        if (!scratch) {
            ASSERT_EQ(DoLock(holder).at, Flat(TextureScratchBuffer));
        }
        Locked l = DoLock(t);
        ASSERT_EQ(l.handled, scratch ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED);
        const std::uint32_t at = scratch ? l.at : static_cast<std::uint32_t>(t->lpGbl->fpVidMem);
        EXPECT_EQ(t->lpGbl->lPitch, 128);
        EXPECT_TRUE(ReadLocked(at, t, 128) == img);
        WriteLocked(at, t, changed, 128);
        DoUnlock(t);
        if (!scratch) DoUnlock(holder);
        l = DoLock(t);
        EXPECT_TRUE(ReadLocked(l.at, t, 128) == changed);
        DoUnlock(t);
    }
}

// The mark of a lock through the tiling window lasts until its Unlock: a texture locked through
// the window before a Direct3D context exists, and locked again under a context whose
// application has its levels built by the driver (no longer tiled, linear pitch), is loaded from
// what the application wrote at that second Unlock, as a load of the same image stores it.
TEST_F(LockTest, WindowMarkEndsWithItsUnlock) {
    Restart(false);
    DDRAWI_DDRAWSURFACE_LCL* t = Texture(0, &px::Rgb565, 64, 64)[0];
    DDRAWI_DDRAWSURFACE_LCL* twin = Texture(0, &px::Rgb565, 64, 64)[0];
    ASSERT_EQ(DoLock(t).at, vram + 0x6000000);
    DoUnlock(t);
    EXPECT_EQ(State(t) & kThroughWindow, 0u);

    Direct3D(true);
    sdd::AppCompatFlags2.put(sd, 0x04);
    const Locked l = DoLock(t);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_NOTHANDLED);
    ASSERT_EQ(t->lpGbl->lPitch, 128);
    const std::vector<std::uint8_t> img = Pattern(64, 64, 2, 23);
    std::memcpy(Bytes(t->lpGbl->fpVidMem), img.data(), img.size());
    DoUnlock(t);
    EXPECT_EQ(State(t) & kLoaded, kLoaded) << "loaded again";
    LoadTextureFromSurface(Source(64, 64, &px::Rgb565, img), twin, sd);
    EXPECT_EQ(std::memcmp(Bytes(t->lpGbl->fpVidMem), Bytes(twin->lpGbl->fpVidMem), img.size()), 0);
}

// The scratch buffer's lock ends with its holder's Unlock even when that Unlock writes nothing
// back (the context gone, or the texture loaded since its lock), and with its holder's
// destruction: the next texture's lock gets the buffer again.
TEST_F(LockTest, ScratchLockEndsWithItsHolder) {
    enum End { ContextGone, LoadedSinceLock, Destroyed };
    for (const End end : {ContextGone, LoadedSinceLock, Destroyed}) {
        SCOPED_TRACE(end);
        Restart(true);
        Direct3D(true);
        DDRAWI_DDRAWSURFACE_LCL* a = Texture(0, &px::Rgb565, 64, 32)[0];
        DDRAWI_DDRAWSURFACE_LCL* b = Texture(0, &px::Rgb565, 64, 32)[0];
        LoadTextureFromSurface(Source(64, 32, &px::Rgb565, Pattern(64, 32, 2)), a, sd);
        LoadTextureFromSurface(Source(64, 32, &px::Rgb565, Pattern(64, 32, 2, 1)), b, sd);
        const std::uint32_t scratch = Flat(TextureScratchBuffer);
        ASSERT_EQ(DoLock(a).at, scratch);
        if (end == ContextGone) {
            Direct3D(false);
            DoUnlock(a);
            Direct3D(true);
        } else if (end == LoadedSinceLock) {
            LoadTextureFromSurface(Source(64, 32, &px::Rgb565, Pattern(64, 32, 2, 2)), a, sd);
            DoUnlock(a);
        } else {
            ASSERT_EQ(Destroy(a).result, DD_OK);
        }
        const Locked next = DoLock(b);
        EXPECT_EQ(next.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(next.at, scratch);
        DoUnlock(b);
        EXPECT_EQ(ScratchLockCount, 0u);
    }
}

// Whatever came before (loads, locks with and without a Direct3D context, the context created and
// destroyed), every lock of a texture shows the image last written to it, at a pitch of whole
// rows, and what the application leaves is what the texture keeps (see Story for the steps).
TEST_F(LockTest, LockShowsTheImageLastWritten) {
    enum : std::uint32_t { kAgp = 1, kPlacedUnderContext = 2 };
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4), dxt3 = px::FourCC(fourcc::DXT3, 4);
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        int levels, locked;
        std::uint32_t flags;
        const char* steps;
    } cases[] = {
        {"AGP 565, placed under a context, locked once it is gone", &px::Rgb565, 64, 32, 1, 0, kAgp | kPlacedUnderContext, "WWCW"},
        {"AGP 8-bit 4 x 2, placed under a context, locked once it is gone", &px::Pal8, 4, 2, 1, 0, kAgp | kPlacedUnderContext, "WCW"},
        {"AGP 565 without a context", &px::Rgb565, 64, 32, 1, 0, kAgp, "RWW"},
        {"AGP DXT3 8 x 8 without a context", &dxt3, 8, 8, 1, 0, kAgp, "WLW"},
        {"AGP 565, in place without a context, then the scratch buffer", &px::Rgb565, 64, 32, 1, 0, kAgp, "WCW"},
        {"AGP 565, read without a context, then the scratch buffer", &px::Rgb565, 64, 32, 1, 0, kAgp, "RCW"},
        {"AGP 565, the scratch buffer's Unlock after the context is gone, locked in place", &px::Rgb565, 64, 32, 1, 0, kAgp, "XR"},
        {"AGP 565, the scratch buffer's Unlock after the context is gone, the buffer taken", &px::Rgb565, 64, 32, 1, 0, kAgp, "XOCW"},
        // Levels of 4 x 4 and smaller share one 8 x 8 block, each in a quadrant of its own.
        {"local 565 chain from 8 x 8, its 4 x 4 level", &px::Rgb565, 8, 8, 4, 1, 0, "RCWNWCW"},
        {"local 565 chain from 8 x 8, its 2 x 2 level", &px::Rgb565, 8, 8, 4, 2, 0, "RCWNWCW"},
        {"local 32-bit chain from 8 x 4, its 2 x 1 level", &px::Rgb888, 8, 4, 4, 2, 0, "CWNWCW"},
        {"AGP 8-bit chain from 4 x 4, its 1 x 1 level", &px::Pal8, 4, 4, 3, 2, kAgp, "WCWNRCR"},
        {"AGP 8-bit chain from 4 x 4, its 2 x 2 level under a context", &px::Pal8, 4, 4, 3, 1, kAgp | kPlacedUnderContext, "CWRW"},
        // Compressed levels of 4 x 4 and smaller: one block each in a group of four blocks.
        {"local DXT1 chain from 8 x 4, its 4 x 2 level", &dxt1, 8, 4, 4, 1, 0, "CWNWCW"},
        {"local DXT1 chain from 8 x 8, its 2 x 2 level", &dxt1, 8, 8, 4, 2, 0, "RCWNWCW"},
        {"AGP DXT1 chain from 8 x 8, its 1 x 1 level", &dxt1, 8, 8, 4, 3, kAgp, "WCWNW"},
        {"local DXT1 chain from 16 x 16, its 8 x 8 level", &dxt1, 16, 16, 3, 1, 0, "RWCWNRCW"},
        // The top's Unlock writes back the levels below it that hold their blocks in rows.
        {"AGP DXT1 chain from 16 x 16, its 8 x 8 level, then the top", &dxt1, 16, 16, 3, 1, kAgp, "XTCR"},
        {"local DXT1 chain from 16 x 16, its 8 x 8 level, then the top", &dxt1, 16, 16, 3, 1, 0, "RTCW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.flags & kAgp);
        Direct3D(c.flags & kPlacedUnderContext);
        const auto t = Texture(0, c.pf, c.w, c.h, c.levels), twin = Texture(0, c.pf, c.w, c.h, c.levels);
        DDRAWI_DDRAWSURFACE_LCL* other = Texture(0, &px::Rgb565, 64, 32)[0];
        ASSERT_EQ((State(t[0]) & kNonLocal) != 0, (c.flags & kAgp) != 0);
        Direct3D(false);
        const std::uint32_t block = (c.pf->dwFlags & DDPF_FOURCC) ? (c.pf == &dxt3 ? 64 : 32) : c.pf->dwRGBBitCount * 8;
        Story(t, twin, static_cast<std::size_t>(c.locked), c.pf, c.steps, ChainBytes(c.w, c.h, c.levels, block), other);
    }
}

// A texture never loaded, locked and written without a Direct3D context (as the runtime does a
// colour fill the driver leaves to it): its Unlock stores the image, as a load of it does, and the
// next lock, with a context or without, shows it again.
TEST_F(LockTest, NeverLoadedTextureStoresWhatItsFirstLockLeaves) {
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        bool agp, context_after;
    } cases[] = {
        {"local 32 bits, 64 x 32", &px::Rgb888, 64, 32, false, false},
        {"local 32 bits, 64 x 32, then a context", &px::Rgb888, 64, 32, false, true},
        {"local 565, 32 x 16, below a tile", &px::Rgb565, 32, 16, false, false},
        {"local 8 bits, 64 x 16, below a tile", &px::Pal8, 64, 16, false, true},
        {"AGP 565, 64 x 32", &px::Rgb565, 64, 32, true, false},
        {"AGP 565, 64 x 32, then a context", &px::Rgb565, 64, 32, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.agp);
        const auto t = Texture(0, c.pf, c.w, c.h), twin = Texture(0, c.pf, c.w, c.h);
        ASSERT_EQ((State(t[0]) & kNonLocal) != 0, c.agp);
        const std::uint32_t bytes = c.pf->dwRGBBitCount / 8, row = c.w * bytes;
        // The left half one colour, the right half another (two fills), else a pattern.
        std::vector<std::uint8_t> image = Pattern(c.w, c.h, bytes);
        if (bytes == 4)
            for (std::uint32_t y = 0; y < c.h; ++y)
                for (std::uint32_t x = 0; x < c.w; ++x) {
                    const std::uint32_t colour = x < c.w / 2 ? 0xFF0000 : 0xFF;
                    std::memcpy(image.data() + y * row + x * 4, &colour, 4);
                }
        const Locked l = DoLock(t[0]);
        ASSERT_EQ(l.result, DD_OK);
        ASSERT_EQ(l.handled, DWORD(DDHAL_DRIVER_NOTHANDLED));
        ASSERT_GE(t[0]->lpGbl->lPitch, LONG(row));
        WriteLocked(static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem), t[0], image, row);
        DoUnlock(t[0]);
        LoadTextureFromSurface(Source(c.w, c.h, c.pf, image), twin[0], sd);
        EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), c.w * c.h * bytes), 0)
            << "the texture stores the image its lock left";
        Direct3D(c.context_after);
        const Locked again = DoLock(t[0]);
        ASSERT_EQ(again.result, DD_OK);
        const std::uint32_t at = again.handled == DDHAL_DRIVER_HANDLED ? again.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem);
        EXPECT_TRUE(ReadLocked(at, t[0], row) == image) << "the next lock shows it";
        DoUnlock(t[0]);
    }
}

// A 3D-device texture of whole tiles the engine drew (its memory in tiles, never loaded): its lock
// shows the drawn image in rows, and its Unlock stores what the application leaves, as a load of it does.
TEST_F(LockTest, DrawnRenderTargetTextureIsShownInRows) {
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        std::uint32_t options;
        bool agp, context;
    } cases[] = {
        {"local 32 bits, 64 x 64", &px::Rgb888, 64, 64, 0, false, false},
        {"local 32 bits, 64 x 64, a context", &px::Rgb888, 64, 64, 0, false, true},
        {"local 32 bits, 32 x 16, one tile", &px::Rgb888, 32, 16, 0, false, false},
        {"local 565, 64 x 64, AC", &px::Rgb565, 64, 64, opt::AC, false, false},
        {"local 565, 64 x 64, AM", &px::Rgb565, 64, 64, opt::AM, false, true},
        {"AGP 565, 64 x 32", &px::Rgb565, 64, 32, 0, true, false},
        {"AGP 565, 64 x 32, a context: the scratch buffer", &px::Rgb565, 64, 32, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.agp);
        const auto t = Texture(DDSCAPS_3DDEVICE, c.pf, c.w, c.h), twin = Texture(DDSCAPS_3DDEVICE, c.pf, c.w, c.h);
        const std::uint32_t row = c.w * c.pf->dwRGBBitCount / 8, bytes = row * c.h;
        // The engine draws the twin's stored image into the texture.
        const std::vector<std::uint8_t> drawn = Pattern(row, c.h, 1, 7), written = Pattern(row, c.h, 1, 90);
        LoadTextureFromSurface(Source(c.w, c.h, c.pf, drawn), twin[0], sd);
        std::memcpy(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), bytes);
        ASSERT_EQ(State(t[0]) & kLoaded, 0u);
        SetOptions(c.options);
        sdd::Tc.put(sd, 64);
        sdd::Tm.put(sd, 8);
        Direct3D(c.context);
        for (const auto* image : {&drawn, &written}) {
            const Locked l = DoLock(t[0]);
            ASSERT_EQ(l.result, DD_OK);
            const std::uint32_t at = l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem);
            EXPECT_TRUE(ReadLocked(at, t[0], row) == *image) << "the lock shows the image last drawn or written";
            WriteLocked(at, t[0], written, row);
            DoUnlock(t[0]);
        }
        LoadTextureFromSurface(Source(c.w, c.h, c.pf, written), twin[0], sd);
        EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), bytes), 0)
            << "the texture stores the image its lock left";
    }
}

// A mip level that is locked stays where the application's pointer shows it: attached below a
// chain's top while its lock is open (in place, in the scratch buffer, in a lock buffer) it keeps
// its own block; attached again after its Unlock it moves into the top's block and its own block
// is given back.
TEST_F(LockTest, ALockedLevelMovesOnlyAfterItsUnlock) {
    const struct Case {
        const char* what;
        DWORD w, h;
        bool agp, context;
        std::uint32_t options;
    } cases[] = {
        {"4 x 4 in place", 4, 4, false, false, 0},
        {"4 x 4 in the scratch buffer", 4, 4, true, true, 0},
        {"64 x 64 compressed by the driver (option AC), in a lock buffer", 64, 64, false, false, opt::AC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.agp);
        SetOptions(c.options);
        sdd::Tc.put(sd, 64);
        Direct3D(c.context);
        const auto top = Texture(DDSCAPS_MIPMAP, &px::Rgb565, c.w * 2, c.h * 2);
        const auto level = Texture(DDSCAPS_MIPMAP, &px::Rgb565, c.w, c.h);
        LoadTextureFromSurface(Source(c.w, c.h, &px::Rgb565, Pattern(c.w * 2, c.h, 1, 5)), level[0], sd);
        const FLATPTR own = level[0]->lpGbl->fpVidMem;
        const std::size_t freed = ddraw::freed_blocks().size();
        DDHAL_ADDATTACHEDSURFACEDATA a{};
        a.lpDD = dd;
        a.lpDDSurface = top[0];
        a.lpSurfAttached = level[0];
        const Locked l = DoLock(level[0]);
        ASSERT_EQ(l.result, DD_OK);
        if (c.options) {
            ASSERT_NE(LockBufferOf(level[0]->lpGbl), nullptr);
        }
        AddAttachedSurface(&a);
        EXPECT_EQ(level[0]->lpGbl->fpVidMem, own) << "not moved while locked";
        EXPECT_EQ(ddraw::freed_blocks().size(), freed);
        DoUnlock(level[0]);
        AddAttachedSurface(&a);
        EXPECT_NE(level[0]->lpGbl->fpVidMem, own) << "moved after its Unlock";
        EXPECT_EQ(ddraw::freed_blocks().size(), freed + 1);
        Direct3D(false);
    }
}

// An Unlock that cannot get the working memory to store a lock's rows leaves them in the texture's
// memory as the application left them: the next lock of a drawn render target shows those rows
// (it does not de-tile them as though they were its tiles), and that lock's Unlock stores them.
TEST_F(LockTest, RowsAnUnlockCouldNotStoreStayTheImage) {
    Restart(false);
    const auto t = Texture(DDSCAPS_3DDEVICE, &px::Rgb888, 64, 64), twin = Texture(DDSCAPS_3DDEVICE, &px::Rgb888, 64, 64);
    const std::uint32_t row = 64 * 4, bytes = row * 64;
    const std::vector<std::uint8_t> drawn = Pattern(row, 64, 1, 7), written = Pattern(row, 64, 1, 90);
    LoadTextureFromSurface(Source(64, 64, &px::Rgb888, drawn), twin[0], sd);
    std::memcpy(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), bytes);
    SetOptions(0, opt::AC | opt::AP | opt::AM);
    Locked l = DoLock(t[0]);
    ASSERT_EQ(l.result, DD_OK);
    std::uint32_t at = l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem);
    ASSERT_TRUE(ReadLocked(at, t[0], row) == drawn);
    WriteLocked(at, t[0], written, row);
    fault::fail_call("HeapAlloc");
    DoUnlock(t[0]);
    // A colour fill now is the runtime's (through a lock): the engine would write tiles over rows.
    DDHAL_BLTDATA fill{};
    fill.lpDD = dd;
    fill.lpDDDestSurface = t[0];
    fill.rDest = {0, 0, 1, 1};
    fill.dwFlags = DDBLT_COLORFILL;
    fill.bltFX.dwFillColor = 0x123456;
    EXPECT_EQ(Blt(&fill), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(fill.ddRVal, DD_OK);
    l = DoLock(t[0]);
    ASSERT_EQ(l.result, DD_OK);
    at = l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem);
    EXPECT_TRUE(ReadLocked(at, t[0], row) == written) << "the rows the application left";
    DoUnlock(t[0]);
    LoadTextureFromSurface(Source(64, 64, &px::Rgb888, written), twin[0], sd);
    EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), bytes), 0) << "stored at last";
}

// A second lock of a texture before its Unlock (the runtime's locks of two rectangles) shows what
// the application wrote through the first, wherever the first lock handed the image out; after
// both Unlocks a lock shows it again.
TEST_F(LockTest, SecondLockBeforeUnlockShowsTheFirstLocksWrites) {
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        int levels, locked;
        std::uint32_t options;  // at creation
        bool agp, context;
        DWORD caps = 0;
    } cases[] = {
        {"AGP 565, a context: the scratch buffer", &px::Rgb565, 64, 32, 1, 0, 0, true, true},
        {"AGP 565 without a context: in place", &px::Rgb565, 64, 32, 1, 0, 0, true, false},
        {"local 32 bits, 32 x 16: in place", &px::Rgb888, 32, 16, 1, 0, 0, false, true},
        {"local 32 bits, 64 x 64, a 3D device: in place", &px::Rgb888, 64, 64, 1, 0, 0, false, false, DDSCAPS_3DDEVICE},
        {"local 565 chain from 8 x 8, its 2 x 2 level: a lock buffer", &px::Rgb565, 8, 8, 4, 2, 0, false, true},
        {"565 palettised: a lock buffer", &px::Rgb565, 64, 64, 1, 0, opt::AP, false, false},
        {"4444 palettised, a context: the scratch buffer", &px::Argb4444, 32, 32, 1, 0, opt::AP, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.agp);
        SetOptions(c.options);
        sdd::Tm.put(sd, 8);
        const auto t = Texture(c.caps, c.pf, c.w, c.h, c.levels);
        // At most 256 colours (16-bit values of the pattern) for the palettised cases.
        auto image = [&](DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t salt) {
            const Shape sh = ImageShape(c.pf, s->lpGbl->wWidth, s->lpGbl->wHeight);
            std::vector<std::uint8_t> img = Pattern(sh.row, sh.rows, 1, salt);
            if (c.options & opt::AP)
                for (std::uint32_t i = 0; i < img.size(); i += 2) img[i + 1] = static_cast<std::uint8_t>(0xF0 | (img[i] & 1));
            return img;
        };
        for (DDRAWI_DDRAWSURFACE_LCL* level : t)
            LoadTextureFromSurface(Source(level->lpGbl->wWidth, level->lpGbl->wHeight, c.pf, image(level, 5)), level, sd);
        Direct3D(c.context);
        DDRAWI_DDRAWSURFACE_LCL* level = t[static_cast<std::size_t>(c.locked)];
        const std::uint32_t row = level->lpGbl->wWidth * c.pf->dwRGBBitCount / 8;
        auto at = [&](const Locked& l) {
            EXPECT_EQ(l.result, DD_OK);
            return l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(level->lpGbl->fpVidMem);
        };
        const std::vector<std::uint8_t> written = image(level, 60);
        WriteLocked(at(DoLock(level)), level, written, row);
        EXPECT_TRUE(ReadLocked(at(DoLock(level)), level, row) == written) << "the second lock shows the first's writes";
        DoUnlock(level);
        DoUnlock(level);
        EXPECT_TRUE(ReadLocked(at(DoLock(level)), level, row) == written) << "the texture keeps them";
        DoUnlock(level);
    }
}

// Two locks of a texture before their Unlocks (two rectangles) share what the first handed out:
// through the tiling window, the scratch buffer or in place, only the last Unlock stores the image,
// and it stores what the application wrote through both; a lock of another texture between them
// never gets the scratch buffer the open locks hold.
TEST_F(LockTest, TwoLocksBeforeTheirUnlocksKeepBothWrites) {
    const struct Case {
        const char* what;
        bool agp;
        bool other_between;  // another texture locked, written and unlocked between the Unlocks
    } cases[] = {
        {"local 565 64 x 64: the tiling window", false, false},
        {"AGP 565 64 x 64: the scratch buffer", true, false},
        {"AGP 565 64 x 64: the scratch buffer, another texture between the Unlocks", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.agp);
        Direct3D(true);
        const auto t = Texture(0, &px::Rgb565, 64, 64), twin = Texture(0, &px::Rgb565, 64, 64);
        const auto other = Texture(0, &px::Rgb565, 64, 64);
        const std::vector<std::uint8_t> first = Pattern(64, 64, 2, 3), written = Pattern(64, 64, 2, 77);
        const std::vector<std::uint8_t> other_image = Pattern(64, 64, 2, 150);
        LoadTextureFromSurface(Source(64, 64, &px::Rgb565, first), t[0], sd);
        LoadTextureFromSurface(Source(64, 64, &px::Rgb565, other_image), other[0], sd);
        const RECTL top = {0, 0, 64, 32}, bottom = {0, 32, 64, 64};
        const Locked a = DoLock(t[0], &top);
        ASSERT_EQ(a.result, DD_OK);
        const std::uint32_t pitch = static_cast<std::uint32_t>(t[0]->lpGbl->lPitch);
        const std::uint32_t base_a = a.handled == DDHAL_DRIVER_HANDLED ? a.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem);
        WriteImage(base_a, pitch, {128, 32}, std::vector<std::uint8_t>(written.begin(), written.begin() + 128 * 32));
        const Locked b = DoLock(t[0], &bottom);
        ASSERT_EQ(b.result, DD_OK);
        ASSERT_EQ(static_cast<std::uint32_t>(t[0]->lpGbl->lPitch), pitch);
        const std::uint32_t base_b = b.handled == DDHAL_DRIVER_HANDLED ? b.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem) + 32 * pitch;
        DoUnlock(t[0]);
        const auto write_bottom = [&] {
            WriteImage(base_b, pitch, {128, 32}, std::vector<std::uint8_t>(written.begin() + 128 * 32, written.end()));
        };
        if (c.other_between) {
            // The other texture locked while the second lock is open, written through that lock meanwhile.
            const Locked o = DoLock(other[0]);
            ASSERT_EQ(o.result, DD_OK);
            const std::uint32_t at = o.handled == DDHAL_DRIVER_HANDLED ? o.at : static_cast<std::uint32_t>(other[0]->lpGbl->fpVidMem);
            EXPECT_NE(at, base_a) << "the scratch buffer an open lock holds";
            EXPECT_TRUE(ReadLocked(at, other[0], 128) == other_image);
            write_bottom();
            DoUnlock(other[0]);
        } else {
            write_bottom();
        }
        DoUnlock(t[0]);
        LoadTextureFromSurface(Source(64, 64, &px::Rgb565, written), twin[0], sd);
        EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), 64 * 64 * 2), 0)
            << "the texture stores both halves";
        const Locked again = DoLock(t[0]);
        ASSERT_EQ(again.result, DD_OK);
        const std::uint32_t at = again.handled == DDHAL_DRIVER_HANDLED ? again.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem);
        EXPECT_TRUE(ReadLocked(at, t[0], 128) == written) << "the next lock shows both halves";
        DoUnlock(t[0]);
        if (c.other_between) {
            const Locked o = DoLock(other[0]);
            const std::uint32_t oat = o.handled == DDHAL_DRIVER_HANDLED ? o.at : static_cast<std::uint32_t>(other[0]->lpGbl->fpVidMem);
            EXPECT_TRUE(ReadLocked(oat, other[0], 128) == other_image) << "the other texture keeps its image";
            DoUnlock(other[0]);
        }
    }
}

// Unlocking a level of a compressed chain writes back the levels below it that a lock left as
// blocks in their memory, never one that holds what a load stored: a loaded 1 x 1 level keeps its
// block when the 4 x 4 level above it is locked and unlocked, also once the runtime has taken it
// off the chain (the 2 x 2 level, now the last, is not written as 1 x 1 over it).
TEST_F(LockTest, CompressedWriteBackLeavesALoadedSmallLevel) {
    for (const bool taken_off : {false, true}) {
        SCOPED_TRACE(taken_off ? "the 1 x 1 level taken off the chain" : "the 1 x 1 level on the chain");
        Restart(false);
        Direct3D(true);
        const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
        const auto t = Texture(0, &dxt1, 8, 8, 4);
        // One block: two colours, every 2-bit index that of texel 0 (a 1 x 1 level's block).
        const std::vector<std::uint8_t> block = {0x12, 0x34, 0x56, 0x78, 0xAA, 0xAA, 0xAA, 0xAA};
        DDRAWI_DDRAWSURFACE_LCL* src = Source(1, 1, &dxt1, block);
        src->lpGbl->lPitch = 8;
        LoadTextureFromSurface(src, t[3], sd);
        if (taken_off) ddraw::detach(t[2], t[3]);
        const Locked four = DoLock(t[1]);
        ASSERT_EQ(four.result, DD_OK);
        DoUnlock(t[1]);
        const Locked one = DoLock(t[3]);
        ASSERT_EQ(one.result, DD_OK);
        const std::uint32_t at = one.handled == DDHAL_DRIVER_HANDLED ? one.at : static_cast<std::uint32_t>(t[3]->lpGbl->fpVidMem);
        EXPECT_TRUE(ReadImage(at, 8, {8, 1}) == block) << "the 1 x 1 level shows its loaded block";
        DoUnlock(t[3]);
    }
}

// The last level of a compressed chain's count that is below 4 x 4 also writes itself as 1 x 1;
// a 1 x 1 level the runtime took off the chain keeps that place while it lives, and keeps its
// loaded block when the levels above it are locked and unlocked.
TEST_F(LockTest, CompressedWriteBackLeavesAnUnlinkedSmallLevel) {
    for (const bool agp : {false, true}) {
        SCOPED_TRACE(agp ? "AGP, the scratch buffer" : "local, in place");
        Restart(agp);
        Direct3D(true);
        const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
        const auto t = Texture(0, &dxt1, 4, 2, 3), twin = Texture(0, &dxt1, 4, 2, 3);  // 4 x 2, 2 x 1, 1 x 1
        const std::vector<std::uint8_t> block = {0x12, 0x34, 0x56, 0x78, 0xAA, 0xAA, 0xAA, 0xAA};
        for (const auto& chain : {t, twin}) {
            DDRAWI_DDRAWSURFACE_LCL* src = Source(1, 1, &dxt1, block);
            src->lpGbl->lPitch = 8;
            LoadTextureFromSurface(src, chain[2], sd);
        }
        ddraw::detach(t[1], t[2]);  // the runtime takes the 1 x 1 level off, and counts the rest again
        t[0]->lpSurfMore->dwMipMapCount = 2;
        t[1]->lpSurfMore->dwMipMapCount = 1;
        const Locked top = DoLock(t[0]);
        ASSERT_EQ(top.result, DD_OK);
        WriteImage(top.handled == DDHAL_DRIVER_HANDLED ? top.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem), 8, {8, 1},
                   Pattern(8, 1, 1, 33));
        DoUnlock(t[0]);
        const Locked one = DoLock(t[2]);
        ASSERT_EQ(one.result, DD_OK);
        EXPECT_TRUE(ReadImage(one.handled == DDHAL_DRIVER_HANDLED ? one.at : static_cast<std::uint32_t>(t[2]->lpGbl->fpVidMem), 8, {8, 1}) ==
                    block)
            << "the 1 x 1 level shows its loaded block";
        DoUnlock(t[2]);
    }
}

// A level that AddAttachedSurface moves takes the pitch of its new place: its next lock through the
// scratch buffer shows its image at that pitch, even when the buffer held its image from before.
TEST_F(LockTest, AMovedLevelsLockShowsItsImageAtItsNewPitch) {
    Restart(true);
    Direct3D(true);
    const auto top = Texture(DDSCAPS_MIPMAP, &px::Rgb565, 8, 8);
    const auto level = Texture(DDSCAPS_MIPMAP, &px::Rgb565, 4, 4);
    LoadTextureFromSurface(Source(8, 8, &px::Rgb565, Pattern(8, 8, 2, 1)), top[0], sd);
    ASSERT_EQ(DoLock(top[0]).result, DD_OK);
    DoUnlock(top[0]);
    const std::vector<std::uint8_t> written = Pattern(4, 4, 2, 9);
    LoadTextureFromSurface(Source(4, 4, &px::Rgb565, Pattern(4, 4, 2, 2)), level[0], sd);
    Locked l = DoLock(level[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    WriteLocked(l.at, level[0], written, 8);
    DoUnlock(level[0]);
    const FLATPTR own = level[0]->lpGbl->fpVidMem;
    DDHAL_ADDATTACHEDSURFACEDATA a{};
    a.lpDD = dd;
    a.lpDDSurface = top[0];
    a.lpSurfAttached = level[0];
    AddAttachedSurface(&a);
    ASSERT_NE(level[0]->lpGbl->fpVidMem, own) << "moved";
    l = DoLock(level[0]);
    ASSERT_EQ(l.result, DD_OK);
    const std::uint32_t at = l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(level[0]->lpGbl->fpVidMem);
    EXPECT_TRUE(ReadLocked(at, level[0], 8) == written);
    DoUnlock(level[0]);
}

// A level of a compressed chain locked in place, while the level above it is locked, written and
// unlocked: that Unlock's write-back leaves the open level's blocks as the application wrote them,
// so its second lock shows them, and its own Unlock stores them as a load of them does.
TEST_F(LockTest, CompressedWriteBackLeavesALevelWhoseLockIsOpen) {
    Restart(false);
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
    const auto t = Texture(0, &dxt1, 16, 16, 2), twin = Texture(0, &dxt1, 16, 16, 2);
    const std::vector<std::uint8_t> blocks = Pattern(2 * 8, 2, 1, 40);  // the 8 x 8 level: 2 x 2 blocks
    const Locked open = DoLock(t[1]);
    ASSERT_EQ(open.result, DD_OK);
    const std::uint32_t at = open.handled == DDHAL_DRIVER_HANDLED ? open.at : static_cast<std::uint32_t>(t[1]->lpGbl->fpVidMem);
    WriteImage(at, 16, {16, 2}, blocks);
    const Locked top = DoLock(t[0]);
    ASSERT_EQ(top.result, DD_OK);
    const std::uint32_t top_at = top.handled == DDHAL_DRIVER_HANDLED ? top.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem);
    WriteImage(top_at, 32, {32, 4}, Pattern(32, 4, 1, 9));
    DoUnlock(t[0]);
    const Locked again = DoLock(t[1]);
    ASSERT_EQ(again.result, DD_OK);
    const std::uint32_t again_at = again.handled == DDHAL_DRIVER_HANDLED ? again.at : static_cast<std::uint32_t>(t[1]->lpGbl->fpVidMem);
    EXPECT_TRUE(ReadImage(again_at, 16, {16, 2}) == blocks) << "the open lock's blocks";
    DoUnlock(t[1]);
    DoUnlock(t[1]);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(8, 8, &dxt1, blocks);
    src->lpGbl->lPitch = 16;
    LoadTextureFromSurface(src, twin[1], sd);
    EXPECT_EQ(std::memcmp(Bytes(t[1]->lpGbl->fpVidMem), Bytes(twin[1]->lpGbl->fpVidMem), 32), 0) << "stored at its Unlock";
}

// A "DXT5" level 2 texels wide keeps only its own texels of a block (the fields of the others
// repeat them): after a lock through the scratch buffer wrote a block, the next lock shows what
// the level stores, as a twin loaded from the same block shows it, not the block as written.
TEST_F(LockTest, ANarrowCompressedLevelsNextLockShowsWhatItStores) {
    Restart(true);
    Direct3D(true);
    const DDPIXELFORMAT dxt5 = px::FourCC(fourcc::DXT5, 4);
    const auto t = Texture(0, &dxt5, 2, 4), twin = Texture(0, &dxt5, 2, 4);
    const std::vector<std::uint8_t> block = Pattern(16, 1, 1, 61);
    auto shown = [&](DDRAWI_DDRAWSURFACE_LCL* s) {
        const Locked l = DoLock(s);
        EXPECT_EQ(l.result, DD_OK);
        const std::vector<std::uint8_t> v =
            ReadImage(l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(s->lpGbl->fpVidMem), 16, {16, 1});
        DoUnlock(s);
        return v;
    };
    LoadTextureFromSurface(Source(2, 4, &dxt5, Pattern(16, 1, 1, 3)), t[0], sd);
    const Locked l = DoLock(t[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    WriteImage(l.at, 16, {16, 1}, block);
    DoUnlock(t[0]);
    const std::vector<std::uint8_t> next = shown(t[0]);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(2, 4, &dxt5, block);
    src->lpGbl->lPitch = 16;
    LoadTextureFromSurface(src, twin[0], sd);
    const std::vector<std::uint8_t> want = shown(twin[0]);
    EXPECT_NE(want, block) << "the level keeps only its own texels";
    EXPECT_EQ(next, want);
}

// A visible surface reaches the fixed display aperture only when its offset bits in the window
// word (bits 0-19: offset / 32) are all 0; at offset 32 (bit 0) or 16 MB (bit 19) it takes a
// general window.
TEST_F(LockTest, OnlyAVisibleSurfaceAtOffsetZeroUsesTheDisplayAperture) {
    const struct Case {
        std::uint32_t offset, at;
    } cases[] = {{0, 0x2000000}, {32, 0x4000000}, {0x1000000, 0x4000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        DDRAWI_DDRAWSURFACE_LCL* s = Placed(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_LOCALVIDMEM, 64, 16, c.offset, 2048);
        const Locked l = DoLock(s);
        EXPECT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(l.at, vram + c.at);
        DoUnlock(s);
    }
}

// A load between a texture's Lock and its Unlock stores a newer image than the lock handed out:
// the Unlock keeps what the load stored, wherever the lock handed the image out (a lock buffer,
// the scratch buffer, in place); the next lock shows the loaded image. A second lock after the
// load, before the Unlocks, shows the loaded image there too, and the last Unlock stores what the
// application wrote through it, as a load of that stores it.
TEST_F(LockTest, ALoadBetweenLockAndUnlockIsKept) {
    const struct Case {
        const char* what;
        DWORD w, h;
        int levels, locked;
        bool agp, context;
        const DDPIXELFORMAT* pf;
    } cases[] = {
        {"a 2 x 2 level: a lock buffer", 8, 8, 4, 2, false, true, &px::Rgb565},
        {"AGP 565, a context: the scratch buffer", 64, 32, 1, 0, true, true, &px::Rgb565},
        {"local 32 bits, 32 x 16: in place", 32, 16, 1, 0, false, false, &px::Rgb888},
    };
    for (const Case& c : cases)
        for (const bool second_lock : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (second_lock ? ", a second lock after the load" : ""));
            Restart(c.agp);
            Direct3D(c.context);
            const auto t = Texture(0, c.pf, c.w, c.h, c.levels), twin = Texture(0, c.pf, c.w, c.h, c.levels);
            const std::size_t k = static_cast<std::size_t>(c.locked);
            DDRAWI_DDRAWSURFACE_LCL* level = t[k];
            const DWORD w = level->lpGbl->wWidth, h = level->lpGbl->wHeight;
            const std::uint32_t row = w * c.pf->dwRGBBitCount / 8;
            const std::vector<std::uint8_t> loaded = Pattern(row, h, 1, 21), written = Pattern(row, h, 1, 99);
            auto at_of = [&](const Locked& l) {
                return l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(level->lpGbl->fpVidMem);
            };
            LoadTextureFromSurface(Source(w, h, c.pf, Pattern(row, h, 1, 5)), level, sd);
            const Locked l = DoLock(level);
            ASSERT_EQ(l.result, DD_OK);
            WriteLocked(at_of(l), level, Pattern(row, h, 1, 70), row);
            LoadTextureFromSurface(Source(w, h, c.pf, loaded), level, sd);
            std::vector<std::uint8_t> last = loaded;
            if (second_lock) {
                const Locked second = DoLock(level);
                ASSERT_EQ(second.result, DD_OK);
                EXPECT_TRUE(ReadLocked(at_of(second), level, row) == loaded) << "the second lock shows the loaded image";
                WriteLocked(at_of(second), level, written, row);
                last = written;
                DoUnlock(level);
            }
            DoUnlock(level);
            LoadTextureFromSurface(Source(w, h, c.pf, last), twin[k], sd);
            if (c.levels == 1) {
                EXPECT_EQ(std::memcmp(Bytes(level->lpGbl->fpVidMem), Bytes(twin[k]->lpGbl->fpVidMem), row * h), 0)
                    << "the texture stores the image last written";
            }
            const Locked again = DoLock(level);
            ASSERT_EQ(again.result, DD_OK);
            EXPECT_TRUE(ReadLocked(at_of(again), level, row) == last) << "the next lock shows the image last written";
            DoUnlock(level);
        }
}

// An AGP render target drawn by the engine after its scratch-buffer Unlock: its next lock shows
// the drawing, de-tiled again, not the copy the buffer kept from the Unlock.
TEST_F(LockTest, ARenderTargetDrawnAfterItsUnlockShowsTheDrawing) {
    Restart(true);
    Direct3D(true);
    const auto t = Texture(DDSCAPS_3DDEVICE, &px::Rgb565, 64, 32), twin = Texture(DDSCAPS_3DDEVICE, &px::Rgb565, 64, 32);
    const std::uint32_t row = 128, bytes = row * 32;
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, Pattern(row, 32, 1, 4)), t[0], sd);
    Locked l = DoLock(t[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    WriteLocked(l.at, t[0], Pattern(row, 32, 1, 8), row);
    DoUnlock(t[0]);
    // The engine draws the twin's stored image into the texture.
    const std::vector<std::uint8_t> drawn = Pattern(row, 32, 1, 71);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, drawn), twin[0], sd);
    std::memcpy(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), bytes);
    l = DoLock(t[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_TRUE(ReadLocked(l.at, t[0], row) == drawn);
    DoUnlock(t[0]);
}

// The Unlock of a lock through the scratch buffer stores the buffer's image up to its whole
// 256 KB (a 256 x 256 32-bit texture; a 1024 x 512 "DXT1" texture's blocks), as a load of it does.
TEST_F(LockTest, TheScratchBuffersWholeImageIsStored) {
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
    const struct Case {
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        std::uint32_t row, rows;  // the image: rows of texels, or of blocks
    } cases[] = {{&px::Rgb888, 256, 256, 1024, 256}, {&dxt1, 1024, 512, 2048, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Restart(true);
        Direct3D(true);
        const auto t = Texture(0, c.pf, c.w, c.h), twin = Texture(0, c.pf, c.w, c.h);
        ASSERT_EQ(c.row * c.rows, 0x40000u);
        const std::vector<std::uint8_t> image = Pattern(c.row, c.rows, 1, 13);
        const Locked l = DoLock(t[0]);
        ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
        ASSERT_EQ(l.at, Flat(TextureScratchBuffer));
        std::memcpy(Bytes(l.at), image.data(), image.size());
        DoUnlock(t[0]);
        DDRAWI_DDRAWSURFACE_LCL* src = Source(c.w, c.h, c.pf, image);
        src->lpGbl->lPitch = static_cast<LONG>(c.row);
        LoadTextureFromSurface(src, twin[0], sd);
        EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), image.size()), 0);
    }
}

// A "DXT3" texture narrower than a block locked in place: its Unlock stores its whole blocks, two
// of 16 bytes for 2 x 8 texels (whose 8 bits each make only 16 bytes).
TEST_F(LockTest, ANarrowDxt3TexturesUnlockStoresItsWholeBlocks) {
    Restart(false);
    Direct3D(true);
    const DDPIXELFORMAT dxt3 = px::FourCC(fourcc::DXT3, 4);
    const auto t = Texture(0, &dxt3, 2, 8), twin = Texture(0, &dxt3, 2, 8);
    const std::vector<std::uint8_t> blocks = Pattern(16, 2, 1, 17);  // two blocks of 16 bytes
    DDRAWI_DDRAWSURFACE_LCL* first = Source(2, 8, &dxt3, Pattern(16, 2, 1, 90));
    first->lpGbl->lPitch = 16;
    LoadTextureFromSurface(first, t[0], sd);  // its lock then de-tiles it in place
    const Locked l = DoLock(t[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_NOTHANDLED);
    std::memcpy(Bytes(t[0]->lpGbl->fpVidMem), blocks.data(), blocks.size());
    DoUnlock(t[0]);
    DDRAWI_DDRAWSURFACE_LCL* src = Source(2, 8, &dxt3, blocks);
    src->lpGbl->lPitch = 16;
    LoadTextureFromSurface(src, twin[0], sd);
    EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), 64), 0);
}

// An AGP texture whose in-place Unlock could not get the working memory to store the rows the
// application left: locked again under a context, the scratch buffer shows those rows (copied from
// its memory, the first row too), and that lock's Unlock stores them.
TEST_F(LockTest, RowsAnUnlockCouldNotStoreAreShownInTheScratchBuffer) {
    Restart(true);
    const auto t = Texture(0, &px::Rgb565, 64, 32), twin = Texture(0, &px::Rgb565, 64, 32);
    const std::uint32_t row = 128;
    const std::vector<std::uint8_t> written = Pattern(row, 32, 1, 55);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, Pattern(row, 32, 1, 2)), t[0], sd);
    Locked l = DoLock(t[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_NOTHANDLED);
    WriteLocked(static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem), t[0], written, row);
    fault::fail_call("HeapAlloc");
    DoUnlock(t[0]);
    Direct3D(true);
    l = DoLock(t[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(l.at, Flat(TextureScratchBuffer));
    EXPECT_TRUE(ReadLocked(l.at, t[0], row) == written) << "the rows the application left";
    DoUnlock(t[0]);
    LoadTextureFromSurface(Source(64, 32, &px::Rgb565, written), twin[0], sd);
    EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), row * 32), 0) << "stored at last";
}

// An Unlock whose load cannot get its working memory (the next-level scratch of a chain the driver
// builds) writes nothing: the rows the in-place lock left stay the level's image, so the next lock
// shows them as they are (not de-tiled as though they were stored), and its Unlock stores them.
TEST_F(LockTest, AnUnlockWhoseLoadWritesNothingLeavesTheRows) {
    Restart(false);
    SetOptions(opt::AM);
    sdd::Tm.put(sd, 8);
    const auto t = Texture(0, &px::Rgb565, 64, 64), twin = Texture(0, &px::Rgb565, 64, 64);
    const std::uint32_t row = 128;
    const std::vector<std::uint8_t> written = Pattern(row, 64, 1, 55);
    LoadTextureFromSurface(Source(64, 64, &px::Rgb565, Pattern(row, 64, 1, 2)), t[0], sd);
    Locked l = DoLock(t[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_NOTHANDLED);
    WriteLocked(static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem), t[0], written, row);
    fault::fail_call("GlobalAlloc");
    DoUnlock(t[0]);
    ASSERT_TRUE(fault::fired());
    l = DoLock(t[0]);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_TRUE(ReadLocked(static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem), t[0], row) == written) << "the rows as left";
    DoUnlock(t[0]);
    LoadTextureFromSurface(Source(64, 64, &px::Rgb565, written), twin[0], sd);
    EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), row * 64), 0) << "stored at last";
}

// An Unlock through the scratch buffer whose load cannot get its working memory (the next-level
// scratch of a chain the driver builds) stores nothing: the rows the application wrote there stay
// the level's image, in its memory, so that once another texture has taken the buffer the next
// lock shows them (not the image stored before, nor rows of an earlier failed Unlock de-tiled as
// though they were stored), and its Unlock stores them.
TEST_F(LockTest, AScratchUnlockWhoseLoadWritesNothingKeepsTheRows) {
    for (const bool rows_before : {false, true}) {
        SCOPED_TRACE(rows_before ? "after an in-place Unlock that stored nothing" : "after a load");
        Restart(true);
        SetOptions(opt::AM);
        sdd::Tm.put(sd, 8);
        const auto t = Texture(0, &px::Rgb565, 64, 64), twin = Texture(0, &px::Rgb565, 64, 64);
        const auto other = Texture(0, &px::Rgb565, 16, 16);
        const std::uint32_t row = 128;
        LoadTextureFromSurface(Source(64, 64, &px::Rgb565, Pattern(row, 64, 1, 2)), t[0], sd);
        if (rows_before) {
            Locked l = DoLock(t[0]);
            ASSERT_EQ(l.handled, DDHAL_DRIVER_NOTHANDLED);
            WriteLocked(static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem), t[0], Pattern(row, 64, 1, 40), row);
            fault::fail_call("GlobalAlloc");
            DoUnlock(t[0]);
            ASSERT_TRUE(fault::fired());
        }
        Direct3D(true);
        const std::vector<std::uint8_t> written = Pattern(row, 64, 1, 55);
        Locked l = DoLock(t[0]);
        ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
        ASSERT_EQ(l.at, Flat(TextureScratchBuffer));
        WriteLocked(l.at, t[0], written, row);
        const std::uint8_t* next = Bytes(t[0]->lpGbl->fpVidMem) + row * 64;  // the 32 x 32 level the driver built
        const std::vector<std::uint8_t> next_before(next, next + 2048);
        fault::fail_call("GlobalAlloc");
        DoUnlock(t[0]);
        ASSERT_TRUE(fault::fired());
        EXPECT_TRUE(std::vector<std::uint8_t>(next, next + 2048) == next_before) << "the rows fill the level's own bytes only";
        l = DoLock(other[0]);  // takes the scratch buffer
        ASSERT_EQ(l.at, Flat(TextureScratchBuffer));
        DoUnlock(other[0]);
        l = DoLock(t[0]);
        ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_TRUE(ReadLocked(l.at, t[0], row) == written) << "the rows the application wrote";
        DoUnlock(t[0]);
        LoadTextureFromSurface(Source(64, 64, &px::Rgb565, written), twin[0], sd);
        EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), Bytes(twin[0]->lpGbl->fpVidMem), row * 64), 0) << "stored at last";
    }
}

// A load that cannot get its working memory while a lock buffer is open stores nothing: the
// second lock shows what the application wrote through the first, not the image stored before.
TEST_F(LockTest, ALoadWithoutWorkingMemoryLeavesAnOpenLockBuffer) {
    SetOptions(opt::AP);
    DDRAWI_DDRAWSURFACE_LCL* t = Surface(DDSCAPS_TEXTURE, 16, 16, &px::Rgb565);
    LoadTextureFromSurface(Source(16, 16, &px::Rgb565, Pattern(16, 16, 2, 2)), t, sd);
    Locked l = DoLock(t);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(l.at, Flat(LockBufferOf(t->lpGbl)));
    const std::vector<std::uint8_t> written = Pattern(16, 16, 2, 55);
    WriteLocked(l.at, t, written, 32);
    fault::fail_call("HeapAlloc");
    LoadTextureFromSurface(Source(16, 16, &px::Rgb565, Pattern(16, 16, 2, 9)), t, sd);
    ASSERT_TRUE(fault::fired());
    l = DoLock(t);
    ASSERT_EQ(l.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_TRUE(ReadLocked(l.at, t, 32) == written);
    DoUnlock(t);
    DoUnlock(t);
}

// An Unlock without an open lock (none yet, or one more than the locks) stores nothing and changes
// nothing: the texture keeps its stored form, and its next lock shows its image.
TEST_F(LockTest, AnUnlockWithoutALockChangesNothing) {
    for (const bool agp : {false, true}) {
        SCOPED_TRACE(agp ? "AGP" : "local");
        Restart(agp);
        Direct3D(true);
        const auto t = Texture(0, &px::Rgb565, 64, 32);
        const std::uint32_t bytes = 128 * 32;
        const std::vector<std::uint8_t> img = Pattern(128, 32, 1, 3);
        LoadTextureFromSurface(Source(64, 32, &px::Rgb565, img), t[0], sd);
        const std::vector<std::uint8_t> stored(Bytes(t[0]->lpGbl->fpVidMem), Bytes(t[0]->lpGbl->fpVidMem) + bytes);
        DoUnlock(t[0]);
        EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), stored.data(), bytes), 0) << "no lock yet";
        ASSERT_EQ(DoLock(t[0]).result, DD_OK);
        DoUnlock(t[0]);
        DoUnlock(t[0]);
        EXPECT_EQ(std::memcmp(Bytes(t[0]->lpGbl->fpVidMem), stored.data(), bytes), 0) << "one Unlock more than the locks";
        const Locked l = DoLock(t[0]);
        ASSERT_EQ(l.result, DD_OK);
        EXPECT_TRUE(ReadLocked(l.handled == DDHAL_DRIVER_HANDLED ? l.at : static_cast<std::uint32_t>(t[0]->lpGbl->fpVidMem), t[0], 128) == img);
        DoUnlock(t[0]);
    }
}
