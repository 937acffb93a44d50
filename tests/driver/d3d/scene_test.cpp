// Scene capture: the kick and frame count at the end, the owed flip sync and the depth sense of
// the frame-pacing mode at the start, and full-scene anti-aliasing (allocation sizes, the enlarged
// depth buffer, the resolve words, failures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/d3d/draw_prims2.h"
#include "driver/d3d/emitters.h"
#include "driver/d3d/scene.h"
#include "platform/fault/control.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

class SceneTest : public D3DFixture {
protected:
    D3DContext* c = nullptr;

    // A 16-bit display, option OS, a target of w x h (of its own format `pf`, else the display's)
    // and (optionally) a driver-made 640 x 480 16-bit depth buffer.
    void Setup(DWORD w = 640, DWORD h = 480, bool with_depth = true, std::uint32_t factor = 2,
               const DDPIXELFORMAT* pf = nullptr) {
        Begin();
        SetOptions(opt::OS);
        sdd::OversampleFactor.put(sd, factor);
        target = Surface(DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, w, h, kTargetAt, pf);
        depth = nullptr;
        if (with_depth) {
            Answer a{};
            depth = CreateOne(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 640, 480, &px3::Z16, &a);
            ASSERT_EQ(a.result, DD_OK);
        }
        c = NewContext(with_depth);
        SetOneRenderState(c, rs::Antialias, 1);
    }
    HRESULT Scene(DWORD flag, D3DContext* ctx = nullptr) {
        D3DHAL_SCENECAPTUREDATA d{Handle(ctx ? ctx : c), flag, 1};
        EXPECT_EQ(SceneCapture(&d), DDHAL_DRIVER_HANDLED);
        return d.ddrval;
    }
    std::vector<DWORD> BlockSizes() {
        std::vector<DWORD> out;
        for (const ddraw::Block& b : ddraw::live_blocks()) out.push_back(b.bytes);
        std::sort(out.begin(), out.end());
        return out;
    }
    DWORD DepthBlockBytes() { return BlockBytes(sdd::DepthAllocation.get(sd)); }
    static DWORD BlockBytes(FLATPTR start) {
        for (const ddraw::Block& b : ddraw::live_blocks())
            if (b.memory == start) return b.bytes;
        return 0;
    }
    HRESULT Clear(D3DContext* ctx, DWORD flags, D3DRECT r, float z = 1.0f) {
        D3DHAL_CLEAR2DATA d{Handle(ctx), flags, 0x00FFFFFF, z, 0, &r, 1, 1};
        EXPECT_EQ(Clear2(&d), DDHAL_DRIVER_HANDLED);
        return d.ddrval;
    }
    // A 320 x 240 target without depth buffer whose scene start made the buffer (its block and its
    // offset from video memory), and a 64 x 64 texture at 0x680000 for a context of another surface.
    struct SmallScene {
        FLATPTR allocation;
        std::uint32_t buffer;
        DDRAWI_DDRAWSURFACE_LCL* texture;
    };
    SmallScene StartSmallScene() {
        Setup(320, 240, false);
        Scene(D3DHAL_SCENE_CAPTURE_START);
        EXPECT_EQ(sdd::AntiAliasActive.get(sd), 1u);
        return {sdd::AntiAliasAllocation.get(sd), sdd::AntiAliasBuffer.get(sd) - vram,
                Surface(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 64, 64, 0x680000)};
    }
    HRESULT Retarget(D3DContext* ctx, DDRAWI_DDRAWSURFACE_LCL* t, DDRAWI_DDRAWSURFACE_LCL* z) {
        D3DHAL_SETRENDERTARGETDATA rt{Handle(ctx), Int(t), Int(z), 1};
        EXPECT_EQ(SetRenderTarget(&rt), DDHAL_DRIVER_HANDLED);
        return rt.ddrval;
    }

    // The draw prologue of a draw by `ctx`, its packets handed to the chip: register 0x34 then
    // names where the draw goes.
    void Draw(D3DContext* ctx) {
        chip::clear_commands();
        DrawPrologue(ctx);
        CmdBufKick(sd);
    }
    // The destination offset and the size word of each fill on the command port.
    std::vector<std::uint32_t> Fills() {
        const std::vector<std::uint32_t> port = PortValues();
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i + 5 < port.size(); ++i)
            if (port[i] == 0x4BCC8C00u) out.insert(out.end(), {port[i + 1], port[i + 5]});
        return out;
    }
    bool Resolved() {
        const std::vector<std::uint32_t> port = PortValues();
        return std::find(port.begin(), port.end(), 0x96010050u) != port.end();
    }

    // A block of video memory right after the heap-0 block that starts at `start` (first fit puts
    // it there while that space is free), every byte 0xA5.
    static constexpr DWORD kMarkBytes = 0x10000;
    FLATPTR MarkAfter(FLATPTR start) {
        const FLATPTR at = DDHAL32_VidMemAlloc(dd, 0, kMarkBytes, 1);
        EXPECT_EQ(at, (start + BlockBytes(start) + 31) & ~FLATPTR(31)) << "the marked block lies right after";
        std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), 0xA5, kMarkBytes);
        return at;
    }
    // Bytes of `bytes` from `at` that no longer hold `value`.
    static DWORD Changed(FLATPTR at, DWORD bytes, std::uint8_t value = 0xA5) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(at));
        return static_cast<DWORD>(bytes - std::count(p, p + bytes, value));
    }
};

