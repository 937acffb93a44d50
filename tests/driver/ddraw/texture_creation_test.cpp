#include <algorithm>

#include "driver/core/core_callbacks.h"
#include "driver/ddraw/texture_load.h"
#include "tests/common/fault_loop.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

class TextureCreation : public DdrawFixture {
protected:
    static constexpr DWORD kTexture = DDSCAPS_TEXTURE;
    static constexpr DWORD kMip = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    // A chain of `levels` surfaces from w x h down, created in one call.
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> MakeChain(DWORD w, DWORD h, int levels, const DDPIXELFORMAT* pf) {
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> chain;
        for (int i = 0; i < levels; ++i) {
            chain.push_back(Make(kMip, w, h, pf));
            if (i > 0) ddraw::attach(chain[i - 1], chain[i]);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        return chain;
    }
    // A 565 chain of `levels` levels from w x h down, created in one call.
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> CreatedChain(DWORD w, DWORD h, int levels) {
        auto chain = MakeChain(w, h, levels, &px::Rgb565);
        DDSURFACEDESC desc = Request(kMip, w, h, &px::Rgb565);
        EXPECT_EQ(Create(&desc, chain).result, DD_OK);
        return chain;
    }
    // The first 256 KB of local heap 0 as they are now (where this file's textures lie, and well
    // beyond).
    static constexpr DWORD kWatched = 0x40000;
    std::vector<std::uint8_t> Heap0() {
        const std::uint8_t* p = FlatBytes(vram + kHeap0);
        return {p, p + kWatched};
    }
    DWORD Attach(DDRAWI_DDRAWSURFACE_LCL* parent, DDRAWI_DDRAWSURFACE_LCL* level) {
        DDHAL_ADDATTACHEDSURFACEDATA data{};
        data.lpDD = dd;
        data.lpDDSurface = parent;
        data.lpSurfAttached = level;
        data.ddRVal = -1;
        const DWORD handled = AddAttachedSurface(&data);
        EXPECT_EQ(data.ddRVal, DD_OK);
        return handled;
    }
    // The one block the heaps hold now.
    ddraw::Block OnlyBlock() {
        const auto blocks = ddraw::live_blocks();
        EXPECT_EQ(blocks.size(), 1u);
        return blocks.empty() ? ddraw::Block{} : blocks[0];
    }
};

}  // namespace

TEST(TiledStrideClassTest, StrideClassesAtEachBoundary) {
    const struct {
        std::uint32_t width, bits, stride;
    } cases[] = {{1024, 16, 2048}, {1025, 16, 4096}, {1024, 32, 4096}, {1025, 32, 8192},
                 {640, 8, 8192},   {1, 16, 2048},    {4096, 8, 8192},  {100, 24, 8192}};
    for (const auto& c : cases) EXPECT_EQ(TiledStrideClass(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
}

TEST_F(TextureCreation, SizeNotAPowerOfTwoIsLeftToTheRuntime) {
    Begin();
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture, 96, 64, &px::Rgb565, &a);
    EXPECT_EQ(a.handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(a.result, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    // Its node is given back on destruction, and the memory is the runtime's to free.
    EXPECT_EQ(TextureSurfaceCount, 1u);
    const Answer d = Destroy(s);
    EXPECT_EQ(d.handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(d.result, DD_OK);
    EXPECT_EQ(TextureSurfaceCount, 0u);
    EXPECT_EQ(TextureScratchBuffer, nullptr);
    EXPECT_TRUE(ddraw::freed_blocks().empty());
}

// 64x64 565 with AC on and TC 64 (no chain): 64 blocks of 32 bytes, rows of 64 x 4 / 8 = 32 bytes.
TEST_F(TextureCreation, AutomaticCompressionStoresFourBitBlocksUntiled) {
    Begin();
    SetOptions(opt::AC, opt::AM | opt::AP);
    sdd::Tc.put(sd, 64);
    Answer a;
    DDSURFACEDESC desc;
    DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture, 64, 64, &px::Rgb565, &a, &desc);
    ASSERT_EQ(a.result, DD_OK);
    EXPECT_EQ(a.handled, DDHAL_DRIVER_HANDLED);
    const ddraw::Block b = OnlyBlock();
    EXPECT_EQ(b.bytes, 64u * 32u);
    EXPECT_EQ(s->lpGbl->fpVidMem, b.memory);
    EXPECT_EQ(NodeOf(s)->texture_state, 0x1040FFFFu) << "not tiled, first level, recorded as compressed (bit 22)";
    EXPECT_EQ(desc.dwFlags & DDSD_PITCH, 0u);
    EXPECT_EQ(s->ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM), DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    // TC 65: the same texture is no longer compressed, and tiled at 16 bits.
    sdd::Tc.put(sd, 65);
    DDRAWI_DDRAWSURFACE_LCL* t = CreateOne(kTexture, 64, 64, &px::Rgb565, &a, &desc);
    EXPECT_EQ(NodeOf(t)->texture_state, 0x1004FFFFu);
    EXPECT_EQ(t->lpGbl->lPitch, 2048);
    EXPECT_EQ(desc.lPitch, 2048);
    EXPECT_EQ(ddraw::live_blocks().back().bytes, 64u * 128u);
}

// A 64x64 chain of 16-bit texels: 64 + 16 + 4 + 1 + 1 = 86 blocks of 128 bytes; the 4x4, 2x2 and
// 1x1 levels all start at block 85.
TEST_F(TextureCreation, MipChainLevelsAndTheSharedBlock) {
    Begin();
    SetOptions(0, opt::AC | opt::AP);
    auto chain = MakeChain(64, 64, 7, &px::Rgb565);
    DDSURFACEDESC desc = Request(kMip, 64, 64, &px::Rgb565);
    const Answer a = Create(&desc, chain);
    ASSERT_EQ(a.result, DD_OK);
    const ddraw::Block b = OnlyBlock();
    EXPECT_EQ(b.bytes, 86u * 128u);
    const std::uint32_t blocks[7] = {0, 64, 80, 84, 85, 85, 85};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chain[i]->lpGbl->fpVidMem, b.memory + blocks[i] * 128);
        EXPECT_EQ(chain[i]->lpGbl->dwBlockSizeX, 0u) << "heap index";
        EXPECT_EQ(NodeOf(chain[i])->stride_class, 2048u);
        EXPECT_EQ(chain[i]->lpGbl->lPitch, 2048);
        EXPECT_EQ(NodeOf(chain[i])->texture_state, i == 0 ? 0x1004FFFFu : 0x1005FFFFu);
    }
    EXPECT_EQ(desc.lPitch, 2048);
    EXPECT_NE(desc.dwFlags & DDSD_PITCH, 0u);
    EXPECT_EQ(TextureSurfaceCount, 7u);

    // Only the first level gives the block back; the levels inside it answer handled.
    for (int i = 6; i >= 1; --i) {
        const Answer d = Destroy(chain[i]);
        EXPECT_EQ(d.handled, DDHAL_DRIVER_HANDLED) << i;
        EXPECT_EQ(ddraw::live_blocks().size(), 1u) << i;
    }
    EXPECT_NE(TextureScratchBuffer, nullptr);
    EXPECT_EQ(Destroy(chain[0]).handled, DDHAL_DRIVER_HANDLED);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    EXPECT_EQ(TextureSurfaceCount, 0u);
    EXPECT_EQ(TextureScratchBuffer, nullptr) << "the last texture gives the 256 KB scratch block back";
    EXPECT_EQ(win32::global_block_count(), 0u);
}

// The driver plans a chain itself (option AM) for one 64x64 surface: the same 86 blocks.
TEST_F(TextureCreation, DriverBuiltChainNeedsTheSizeAndTheRuntimesConsent) {
    Begin();
    SetOptions(opt::AM, opt::AC | opt::AP);
    sdd::Tm.put(sd, 64);
    Answer a;
    // The plan is recorded on the texture (bit 21), for the load to build exactly that chain.
    DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture, 64, 64, &px::Rgb565, &a);
    EXPECT_EQ(ddraw::live_blocks().back().bytes, 86u * 128u);
    EXPECT_EQ(NodeOf(s)->texture_state, 0x1024FFFFu);
    s = CreateOne(kTexture, 64, 32, &px::Rgb565, &a);  // below TM in height: no chain
    EXPECT_EQ(ddraw::live_blocks().back().bytes, 32u * 128u);
    EXPECT_EQ(NodeOf(s)->texture_state, 0x1004FFFFu);
    dd->ddCaps.dwCaps2 |= 4;                          // the runtime withholds automatic levels
    s = CreateOne(kTexture, 64, 64, &px::Rgb565, &a);
    EXPECT_EQ(ddraw::live_blocks().back().bytes, 64u * 128u);
    EXPECT_EQ(NodeOf(s)->texture_state & (1u << 21), 0u);
}

