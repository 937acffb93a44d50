// Render states: what each state stores and which marks it sets, and the execute-buffer path with
// its override bits.
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

class RenderStateTest : public D3DFixture {
protected:
    // The context made in SetUp; tests that need a context in another state make their own with
    // NewContext.
    D3DContext* c = nullptr;
    void SetUp() override {
        D3DFixture::SetUp();
        Begin3D();
        // Begin3D must come before NewContext, and ClearMarks after it, so the marks that creating
        // the context sets are not counted by any test.
        c = NewContext();
        ClearMarks(c);
    }
};

using Read = std::uint32_t (*)(const D3DContext&);
// One row per render state. The prior state is set first, marks are cleared, then state/value is
// set; the row then checks the stored field and the exact marks.
struct StateCase {
    const char* what;
    // A prior state is set only when it is nonzero. Rows like "ANTIALIAS unchanged" set the same
    // value twice, which proves that a repeated value sets no marks.
    std::uint32_t prior_state, prior_value;  // applied first (state 0: none), then marks cleared
    std::uint32_t state, value;
    // Several readers pack more than one field into one word by shifts, so one compare checks them
    // all. For example, TEXTUREADDRESS 3 reads stage slots 12, 13 and 14 as 0x333: the one state
    // writes all three.
    Read stored;                             // the field the state is kept in
    std::uint32_t expect_stored;
    // These are compared exactly, so any extra mark fails the row. TEXTUREADDRESS marks stage bits
    // 0x7000, while TEXTUREADDRESSU and TEXTUREADDRESSV mark only 0x2000 and 0x4000.
    std::uint32_t d, m0, g;                  // DirtyBits, stage 0 mask, RegisterDirtyBits
};

// Rows that store nothing use this reader with expect_stored 0, so they test only the marks.
std::uint32_t none(const D3DContext&) { return 0; }
// Returns all of RenderFlags. 0x130 is what a fresh context holds: rows that leave it alone expect
// 0x130, and the others differ by one bit. TEXTUREPERSPECTIVE 1 adds 0x2000, ZWRITEENABLE 0 drops
// 0x20 to give 0x110, and ALPHABLENDENABLE adds 0x200.
std::uint32_t flags(const D3DContext& c) { return c.RenderFlags; }
std::uint32_t s0(const D3DContext& c, int i) { return c.StageStates[0][i]; }