constexpr DWORD kNormalDepth = 640 * 480 * 2 + 2048;       // the driver's 16-bit depth buffer
constexpr DWORD kOversampled2 = 640 * 480 * 2 * 2 + 2048;  // factor 2

TEST_F(SceneTest, NullContextIsBad) {
    Begin();
    D3DHAL_SCENECAPTUREDATA d{0, D3DHAL_SCENE_CAPTURE_START, 1};
    EXPECT_EQ(SceneCapture(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddrval, D3DHAL_CONTEXT_BAD);
}

TEST_F(SceneTest, EndKicksCountsTheFrameAndClearsTheFlipBit) {
    Setup(640, 480, false);
    SetOneRenderState(c, rs::Antialias, 0);
    sdd::AppCompatFlags.put(sd, 0x80000);
    D3DFrameCounter = 7;
    CmdBufReserve(sd, 1);
    CmdBufWrite(sd, CmdWait(1));
    chip::clear_commands();
    EXPECT_EQ(Scene(D3DHAL_SCENE_CAPTURE_END), D3D_OK);
    EXPECT_EQ(D3DFrameCounter, 8u);
    EXPECT_EQ(sdd::AppCompatFlags.get(sd), 0x40u);  // 0x80000 cleared, the scene mark set
    EXPECT_FALSE(BufferCommands().empty()) << "the pending words were handed to the chip";
}

TEST_F(SceneTest, StartWritesTheOwedFlipSyncUnlessAFlipCameFirst) {
    Setup(640, 480, false);
    SetOneRenderState(c, rs::Antialias, 0);
    for (std::uint32_t flipped : {0u, 0x80000u}) {
        SCOPED_TRACE(flipped);
        sdd::HardwareFlags.set_bits(sd, hwflag::FlipSyncOwed);
        sdd::AppCompatFlags.put(sd, flipped | 0x80);  // 0x80: no scene mark
        chip::clear_commands();
        Scene(D3DHAL_SCENE_CAPTURE_START);
        const std::vector<std::uint32_t> port = PortValues();
        const bool synced = std::find(port.begin(), port.end(), 0xA0000000u) != port.end();
        EXPECT_EQ(synced, flipped == 0);
        EXPECT_EQ((sdd::HardwareFlags.get(sd) & hwflag::FlipSyncOwed) != 0, flipped != 0);
        EXPECT_EQ(sdd::AppCompatFlags.get(sd) & 0x40, 0u);
    }
}

TEST_F(SceneTest, PacingFlipsTheDepthSenseAtEachStart) {
    Begin3D();
    c = NewContext();
    c->head.pacing_flags = 7;
    std::vector<std::uint32_t> sense;
    for (int i = 0; i < 3; ++i) {
        chip::clear_commands();
        Scene(D3DHAL_SCENE_CAPTURE_START);
        CmdBufKick(sd);
        const std::uint32_t reg = SentRegister(BufferCommands(), 0x32);
        ASSERT_NE(reg, 0xDEADBEEFu);
        EXPECT_TRUE(reg & (1u << 24));
        sense.push_back(reg >> 25 & 1);
        c->head.pacing_flags = 7;
    }
    EXPECT_EQ(sense, (std::vector<std::uint32_t>{0, 1, 0}));
    // Without pacing bit 2 (no first depth clear yet), nothing is sent.
    c->head.pacing_flags = 3;
    chip::clear_commands();
    Scene(D3DHAL_SCENE_CAPTURE_START);
    CmdBufKick(sd);
    EXPECT_EQ(SentRegister(BufferCommands(), 0x32), 0xDEADBEEFu);
}

// Under the frame-pacing mode the scene start of a context that is not the current one sends its
// own register 0x32 (depth function, stencil reference, pacing bits) to the chip; the current
// context's next draw then sends its own again: it draws with its own depth function. Context A
// has ZFUNC 2 (register 0x32 bits 0-2 = 1), B ZFUNC 7 (bits 0-2 = 6); A with and without a depth
// buffer of its own (without, it tests no depth at all).
TEST_F(SceneTest, AnotherContextsSceneStartLeavesTheCurrentOneItsOwnDepthRegister) {
    Begin3D();
    for (bool a_has_depth : {true, false}) {
        SCOPED_TRACE(a_has_depth ? "A with a depth buffer" : "A without");
        D3DContext* a = NewContext(a_has_depth);
        D3DContext* b = NewContext();
        SetOneRenderState(a, D3DRENDERSTATE_ZFUNC, 2);
        SetOneRenderState(b, D3DRENDERSTATE_ZFUNC, 7);
        Draw(b);
        const std::uint32_t b_own = chip::engine_reg(0x32);
        ASSERT_EQ(b_own & 0x27, 0x26u) << "B: depth test on, function 7";
        Draw(a);
        const std::uint32_t a_own = chip::engine_reg(0x32);
        ASSERT_EQ(a_own & 0x27, a_has_depth ? 0x21u : 0x1u);
        b->head.pacing_flags = 7;
        chip::clear_commands();
        Scene(D3DHAL_SCENE_CAPTURE_START, b);
        CmdBufKick(sd);
        // Bit 24 set, bit 25 the depth sense of this scene (the toggle is library-wide).
        EXPECT_EQ(SentRegister(BufferCommands(), 0x32) & ~(1u << 25), b_own | 1u << 24) << "B's scene start sends B's";
        Draw(a);
        EXPECT_EQ(chip::engine_reg(0x32), a_own) << "A draws with its own register 0x32";
        DestroyContext(Handle(a));
        DestroyContext(Handle(b));
    }
}

TEST_F(SceneTest, OversampledBufferAndEnlargedDepthBuffer) {
    Setup();
    EXPECT_EQ(DepthBlockBytes(), kNormalDepth - 0) << "the depth buffer before anti-aliasing";
    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    EXPECT_EQ(BlockSizes(), (std::vector<DWORD>{kOversampled2, kOversampled2}));
    EXPECT_EQ(sdd::AntiAliasBuffer.get(sd) % 2048, 0u);
    EXPECT_LT(sdd::AntiAliasBuffer.get(sd) - sdd::AntiAliasAllocation.get(sd), 2048u);
    EXPECT_EQ(depth->lpGbl->fpVidMem % 2048, 0u);
    EXPECT_EQ(depth->lpGbl->fpVidMem - sdd::DepthAllocation.get(sd) < 2048, true);
    EXPECT_EQ(sdd::AntiAliasScaleX.get(sd), 1.0f);
    EXPECT_EQ(sdd::AntiAliasScaleY.get(sd), 2.0f);
    EXPECT_TRUE(c->DirtyBits & 0x801);
    EXPECT_EQ(sdd::AppCompatFlags.get(sd) & 0x3C, 0x08u);
    // ANTIALIAS off: the buffer goes back; the depth buffer keeps its enlarged block.
    SetOneRenderState(c, rs::Antialias, 0);
    ClearMarks(c);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 0u);
    EXPECT_EQ(sdd::AntiAliasBuffer.get(sd), 0u);
    EXPECT_EQ(BlockSizes(), (std::vector<DWORD>{kOversampled2}));
    EXPECT_TRUE(c->DirtyBits & dirty::Target);
    EXPECT_EQ(c->fvf_triangle_emitter, &EmitFvfTriangle);
}