// The plan is recorded (bit 21) only where the runtime gives the texture no levels of its own: no
// mipmap, or one mipmap surface that hangs below no other level with a mip count of at most 1.
// Every 64 x 64 mipmap has room for the chain: 86 blocks.
TEST_F(TextureCreation, DriverBuiltChainIsRecordedWhereTheRuntimeGivesNoLevels) {
    const struct Case {
        const char* what;
        DWORD caps;
        DWORD mip_count;
        int levels;  // surfaces of the list
        bool recorded;
    } cases[] = {
        {"no mipmap", kTexture, 0, 1, true},
        {"a mipmap with no mip count", kMip, 0, 1, true},
        {"a one-level mipmap", kMip, 1, 1, true},
        {"a mipmap of two levels to come", kMip, 2, 1, false},
        {"a list of two levels", kMip, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        SetOptions(opt::AM, opt::AC | opt::AP);
        sdd::Tm.put(sd, 64);
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> list;
        for (int i = 0; i < c.levels; ++i) {
            ddraw::SurfaceSpec spec;
            spec.caps = c.caps;
            spec.width = spec.height = 64u >> i;
            spec.format = &px::Rgb565;
            spec.mip_count = c.mip_count - DWORD(i);
            spec.dd = dd;
            list.push_back(ddraw::new_surface(spec));
            if (i > 0) ddraw::attach(list[0], list[1]);
        }
        DDSURFACEDESC desc = Request(c.caps, 64, 64, &px::Rgb565);
        ASSERT_EQ(Create(&desc, list).result, DD_OK);
        EXPECT_EQ(OnlyBlock().bytes, 86u * 128u);
        EXPECT_EQ(NodeOf(list[0])->texture_state & (1u << 21), c.recorded ? 1u << 21 : 0u);
    }
}

TEST_F(TextureCreation, StoredFormsAndTheirBlocks) {
    const DDPIXELFORMAT dxt5 = px::FourCC(fourcc::DXT5, 4), dxt1 = px::FourCC(fourcc::DXT1, 4);
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* pf;
        std::uint32_t options;
        DWORD w, h;
        std::uint32_t bytes;        // the block asked of the heap (rounded to 32)
        std::uint32_t state;        // texture state word
        std::uint32_t stride_class;
        bool palette;
    } cases[] = {
        // 32-bit texels palettised by AP: 64 blocks of 64 bytes, rows of 64, tiled at 8 bits.
        // Palettised textures are recorded as such (bit 23).
        {"palettised 32-bit", &px::Rgb888, opt::AP, 64, 64, 64 * 64, 0x1084FFFF, 8192, true},
        {"palettised below one tile", &px::Rgb888, opt::AP, 64, 16, 8 * 2 * 64, 0x1080FFFF, 8192, true},
        {"32-bit one tile", &px::Rgb888, 0, 32, 16, 4 * 2 * 256, 0x1004FFFF, 4096, false},
        {"32-bit below one tile", &px::Rgb888, 0, 16, 16, 4 * 256, 0x1000FFFF, 4096, false},
        {"16-bit below one tile", &px::Rgb565, 0, 32, 16, 4 * 2 * 128, 0x1000FFFF, 2048, false},
        {"DXT5: 64-byte blocks, rows of 8 bits", &dxt5, 0, 64, 64, 64 * 64, 0x1000FFFF, 8192, false},
        {"DXT1: 32-byte blocks, never tiled", &dxt1, 0, 128, 64, 128 * 32, 0x1000FFFF, 8192, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        sdd::DriverOptions.put(sd, c.options);
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture, c.w, c.h, c.pf, &a);
        ASSERT_EQ(a.result, DD_OK);
        const auto blocks = ddraw::live_blocks();
        ASSERT_EQ(blocks.size(), c.palette ? 2u : 1u);
        EXPECT_EQ(blocks[0].bytes, c.bytes);
        EXPECT_EQ(NodeOf(s)->texture_state, c.state);
        EXPECT_EQ(NodeOf(s)->stride_class, c.stride_class);
        if (c.palette) {
            EXPECT_EQ(blocks[1].bytes, 2u * 512u) << "PS 2 slots of 512 bytes";
            EXPECT_EQ(NodeOf(s)->palette_block, blocks[1].memory);
        }
        EXPECT_EQ(Destroy(s).handled, DDHAL_DRIVER_HANDLED);
        EXPECT_TRUE(ddraw::live_blocks().empty());
    }
}