// Worked values follow. ZENABLE 2 gives z_enable 2 (0x20000000 after the shift), sets flag
// 0x200000 and clears 0x10; ZENABLE 1 reverses both. FOGCOLOR 0x12345678 keeps only 0x345678 in
// regs_30[0]. ALPHAFUNC 1 and 8 store 0 and 7, one less, in bits 28-30. TEXTUREMIN 6 puts 2 and 3
// in slots 17 and 18. MONOENABLE 1 clears the RenderFlags bit 1 that the prior SPECULARENABLE set.
const StateCase kCases[] = {
    {"ANTIALIAS", 0, 0, 2, 1, [](const D3DContext& c) { return c.antialias | (c.RenderFlags & 0x10000); }, 0x10001, 0x80, 0,
     0x8000},
    {"EDGEANTIALIAS shares the field", 0, 0, 40, 3, [](const D3DContext& c) { return c.antialias; }, 3, 0x80, 0, 0x8000},
    {"ANTIALIAS unchanged", 2, 1, 2, 1, none, 0, 0, 0, 0},
    {"TEXTUREADDRESS", 0, 0, 3, 3, [](const D3DContext& c) { return s0(c, 12) << 8 | s0(c, 13) << 4 | s0(c, 14); }, 0x333,
     0, 0x7000, 0},
    {"TEXTUREADDRESS unchanged", 0, 0, 3, 1, none, 0, 0, 0, 0},
    {"TEXTUREPERSPECTIVE", 0, 0, 4, 1, flags, 0x2130, 0xC, 0, 0},
    {"TEXTUREPERSPECTIVE off while off", 0, 0, 4, 0, flags, 0x130, 0, 0, 0},
    {"WRAPU", 0, 0, 5, 7, [](const D3DContext& c) { return c.wrap0; }, 1, 0, 0, 0},
    {"WRAPV", 0, 0, 6, 1, [](const D3DContext& c) { return c.wrap0; }, 2, 0, 0, 0},
    {"ZENABLE 2 (W)", 0, 0, 7, 2, [](const D3DContext& c) { return c.z_enable << 28 | (c.RenderFlags & 0x200010); }, 0x20200000,
     0x9, 0, 0},
    {"ZENABLE 1 (Z)", 7, 2, 7, 1, [](const D3DContext& c) { return c.z_enable << 28 | (c.RenderFlags & 0x200010); }, 0x10000010,
     0x9, 0, 0},
    {"FILLMODE", 0, 0, 8, 2, [](const D3DContext& c) { return c.fill_mode; }, 2, 0, 0, 0},
    {"SHADEMODE flat", 0, 0, 9, 1, [](const D3DContext& c) { return c.regs_1e[0] & (1u << 28); }, 1u << 28, 0, 0, 0x1},
    {"SHADEMODE Gouraud again", 9, 1, 9, 2, [](const D3DContext& c) { return c.regs_1e[0] & (1u << 28); }, 0, 0, 0, 0x1},
    {"MONOENABLE", 29, 1, 11, 1, [](const D3DContext& c) { return c.RenderFlags & 1; }, 0, 0, 0, 0x1},
    {"MONOENABLE 0 does nothing", 0, 0, 11, 0, none, 0, 0, 0, 0},
    {"ZWRITEENABLE off", 0, 0, 14, 0, flags, 0x110, 0x8, 0, 0},
    {"ALPHATESTENABLE marks even when unchanged", 0, 0, 15, 0, flags, 0x130, 0x4000, 0, 0},
    {"TEXTUREMAG linear", 0, 0, 17, 2, [](const D3DContext& c) { return s0(c, 16); }, 2, 0, 0x10000, 0},
    {"TEXTUREMAG 3 counts as point", 0, 0, 17, 3, [](const D3DContext& c) { return s0(c, 16); }, 1, 0, 0, 0},
    {"TEXTUREMIN linear mip linear", 0, 0, 18, 6, [](const D3DContext& c) { return s0(c, 17) << 4 | s0(c, 18); }, 0x23, 0,
     0x60000, 0},
    {"TEXTUREMIN mip nearest", 0, 0, 18, 3, [](const D3DContext& c) { return s0(c, 17) << 4 | s0(c, 18); }, 0x12, 0, 0x40000,
     0},
    {"TEXTUREMIN linear", 0, 0, 18, 2, [](const D3DContext& c) { return s0(c, 17) << 4 | s0(c, 18); }, 0x21, 0, 0x20000, 0},
    {"TEXTUREMIN 7 counts as nearest", 18, 6, 18, 7, [](const D3DContext& c) { return s0(c, 17) << 4 | s0(c, 18); }, 0x11, 0,
     0x60000, 0},
    {"SRCBLEND", 0, 0, 19, 5, [](const D3DContext& c) { return c.src_blend; }, 5, 0x8000, 0, 0},
    {"DESTBLEND unchanged", 0, 0, 20, 1, none, 0, 0, 0, 0},
    {"TEXTUREMAPBLEND marks even when unchanged", 0, 0, 21, 0, [](const D3DContext& c) { return c.RenderFlags & 0x800000; },
     0x800000, 0x40000, 0, 0},
    {"CULLMODE", 0, 0, 22, 1, [](const D3DContext& c) { return c.regs_30[6] & 0x0C000000; }, 0x04000000, 0, 0, 0x20000},
    {"ZFUNC", 0, 0, 23, 2, [](const D3DContext& c) { return c.z_func; }, 2, 0x10, 0, 0},
    {"ALPHAREF", 0, 0, 24, 0x80, [](const D3DContext& c) { return c.alpha_ref; }, 0x80, 0x10000, 0, 0x10000},
    {"ALPHAFUNC never", 0, 0, 25, 1, [](const D3DContext& c) { return c.regs_30[6] >> 28 & 7; }, 0, 0x10000, 0, 0x20000},
    {"ALPHAFUNC always", 25, 1, 25, 8, [](const D3DContext& c) { return c.regs_30[6] >> 28 & 7; }, 7, 0x10000, 0, 0x20000},
    {"DITHERENABLE off", 0, 0, 26, 0, [](const D3DContext& c) { return (c.RenderFlags & 0x100) | (c.regs_30[6] & (1u << 24)); },
     0, 0, 0, 0x20000},
    {"DITHERENABLE on", 26, 0, 26, 5, [](const D3DContext& c) { return (c.RenderFlags & 0x100) | (c.regs_30[6] & (1u << 24)); },
     0x1000100, 0, 0, 0x20000},
    {"ALPHABLENDENABLE", 0, 0, 27, 1, flags, 0x330, 0x8000, 0, 0},
    {"FOGENABLE", 0, 0, 28, 1, flags, 0x138, 0x20, 0, 0},
    {"SPECULARENABLE", 0, 0, 29, 1, flags, 0x131, 0x2000, 0, 0},
    {"ZVISIBLE marks even when unchanged", 0, 0, 30, 0, flags, 0x130, 0x8, 0, 0},
    {"FOGCOLOR", 0, 0, 34, 0x12345678, [](const D3DContext& c) { return c.regs_30[0]; }, 0x345678, 0, 0, 0x800},
    {"FOGTABLEMODE", 0, 0, 35, 1, [](const D3DContext& c) { return c.fog_table_mode; }, 1, 0x20, 0, 0},
    {"FOGTABLESTART", 0, 0, 36, 0x3F000000, [](const D3DContext& c) { return FloatBits(c.fog_table_start); }, 0x3F000000, 0x48,
     0, 0},
    {"FOGTABLEEND marks even when unchanged", 0, 0, 37, 0x3F800000, [](const D3DContext& c) { return FloatBits(c.fog_table_end); },
     0x3F800000, 0x60, 0, 0},
    {"FOGTABLEDENSITY", 0, 0, 38, 0x40000000, [](const D3DContext& c) { return FloatBits(c.fog_table_density); }, 0x40000000,
     0x60, 0, 0},
    {"COLORKEYENABLE", 0, 0, 41, 1, flags, 0x530, 0x20000, 0, 0},
    {"TEXTUREADDRESSU", 0, 0, 44, 3, [](const D3DContext& c) { return s0(c, 13); }, 3, 0, 0x2000, 0},
    {"TEXTUREADDRESSV", 0, 0, 45, 2, [](const D3DContext& c) { return s0(c, 14); }, 2, 0, 0x4000, 0},
    {"MIPMAPLODBIAS", 0, 0, 46, 0xBF000000, [](const D3DContext& c) { return s0(c, 19); }, 0xBF000000, 0, 0x80000, 0},
    {"STENCILENABLE", 0, 0, 52, 1, [](const D3DContext& c) { return c.RenderFlags & 0x80000; }, 0x80000, 0x100, 0, 0},
    {"STENCILFAIL", 0, 0, 53, 3, [](const D3DContext& c) { return c.stencil_fail; }, 3, 0x100, 0, 0},
    {"STENCILFUNC", 0, 0, 56, 4, [](const D3DContext& c) { return c.stencil_func; }, 4, 0x100, 0, 0},
    {"STENCILWRITEMASK", 0, 0, 59, 0x0F, [](const D3DContext& c) { return c.stencil_write_mask; }, 0x0F, 0x100, 0, 0},
    {"TEXTUREFACTOR", 0, 0, 60, 0x80FF0000, [](const D3DContext& c) { return c.texture_factor; }, 0x80FF0000, 0x2, 0, 0},
    {"WRAP0", 0, 0, 128, 0x3, [](const D3DContext& c) { return c.wrap0; }, 3, 0, 0, 0},
    {"WRAP1", 0, 0, 129, 0x2, [](const D3DContext& c) { return c.wrap1; }, 2, 0, 0, 0},
    {"LINEPATTERN is ignored", 0, 0, 10, 0x1234, none, 0, 0, 0, 0},
    {"WRAP2 is ignored", 0, 0, 130, 1, none, 0, 0, 0, 0},
    {"state 0x1000 is ignored here", 0, 0, 0x1000, 1, flags, 0x130, 0, 0, 0},
};