TEST_F(SceneTest, TargetsTooWideOrNotSixteenBitsGetNoBuffer) {
    Setup(640, 480, false);
    struct Case {
        WORD width;
        std::uint32_t display_bits;
        std::uint32_t made;
    };
    for (const Case& k : {Case{640, 16, 1}, Case{641, 16, 0}, Case{640, 32, 0}, Case{64, 16, 1}}) {
        SCOPED_TRACE(k.width);
        ReleaseOversampledBuffer(sd, c);
        target->lpGbl->wWidth = k.width;
        sdd::PrimaryBitCount.put(sd, k.display_bits);
        Scene(D3DHAL_SCENE_CAPTURE_START);
        EXPECT_EQ(sdd::AntiAliasActive.get(sd), k.made);
        EXPECT_EQ(BlockSizes().size(), k.made);
    }
}

TEST_F(SceneTest, ResolveWordsAtTheEndOfTheScene) {
    Setup(640, 480, false);
    struct Case {
        WORD height;
        std::uint32_t factor;
        std::uint32_t lines;  // field of register 0x53
    };
    for (const Case& k : {Case{480, 2, 959}, Case{511, 4, 2043}, Case{512, 4, 0x7FF}, Case{513, 4, 0x7FF}}) {
        SCOPED_TRACE(k.height);
        ReleaseOversampledBuffer(sd, c);
        target->lpGbl->wHeight = k.height;
        sdd::OversampleFactor.put(sd, k.factor);
        Scene(D3DHAL_SCENE_CAPTURE_START);
        ASSERT_EQ(sdd::AntiAliasActive.get(sd), 1u);
        EXPECT_EQ(BlockSizes(), (std::vector<DWORD>{640u * k.height * 2 * k.factor + 2048}));
        chip::clear_commands();
        Scene(D3DHAL_SCENE_CAPTURE_END);
        const std::uint32_t base = sdd::VideoMemoryBase.get(sd);
        const std::vector<std::uint32_t> expected = {
            0x96010051, (sdd::AntiAliasBuffer.get(sd) - base) & ~0x1Fu,
            0x96010052, (target->lpGbl->fpVidMem - base) & ~0x1Fu,
            0x96010053, 159u | (k.lines << 16),
            0x96010054, 2425u | 0x10000,
            0x96010050, 19400u | (k.factor << 24) | 0x9400003,
            0xC0FF0000};
        const std::vector<std::uint32_t> port = PortValues();
        EXPECT_NE(std::search(port.begin(), port.end(), expected.begin(), expected.end()), port.end())
            << "the resolve sequence on the command port";
    }
}