// A level created on its own below an existing chain lies inside the top level's block, with its
// own stride class: 2048 x 16 at 16 bits has stride class 4096, its 1024-wide level 2048.
TEST_F(TextureCreation, SeparateMipLevelLiesInTheTopLevelsBlock) {
    Begin();
    SetOptions(0, opt::AC | opt::AP);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* top = CreateOne(kMip, 2048, 16, &px::Rgb565, &a);
    ASSERT_EQ(a.result, DD_OK);
    // Chain: 512 + 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1 + 1 = 768 blocks.
    EXPECT_EQ(OnlyBlock().bytes, 768u * 128u);
    EXPECT_EQ(NodeOf(top)->stride_class, 4096u);

    DDRAWI_DDRAWSURFACE_LCL* level = Make(kMip, 1024, 8, &px::Rgb565);
    ddraw::attach(top, level);
    DDSURFACEDESC desc = Request(kMip, 1024, 8, &px::Rgb565);
    ASSERT_EQ(Create(&desc, {level}).result, DD_OK);
    EXPECT_EQ(level->lpGbl->fpVidMem, top->lpGbl->fpVidMem + 512u * 128u);
    EXPECT_EQ(NodeOf(level)->stride_class, 2048u);
    EXPECT_EQ(level->lpGbl->lPitch, top->lpGbl->lPitch);
    EXPECT_EQ(ddraw::live_blocks().size(), 1u) << "no block of its own";

    EXPECT_EQ(Destroy(level).handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(ddraw::live_blocks().size(), 1u);
    Destroy(top);
    EXPECT_TRUE(ddraw::live_blocks().empty());
}

// A level made on its own below a top level whose block holds no room for it (the top placed
// without a chain, or a level larger than the chain's) gets a block of its own, and so does a
// texture that is no mip level: every level's storage (8x8 blocks of 128 bytes at 16 bits) lies
// inside a block the heaps handed out. So does a level whose place in the top's block a level of
// the chain already holds.
TEST_F(TextureCreation, SeparateMipLevelNeverLiesOutsideABlock) {
    const struct Case {
        const char* what;
        DWORD top_caps, top_w, top_h, level_caps, level_w, level_h;
        bool in_top_block;
        int top_levels = 1;  // levels made with the top
        int below = 0;       // the level of the top's chain the new level hangs below
    } cases[] = {
        {"below a 64 x 64 top placed without a chain", kTexture, 64, 64, kMip, 32, 32, false},
        {"64 x 64 below an 8 x 8 chain", kMip, 8, 8, kMip, 64, 64, false},
        {"32 x 32 below a 64 x 64 chain", kMip, 64, 64, kMip, 32, 32, true},
        {"32 x 32 texture, no mip level, below a 64 x 64 chain", kMip, 64, 64, kTexture, 32, 32, false},
        {"32 x 32 below a 64 x 64 chain whose 32 x 32 level exists", kMip, 64, 64, kMip, 32, 32, false, 2},
        {"16 x 16 below a 64 x 64 top, at the place its 32 x 32 level holds", kMip, 64, 64, kMip, 16, 16, false, 2},
        {"16 x 16 below the 32 x 32 level of a 64 x 64 chain, right after it", kMip, 64, 64, kMip, 16, 16, true, 2, 1},
        // 16 x 8: 2 blocks, 8 x 4 at block 2, the shared block at block 3; 16 x 16: 4, 8 x 8 at 4, shared at 5.
        {"2 x 2 below a 16 x 8 top, at the place its 8 x 4 level holds", kMip, 16, 8, kMip, 2, 2, false, 2},
        {"8 x 2 below the 8 x 8 level of a 16 x 16 chain, in its 4 x 4 level's block", kMip, 16, 16, kMip, 8, 2, false, 3,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> tops = c.top_levels > 1
                                                         ? MakeChain(c.top_w, c.top_h, c.top_levels, &px::Rgb565)
                                                         : std::vector{Make(c.top_caps, c.top_w, c.top_h, &px::Rgb565)};
        DDSURFACEDESC top_desc = Request(c.top_caps, c.top_w, c.top_h, &px::Rgb565);
        ASSERT_EQ(Create(&top_desc, tops).result, DD_OK);
        const ddraw::Block top_block = OnlyBlock();
        DDRAWI_DDRAWSURFACE_LCL* level = Make(c.level_caps, c.level_w, c.level_h, &px::Rgb565);
        ddraw::attach(tops[std::size_t(c.below)], level);
        DDSURFACEDESC desc = Request(c.level_caps, c.level_w, c.level_h, &px::Rgb565);
        ASSERT_EQ(Create(&desc, {level}).result, DD_OK);
        const FLATPTR at = level->lpGbl->fpVidMem;
        const DWORD bytes = ((c.level_w + 7) / 8) * ((c.level_h + 7) / 8) * 128;
        bool inside = false;
        for (const ddraw::Block& b : ddraw::live_blocks()) inside |= at >= b.memory && at + bytes <= b.memory + b.bytes;
        EXPECT_TRUE(inside) << "the level's " << bytes << " bytes at " << std::hex << at;
        EXPECT_EQ(at >= top_block.memory && at < top_block.memory + top_block.bytes, c.in_top_block);
        EXPECT_EQ(ddraw::live_blocks().size(), c.in_top_block ? 1u : 2u);
        EXPECT_EQ(Destroy(level).handled, DDHAL_DRIVER_HANDLED);
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) EXPECT_EQ(Destroy(*it).handled, DDHAL_DRIVER_HANDLED);
        EXPECT_TRUE(ddraw::live_blocks().empty());
    }
}

TEST_F(TextureCreation, TiledTexturesWiderThanTheirStrideClassAreRefused) {
    Begin();
    SetOptions(0, opt::AC | opt::AP | opt::AM);
    Answer a;
    CreateOne(kTexture, 2048, 16, &px::Rgb565, &a);
    EXPECT_EQ(a.result, DD_OK) << "4096 bytes fit stride class 4096";
    CreateOne(kTexture, 4096, 16, &px::Rgb565, &a);
    EXPECT_EQ(a.result, DDERR_OUTOFVIDEOMEMORY) << "8192 bytes do not";
    EXPECT_EQ(ddraw::live_blocks().size(), 1u);
}

TEST_F(TextureCreation, AgpPlacementOrder) {
    const struct Case {
        const char* what;
        std::uint32_t hw;
        std::uint32_t options;
        DWORD extra_caps;
        bool fill_local;  // the local heap is full
        bool non_local;   // expected placement
        HRESULT result;
    } cases[] = {
        {"local first", hwflag::NonLocalVideoMemory, 0, 0, false, false, DD_OK},
        {"AGP first with AA", hwflag::NonLocalVideoMemory, opt::AA, 0, false, true, DD_OK},
        {"AGP first when asked", hwflag::NonLocalVideoMemory, 0, DDSCAPS_NONLOCALVIDMEM, false, true, DD_OK},
        {"VO keeps textures local", hwflag::NonLocalVideoMemory, opt::AA | opt::VO, 0, false, false, DD_OK},
        {"local full: AGP next", hwflag::NonLocalVideoMemory, 0, 0, true, true, DD_OK},
        {"local full, no AGP", 0, 0, 0, true, false, DDERR_OUTOFVIDEOMEMORY},
        {"local full, VO", hwflag::NonLocalVideoMemory, opt::VO, 0, true, false, DDERR_OUTOFVIDEOMEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.hardware_flags = c.hw;
        Begin();
        sdd::DriverOptions.put(sd, c.options);
        if (c.fill_local) {
            ASSERT_NE(DDHAL32_VidMemAlloc(dd, 0, kHeap0Size, 1), 0u);
        }
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture | c.extra_caps, 64, 64, &px::Rgb565, &a);
        ASSERT_EQ(a.result, c.result);
        if (c.result != DD_OK) continue;
        const FLATPTR at = s->lpGbl->fpVidMem;
        if (c.non_local) {
            EXPECT_TRUE(at >= agp && at < agp + kAgpSize);
            EXPECT_EQ(s->lpGbl->dwBlockSizeX, 1u) << "the heap after the one local heap";
            EXPECT_EQ(GET_LPDDRAWSURFACE_GBL_MORE(s->lpGbl)->fpPhysicalVidMem, at - agp + kAgpDevice);
            EXPECT_EQ(NodeOf(s)->texture_state, 0x1002FFFFu) << "non-local, not tiled";
            EXPECT_EQ(s->ddsCaps.dwCaps & (DDSCAPS_LOCALVIDMEM | DDSCAPS_NONLOCALVIDMEM), DDSCAPS_NONLOCALVIDMEM);
        } else {
            EXPECT_TRUE(at >= vram + kHeap0 && at < vram + kHeap0 + kHeap0Size);
            EXPECT_EQ(NodeOf(s)->texture_state, 0x1004FFFFu);
        }
    }
}

// Every surface the driver places in AGP memory carries the address the chip sees it at, its
// fpVidMem - AGP linear base + AGP device base: the levels of a chain (which the engine reads
// from, and which Direct3D may bind as textures of their own) as well as the first, with or
// without a Direct3D context; a level made on its own below an AGP chain, or moved into one by
// AddAttachedSurface, likewise.
TEST_F(TextureCreation, EverySurfaceInAgpMemoryCarriesItsPhysicalAddress) {
    enum class How { OneCall, MadeBelowTop, AttachedToTop };
    const struct Case {
        const char* what;
        How how;
        std::uint32_t hw;
    } cases[] = {
        {"a 64 x 64 chain made in one call", How::OneCall, 0},
        {"the same while a Direct3D context exists", How::OneCall, hwflag::Direct3DActive},
        {"a 32 x 32 level made below a one-level 64 x 64 mipmap", How::MadeBelowTop, 0},
        {"a local 32 x 32 level attached to a one-level 64 x 64 mipmap", How::AttachedToTop, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.hardware_flags = hwflag::NonLocalVideoMemory | c.hw;
        Begin();
        SetOptions(opt::AA, opt::AC | opt::AP | opt::AM | opt::VO);
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> chain = MakeChain(64, 64, c.how == How::OneCall ? 7 : 1, &px::Rgb565);
        DDSURFACEDESC desc = Request(kMip, 64, 64, &px::Rgb565);
        ASSERT_EQ(Create(&desc, chain).result, DD_OK);
        if (c.how == How::MadeBelowTop) {
            DDRAWI_DDRAWSURFACE_LCL* level = Make(kMip, 32, 32, &px::Rgb565);
            ddraw::attach(chain[0], level);
            DDSURFACEDESC level_desc = Request(kMip, 32, 32, &px::Rgb565);
            ASSERT_EQ(Create(&level_desc, {level}).result, DD_OK);
            chain.push_back(level);
        } else if (c.how == How::AttachedToTop) {
            SetOptions(0, opt::AA);  // the level alone goes to local memory
            Answer a;
            DDRAWI_DDRAWSURFACE_LCL* level = CreateOne(kMip, 32, 32, &px::Rgb565, &a);
            ASSERT_EQ(a.result, DD_OK);
            ASSERT_TRUE(level->lpGbl->fpVidMem >= vram + kHeap0 && level->lpGbl->fpVidMem < vram + kHeap0 + kHeap0Size);
            Attach(chain[0], level);
            chain.push_back(level);
        }
        const FLATPTR top = chain[0]->lpGbl->fpVidMem;
        ASSERT_TRUE(top >= agp && top < agp + kAgpSize);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            DDRAWI_DDRAWSURFACE_GBL* g = chain[i]->lpGbl;
            // 64 + 16 + 4 + 1 blocks of 128 bytes before levels 1 to 4 (and the 2 x 2 and 1 x 1).
            static constexpr std::uint32_t kBlocksBefore[] = {0, 64, 80, 84, 85, 85, 85};
            EXPECT_EQ(g->fpVidMem, top + kBlocksBefore[i] * 128u) << i;
            EXPECT_EQ(GET_LPDDRAWSURFACE_GBL_MORE(g)->fpPhysicalVidMem, g->fpVidMem - agp + kAgpDevice) << i;
            EXPECT_TRUE(NodeOf(chain[i])->texture_state & texstate::NonLocal) << i;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) Destroy(*it);
        EXPECT_TRUE(ddraw::live_blocks().empty());
    }
}

// Each failable call of creating and destroying a palettised texture fails in turn (texture
// and palette blocks locally, then in the AGP heap, the scratch block): the failure reaches the
// caller or the placement moves on, and nothing is left behind.
TEST_F(TextureCreation, PlacementFailuresLeaveNothingBehind) {
    setup.hardware_flags = hwflag::NonLocalVideoMemory;
    auto start = [&] {
        Begin();
        sdd::DriverOptions.put(sd, opt::AP);
        Answer warm;  // a node in the pool, so that the scenario reuses it
        Destroy(CreateOne(kTexture, 8, 8, &px::Rgb888, &warm));
    };
    auto scenario = [&] {
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture, 64, 64, &px::Rgb888, &a);
        const fault::FailedCall* failed = InjectedFault();
        const bool no_scratch = failed && failed->call == "GlobalAlloc";
        EXPECT_EQ(a.result, no_scratch ? E_OUTOFMEMORY : DD_OK) << (failed ? failed->call : "");
        Destroy(s);
    };
    const auto failed = RunFaultLoop(start, scenario);
    EXPECT_EQ(failed, (std::vector<std::string>{"GlobalAlloc [allocation]", "DDHAL32_VidMemAlloc [allocation]",
                                                "DDHAL32_VidMemAlloc [allocation]"}));
    // From the n-th video-memory allocation on, every one fails: no heap holds the texture.
    auto all_fail = [&] {
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture, 64, 64, &px::Rgb888, &a);
        EXPECT_EQ(a.result, InjectedFault() ? DDERR_OUTOFVIDEOMEMORY : DD_OK);
        Destroy(s);
    };
    const auto runs = RunFaultLoopArmedBy(start, all_fail, [](std::uint64_t n) {
        fault::fail_call("DDHAL32_VidMemAlloc", n, -1);
    });
    EXPECT_EQ(runs.size(), 2u) << "from the texture block on, and from the palette block on";
}