// Each row gets a fresh context, so no row inherits another row's state, and SCOPED_TRACE names
// the row that fails.
TEST_F(RenderStateTest, EachStateStoresAndMarks) {
    for (const StateCase& k : kCases) {
        SCOPED_TRACE(k.what);
        D3DContext* ctx = NewContext();
        if (k.prior_state) SetOneRenderState(ctx, k.prior_state, k.prior_value);
        ClearMarks(ctx);
        // The setter returns 0 for every row, including the states it ignores, such as
        // LINEPATTERN, WRAP2 and 0x1000.
        EXPECT_EQ(SetOneRenderState(ctx, k.state, k.value), 0u);
        EXPECT_EQ(k.stored(*ctx), k.expect_stored);
        EXPECT_EQ(ctx->DirtyBits, k.d);
        EXPECT_EQ(ctx->StageDirtyMask[0], k.m0);
        // Stage 1 must stay unmarked in every row, because each stage state here touches stage 0
        // only.
        EXPECT_EQ(ctx->StageDirtyMask[1], 0u);
        EXPECT_EQ(ctx->RegisterDirtyBits, k.g);
    }
}

// On a context made without a depth buffer, ZENABLE 1 leaves z_enable 0 and the Z flags clear. It
// still marks DirtyBits 0x2000.
TEST_F(RenderStateTest, ZEnableWithoutDepthBufferStoresNothing) {
    D3DContext* nz = NewContext(false);
    ClearMarks(nz);
    SetOneRenderState(nz, rs::ZEnable, 1);
    EXPECT_EQ(nz->z_enable, 0u);
    EXPECT_EQ(nz->DirtyBits, 0x2000u);
    EXPECT_EQ(nz->RenderFlags & 0x200010, 0u);
    // A depth buffer given later sets the Z flags itself.
    D3DHAL_SETRENDERTARGETDATA data{Handle(nz), Int(target), Int(depth), E_INVALIDARG};
    // The call is given a depth buffer, and that alone sets both 0x10 and 0x20 in RenderFlags.
    SetRenderTarget(&data);
    EXPECT_EQ(nz->RenderFlags & 0x30, 0x30u);
}