// The context moved to another surface, larger or smaller, while no context draws into the one
// the buffer was made for: its next scene start gives that buffer back and makes one for the new
// surface (lines x 2 of rows rounded up to 64 pixels, 2048 bytes for the alignment), which its
// draws then use.
TEST_F(SceneTest, ANewTargetGetsABufferOfItsOwn) {
    Setup(320, 240, false);
    DWORD h = 0;
    ASSERT_EQ(Create(&h, Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 64, 64, 0x700000), nullptr), D3D_OK);
    D3DContext* other = Ctx(h);
    struct Case {
        WORD width, height;
        DWORD block;
    };
    for (const Case& k : {Case{640, 480, kOversampled2}, Case{64, 64, 64 * 64 * 2 * 2 + 2048}}) {
        SCOPED_TRACE(k.width);
        ReleaseOversampledBuffer(sd, c);
        ASSERT_EQ(Retarget(c, target, nullptr), D3D_OK);
        Scene(D3DHAL_SCENE_CAPTURE_START);
        ASSERT_EQ(BlockSizes(), (std::vector<DWORD>{320 * 240 * 2 * 2 + 2048}));
        other->DirtyBits = 0;
        ASSERT_EQ(Retarget(c, Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, k.width, k.height, 0x680000), nullptr), D3D_OK);
        Scene(D3DHAL_SCENE_CAPTURE_START);
        EXPECT_EQ(BlockSizes(), (std::vector<DWORD>{k.block}));
        EXPECT_EQ(sdd::AntiAliasActive.get(sd), 1u);
        EXPECT_TRUE(other->DirtyBits & dirty::Target) << "every context recomputes its target";
        Draw(c);
        EXPECT_EQ(chip::engine_reg(0x34) >> 8 & 0x3FFF, (sdd::AntiAliasBuffer.get(sd) - vram) / 2048);
        EXPECT_EQ(chip::engine_reg(0x34) >> 29 & 3, 1u);
    }
}

TEST_F(SceneTest, NoRoomForTheBufferGivesTheDepthBufferItsNormalSize) {
    Setup();
    // Leave room for the enlarged depth buffer but not for the buffer beside it.
    ASSERT_NE(DDHAL32_VidMemAlloc(dd, 0, 1000000, 1), 0u);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 0u);
    EXPECT_EQ(DepthBlockBytes(), kNormalDepth);
    EXPECT_NE(depth->lpGbl->fpVidMem, 0u);
    EXPECT_EQ(depth->lpGbl->fpVidMem % 2048, 0u);
}

TEST_F(SceneTest, ADepthBufferThatCannotBeGivenBackIsMarkedLost) {
    Setup();
    const std::uint32_t count = ZBufferCount;
    fault::fail_call("DDHAL32_VidMemAlloc", 0, -1);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    fault::disarm();
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 0u);
    EXPECT_EQ(depth->lpGbl->fpVidMem, 0u);
    EXPECT_EQ(sdd::DepthSurface.get(sd), 0u);
    EXPECT_EQ(sdd::DepthAllocation.get(sd), 0u);
    EXPECT_EQ(ZBufferCount, count - 1);
    EXPECT_TRUE(BlockSizes().empty());
}