// The first texture whose level record cannot be had (the second allocation from the surface heap,
// after its node) is out of memory too, and takes no scratch buffer with it.
TEST_F(TextureCreation, NoLevelRecordIsOutOfMemoryAndKeepsNoScratchBuffer) {
    Begin();
    fault::fail_call("HeapAlloc", 1);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture, 64, 64, &px::Rgb565, &a);
    ASSERT_NE(InjectedFault(), nullptr);
    EXPECT_EQ(a.result, E_OUTOFMEMORY);
    EXPECT_EQ(TextureSurfaceCount, 0u);
    EXPECT_EQ(TextureScratchBuffer, nullptr);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    EXPECT_EQ(Destroy(s).handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(TextureSurfaceCount, 0u);
}

TEST_F(TextureCreation, NoScratchBufferIsOutOfMemory) {
    Begin();
    fault::fail_call("GlobalAlloc");
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(kTexture, 64, 64, &px::Rgb565, &a);
    EXPECT_EQ(a.result, E_OUTOFMEMORY);
    EXPECT_EQ(TextureSurfaceCount, 0u);
    EXPECT_EQ(TextureScratchBuffer, nullptr);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    const Answer d = Destroy(s);
    EXPECT_EQ(d.handled, DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(TextureSurfaceCount, 0u);
}

// A texture list that is no mip chain (a flipping texture and its back buffers, or one mip chain
// per buffer of a flipping mip texture) gives every texture, and every chain, a block of its own
// sized by its own dimensions: 8x8 blocks of bits x 8 bytes (32 for 4-bit blocks), the levels of
// a chain at the blocks of the levels before them.
TEST_F(TextureCreation, ListsThatAreNoMipChainGetABlockPerTexture) {
    constexpr DWORD kFlip = DDSCAPS_TEXTURE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
    const struct Case {
        const char* what;
        DWORD caps;
        const DDPIXELFORMAT* pf;
        DWORD w, h;
        int buffers, levels;
        std::uint32_t block_bytes;                // each buffer's block
        std::vector<std::uint32_t> level_blocks;  // where each level of a buffer starts, in 8x8 blocks
        std::uint32_t bytes_per_block;
        bool agp;
    } cases[] = {
        // 64 x 64 at 16 bits: 64 blocks of 128 bytes; the back buffer no longer at +8192.
        {"16-bit flipping texture", kFlip, &px::Rgb565, 64, 64, 2, 1, 64 * 128, {0}, 128, false},
        // 64 x 32 at 8 bits: 8 x 4 blocks of 64 bytes, and a palette block each.
        {"8-bit flipping texture, two back buffers", kFlip, &px::Pal8, 64, 32, 3, 1, 32 * 64, {0}, 64, false},
        // 128 x 64 "DXT1": 16 x 8 blocks of 32 bytes.
        {"DXT1 flipping texture", kFlip, &dxt1, 128, 64, 2, 1, 128 * 32, {0}, 32, false},
        // Two 64 x 64 chains: 64 + 16 + 4 + 1 + 1 = 86 blocks each.
        {"flipping mip chains", kFlip | DDSCAPS_MIPMAP, &px::Rgb565, 64, 64, 2, 7, 86 * 128,
         {0, 64, 80, 84, 85, 85, 85}, 128, false},
        // Two 1 x 1 chains of one level: one block each, not one shared by both.
        {"flipping 1 x 1 mip textures", kFlip | DDSCAPS_MIPMAP, &px::Rgb565, 1, 1, 2, 1, 128, {0}, 128, false},
        {"16-bit flipping texture in AGP memory", kFlip, &px::Rgb565, 64, 64, 2, 1, 64 * 128, {0}, 128, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.hardware_flags = c.agp ? hwflag::NonLocalVideoMemory : 0;
        Begin();
        SetOptions(c.agp ? opt::AA : 0, opt::AC | opt::AP | opt::AM | (c.agp ? 0 : opt::AA));
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> list;
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> tops;
        for (int b = 0; b < c.buffers; ++b) {
            DWORD w = c.w, h = c.h;
            for (int l = 0; l < c.levels; ++l) {
                DDRAWI_DDRAWSURFACE_LCL* s = Make(c.caps | (b > 0 && l == 0 ? DDSCAPS_BACKBUFFER : 0), w, h, c.pf);
                if (l > 0) ddraw::attach(list.back(), s);
                if (l == 0 && b > 0) ddraw::attach(tops.back(), s);
                if (l == 0) tops.push_back(s);
                list.push_back(s);
                w = w > 1 ? w / 2 : 1;
                h = h > 1 ? h / 2 : 1;
            }
        }
        DDSURFACEDESC desc = Request(c.caps, c.w, c.h, c.pf);
        ASSERT_EQ(Create(&desc, list).result, DD_OK);
        std::vector<ddraw::Block> blocks;
        for (const ddraw::Block& b : ddraw::live_blocks())
            if (b.bytes == c.block_bytes) blocks.push_back(b);
        ASSERT_EQ(blocks.size(), std::size_t(c.buffers)) << "one block for each buffer";
        EXPECT_EQ(ddraw::live_blocks().size(), std::size_t(c.buffers) * (c.pf == &px::Pal8 ? 2 : 1));
        for (int b = 0; b < c.buffers; ++b) {
            SCOPED_TRACE(b);
            const FLATPTR base = tops[std::size_t(b)]->lpGbl->fpVidMem;
            bool own_block = false;
            for (const ddraw::Block& k : blocks) own_block |= k.memory == base;
            EXPECT_TRUE(own_block) << "the buffer starts a block of its own";
            for (int b2 = 0; b2 < b; ++b2) EXPECT_NE(tops[std::size_t(b2)]->lpGbl->fpVidMem, base);
            for (int l = 0; l < c.levels; ++l) {
                DDRAWI_DDRAWSURFACE_LCL* s = list[std::size_t(b * c.levels + l)];
                EXPECT_EQ(s->lpGbl->fpVidMem, base + c.level_blocks[std::size_t(l)] * c.bytes_per_block) << l;
                EXPECT_EQ(NodeOf(s)->texture_state & texstate::LaterLevel, l > 0 ? texstate::LaterLevel : 0u) << l;
            }
            if (c.agp) {
                EXPECT_TRUE(base >= agp && base < agp + kAgpSize);
                EXPECT_EQ(GET_LPDDRAWSURFACE_GBL_MORE(tops[std::size_t(b)]->lpGbl)->fpPhysicalVidMem,
                          base - agp + kAgpDevice);
            }
        }
        for (auto it = list.rbegin(); it != list.rend(); ++it) EXPECT_EQ(Destroy(*it).handled, DDHAL_DRIVER_HANDLED);
        EXPECT_TRUE(ddraw::live_blocks().empty());
    }
}

// When a later texture of such a list finds no room, the call fails and the blocks it took for
// the textures before are given back.
TEST_F(TextureCreation, ListThatDoesNotFitLeavesNoBlockBehind) {
    Begin();
    SetOptions(0, opt::AC | opt::AP | opt::AM | opt::AA);
    // Room for one 64 x 64 16-bit texture (8192 bytes) only.
    const FLATPTR filler = DDHAL32_VidMemAlloc(dd, 0, kHeap0Size - 8192, 1);
    ASSERT_NE(filler, 0u);
    constexpr DWORD kFlip = DDSCAPS_TEXTURE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    DDRAWI_DDRAWSURFACE_LCL* front = Make(kFlip, 64, 64, &px::Rgb565);
    DDRAWI_DDRAWSURFACE_LCL* back = Make(kFlip | DDSCAPS_BACKBUFFER, 64, 64, &px::Rgb565);
    ddraw::attach(front, back);
    DDSURFACEDESC desc = Request(kFlip, 64, 64, &px::Rgb565);
    EXPECT_EQ(Create(&desc, {front, back}).result, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(ddraw::live_blocks().size(), 1u) << "only the filler";
    EXPECT_EQ(Destroy(back).result, DD_OK);
    EXPECT_EQ(Destroy(front).result, DD_OK);
    EXPECT_EQ(ddraw::live_blocks().size(), 1u);
    EXPECT_TRUE(ddraw::bad_frees().empty()) << "the block given back is not freed again";
    EXPECT_EQ(TextureSurfaceCount, 0u);
}

// AddAttachedSurface moves a mip level that the driver placed on its own into the block of the
// chain it is attached to, at the place the chain's layout gives a level of its size (after the
// blocks of the larger levels), when that block has room for it: the level's stored bytes go
// there and nothing else changes. The chain is 128 x 32 at 16 bits: 64 + 16 + 4 + 2 + 1 blocks
// of 128 bytes and the shared block, 88 in all; its rows are 2048 bytes apart, so the level's
// image (its height x 2048 bytes) has no room directly behind the top's 32 rows. A 16-bit 8x8
// block holds its left and right 4x8 halves row by row: a 4 x 1 level, repeated over the top-left
// quadrant of the shared block, is the first 4 rows of the left half, 32 bytes; a 2 x 1 level,
// in the top-right quadrant, the first 4 rows of the right half, 32 bytes from byte 64. The
// level's own block is given back and the level names its new place. Anything else stays where
// it is, and so does a level whose place a level of the chain already holds (its image stays).
TEST_F(TextureCreation, AttachedMipLevelMovesOnlyIntoRoomInItsChainsBlock) {
    enum class Level { Alone, WithLevelsBelow, InAnotherChain };
    const struct Case {
        const char* what;
        int parent;  // level of the 128 x 32 chain the level is attached to; -1: a mipmap the runtime placed
        int levels;  // levels of that chain made with it (its block has room for all eight)
        DWORD w, h;
        const DDPIXELFORMAT* pf;
        Level kind;
        bool moves;
        std::uint32_t place;     // bytes into the chain's block
        std::uint32_t bytes;     // the level's stored bytes ...
        std::uint32_t from = 0;  // ... from this byte of its storage on
    } cases[] = {
        {"64 x 16 below the top: after 64 blocks", 0, 1, 64, 16, &px::Rgb565, Level::Alone, true, 64 * 128, 16 * 128},
        {"32 x 8 below the 64 x 16 level: after 80 blocks", 1, 2, 32, 8, &px::Rgb565, Level::Alone, true, 80 * 128,
         4 * 128},
        {"4 x 1 below the top: the shared block, after 87", 0, 1, 4, 1, &px::Rgb565, Level::Alone, true, 87 * 128, 32},
        {"2 x 1 below the top: the shared block, after 87", 0, 1, 2, 1, &px::Rgb565, Level::Alone, true, 87 * 128, 32,
         64},
        {"2 x 1 below the top, whose 4 x 1 level exists", 0, 6, 2, 1, &px::Rgb565, Level::Alone, true, 87 * 128, 32, 64},
        {"64 x 16 below the top, whose 64 x 16 level exists", 0, 8, 64, 16, &px::Rgb565, Level::Alone, false, 0,
         16 * 128},
        {"32 x 8 below the 64 x 16 level, whose 32 x 8 level exists", 1, 3, 32, 8, &px::Rgb565, Level::Alone, false, 0,
         4 * 128},
        {"2 x 1 below the top, whose 2 x 1 level exists", 0, 8, 2, 1, &px::Rgb565, Level::Alone, false, 0, 32, 64},
        {"1 x 1 below the top, whose 1 x 1 level exists below its 2 x 1", 0, 8, 1, 1, &px::Rgb565, Level::Alone, false, 0,
         32, 96},
        {"64 x 16 below a 96 x 64 mipmap the runtime placed", -1, 1, 64, 16, &px::Rgb565, Level::Alone, false, 0,
         16 * 128},
        {"64 x 8: no level of the chain", 0, 1, 64, 8, &px::Rgb565, Level::Alone, false, 0, 8 * 128},
        {"64 x 16 of another format", 0, 1, 64, 16, &px::Rgb888, Level::Alone, false, 0, 16 * 256},
        {"64 x 16 with a level of its own below it", 0, 1, 64, 16, &px::Rgb565, Level::WithLevelsBelow, false, 0,
         16 * 128},
        {"64 x 16 level inside another chain's block", 0, 1, 64, 16, &px::Rgb565, Level::InAnotherChain, false, 0,
         16 * 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        std::uint8_t* heap = FlatBytes(vram + kHeap0);
        for (DWORD i = 0; i < kWatched; ++i) heap[i] = static_cast<std::uint8_t>(i * 7 + 3);
        auto chain = MakeChain(128, 32, c.levels, &px::Rgb565);
        DDSURFACEDESC desc = Request(kMip, 128, 32, &px::Rgb565);
        ASSERT_EQ(Create(&desc, chain).result, DD_OK);
        ASSERT_EQ(OnlyBlock().bytes, 88u * 128u);
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> others;
        if (c.kind == Level::Alone) {
            others = MakeChain(c.w, c.h, 1, c.pf);
        } else if (c.kind == Level::WithLevelsBelow) {
            others = MakeChain(c.w, c.h, 2, c.pf);
        } else {
            others = MakeChain(128, 32, 8, c.pf);
        }
        DDSURFACEDESC other_desc = Request(kMip, others[0]->lpGbl->wWidth, others[0]->lpGbl->wHeight, c.pf);
        ASSERT_EQ(Create(&other_desc, others).result, DD_OK);
        DDRAWI_DDRAWSURFACE_LCL* level = c.kind == Level::InAnotherChain ? others[1] : others[0];
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* runtimes = CreateOne(kMip, 96, 64, &px::Rgb565, &a);
        ASSERT_EQ(a.handled, DDHAL_DRIVER_NOTHANDLED);
        DDRAWI_DDRAWSURFACE_LCL* parent = c.parent < 0 ? runtimes : chain[std::size_t(c.parent)];
        const FLATPTR was = level->lpGbl->fpVidMem;
        ASSERT_LT(was + c.from + c.bytes, vram + kHeap0 + kWatched);
        for (std::uint32_t i = 0; i < c.bytes; ++i) FlatBytes(was + c.from)[i] = static_cast<std::uint8_t>(0x80 + i % 113);
        const std::vector<std::uint8_t> before = Heap0();
        const std::size_t blocks = ddraw::live_blocks().size();
        const std::size_t frees = ddraw::freed_blocks().size();

        EXPECT_EQ(Attach(parent, level), DDHAL_DRIVER_NOTHANDLED);
        const std::vector<std::uint8_t> after = Heap0();
        const FLATPTR chain_block = chain[0]->lpGbl->fpVidMem;
        if (c.moves) {
            EXPECT_EQ(level->lpGbl->fpVidMem, chain_block + c.place);
            ASSERT_EQ(ddraw::freed_blocks().size(), frees + 1);
            EXPECT_EQ(ddraw::freed_blocks().back().memory, was);
            EXPECT_EQ(ddraw::live_blocks().size(), blocks - 1);
            // Heap 0 as it was, the level's bytes at their new place; its old block is free.
            const std::uint32_t level_block = was + c.from - (vram + kHeap0);
            const std::uint32_t target = chain_block + c.place + c.from - (vram + kHeap0);
            std::vector<std::uint8_t> expected = before;
            std::copy_n(before.begin() + level_block, c.bytes, expected.begin() + target);
            std::copy_n(after.begin() + level_block, c.bytes, expected.begin() + level_block);
            const auto differ = std::mismatch(after.begin(), after.end(), expected.begin());
            EXPECT_TRUE(differ.first == after.end()) << "heap 0 differs at " << std::hex << (differ.first - after.begin());
        } else {
            EXPECT_EQ(level->lpGbl->fpVidMem, was);
            EXPECT_EQ(ddraw::freed_blocks().size(), frees);
            EXPECT_TRUE(after == before) << "nothing written";
        }
        // Attached again: the level has no block of its own left to give back or move.
        EXPECT_EQ(Attach(parent, level), DDHAL_DRIVER_NOTHANDLED);
        EXPECT_EQ(ddraw::freed_blocks().size(), frees + (c.moves ? 1 : 0));
        EXPECT_EQ(level->lpGbl->fpVidMem, c.moves ? chain_block + c.place : was);

        for (auto it = others.rbegin(); it != others.rend(); ++it) Destroy(*it);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) Destroy(*it);
        Destroy(runtimes);
        EXPECT_TRUE(ddraw::live_blocks().empty());
    }
}

// A parent as wide as the level still takes it: a 1 x 2 level attached below a 1 x 4 top moves
// into the top's block (both are 4 x 4 or smaller, so they share its one block), and its own
// block is given back.
TEST_F(TextureCreation, AttachedLevelAsWideAsItsParentMoves) {
    Begin();
    SetOptions(0, opt::AC | opt::AP | opt::AM);
    auto top = MakeChain(1, 4, 1, &px::Rgb565);
    DDSURFACEDESC desc = Request(kMip, 1, 4, &px::Rgb565);
    ASSERT_EQ(Create(&desc, top).result, DD_OK);
    auto level = MakeChain(1, 2, 1, &px::Rgb565);
    DDSURFACEDESC level_desc = Request(kMip, 1, 2, &px::Rgb565);
    ASSERT_EQ(Create(&level_desc, level).result, DD_OK);
    const FLATPTR was = level[0]->lpGbl->fpVidMem;
    ASSERT_NE(was, top[0]->lpGbl->fpVidMem);
    EXPECT_EQ(Attach(top[0], level[0]), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(level[0]->lpGbl->fpVidMem, top[0]->lpGbl->fpVidMem);
    ASSERT_EQ(ddraw::freed_blocks().size(), 1u);
    EXPECT_EQ(ddraw::freed_blocks().back().memory, was);
    Destroy(level[0]);
    Destroy(top[0]);
    EXPECT_TRUE(ddraw::live_blocks().empty());
}

// A level moves into a chain's block only when it is stored by the same rule as the chain: a 565
// level that option AC stores as 4-bit blocks joins a 565 chain stored so (after the top's 64
// blocks of 32 bytes), not a "DXT1" chain, whose blocks look the same but whose levels are not
// compressed by the driver: the level keeps its block and its stored form.
TEST_F(TextureCreation, AttachedLevelMovesOnlyIntoAChainStoredByTheSameRule) {
    const DDPIXELFORMAT dxt1 = px::FourCC(fourcc::DXT1, 4);
    const struct Case {
        const char* what;
        const DDPIXELFORMAT* top;
        bool moves;
    } cases[] = {
        {"below a compressed 565 chain", &px::Rgb565, true},
        {"below a DXT1 chain", &dxt1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        SetOptions(opt::AC, opt::AP | opt::AM);
        sdd::Tc.put(sd, 32);
        auto chain = MakeChain(64, 64, 1, c.top);
        DDSURFACEDESC desc = Request(kMip, 64, 64, c.top);
        ASSERT_EQ(Create(&desc, chain).result, DD_OK);
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* level = CreateOne(kMip, 32, 32, &px::Rgb565, &a);
        ASSERT_EQ(a.result, DD_OK);
        const FLATPTR was = level->lpGbl->fpVidMem;
        ASSERT_TRUE(NodeOf(level)->texture_state & texstate::AutoCompressed);
        Attach(chain[0], level);
        EXPECT_EQ(level->lpGbl->fpVidMem, c.moves ? chain[0]->lpGbl->fpVidMem + 64u * 32u : was);
        EXPECT_TRUE(NodeOf(level)->texture_state & texstate::AutoCompressed) << "stored as 4-bit blocks";
        Destroy(level);
        Destroy(chain[0]);
        EXPECT_TRUE(ddraw::live_blocks().empty());
    }
}

// A top level whose chain the driver builds itself (option AM: every load writes the levels it
// makes from the top into the top's block) has no room for a level of the application's: such a
// level, attached or made below it, keeps a block of its own, and a load of the top leaves its
// image alone.
TEST_F(TextureCreation, LevelsOfTheApplicationStayOutOfADriverBuiltChain) {
    for (const bool attached : {true, false}) {
        SCOPED_TRACE(attached ? "attached" : "made below the top");
        Begin();
        SetOptions(opt::AM, opt::AC | opt::AP);
        sdd::Tm.put(sd, 64);
        auto chain = MakeChain(64, 64, 1, &px::Rgb565);
        DDSURFACEDESC desc = Request(kMip, 64, 64, &px::Rgb565);
        ASSERT_EQ(Create(&desc, chain).result, DD_OK);
        ASSERT_TRUE(NodeOf(chain[0])->texture_state & texstate::DriverChain);
        DDRAWI_DDRAWSURFACE_LCL* level = Make(kMip, 32, 32, &px::Rgb565);
        if (!attached) ddraw::attach(chain[0], level);
        DDSURFACEDESC level_desc = Request(kMip, 32, 32, &px::Rgb565);
        ASSERT_EQ(Create(&level_desc, {level}).result, DD_OK);
        if (attached) Attach(chain[0], level);
        const FLATPTR block = chain[0]->lpGbl->fpVidMem;
        EXPECT_FALSE(level->lpGbl->fpVidMem >= block && level->lpGbl->fpVidMem < block + 86u * 128u);
        // The level's 16 blocks of 128 bytes hold its image; the top is loaded from a surface.
        std::uint8_t* stored = FlatBytes(level->lpGbl->fpVidMem);
        for (std::uint32_t i = 0; i < 16 * 128; ++i) stored[i] = static_cast<std::uint8_t>(i * 5 + 1);
        const std::vector<std::uint8_t> image(stored, stored + 16 * 128);
        std::vector<std::uint8_t> texels(64 * 64 * 2, 0x3C);
        DDRAWI_DDRAWSURFACE_LCL* source = Make(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 64, 64, &px::Rgb565);
        source->lpGbl->fpVidMem = Flat(texels.data());
        source->lpGbl->lPitch = 128;
        LoadTextureFromSurface(source, chain[0], sd);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), FlatBytes(level->lpGbl->fpVidMem))) << "the level's image";
        Destroy(level);
        Destroy(chain[0]);
        EXPECT_TRUE(ddraw::live_blocks().empty());
    }
}

// Levels attached one after another each take their own place in the chain's block, and a level
// whose place another already holds stays in its own block. In the 128 x 32 chain at 16 bits the
// 64 x 16 level takes blocks 64 to 79 and the 32 x 8 level blocks 80 to 83; the 4 x 1, 2 x 1 and
// 1 x 1 levels share block 87, each in its quadrant. In the 32 x 32 chain the 4 x 4, 2 x 2 and
// 1 x 1 levels share block 16 + 4 + 1 = 21.
TEST_F(TextureCreation, LevelsAttachedOneAfterAnotherKeepTheirOwnPlaces) {
    struct Step {
        DWORD w, h;
        int place;  // block of the chain, -1: stays in its own block
    };
    const struct Case {
        DWORD w, h;
        std::vector<Step> steps;
    } cases[] = {
        {128, 32, {{32, 8, 80}, {64, 16, 64}, {2, 1, 87}, {4, 1, 87}, {1, 1, 87}, {2, 1, -1}, {64, 16, -1}}},
        {32, 32, {{2, 2, 21}, {4, 4, 21}, {1, 1, 21}, {2, 2, -1}, {4, 4, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " chain");
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        auto chain = MakeChain(c.w, c.h, 1, &px::Rgb565);
        DDSURFACEDESC desc = Request(kMip, c.w, c.h, &px::Rgb565);
        ASSERT_EQ(Create(&desc, chain).result, DD_OK);
        const FLATPTR block = chain[0]->lpGbl->fpVidMem;
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> levels;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << step.w << " x " << step.h);
            Answer a;
            DDRAWI_DDRAWSURFACE_LCL* level = CreateOne(kMip, step.w, step.h, &px::Rgb565, &a);
            ASSERT_EQ(a.result, DD_OK);
            const FLATPTR was = level->lpGbl->fpVidMem;
            ddraw::attach(chain[0], level);
            Attach(chain[0], level);
            EXPECT_EQ(level->lpGbl->fpVidMem, step.place < 0 ? was : block + FLATPTR(step.place) * 128u);
            levels.push_back(level);
        }
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) Destroy(*it);
        Destroy(chain[0]);
        EXPECT_TRUE(ddraw::live_blocks().empty());
    }
}

// Once a level has moved into its chain's block, its own block is freed once, at the move: its
// destruction leaves alone the texture that the heap has given that block to since.
TEST_F(TextureCreation, MovedLevelsBlockIsFreedOnceByItsOwner) {
    Begin();
    SetOptions(0, opt::AC | opt::AP | opt::AM);
    auto chain = MakeChain(128, 32, 1, &px::Rgb565);  // its block has room for the level
    DDSURFACEDESC desc = Request(kMip, 128, 32, &px::Rgb565);
    ASSERT_EQ(Create(&desc, chain).result, DD_OK);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* level = CreateOne(kMip, 64, 16, &px::Rgb565, &a);
    ASSERT_EQ(a.result, DD_OK);
    const FLATPTR was = level->lpGbl->fpVidMem;
    Attach(chain[0], level);
    Attach(chain[0], level);
    DDRAWI_DDRAWSURFACE_LCL* newcomer = CreateOne(kTexture, 64, 16, &px::Rgb565, &a);
    ASSERT_EQ(newcomer->lpGbl->fpVidMem, was) << "the heap hands the freed block out again";
    EXPECT_EQ(Destroy(level).handled, DDHAL_DRIVER_HANDLED);
    bool newcomer_live = false;
    for (const ddraw::Block& b : ddraw::live_blocks()) newcomer_live |= b.memory == was;
    EXPECT_TRUE(newcomer_live) << "the newcomer keeps its block";
    EXPECT_EQ(Destroy(newcomer).handled, DDHAL_DRIVER_HANDLED);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) Destroy(*it);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    EXPECT_EQ(std::count_if(ddraw::freed_blocks().begin(), ddraw::freed_blocks().end(),
                            [&](const ddraw::Freed& f) { return f.memory == was; }),
              2)
        << "once for the level at its move, once for the newcomer";
}

