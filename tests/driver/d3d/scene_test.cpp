// Scene capture: the kick and frame count at the end, the owed flip sync and the depth sense of
// the frame-pacing mode at the start, and full-scene anti-aliasing (allocation sizes, the enlarged
// depth buffer, the resolve words, failures).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/d3d/emitters.h"
#include "driver/d3d/scene.h"
#include "platform/fault/control.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

class SceneTest : public D3DFixture {
protected:
    D3DContext* c = nullptr;

    // A 16-bit display, option OS, a target of w x h and (optionally) a driver-made 16-bit depth buffer.
    void Setup(DWORD w = 640, DWORD h = 480, bool with_depth = true, std::uint32_t factor = 2) {
        Begin();
        SetOptions(opt::OS);
        sdd::OversampleFactor.put(sd, factor);
        target = Surface(DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, w, h, kTargetAt);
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
    DWORD DepthBlockBytes() {
        for (const ddraw::Block& b : ddraw::live_blocks())
            if (b.memory == sdd::DepthAllocation.get(sd)) return b.bytes;
        return 0;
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

TEST_F(SceneTest, ANewTargetLargerThanTheBufferGetsANewOne) {
    Setup(320, 240, false);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    ASSERT_EQ(BlockSizes(), (std::vector<DWORD>{320 * 240 * 2 * 2 + 2048}));
    D3DContext* other = NewContext(false);
    other->DirtyBits = 0;
    DDRAWI_DDRAWSURFACE_LCL* big = Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 640, 480, 0x680000);
    D3DHAL_SETRENDERTARGETDATA rt{Handle(c), Int(big), nullptr, 1};
    SetRenderTarget(&rt);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(BlockSizes(), (std::vector<DWORD>{kOversampled2}));
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 1u);
    EXPECT_TRUE(other->DirtyBits & dirty::Target) << "every context recomputes its target";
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

TEST_F(SceneTest, TwoSixteenBitDepthBuffersKeepAntiAliasingOff) {
    Setup();
    Answer a{};
    CreateOne(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 64, 64, &px3::Z16, &a);
    ASSERT_EQ(ZBufferCount, 2u);
    Scene(D3DHAL_SCENE_CAPTURE_START);
    EXPECT_EQ(sdd::AntiAliasActive.get(sd), 0u);
}

}  // namespace