// A depth buffer lost while the buffer is made (its block given back, its normal size not found
// again) is no depth buffer to the contexts drawing on it: the current one and another both send
// depth test (register 0x32 bit 5), depth write (0x1E bit 27) and stencil (0x31 bit 3) off, so none
// reads or writes the block given back. The parameter: allocations that still succeed, 0 (the
// enlarged block is not found) or 1 (it is, but the buffer beside it is not).
class SceneDepthLossTest : public SceneTest, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(SceneDepthLossTest, ALostDepthBufferTurnsDepthOffInEveryContext) {
    Setup();
    SetOneRenderState(c, rs::StencilEnable, 1);
    DWORD h = 0;
    ASSERT_EQ(Create(&h, Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 640, 480, 0x680000), depth), D3D_OK);
    D3DContext* d = Ctx(h);
    SetOneRenderState(d, rs::StencilEnable, 1);
    Draw(d);
    Draw(c);
    ASSERT_EQ(chip::engine_reg(0x32) & 1u << 5, 1u << 5);
    ASSERT_EQ(chip::engine_reg(0x1E) & 1u << 27, 1u << 27);
    ASSERT_EQ(chip::engine_reg(0x31) & 8, 8u);
    fault::fail_call("DDHAL32_VidMemAlloc", GetParam(), -1);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    fault::disarm();
    ASSERT_EQ(sdd::DepthSurface.get(sd), 0u);
    ASSERT_EQ(depth->lpGbl->fpVidMem, 0u);
    for (D3DContext* ctx : {c, d}) {
        SCOPED_TRACE(ctx == c ? "the current context" : "another context");
        Draw(ctx);
        EXPECT_EQ(chip::engine_reg(0x32) & 1u << 5, 0u);
        EXPECT_EQ(chip::engine_reg(0x1E) & 1u << 27, 0u);
        EXPECT_EQ(chip::engine_reg(0x31) & 8, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(AllocationsThatWork, SceneDepthLossTest, ::testing::Values(0u, 1u));

TEST_F(SceneTest, TwoSixteenBitDepthBuffersKeepAntiAliasingOff) {
    Setup();
    Answer a{};
    CreateOne(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 64, 64, &px3::Z16, &a);
    ASSERT_EQ(ZBufferCount, 2u);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 0u);
}

// SetRenderTarget, after the scene start that made the buffer, to a target larger than it: until a
// scene start makes a buffer that holds it, the target is cleared and drawn without anti-aliasing
// and nothing reaches past the buffer.
TEST_F(SceneTest, ATargetThatOutgrewTheBufferIsDrawnWithoutIt) {
    Setup(320, 240, false);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    ASSERT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    ASSERT_EQ(BlockBytes(sdd::AntiAliasAllocation.get(sd)), 320u * 240 * 2 * 2 + 2048);
    const FLATPTR mark = MarkAfter(sdd::AntiAliasAllocation.get(sd));
    DDRAWI_DDRAWSURFACE_LCL* big = Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 640, 480, 0x680000);
    ASSERT_EQ(Retarget(c, big, nullptr), D3D_OK);

    EXPECT_EQ(Clear(c, D3DCLEAR_TARGET, {0, 0, 640, 480}), D3D_OK);
    EXPECT_EQ(Changed(mark, kMarkBytes), 0u) << "the fill reached past the buffer";
    // The target itself is filled, to its last pixel (white in 5:6:5).
    EXPECT_EQ(chip::mmio_read16(big->lpGbl->fpVidMem + (640 * 479 + 639) * 2), 0xFFFFu);
    // Register 0x34: the target at 0x680000 (0xD00 units of 2 KB), 1280 bytes a line (10 units of
    // 128), no oversampling; the clip is the target's 640 x 480.
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x34), 0xD00u << 8 | 10);
    EXPECT_EQ(chip::engine_reg(0x36) & 0xFFF7FF, 639u | 479u << 12);
    // Nothing to resolve at the end of the scene.
    chip::clear_commands();
    Scene(D3DHAL_SCENE_CAPTURE_END);
    const std::vector<std::uint32_t> port = PortValues();
    EXPECT_EQ(std::find(port.begin(), port.end(), 0x96010050u), port.end());
    // The next scene start makes a buffer that holds the target; draws use it again.
    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(BlockBytes(sdd::AntiAliasAllocation.get(sd)), kOversampled2);
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x34) >> 29 & 3, 1u);
}