// A level that joined a chain's block after the chain was made (attached, or made below it) lives
// on its own: when the chain's top goes first, the block stays until the last such level goes,
// so the level never lies in memory the heap has handed to another texture. The block is freed
// once, by whichever of them goes last.
TEST_F(TextureCreation, ChainsBlockLastsWhileALevelThatJoinedItLives) {
    enum class Join { Attached, MadeBelow };
    const struct Case {
        const char* what;
        Join join;
        int guests;       // levels that join: 64 x 16, then 32 x 8 below it
        bool top_first;   // the top destroyed before its levels
    } cases[] = {
        {"attached, top first", Join::Attached, 1, true},
        {"attached, level first", Join::Attached, 1, false},
        {"two attached, top first", Join::Attached, 2, true},
        {"made below, top first", Join::MadeBelow, 1, true},
        {"made below, level first", Join::MadeBelow, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        auto chain = MakeChain(128, 32, 1, &px::Rgb565);
        DDSURFACEDESC desc = Request(kMip, 128, 32, &px::Rgb565);
        ASSERT_EQ(Create(&desc, chain).result, DD_OK);
        const ddraw::Block block = OnlyBlock();
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> guests;
        DDRAWI_DDRAWSURFACE_LCL* parent = chain[0];
        const DWORD sizes[][2] = {{64, 16}, {32, 8}};
        for (int i = 0; i < c.guests; ++i) {
            DDRAWI_DDRAWSURFACE_LCL* level = Make(kMip, sizes[i][0], sizes[i][1], &px::Rgb565);
            DDSURFACEDESC ld = Request(kMip, sizes[i][0], sizes[i][1], &px::Rgb565);
            if (c.join == Join::MadeBelow) ddraw::attach(parent, level);
            ASSERT_EQ(Create(&ld, {level}).result, DD_OK);
            if (c.join == Join::Attached) {
                Attach(parent, level);
                ddraw::attach(parent, level);
            }
            // 64 x 16 after the top's 64 blocks of 128 bytes, 32 x 8 after 80.
            ASSERT_EQ(level->lpGbl->fpVidMem, block.memory + (i == 0 ? 64u : 80u) * 128u);
            guests.push_back(level);
            parent = level;
        }
        const std::size_t frees_before = ddraw::freed_blocks().size();
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> order = guests;
        if (c.top_first) order.insert(order.begin(), chain[0]);
        else order.push_back(chain[0]);
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(Destroy(order[i]).handled, DDHAL_DRIVER_HANDLED);
            const bool last = i + 1 == order.size();
            EXPECT_EQ(ddraw::live_blocks().size(), last ? 0u : 1u) << "after destroying surface " << i;
            if (!last) {
                // The levels still alive lie inside the block, which the heap keeps.
                for (std::size_t j = i + 1; j < order.size(); ++j) {
                    const FLATPTR at = order[j]->lpGbl->fpVidMem;
                    EXPECT_TRUE(at >= block.memory && at < block.memory + block.bytes);
                }
            }
        }
        EXPECT_TRUE(ddraw::bad_frees().empty());
        ASSERT_EQ(ddraw::freed_blocks().size(), frees_before + 1);
        EXPECT_EQ(ddraw::freed_blocks().back().memory, block.memory);
    }
}