// The depth test (register 0x32 bit 5) while the context has a depth buffer follows the last
// ZENABLE: on for a context made with one until ZENABLE 0; a depth buffer given by SetRenderTarget
// turns Z buffering on, and a later ZENABLE 0 turns it off again. W buffering (ZENABLE 2) scales
// by W (bit 31 clear, TEXTUREPERSPECTIVE being on) and stays W through SetRenderTarget.
TEST_F(RenderStateTest, ZEnableTurnsTheDepthTestOnAndOff) {
    // These are step markers outside the ZENABLE values 0-2, so one list can mix ZENABLE values
    // with SetRenderTarget calls.
    constexpr std::uint32_t kDepth = 100, kNoDepth = 101;  // SetRenderTarget with and without one
    struct Case {
        const char* what;
        bool made_with_depth;
        std::vector<std::uint32_t> steps;  // ZENABLE values and SetRenderTarget calls
        // depth_test is register 0x32 bit 5. w_scaling is bit 31 clear, since that bit reads
        // inverted.
        bool depth_test, w_scaling;
    };
    const Case cases[] = {
        {"made with a depth buffer", true, {}, true, false},
        {"ZENABLE 0", true, {0}, false, false},
        {"ZENABLE 1", true, {1}, true, false},
        {"ZENABLE 0, then 1", true, {0, 1}, true, false},
        {"ZENABLE 2", true, {2}, true, true},
        {"ZENABLE 2, then 0", true, {2, 0}, false, false},
        {"ZENABLE 0, then SetRenderTarget with a depth buffer", true, {0, kDepth}, true, false},
        {"SetRenderTarget with a depth buffer, then ZENABLE 0", true, {kDepth, 0}, false, false},
        {"ZENABLE 0, SetRenderTarget with a depth buffer, ZENABLE 0", true, {0, kDepth, 0}, false, false},
        {"ZENABLE 2, SetRenderTarget with a depth buffer", true, {2, kDepth}, true, true},
        {"ZENABLE 2, SetRenderTarget with a depth buffer, ZENABLE 1", true, {2, kDepth, 1}, true, false},
        {"ZENABLE 2, SetRenderTarget with a depth buffer, ZENABLE 0", true, {2, kDepth, 0}, false, false},
        {"the depth buffer taken away", true, {kNoDepth}, false, false},
        {"ZENABLE 0 without a depth buffer, then one given", true, {kNoDepth, 0, kDepth}, true, false},
        // W buffering left on by ZENABLE 2 while a ZENABLE without a depth buffer stored 0: the
        // depth buffer given keeps it, and a ZENABLE 1 sent again then ends it.
        {"ZENABLE 2, taken away, ZENABLE 1, given back", true, {2, kNoDepth, 1, kDepth}, true, true},
        {"ZENABLE 2, taken away, ZENABLE 1, given back, ZENABLE 1", true, {2, kNoDepth, 1, kDepth, 1}, true, false},
        {"ZENABLE 2, taken away, ZENABLE 0, given back, ZENABLE 0", true, {2, kNoDepth, 0, kDepth, 0}, false, false},
        {"ZENABLE 2, taken away and given back, ZENABLE 1", true, {2, kNoDepth, kDepth, 1}, true, false},
        {"made without one: ZENABLE 1, then one given", false, {1, kDepth}, true, false},
        {"made without one: ZENABLE 1, one given, ZENABLE 0", false, {1, kDepth, 0}, false, false},
        {"made without one: one given, ZENABLE 0", false, {kDepth, 0}, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        D3DContext* ctx = NewContext(k.made_with_depth);
        // TEXTUREPERSPECTIVE is set before every step, because W scaling shows in bit 31 only
        // while it is on.
        SetOneRenderState(ctx, rs::TexturePerspective, 1);
        for (std::uint32_t step : k.steps) {
            if (step == kDepth || step == kNoDepth) {
                // ddrval starts as E_INVALIDARG, so the ASSERT proves the call itself wrote
                // D3D_OK.
                D3DHAL_SETRENDERTARGETDATA data{Handle(ctx), Int(target), step == kDepth ? Int(depth) : nullptr, E_INVALIDARG};
                SetRenderTarget(&data);
                ASSERT_EQ(data.ddrval, D3D_OK);
            } else {
                SetOneRenderState(ctx, rs::ZEnable, step);
            }
        }
        // Validate sends the context's state to the chip, so engine_reg then reads what this
        // context produced.
        Validate(ctx);
        EXPECT_EQ(chip::engine_reg(0x32) >> 5 & 1, k.depth_test ? 1u : 0u);
        EXPECT_EQ(chip::engine_reg(0x32) >> 31, k.w_scaling ? 0u : 1u);
    }
}

// StageMode is set by hand before each call to see whether the setter clears it.
TEST_F(RenderStateTest, TextureHandleMarksOnlyAChange) {
    c->RenderFlags |= rflag::StageMode;
    SetOneRenderState(c, rs::TextureHandle, 0x5000);
    // Setting the handle 0x5000 on a fresh context marks all seven stage-0 bits and clears
    // StageMode.
    EXPECT_EQ(c->StageDirtyMask[0], 0x7Fu);
    EXPECT_EQ(c->RenderFlags & rflag::StageMode, 0u);
    ClearMarks(c);
    c->RenderFlags |= rflag::StageMode;
    SetOneRenderState(c, rs::TextureHandle, 0x5000);
    // The same handle again marks nothing but still clears StageMode.
    EXPECT_EQ(c->StageDirtyMask[0], 0u);
    EXPECT_EQ(c->RenderFlags & rflag::StageMode, 0u);
    SetOneRenderState(c, rs::TextureHandle, 0x6000);
    // Going from 0x5000 to 0x6000 marks only bit 0 and stores the handle in slot 0.
    EXPECT_EQ(c->StageDirtyMask[0], 0x1u);
    EXPECT_EQ(c->StageStates[0][0], 0x6000u);
}

TEST_F(RenderStateTest, FogEnableIsIgnoredWhileTheSchemeTurnsTableFogOff) {
    // FogTableFlag is global. While it is 0, FOGENABLE neither sets the Fog flag nor marks
    // anything.
    FogTableFlag = 0;
    SetOneRenderState(c, rs::FogEnable, 1);
    EXPECT_EQ(c->RenderFlags & rflag::Fog, 0u);
    EXPECT_EQ(c->DirtyBits, 0u);
    // This restores the global for later tests; the checks above are EXPECTs, so this line runs
    // even when they fail.
    FogTableFlag = 1;
}

TEST_F(RenderStateTest, PrivateFlagKnowsOnlyItsState) {
    SetPrivateRenderFlag(c, 0x1000, 1);
    EXPECT_TRUE(c->RenderFlags & rflag::Private1000);
    // Any other state number leaves Private1000 as it was, even with value 0.
    SetPrivateRenderFlag(c, 0x0FFF, 0);
    EXPECT_TRUE(c->RenderFlags & rflag::Private1000);
    SetPrivateRenderFlag(c, 0x1000, 0);
    EXPECT_FALSE(c->RenderFlags & rflag::Private1000);
}

// Runs execute buffers of (state, value) record pairs, 8 bytes each, from a system-memory surface
// against the context from RenderStateTest.
class ExecuteBufferTest : public RenderStateTest {
protected:
    static constexpr FLATPTR kBufferAt = 0x7A0000;
    DDRAWI_DDRAWSURFACE_LCL* buffer = nullptr;
    void SetUp() override {
        RenderStateTest::SetUp();
        buffer = Surface(DDSCAPS_SYSTEMMEMORY, 0, 0, kBufferAt);
        // This size is the bound that every record range is checked against.
        buffer->lpGbl->dwLinearSize = 256;
    }
    void Put(std::uint32_t offset, std::vector<std::uint32_t> words) {
        // The buffer's words are written through video memory at kBufferAt plus the byte offset.
        for (std::size_t i = 0; i < words.size(); ++i) chip::mmio_write32(vram + kBufferAt + offset + 4 * i, words[i]);
    }
    HRESULT Run(DWORD handle, DWORD offset, DWORD count) {
        // ddrval is preset to D3D_OK, so an error can only come from RenderState writing it. The
        // call must return HANDLED even then.
        D3DHAL_RENDERSTATEDATA data{handle, offset, count, Int(buffer), D3D_OK};
        EXPECT_EQ(RenderState(&data), DDHAL_DRIVER_HANDLED);
        return data.ddrval;
    }
};

// State 256+n sets (value 1) or clears (value 0) the override of state n, at bit n-1. 263 locks
// ZENABLE, at bit 6 of word 0. 290 locks FOGCOLOR, at bit 33, which is bit 1 of word 1. No
// override record reaches the setter.
TEST_F(ExecuteBufferTest, OverridesLockStatesAndNeverReachTheSetter) {
    Put(16, {
                263, 1,      // override on: state 7 (ZENABLE) locked
                7, 2,        // skipped
                19, 5,       // SRCBLEND
                0, 9,        // outside the override bits: skipped
                600, 1,      // likewise
                290, 1,      // override of state 34 (FOGCOLOR)
                34, 0xFF,    // skipped
                263, 0,      // override off
                9, 1,        // SHADEMODE
            });
    // Nine records from byte 16, so the last one ends at byte 88.
    EXPECT_EQ(Run(Handle(c), 16, 9), D3D_OK);
    // The locked ZENABLE 2 is skipped, and the later 263 0 unlocks only after it.
    EXPECT_EQ(c->z_enable, 1u);  // as the depth buffer of creation left it
    EXPECT_EQ(c->src_blend, 5u);
    EXPECT_EQ(c->fog_color, 0u);
    EXPECT_EQ(c->shade_mode, 1u);
    EXPECT_EQ(c->override_bits[0], 0u);
    EXPECT_EQ(c->override_bits[1], 1u << 1);  // bit 33: state 34
    // Only SRCBLEND marks. The skipped records, states 0 and 600, and SHADEMODE add nothing.
    EXPECT_EQ(c->DirtyBits, dirty::Blend);
}

TEST_F(ExecuteBufferTest, RecordsPastTheBufferAreRefusedWhole) {
    Put(240, {19, 5, 20, 6});
    // Starting at 248 with 2 records ends at 264, past the size of 256.
    EXPECT_EQ(Run(Handle(c), 240, 2), D3D_OK);  // 240 + 16 = 256: the last record ends at the end
    ClearMarks(c);
    c->src_blend = 2;
    EXPECT_EQ(Run(Handle(c), 248, 2), E_INVALIDARG);
    // 0x20000001 records of 8 bytes make 0x100000008, which wraps to 8 in 32 bits. It is still
    // refused.
    EXPECT_EQ(Run(Handle(c), 0, 0x20000001), E_INVALIDARG);  // a count whose bytes wrap 32 bits
    EXPECT_EQ(c->src_blend, 2u);
    // No record from either refused run was applied: src_blend keeps the 2 set by hand and
    // DirtyBits stays 0.
    EXPECT_EQ(c->DirtyBits, 0u);
    D3DHAL_RENDERSTATEDATA no_buffer{Handle(c), 0, 1, nullptr, D3D_OK};
    // A null buffer is refused with E_INVALIDARG.
    RenderState(&no_buffer);
    EXPECT_EQ(no_buffer.ddrval, E_INVALIDARG);
}

TEST_F(ExecuteBufferTest, UnknownContextsAreRefused) {
    // Handle 0 and a never-made handle both give D3DHAL_CONTEXT_BAD, while Run's EXPECT shows
    // RenderState still returns HANDLED.
    EXPECT_EQ(Run(0, 0, 1), D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(Run(0x777, 0, 1), D3DHAL_CONTEXT_BAD);
    D3DHAL_GETSTATEDATA get{0, 0, {}, D3D_OK};
    EXPECT_EQ(GetState(&get), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(get.ddrval, D3DHAL_CONTEXT_BAD);
    // The same request with a real handle succeeds.
    get.dwhContext = Handle(c);
    GetState(&get);
    EXPECT_EQ(get.ddrval, D3D_OK);
}

}  // namespace