// A 32-bit target on the 16-bit display: its buffer holds 4 bytes a pixel, as its clears and
// register 0x34 use it.
TEST_F(SceneTest, AThirtyTwoBitTargetGetsFourBytesAPixel) {
    Setup(320, 240, false, 2, &px3::Rgb32);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    ASSERT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    EXPECT_EQ(BlockBytes(sdd::AntiAliasAllocation.get(sd)), 320u * 240 * 4 * 2 + 2048);
    const FLATPTR mark = MarkAfter(sdd::AntiAliasAllocation.get(sd));
    EXPECT_EQ(Clear(c, D3DCLEAR_TARGET, {0, 0, 320, 240}), D3D_OK);
    EXPECT_EQ(Changed(mark, kMarkBytes), 0u) << "the fill reached past the buffer";
    // The buffer's last pixel: line 479 of 1280 bytes.
    EXPECT_EQ(chip::mmio_read32(sdd::AntiAliasBuffer.get(sd) + 479 * 1280 + 319 * 4), 0x00FFFFFFu);
}

// The current depth buffer is 640 x 480 while a 320 x 240 target is anti-aliased: its block never
// becomes smaller than its own surface needs, at twice its lines while the buffer is in use and
// at its own size after.
TEST_F(SceneTest, ASmallTargetNeverShrinksTheDepthBuffer) {
    Setup(320, 240);
    ASSERT_EQ(DepthBlockBytes(), kNormalDepth);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    ASSERT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    // The buffer, zero-filled, lies right after the depth buffer's block. A clear of the whole
    // depth buffer (960 oversampled lines of 1280 bytes) stays out of it.
    const FLATPTR buffer = sdd::AntiAliasAllocation.get(sd);
    ASSERT_EQ(buffer, (sdd::DepthAllocation.get(sd) + DepthBlockBytes() + 31) & ~FLATPTR(31));
    EXPECT_EQ(Clear(c, D3DCLEAR_ZBUFFER, {0, 0, 640, 480}), D3D_OK);
    EXPECT_EQ(Changed(buffer, 320 * 240 * 2 * 2 + 2048, 0), 0u) << "the depth fill reached the buffer";

    // Anti-aliasing ends; then the back buffer's depth clear: 480 lines of 1280 bytes.
    SetOneRenderState(c, rs::Antialias, 0);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    ASSERT_EQ(sdd::AntiAliasActive.get(sd), 0u);
    EXPECT_GE(DepthBlockBytes(), kNormalDepth);
    const FLATPTR mark = MarkAfter(sdd::DepthAllocation.get(sd));
    DDRAWI_DDRAWSURFACE_LCL* back = Surface(DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 640, 480, 0x680000);
    ASSERT_EQ(Retarget(c, back, depth), D3D_OK);
    EXPECT_EQ(Clear(c, D3DCLEAR_ZBUFFER, {0, 0, 640, 480}), D3D_OK);
    EXPECT_EQ(Changed(mark, kMarkBytes), 0u) << "the depth fill reached past the depth buffer";
}

// No room for the buffer beside a 320 x 240 target: the 640 x 480 depth buffer gets back a block
// of its own normal size, not the target's.
TEST_F(SceneTest, NoRoomForTheBufferGivesTheDepthBufferItsOwnSize) {
    Setup(320, 240);
    // 300,000 bytes left at the end of the heap: room for neither the buffer nor the enlarged
    // depth buffer.
    ASSERT_NE(DDHAL32_VidMemAlloc(dd, 0, kHeap0Size - kNormalDepth - 300000, 1), 0u);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 0u);
    EXPECT_EQ(DepthBlockBytes(), kNormalDepth);
    EXPECT_EQ(depth->lpGbl->fpVidMem % 2048, 0u);
}

}  // namespace

namespace {

// A second 640 x 480 depth buffer made and destroyed: the context's depth buffer is the one left,
// but no longer the one the record names as current, so the buffer's allocation cannot enlarge
// it. Anti-aliasing stays off, and a clear of the whole depth buffer (480 lines of 1280 bytes)
// stays inside its block.
TEST_F(SceneTest, ADepthBufferNotNamedCurrentKeepsAntiAliasingOff) {
    Setup();
    const FLATPTR own = sdd::DepthAllocation.get(sd);
    Answer a{};
    DDRAWI_DDRAWSURFACE_LCL* second = CreateOne(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 640, 480, &px3::Z16, &a);
    ASSERT_EQ(a.result, DD_OK);
    ASSERT_EQ(Destroy(second).result, DD_OK);
    ASSERT_EQ(ZBufferCount, 1u);
    ASSERT_EQ(sdd::DepthSurface.get(sd), 0u);
    const FLATPTR mark = MarkAfter(own);

    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 0u);
    EXPECT_EQ(BlockBytes(own), kNormalDepth);
    EXPECT_EQ(Clear(c, D3DCLEAR_ZBUFFER, {0, 0, 640, 480}), D3D_OK);
    EXPECT_EQ(Changed(mark, kMarkBytes), 0u) << "the depth fill reached past the depth buffer";
    EXPECT_EQ(chip::mmio_read16(depth->lpGbl->fpVidMem + (640 * 479 + 639) * 2), 0xFFFFu);
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x34) >> 29 & 3, 0u) << "no oversampling";
}