// Every level that joins a chain's block after the chain was made (made below the chain in five
// chains, attached in five more, 70 levels in all) lies in it, and every block is still freed
// once, whichever goes first.
TEST_F(TextureCreation, EveryLevelThatJoinsAChainLiesInItsBlock) {
    Begin();
    SetOptions(0, opt::AC | opt::AP | opt::AM);
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> tops, levels;
    int joined = 0, alone = 0;
    for (int chain = 0; chain < 10; ++chain) {
        auto top = MakeChain(128, 32, 1, &px::Rgb565);
        DDSURFACEDESC desc = Request(kMip, 128, 32, &px::Rgb565);
        ASSERT_EQ(Create(&desc, top).result, DD_OK);
        const FLATPTR block = top[0]->lpGbl->fpVidMem;
        tops.push_back(top[0]);
        DDRAWI_DDRAWSURFACE_LCL* parent = top[0];
        for (DWORD w = 64, h = 16; w >= 1; w /= 2, h = std::max<DWORD>(h / 2, 1)) {
            DDRAWI_DDRAWSURFACE_LCL* level = Make(kMip, w, h, &px::Rgb565);
            DDSURFACEDESC ld = Request(kMip, w, h, &px::Rgb565);
            if (chain < 5) ddraw::attach(parent, level);
            ASSERT_EQ(Create(&ld, {level}).result, DD_OK);
            if (chain >= 5) {
                Attach(parent, level);
                ddraw::attach(parent, level);
            }
            const FLATPTR at = level->lpGbl->fpVidMem;
            if (at >= block && at < block + 88u * 128u) ++joined;
            else ++alone;
            levels.push_back(level);
            parent = level;
        }
    }
    EXPECT_EQ(joined, 70);
    EXPECT_EQ(alone, 0);
    for (DDRAWI_DDRAWSURFACE_LCL* t : tops) Destroy(t);  // the tops first: their levels keep the blocks
    for (DDRAWI_DDRAWSURFACE_LCL* l : levels) Destroy(l);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    EXPECT_TRUE(ddraw::bad_frees().empty());
}

// A level attached below a chain never takes the place of a level that still lies in the chain's
// block: one that moved into it or was made with it and that the runtime has since taken off the
// chain without telling the driver (DeleteAttachedSurface), or one whose parent level was
// destroyed while the application keeps it. Once that level is destroyed, its place is free again.
TEST_F(TextureCreation, ALevelAttachedBelowAChainNeverTakesTheBytesOfALiveLevel) {
    enum class Left { MovedThenTakenOff, MadeWithTheChainThenTakenOff, ItsParentDestroyed };
    for (const Left left : {Left::MovedThenTakenOff, Left::MadeWithTheChainThenTakenOff, Left::ItsParentDestroyed}) {
        SCOPED_TRACE(static_cast<int>(left));
        ResetDdrawLoadState();  // the surfaces of the case before are left as they are
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        // A 32 x 32 565 chain: 16 blocks of 128 bytes, the 16 x 16 level at block 16, 8 x 8 at 20.
        auto chain = CreatedChain(32, 32, left == Left::MovedThenTakenOff ? 1 : 3);
        const FLATPTR block = chain[0]->lpGbl->fpVidMem;
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* live;  // the level that stays in the block, off the chain
        DDRAWI_DDRAWSURFACE_LCL* parent = chain[0];
        DWORD size = 16;
        if (left == Left::MovedThenTakenOff) {
            live = CreateOne(kMip, 16, 16, &px::Rgb565, &a);
            ASSERT_EQ(a.result, DD_OK);
            Attach(chain[0], live);
            ddraw::attach(chain[0], live);
            ASSERT_EQ(live->lpGbl->fpVidMem, block + 16 * 128u);
            ddraw::detach(chain[0], live);
        } else if (left == Left::MadeWithTheChainThenTakenOff) {
            live = chain[1];
            ddraw::detach(chain[0], chain[1]);
        } else {
            // The 16 x 16 level goes (the runtime takes it off first); its 8 x 8 level stays.
            live = chain[2];
            ddraw::detach(chain[0], chain[1]);
            ddraw::detach(chain[1], chain[2]);
            ASSERT_EQ(Destroy(chain[1]).result, DD_OK);
            DDRAWI_DDRAWSURFACE_LCL* again = CreateOne(kMip, 16, 16, &px::Rgb565, &a);
            Attach(chain[0], again);
            ddraw::attach(chain[0], again);
            EXPECT_EQ(again->lpGbl->fpVidMem, block + 16 * 128u) << "the destroyed level's place is free";
            parent = again;
            size = 8;
        }
        ASSERT_EQ(live->lpGbl->fpVidMem, block + (size == 16 ? 16 : 20) * 128u);
        DDRAWI_DDRAWSURFACE_LCL* newcomer = CreateOne(kMip, size, size, &px::Rgb565, &a);
        ASSERT_EQ(a.result, DD_OK);
        const FLATPTR own = newcomer->lpGbl->fpVidMem;
        Attach(parent, newcomer);
        EXPECT_EQ(newcomer->lpGbl->fpVidMem, own) << "the live level's place is taken";
        ASSERT_EQ(Destroy(live).result, DD_OK);
        Attach(parent, newcomer);
        EXPECT_EQ(newcomer->lpGbl->fpVidMem, live->lpGbl->fpVidMem) << "free once that level is destroyed";
    }
}