// The buffer made for a 320 x 240 target serves that surface only. A context drawing into a
// 64 x 64 texture at 0x680000, a second context or the owner retargeted, clears and draws there:
// its fill goes to 0x680000 for its own 64 lines, register 0x34 names it (0xD00 units of 2 KB, one
// unit of 128 bytes a line, no oversampling) with a 64 x 64 clip, and its scene end resolves
// nothing. The owner still clears the buffer's 480 lines and draws into it (oversampling 1, 640
// bytes a line: 5 units; clip 319 x 479).
TEST_F(SceneTest, TheBufferServesOnlyTheSurfaceItWasMadeFor) {
    const auto [allocation, buffer, texture] = StartSmallScene();
    struct Case {
        const char* what;
        bool second_context;
        std::uint32_t antialias;
    };
    for (const Case& k : {Case{"a second context that never set ANTIALIAS", true, 0},
                          Case{"a second context with ANTIALIAS on", true, 1},
                          Case{"the owner retargeted to a texture", false, 1}}) {
        SCOPED_TRACE(k.what);
        D3DContext* d = c;
        if (k.second_context) {
            DWORD h = 0;
            ASSERT_EQ(Create(&h, texture, nullptr), D3D_OK);
            d = Ctx(h);
            if (k.antialias) SetOneRenderState(d, rs::Antialias, k.antialias);
        } else {
            ASSERT_EQ(Retarget(c, texture, nullptr), D3D_OK);
        }
        chip::clear_commands();
        EXPECT_EQ(Clear(d, D3DCLEAR_TARGET, {0, 0, 64, 64}), D3D_OK);
        EXPECT_EQ(Fills(), (std::vector<std::uint32_t>{0x680000, 64u << 16 | 64}));
        Draw(d);
        EXPECT_EQ(chip::engine_reg(0x34), 0xD00u << 8 | 1);
        EXPECT_EQ(chip::engine_reg(0x36) & 0xFFF7FF, 63u | 63u << 12);
        chip::clear_commands();
        Scene(D3DHAL_SCENE_CAPTURE_END, d);
        EXPECT_FALSE(Resolved());

        if (!k.second_context) {
            ASSERT_EQ(Retarget(c, target, nullptr), D3D_OK);
        }
        chip::clear_commands();
        EXPECT_EQ(Clear(c, D3DCLEAR_TARGET, {0, 0, 320, 240}), D3D_OK);
        EXPECT_EQ(Fills(), (std::vector<std::uint32_t>{buffer, 480u << 16 | 320}));
        Draw(c);
        EXPECT_EQ(chip::engine_reg(0x34), 1u << 29 | buffer / 2048 << 8 | 5);
        EXPECT_EQ(chip::engine_reg(0x36) & 0xFFF7FF, 319u | 479u << 12);
        EXPECT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    }
}

// A scene start of a context on another surface, with ANTIALIAS off or on, leaves the buffer to
// the surface it was made for while a context still draws into that: the owner's frame goes on,
// its clear filling the buffer and its end resolving the buffer into its target at 0x600000.
TEST_F(SceneTest, ASceneStartOnAnotherSurfaceLeavesTheBuffer) {
    const auto [allocation, buffer, texture] = StartSmallScene();
    for (std::uint32_t antialias : {0u, 1u}) {
        SCOPED_TRACE(antialias);
        DWORD h = 0;
        ASSERT_EQ(Create(&h, texture, nullptr), D3D_OK);
        D3DContext* d = Ctx(h);
        SetOneRenderState(d, rs::Antialias, antialias);
        EXPECT_EQ(Scene(D3DHAL_SCENE_CAPTURE_START, d), D3D_OK);
        EXPECT_EQ(sdd::AntiAliasActive.get(sd), 1u);
        EXPECT_EQ(sdd::AntiAliasAllocation.get(sd), allocation);
        chip::clear_commands();
        Clear(d, D3DCLEAR_TARGET, {0, 0, 64, 64});
        EXPECT_EQ(Fills(), (std::vector<std::uint32_t>{0x680000, 64u << 16 | 64}));

        chip::clear_commands();
        Clear(c, D3DCLEAR_TARGET, {0, 0, 320, 240});
        EXPECT_EQ(Fills(), (std::vector<std::uint32_t>{buffer, 480u << 16 | 320}));
        chip::clear_commands();
        Scene(D3DHAL_SCENE_CAPTURE_END);
        const std::vector<std::uint32_t> port = PortValues();
        const std::vector<std::uint32_t> ends = {0x96010051, buffer & ~0x1Fu, 0x96010052, 0x600000};
        EXPECT_NE(std::search(port.begin(), port.end(), ends.begin(), ends.end()), port.end());
    }
}

// A context's destruction leaves the buffer to the surface it was made for while a context still
// draws into that: a second context on a texture goes, and the owner's clear still fills the
// buffer; the owner goes while a third context draws into its surface, whose clear then fills the
// buffer. With the last context on that surface goes the buffer: its block freed, its words 0.
TEST_F(SceneTest, AContextsDestructionLeavesTheBufferToItsSurface) {
    const auto [allocation, buffer, texture] = StartSmallScene();
    DWORD second = 0, third = 0;
    ASSERT_EQ(Create(&second, texture, nullptr), D3D_OK);
    ASSERT_EQ(DestroyContext(second), D3D_OK);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    EXPECT_EQ(sdd::AntiAliasAllocation.get(sd), allocation);
    EXPECT_TRUE(ddraw::freed_blocks().empty());
    chip::clear_commands();
    Clear(c, D3DCLEAR_TARGET, {0, 0, 320, 240});
    EXPECT_EQ(Fills(), (std::vector<std::uint32_t>{buffer, 480u << 16 | 320}));

    ASSERT_EQ(Create(&third, target, nullptr), D3D_OK);
    ASSERT_EQ(DestroyContext(Handle(c)), D3D_OK);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    EXPECT_EQ(sdd::AntiAliasAllocation.get(sd), allocation);
    EXPECT_TRUE(ddraw::freed_blocks().empty());
    chip::clear_commands();
    Clear(Ctx(third), D3DCLEAR_TARGET, {0, 0, 320, 240});
    EXPECT_EQ(Fills(), (std::vector<std::uint32_t>{buffer, 480u << 16 | 320}));

    ASSERT_EQ(DestroyContext(third), D3D_OK);
    ASSERT_EQ(ddraw::freed_blocks().size(), 1u);
    EXPECT_EQ(ddraw::freed_blocks()[0].memory, allocation);
    for (std::uint32_t v : {sdd::AntiAliasActive.get(sd), sdd::AntiAliasBuffer.get(sd), sdd::AntiAliasAllocation.get(sd),
                            sdd::AntiAliasHeap.get(sd)})
        EXPECT_EQ(v, 0u);
}

// The depth buffer enlarged for the buffer moves: a second context on it (the current one, so no
// context switch marks it) sends register 0x33 again with its new place before it draws.
TEST_F(SceneTest, EveryContextSendsTheMovedDepthBufferAgain) {
    Setup();
    MarkAfter(sdd::DepthAllocation.get(sd));  // the enlarged block cannot stay where it was
    const FLATPTR before = depth->lpGbl->fpVidMem;
    DWORD h = 0;
    ASSERT_EQ(Create(&h, Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 640, 480, 0x680000), depth), D3D_OK);
    D3DContext* d = Ctx(h);
    Draw(d);
    ASSERT_EQ(chip::engine_reg(0x33), (before - vram) / 2048 | 10u << 25);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    ASSERT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    ASSERT_NE(depth->lpGbl->fpVidMem, before);
    Draw(d);
    EXPECT_EQ(chip::engine_reg(0x33), (depth->lpGbl->fpVidMem - vram) / 2048 | 10u << 25);
}

// Whatever its flag, SceneCapture marks a scene drawn since the last flip (AppCompatFlags 0x40)
// unless the rule bit 0x80 forbids it, and answers D3D_OK.
TEST_F(SceneTest, EveryFlagMarksTheSceneUnlessTheRuleForbids) {
    Setup(640, 480, false);
    SetOneRenderState(c, rs::Antialias, 0);
    struct Case {
        DWORD flag;
        std::uint32_t before, after;
    };
    for (const Case& k : {Case{D3DHAL_SCENE_CAPTURE_START, 0, 0x40}, Case{D3DHAL_SCENE_CAPTURE_START, 0x80, 0x80},
                          Case{D3DHAL_SCENE_CAPTURE_END, 0, 0x40}, Case{D3DHAL_SCENE_CAPTURE_END, 0x80, 0x80},
                          Case{2, 0, 0x40}, Case{2, 0x80, 0x80}, Case{0xFFFFFFFF, 0, 0x40}, Case{0xFFFFFFFF, 0x80, 0x80}}) {
        SCOPED_TRACE(testing::Message() << k.flag << " " << k.before);
        sdd::AppCompatFlags.put(sd, k.before);
        EXPECT_EQ(Scene(k.flag), D3D_OK);
        EXPECT_EQ(sdd::AppCompatFlags.get(sd), k.after);
    }
}

}  // namespace