// A level made below a chain joins the chain's block only where its blocks end inside it. A
// 16 x 16 565 chain takes 4 + 1 + 1 = 6 blocks of 128 bytes; the level two below the top starts
// at block 5: an 8 x 8 level (one block) ends at the block's end and joins, a 16 x 8 level (two
// blocks) would end one block past it and keeps a block of its own.
TEST_F(TextureCreation, ALevelMadeBelowAChainJoinsOnlyWhereItEndsInsideTheBlock) {
    for (const DWORD w : {8u, 16u}) {
        SCOPED_TRACE(w);
        ResetDdrawLoadState();
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        auto top = CreatedChain(16, 16, 1);
        const FLATPTR block = top[0]->lpGbl->fpVidMem;
        DDRAWI_DDRAWSURFACE_LCL* middle = Make(kMip, 8, 8, &px::Rgb565);
        ddraw::attach(top[0], middle);
        DDSURFACEDESC md = Request(kMip, 8, 8, &px::Rgb565);
        ASSERT_EQ(Create(&md, {middle}).result, DD_OK);
        ASSERT_EQ(middle->lpGbl->fpVidMem, block + 4 * 128u);
        DDRAWI_DDRAWSURFACE_LCL* level = Make(kMip, w, 8, &px::Rgb565);
        ddraw::attach(middle, level);
        DDSURFACEDESC ld = Request(kMip, w, 8, &px::Rgb565);
        ASSERT_EQ(Create(&ld, {level}).result, DD_OK);
        EXPECT_EQ(level->lpGbl->fpVidMem == block + 5 * 128u, w == 8);
    }
}

// A level one texel high or wide takes a block of its own in the chain's layout: in a 64 x 8
// (or 8 x 64) 565 chain, 8 + 4 + 2 blocks of 128 bytes lie above its 8 x 1 (1 x 8) level, which
// lies in block 14; while the chain's own level lives there (taken off the chain by the runtime),
// a new level of that size attached below the 16 x 2 (2 x 16) level keeps its own block.
TEST_F(TextureCreation, AOneTexelHighOrWideLevelsPlaceIsTakenWhileItLives) {
    struct Case {
        DWORD w, h;
    };
    for (const Case c : {Case{64, 8}, Case{8, 64}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        ResetDdrawLoadState();
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        auto chain = CreatedChain(c.w, c.h, 4);
        const FLATPTR block = chain[0]->lpGbl->fpVidMem;
        ASSERT_EQ(chain[3]->lpGbl->fpVidMem, block + 14 * 128u);
        ddraw::detach(chain[2], chain[3]);
        Answer a;
        DDRAWI_DDRAWSURFACE_LCL* newcomer = CreateOne(kMip, c.w / 8, c.h / 8, &px::Rgb565, &a);
        ASSERT_EQ(a.result, DD_OK);
        const FLATPTR own = newcomer->lpGbl->fpVidMem;
        Attach(chain[2], newcomer);
        EXPECT_EQ(newcomer->lpGbl->fpVidMem, own) << "the place of a live level";
        ASSERT_EQ(Destroy(chain[3]).result, DD_OK);
        Attach(chain[2], newcomer);
        EXPECT_EQ(newcomer->lpGbl->fpVidMem, block + 14 * 128u) << "free once that level is destroyed";
    }
}

// A level attached below a chain moves only while no other level lies in its own block: a level
// that joined that block (attached, then taken off by the runtime) or that was made with it (taken
// off likewise) keeps it. The attached level stays where it is, its block stays taken while any
// level lies in it, and every block is freed once.
TEST_F(TextureCreation, ALevelStaysWhileAnotherLevelLiesInItsBlock) {
    enum class Below { AttachedThenTakenOff, MadeWithItThenTakenOff };
    for (const Below below : {Below::AttachedThenTakenOff, Below::MadeWithItThenTakenOff}) {
        SCOPED_TRACE(below == Below::AttachedThenTakenOff ? "attached, taken off" : "made with it, taken off");
        ResetDdrawLoadState();
        Begin();
        SetOptions(0, opt::AC | opt::AP | opt::AM);
        auto top = CreatedChain(32, 32, 1);  // room for a 16 x 16 level at block 16
        Answer a;
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> level;  // 16 x 16, then 8 x 8 in its block at block 4
        if (below == Below::AttachedThenTakenOff) {
            level = CreatedChain(16, 16, 1);
            level.push_back(CreateOne(kMip, 8, 8, &px::Rgb565, &a));
            ASSERT_EQ(a.result, DD_OK);
            Attach(level[0], level[1]);
            ddraw::attach(level[0], level[1]);
        } else {
            level = CreatedChain(16, 16, 2);
        }
        const FLATPTR own = level[0]->lpGbl->fpVidMem;
        ASSERT_EQ(level[1]->lpGbl->fpVidMem, own + 4 * 128u);
        ddraw::detach(level[0], level[1]);
        const std::size_t blocks = ddraw::live_blocks().size();
        Attach(top[0], level[0]);
        EXPECT_EQ(level[0]->lpGbl->fpVidMem, own) << "stays: the 8 x 8 level lies in its block";
        EXPECT_EQ(ddraw::live_blocks().size(), blocks) << "no block given back";
        DDRAWI_DDRAWSURFACE_LCL* newcomer = CreateOne(kMip, 16, 16, &px::Rgb565, &a);
        ASSERT_EQ(a.result, DD_OK);
        EXPECT_NE(newcomer->lpGbl->fpVidMem, own) << "the block is still taken";
        Destroy(newcomer);
        Destroy(level[1]);
        Destroy(level[0]);
        Destroy(top[0]);
        EXPECT_TRUE(ddraw::live_blocks().empty());
        EXPECT_TRUE(ddraw::bad_frees().empty());
    }
}
