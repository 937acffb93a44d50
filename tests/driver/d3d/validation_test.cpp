// State validation: the packets a new context sends, the short and long forms, the target and
// clip, blend factors and the stage filters.
#include <bit>
#include <cmath>

#include "driver/d3d/validation_internal.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

class ValidationTest : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        Begin3D();
    }
    static std::vector<std::uint32_t> Words(const std::vector<chip::Command>& cmds) {
        std::vector<std::uint32_t> out;
        for (const chip::Command& c : cmds) {
            out.push_back(c.word);
            out.insert(out.end(), c.args.begin(), c.args.end());
        }
        return out;
    }
};

TEST_F(ValidationTest, FirstValidationOfANewContext) {
    D3DContext* c = NewContext();
    const std::vector<std::uint32_t> expected = {
        // The fog table of the linear depth range 0..1: entry i = trunc(0.5 + 255 (1 - i/32)).
        0xC0010000, 0x96090028, 0xE7EFF7FF, 0xC7CFD7DF, 0xA7AFB7BF, 0x878F979F, 0x68707880, 0x48505860, 0x28303840,
        0x08101820, 0x00000000,
        // Registers 0x1E-0x27: depth write, source blend one, bits 26, 30, 31; stage 0's combiner
        // passing diffuse.
        0xC0010000, 0x960A001E, 0xCC000010, 0, 0, 0, 0, 0, 0x00850405, 0, 0, 0,
        // Registers 0x30-0x36: stencil from zero states, depth test with ZFUNC 4, the 16-bit depth
        // buffer at 0x700000 (pitch 10), the target at 0x600000 (pitch 10), clip 639 x 479 with
        // dithering, cull field 01 and alpha function 7.
        0x96070030, 0, 0x1FF00007, 0x80000023, 0x14000E00, 0x000C000A, 0, 0x751DF27F,
        0x96010039, 0};
    EXPECT_EQ(Words(Validate(c)), expected);
    EXPECT_EQ(c->RegisterDirtyBits, 0u);
    EXPECT_EQ(c->last_target_address, vram + kTargetAt);
    // Without textures the stages' other marks stay pending.
    EXPECT_EQ(c->DirtyBits, 0u);
    EXPECT_EQ(c->StageDirtyMask[0], 0x1F707Eu);
    EXPECT_EQ(c->StageDirtyMask[1], 0x1F707Eu);
    // The chip's register file holds what was sent.
    EXPECT_EQ(chip::engine_reg(0x36), 0x751DF27Fu);
    EXPECT_EQ(chip::engine_reg(0x28), 0xE7EFF7FFu);
    // Nothing changed: nothing is sent.
    EXPECT_TRUE(Validate(c).empty());
    ClearMarks(c);
    EXPECT_TRUE(Validate(c).empty());
}

TEST_F(ValidationTest, ChangingOnlyShadeModeSendsTheLongForm) {
    D3DContext* c = NewContext();
    Validate(c);
    ClearMarks(c);
    SetOneRenderState(c, D3DRENDERSTATE_SHADEMODE, 1);
    const std::vector<chip::Command> cmds = Validate(c);
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].word, 0xC0010000u);
    EXPECT_EQ(cmds[1].word, 0x960A001Eu);
    EXPECT_EQ(cmds[1].args[0], 0xDC000010u);  // flat shading: bit 28
    EXPECT_EQ(cmds[2].word, 0x96070030u);
}

TEST_F(ValidationTest, ExactlyRegisters1EThrough27TakeTheShortForm) {
    D3DContext* c = NewContext();
    struct FormCase {
        std::uint32_t marks;
        std::vector<std::uint32_t> headers;
    } cases[] = {
        {0x3FF, {0x960A001E}},
        {0x1FF, {0xC0010000, 0x960A001E, 0x96070030}},
        {0x3FF | 1u << 11, {0xC0010000, 0x960A001E, 0x96070030}},
        {1u << 20, {0xC0010000, 0x960A001E, 0x96070030, 0x96010039}},
        {0, {}},
    };
    for (const FormCase& k : cases) {
        SCOPED_TRACE(k.marks);
        chip::clear_commands();
        c->RegisterDirtyBits = k.marks;
        SendRegisters(c);
        CmdBufKick(sd);
        std::vector<std::uint32_t> headers;
        for (const chip::Command& cmd : BufferCommands()) headers.push_back(cmd.word);
        EXPECT_EQ(headers, k.headers);
        EXPECT_EQ(c->RegisterDirtyBits, 0u);
    }
}

TEST_F(ValidationTest, ViewportIsKeptInsideTheTarget) {
    struct ViewportCase {
        std::uint32_t x, y, w, h, af;
        std::uint32_t left, top, right, bottom;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 639, 479},            // no viewport given: the whole target
        {0, 0, 640, 480, 0, 0, 0, 639, 479},
        {0, 0, 640, 480, 0x20000, 0, 1, 638, 479},  // clip-rectangle rule
        {0, 0, 640, 480, 0x1000, 1, 0, 639, 479},
        {10, 20, 100, 50, 0, 10, 20, 109, 69},
        {600, 400, 40, 80, 0, 600, 400, 639, 479},
        {600, 400, 41, 81, 0, 600, 400, 639, 479},  // one past the edge
        {600, 400, 100, 100, 0, 600, 400, 639, 479},
        {700, 500, 10, 10, 0, 639, 479, 639, 479},
        {0x7FFFFFFF, 0, 0xFFFFFFFF, 5, 0, 639, 0, 639, 4},
        // A viewport with one side 0 is empty (right = X - 1 or bottom = Y - 1): nothing is drawn,
        // left above right and top above bottom, never a wrapped wide clip.
        {0, 0, 0, 100, 0, 1, 1, 0, 0},
        {0, 0, 100, 0, 0, 1, 1, 0, 0},
        {10, 20, 0, 100, 0, 1, 1, 0, 0},
        {10, 20, 100, 0, 0x20000, 1, 1, 0, 0},
    };
    for (const ViewportCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " " << k.w << "x" << k.h);
        sdd::AppCompatFlags.put(sd, 0);
        D3DContext* c = NewContext();
        sdd::AppCompatFlags.put(sd, k.af);
        c->viewport[0] = k.x;
        c->viewport[1] = k.y;
        c->viewport[2] = k.w;
        c->viewport[3] = k.h;
        Validate(c);
        EXPECT_EQ(chip::engine_reg(0x35) & 0xFFFFFF, k.left | k.top << 12);
        EXPECT_EQ(chip::engine_reg(0x36) & 0xFFF7FF, k.right | k.bottom << 12);
    }
}

TEST_F(ValidationTest, ThirtyTwoBitTargetAndOversampledBuffer) {
    DDRAWI_DDRAWSURFACE_LCL* t32 = Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 100, 60, 0x500000, &px3::Rgb32);
    DWORD h = 0;
    ASSERT_EQ(Create(&h, t32, nullptr), D3D_OK);
    Validate(Ctx(h));
    // 100 pixels round up to 128 at 32 bits: 512 bytes, 4 units of 128; offset 0x500000 / 2048.
    EXPECT_EQ(chip::engine_reg(0x34), 0x80000000u | 0xA00u << 8 | 4);
    EXPECT_EQ(chip::engine_reg(0x36) & 0xFFF7FF, 99u | 59u << 12);

    // With the oversampled buffer in use and ANTIALIAS on: the buffer's address, factor 4, the
    // clip scaled by the vertical scale.
    D3DContext* c = NewContext();
    SetOneRenderState(c, rs::Antialias, 1);
    UseOversampledBuffer(c, 4);
    ASSERT_EQ(sdd::AntiAliasScaleY.get(sd), 4.0f);
    const std::uint32_t buffer = sdd::AntiAliasBuffer.get(sd) - vram;
    c->viewport[0] = 10;
    c->viewport[1] = 10;
    c->viewport[2] = 20;
    c->viewport[3] = 20;
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x34), 2u << 29 | buffer / 2048 << 8 | 10);
    EXPECT_EQ(chip::engine_reg(0x35) & 0xFFFFFF, 10u | 40u << 12);
    EXPECT_EQ(chip::engine_reg(0x36) & 0xFFF7FF, 29u | 119u << 12);
    SetOneRenderState(c, rs::Antialias, 0);
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x34) >> 29 & 3, 0u);
}

// Register 0x33: offset in 2 KB units; pitch in bits 25-30, in 64-pixel units for 16-bit depth and
// 32-pixel units (bit 31 set) for 24- and 32-bit depth; bits 14-31 zero at other depths.
TEST_F(ValidationTest, DepthBufferRegisterByDepth) {
    struct DepthCase {
        DWORD bits, width;
        std::uint32_t pitch, bit31;
    } cases[] = {
        {16, 640, 10, 0}, {16, 100, 2, 0}, {16, 64, 1, 0},  {24, 640, 20, 1}, {24, 100, 4, 1},
        {24, 32, 1, 1},   {32, 33, 2, 1},  {32, 32, 1, 1},  {32, 800, 25, 1}, {8, 640, 0, 0},
    };
    for (const DepthCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bits << "-bit depth, " << k.width << " wide");
        const DDPIXELFORMAT pf = px::Z(k.bits);
        DDRAWI_DDRAWSURFACE_LCL* z = Surface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, k.width, 480, kDepthAt, &pf);
        DWORD h = 0;
        ASSERT_EQ(Create(&h, target, z), D3D_OK);
        Validate(Ctx(h));
        EXPECT_EQ(chip::engine_reg(0x33), 0x700000u / 2048 | k.pitch << 25 | k.bit31 << 31);
    }
}

// Register 0x31 from the stencil states: function - 1, bit 3 enabled, STENCILMASK in 4-11,
// STENCILWRITEMASK in 12-19, the operations - 1 in 20-22, 23-25, 26-28; STENCILREF in register 0x32
// bits 16-23. Once enabled, switching it off leaves always-pass with both masks 0xFF and keep.
TEST_F(ValidationTest, StencilRegisterFields) {
    struct StencilCase {
        const char* what;
        std::uint32_t enable, fail, zfail, pass, func, ref, mask, write_mask;
        std::uint32_t reg31;
    } cases[] = {
        {"never enabled", 0, 2, 3, 4, 5, 0x40, 0x12, 0x34, 4 | 0x12 << 4 | 0x34 << 12 | 1 << 20 | 2 << 23 | 3 << 26},
        {"enabled", 1, 2, 3, 4, 5, 0x40, 0x12, 0x34, 4 | 8 | 0x12 << 4 | 0x34 << 12 | 1 << 20 | 2 << 23 | 3 << 26},
        {"masks kept to 8 bits", 1, 8, 1, 6, 8, 0x7F, 0x1AB, 0x2CD, 7 | 8 | 0xAB << 4 | 0xCD << 12 | 7 << 20 | 0 << 23 | 5 << 26},
        {"switched off after use", 0, 2, 3, 4, 5, 0x40, 0x12, 0x34, 7 | 8 | 0xFF << 4 | 0xFF << 12},
    };
    D3DContext* c = NewContext();
    for (const StencilCase& k : cases) {
        SCOPED_TRACE(k.what);
        const std::uint32_t values[] = {k.fail, k.zfail, k.pass, k.func, k.ref, k.mask, k.write_mask};
        for (std::uint32_t i = 0; i < 7; ++i) SetOneRenderState(c, rs::StencilFail + i, values[i]);
        SetOneRenderState(c, rs::StencilEnable, k.enable);
        Validate(c);
        EXPECT_EQ(chip::engine_reg(0x31), k.reg31);
        EXPECT_EQ(chip::engine_reg(0x32) >> 16 & 0xFF, k.ref);
    }
}

// Stencil needs a depth buffer: without one register 0x31 tests and writes nothing (bit 3 clear,
// the other fields from the states); the latch of a context that used stencil on its depth buffer
// resumes when a depth buffer is back. States: fail 2, zfail 3, pass 4, function 5, masks 0x12
// and 0x34.
TEST_F(ValidationTest, StencilFollowsTheDepthBuffer) {
    constexpr std::uint32_t kFromStates = 4 | 0x12 << 4 | 0x34 << 12 | 1 << 20 | 2 << 23 | 3 << 26;
    constexpr std::uint32_t kAlwaysKeep = 7 | 8 | 0xFF << 4 | 0xFF << 12;
    enum Step { kOn, kOff, kNoDepth, kDepth };
    struct Case {
        const char* what;
        std::vector<Step> steps;  // each followed by a validation
        std::uint32_t reg31;
    };
    const Case cases[] = {
        {"enabled", {kOn}, kFromStates | 8},
        {"enabled, the depth buffer taken away", {kOn, kNoDepth}, kFromStates},
        {"used and switched off, the depth buffer taken away", {kOn, kOff, kNoDepth}, kFromStates},
        {"enabled without a depth buffer", {kNoDepth, kOn}, kFromStates},
        {"enabled, the depth buffer taken away and given back", {kOn, kNoDepth, kDepth}, kFromStates | 8},
        {"used and switched off, the depth buffer taken away and given back", {kOn, kOff, kNoDepth, kDepth}, kAlwaysKeep},
        {"enabled without a depth buffer, then one given", {kNoDepth, kOn, kDepth}, kFromStates | 8},
        {"switched on and off without a depth buffer, then one given", {kNoDepth, kOn, kOff, kDepth}, kFromStates},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        D3DContext* c = NewContext();
        const std::uint32_t values[] = {2, 3, 4, 5, 0x40, 0x12, 0x34};
        for (std::uint32_t i = 0; i < 7; ++i) SetOneRenderState(c, rs::StencilFail + i, values[i]);
        Validate(c);
        for (Step step : k.steps) {
            if (step == kOn || step == kOff) {
                SetOneRenderState(c, rs::StencilEnable, step == kOn);
            } else {
                D3DHAL_SETRENDERTARGETDATA data{Handle(c), Int(target), step == kDepth ? Int(depth) : nullptr, E_INVALIDARG};
                SetRenderTarget(&data);
                ASSERT_EQ(data.ddrval, D3D_OK);
            }
            Validate(c);
        }
        EXPECT_EQ(chip::engine_reg(0x31), k.reg31);
        EXPECT_EQ(chip::engine_reg(0x32) >> 16 & 0xFF, 0x40u);
    }
}

TEST_F(ValidationTest, BlendFactorCodes) {
    DDRAWI_DDRAWSURFACE_LCL* t32 = Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 64, 64, 0x500000, &px3::Rgb32);
    struct BlendCase {
        std::uint32_t src, dst;
        bool target32, blending;
        std::uint32_t src_code, dst_code;
    } cases[] = {
        {5, 6, false, true, 4, 5},    // source alpha, inverse source alpha
        {2, 7, false, true, 1, 1},    // destination alpha reads as one on a 16-bit target
        {2, 7, true, true, 1, 6},
        {8, 8, false, true, 0, 0},    // inverse destination alpha reads as zero
        {8, 8, true, true, 7, 7},
        {7, 1, false, true, 1, 0},
        {12, 1, false, true, 4, 5},   // both source alpha
        {2, 12, true, true, 4, 5},
        {13, 2, false, true, 5, 4},   // both inverse source alpha
        {9, 10, true, true, 2, 1},    // destination colour as a source takes (value + 1) mod 8
        {10, 9, true, true, 3, 0},
        {3, 4, false, true, 2, 3},
        {11, 2, true, true, 2, 1},
        {5, 6, false, false, 1, 0},   // without blending: one, zero
    };
    for (const BlendCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.src << "/" << k.dst << (k.target32 ? " 32" : " 16"));
        DWORD h = 0;
        ASSERT_EQ(Create(&h, k.target32 ? t32 : target, depth), D3D_OK);
        D3DContext* c = Ctx(h);
        SetOneRenderState(c, rs::AlphaBlendEnable, k.blending);
        SetOneRenderState(c, rs::SrcBlend, k.src);
        SetOneRenderState(c, rs::DestBlend, k.dst);
        Validate(c);
        EXPECT_EQ(chip::engine_reg(0x1E) & 0x77, k.src_code << 4 | k.dst_code);
    }
}

// Register 0x30: FOGENABLE sets bit 28 (option NF clears it) and, with FOGTABLEMODE 0 (vertex fog),
// bit 29; a table mode clears bit 29; without FOGENABLE both are clear. Bits 0-23: FOGCOLOR.
TEST_F(ValidationTest, FogRegisterFollowsFogEnableAndTableMode) {
    D3DContext* c = NewContext();
    SetOneRenderState(c, rs::FogColor, 0x00123456);
    struct Case {
        std::uint32_t enable, mode;
        bool nf;
        std::uint32_t bits;  // 28 and 29
    };
    for (const Case& k : {Case{1, 0, false, 3}, Case{1, 1, false, 1}, Case{1, 3, false, 1}, Case{0, 0, false, 0},
                          Case{0, 1, false, 0}, Case{1, 0, true, 2}, Case{1, 1, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "FOGENABLE " << k.enable << " FOGTABLEMODE " << k.mode << " NF " << k.nf);
        SetOptions(k.nf ? opt::NF : 0, k.nf ? 0 : opt::NF);
        SetOneRenderState(c, rs::FogEnable, k.enable);
        SetOneRenderState(c, rs::FogTableMode, k.mode);
        c->DirtyBits |= dirty::Fog;
        Validate(c);
        EXPECT_EQ(chip::engine_reg(0x30) >> 28 & 3, k.bits);
        EXPECT_EQ(chip::engine_reg(0x30) & 0xFFFFFF, 0x123456u);
    }
}

// Stage 0 textured, then one stage state changed at a time.
class StageValidationTest : public ValidationTest {
protected:
    D3DContext* c = nullptr;
    HalTexture* Textured(DWORD w, DWORD h, const DDPIXELFORMAT* pf, DWORD caps = 0) {
        c = NewContext();
        HalTexture* t = NewTexture(c, w, h, pf, caps);
        Bind(c, 0, t);
        c->RenderFlags |= rflag::StageMode;
        Validate(c);
        return t;
    }
    std::uint32_t unit0() { return Reg(c, reg3d::Unit0); }
    void SetStage(int state, std::uint32_t value) {
        c->StageStates[0][state] = value;
        c->StageDirtyMask[0] |= 1u << state;
    }
    // Stage 0 with a 64x64 mip-mapped texture of 7 levels, filtered trilinear: what trilinear by
    // two units asks for. Not validated yet.
    HalTexture* TrilinearMipMapped() {
        HalTexture* t = Textured(64, 64, &px::Rgb565, DDSCAPS_MIPMAP);
        t->surface->lpSurfMore->dwMipMapCount = 7;
        t->flags &= ~texflag::Prepared;
        c->StageDirtyMask[0] |= 1;
        SetStage(tss::MinFilter, 2);
        SetStage(tss::MipFilter, 3);
        return t;
    }
    // Trilinear by two units as the chip has it: both units (bit 24), stage 0 textured (25) and
    // bit 28, not stage 1 (26); unit 1 samples stage 0's texture; unit 0 filters 1 with mip-mapping.
    void ExpectDualTrilinear() {
        EXPECT_EQ(c->texture_unit_mode, 1u);
        EXPECT_EQ(chip::engine_reg(0x27) & 0x17000000, 0x13000000u);
        EXPECT_EQ(chip::engine_reg(0x23), chip::engine_reg(0x22));
        EXPECT_EQ(chip::engine_reg(0x20) & 7, 5u);
    }
};

TEST_F(StageValidationTest, FilterFollowsTheTextureSize) {
    struct FilterCase {
        DWORD w, h;
        std::uint32_t mag, min, af, af2;
        std::uint32_t filter;
    } cases[] = {
        {16, 16, 1, 2, 0, 0, 0},       // small: the magnification filter
        {32, 16, 1, 2, 0, 0, 1},       // wider than 16: the minification filter
        {16, 32, 1, 2, 0, 0, 1},
        {16, 16, 2, 1, 0, 0, 1},
        {32, 32, 2, 1, 0, 0, 0},
        {32, 32, 2, 1, 0x8000, 0, 1},  // the larger of the two
        {16, 16, 1, 1, 0, 0x8, 1},     // point becomes bilinear
        {32, 32, 1, 0, 0, 0, 0},       // a filter value below 1 counts as 1 (point)
        {32, 32, 1, 5, 0, 0, 1},       // above 2 counts as 2
    };
    for (const FilterCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " mag " << k.mag << " min " << k.min);
        sdd::AppCompatFlags.put(sd, 0);
        sdd::AppCompatFlags2.put(sd, 0);
        Textured(k.w, k.h, &px::Rgb565);
        sdd::AppCompatFlags.put(sd, k.af);
        sdd::AppCompatFlags2.put(sd, k.af2);
        SetStage(tss::MagFilter, k.mag);
        SetStage(tss::MinFilter, k.min);
        Validate(c);
        EXPECT_EQ(unit0() & 7, k.filter);
    }
}

// Register 0x36 bit 11: with AppCompatFlags 0x200000 and a two-unit trilinear stage 0 texture;
// else with the depth test on, MIPFILTER 3 with MINFILTER 1, or both filters at most 1 and either
// W scaling on with ZFUNC 7 or a stage 0 texture of at most 16 x 16; with the depth test off,
// when no stage is textured. AppCompatFlags 0x20000000 clears it.
TEST_F(StageValidationTest, RenderingModeBit) {
    struct ModeCase {
        const char* what;
        DWORD w, h;  // 0: no texture
        std::uint32_t z_enable, z_func, mag, min, mip, af;
        bool two_unit, bit11;
    } cases[] = {
        {"W scaling, ZFUNC 7", 64, 64, 2, 7, 1, 1, 1, 0, false, true},
        {"Z buffer (W scaling off), ZFUNC 7", 64, 64, 1, 7, 1, 1, 1, 0, false, false},
        {"W scaling, ZFUNC 4", 64, 64, 2, 4, 1, 1, 1, 0, false, false},
        {"W scaling, ZFUNC 7, MAGFILTER 2", 64, 64, 2, 7, 2, 1, 1, 0, false, false},
        {"16 x 16 texture", 16, 16, 1, 4, 1, 1, 1, 0, false, true},
        {"32 x 16 texture", 32, 16, 1, 4, 1, 1, 1, 0, false, false},
        {"16 x 32 texture", 16, 32, 1, 4, 1, 1, 1, 0, false, false},
        {"16 x 16 texture, MINFILTER 2", 16, 16, 1, 4, 1, 2, 1, 0, false, false},
        {"MIPFILTER 3 with MINFILTER 1", 64, 64, 1, 4, 2, 1, 3, 0, false, true},
        {"MIPFILTER 3 with MINFILTER 2", 16, 16, 1, 4, 1, 2, 3, 0, false, false},
        {"AppCompatFlags 0x200000, two-unit texture", 64, 64, 1, 4, 2, 2, 1, 0x200000, true, true},
        {"AppCompatFlags 0x200000, one-unit texture", 64, 64, 1, 4, 2, 2, 1, 0x200000, false, false},
        {"AppCompatFlags 0x20000000", 16, 16, 1, 4, 1, 1, 1, 0x20000000, false, false},
        {"depth test off, no texture", 0, 0, 0, 4, 2, 2, 1, 0, false, true},
        {"depth test off, textured", 64, 64, 0, 4, 1, 1, 1, 0, false, false},
    };
    for (const ModeCase& k : cases) {
        SCOPED_TRACE(k.what);
        sdd::AppCompatFlags.put(sd, 0);
        if (k.w) Textured(k.w, k.h, &px::Rgb565)->two_unit_trilinear = k.two_unit ? 1 : 0;
        else c = NewContext();
        sdd::AppCompatFlags.put(sd, k.af);
        SetOneRenderState(c, rs::TexturePerspective, 1);
        SetOneRenderState(c, rs::ZEnable, 1);  // from 1, so that every value is a change
        SetOneRenderState(c, rs::ZEnable, k.z_enable);
        SetOneRenderState(c, D3DRENDERSTATE_ZFUNC, k.z_func);
        SetStage(tss::MagFilter, k.mag);
        SetStage(tss::MinFilter, k.min);
        SetStage(tss::MipFilter, k.mip);
        c->DirtyBits |= dirty::DepthControl;
        Validate(c);
        EXPECT_EQ((chip::engine_reg(0x36) >> 11) & 1, k.bit11 ? 1u : 0u);
    }
}

TEST_F(StageValidationTest, MipFiltersOfAMipMap) {
    HalTexture* t = Textured(64, 64, &px::Rgb565, DDSCAPS_MIPMAP);
    t->surface->lpSurfMore->dwMipMapCount = 7;
    t->flags &= ~texflag::Prepared;
    c->StageDirtyMask[0] |= 1;
    Validate(c);
    ASSERT_EQ(t->level_count, 7u);
    ASSERT_EQ(t->automatic_mips, 0u);
    // Trilinear: by both texture units, stage 1 sampling stage 0's texture. Register 0x20 turns
    // bilinear with mip-mapping and keeps stage 0's addressing (U clamp 1, V mirror 2), LOD bias
    // (1.0: 16) and last level (6); register 0x21 is its own value (0 while stage 1 has no
    // texture) with bit 1 cleared and 0xE00005 set, none of register 0x20's fields.
    SetStage(tss::AddressU, 3);
    SetStage(tss::AddressV, 2);
    SetStage(tss::MipMapLodBias, std::bit_cast<std::uint32_t>(1.0f));
    SetStage(tss::MinFilter, 2);
    SetStage(tss::MipFilter, 3);
    Validate(c);
    EXPECT_EQ(c->texture_unit_mode, 1u);
    EXPECT_EQ(chip::engine_reg(0x20) & 0xFFFFF, 5u | 16u << 3 | 6u << 12 | 1u << 16 | 2u << 18);
    EXPECT_EQ(chip::engine_reg(0x27) & 0x11000000, 0x11000000u);
    EXPECT_EQ(chip::engine_reg(0x23), chip::engine_reg(0x22));
    EXPECT_EQ(chip::engine_reg(0x21), 0xE00005u);
    EXPECT_EQ(chip::engine_reg(0x25) & ~0xFC87EAE0u, 0x872A00u & ~0xFC87EAE0u);
    // Linear between mip levels: one unit again.
    SetStage(tss::MipFilter, 2);
    Validate(c);
    EXPECT_EQ(c->texture_unit_mode, 0u);
    EXPECT_EQ(unit0() & 7, 4u | 1u);
    EXPECT_EQ(chip::engine_reg(0x27) & 0x11000000, 0u);
    EXPECT_EQ(chip::engine_reg(0x21), 0u);
    SetStage(tss::MipFilter, 1);
    Validate(c);
    EXPECT_EQ(unit0() & 7, 1u);
    // Trilinear on one unit when the rule withholds the second.
    sdd::AppCompatFlags.put(sd, 0x10000);
    SetStage(tss::MipFilter, 3);
    Validate(c);
    EXPECT_EQ(c->texture_unit_mode, 0u);
    EXPECT_EQ(unit0() & 7, 4u | 3u);
    sdd::AppCompatFlags2.put(sd, 0x2);
    SetStage(tss::MipFilter, 3);
    Validate(c);
    EXPECT_EQ(unit0() & 7, 3u);  // mip-mapping withheld
}

TEST_F(StageValidationTest, LodBiasIsLimitedAndTruncated) {
    Textured(32, 32, &px::Rgb565);
    struct BiasCase {
        float stage, pacing, db;
        std::uint32_t field;
    } cases[] = {
        {20.0f, 0, 0, 0xFF},      {15.9375f, 0, 0, 0xFF},  {15.875f, 0, 0, 0xFE},  {15.9f, 0, 0, 0xFE},
        {-0.5f, 0, 0, 0x1F8},     {-15.875f, 0, 0, 0x102}, {-15.9375f, 0, 0, 0x101}, {-20.0f, 0, 0, 0x101},
        {0.09f, 0, 0, 0x1},       {-0.09f, 0, 0, 0x1FF},   {0.05f, 0, 0, 0},
        {1.0f, 1.0f, 0, 0x20},    {0.5f, 0, 0.25f, 0xC},   {std::nanf(""), 0, 0, 0},
    };
    for (const BiasCase& k : cases) {
        SCOPED_TRACE(k.stage);
        c->head.pacing_lod_bias = k.pacing;
        sdd::Db.put(sd, k.db);
        SetStage(tss::MipMapLodBias, FloatBits(k.stage));
        Validate(c);
        EXPECT_EQ(unit0() >> 3 & 0x1FF, k.field);
    }
}

TEST_F(StageValidationTest, LastMipLevelUsed) {
    HalTexture* t = Textured(64, 64, &px::Rgb565, DDSCAPS_MIPMAP);
    t->level_count = 7;
    struct LevelCase {
        std::uint32_t max, last;
    } cases[] = {{0, 6}, {8, 6}, {7, 6}, {3, 2}, {1, 0}};
    for (const LevelCase& k : cases) {
        SCOPED_TRACE(k.max);
        SetStage(tss::MaxMipLevel, k.max);
        Validate(c);
        EXPECT_EQ(unit0() >> 12 & 0xF, k.last);
    }
}

TEST_F(StageValidationTest, AddressingCodes) {
    Textured(32, 32, &px::Rgb565);
    SetStage(tss::AddressU, 3);  // clamp
    SetStage(tss::AddressV, 2);  // mirror
    Validate(c);
    EXPECT_EQ(unit0() >> 16 & 0xF, 1u | 2u << 2);
    SetStage(tss::AddressU, 4);  // border
    SetStage(tss::AddressV, 1);  // wrap
    Validate(c);
    EXPECT_EQ(unit0() >> 16 & 0xF, 2u);
}

TEST_F(StageValidationTest, BindingWritesAddressAndDescriptor) {
    HalTexture* t = Textured(64, 32, &px::Rgb565);
    const std::uint32_t offset = t->surface->lpGbl->fpVidMem - vram;
    EXPECT_EQ(chip::engine_reg(0x22), offset | 2);
    EXPECT_EQ(chip::engine_reg(0x27) & 0xFFF, 6u | 5u << 4 | 6u << 8);
    EXPECT_TRUE(chip::engine_reg(0x27) & (1u << 25));
    EXPECT_FALSE(chip::engine_reg(0x27) & (1u << 31));
    // The surface moves: its new address is sent without a new binding.
    t->surface->lpGbl->fpVidMem += 0x8000;
    c->DirtyBits |= dirty::Blend;
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x22), (offset + 0x8000) | 2);
}

// Stage 0 keyed, with alpha sources and operand modifiers in register 0x20, goes trilinear by two
// units: register 0x21 keeps its own value with bit 1 cleared and gets 0xE00005, so neither stage
// 0's key nor its sources or modifiers reach unit 1.
TEST_F(StageValidationTest, DualTextureLeavesStageZerosKeyAndModifiersOutOfUnitOne) {
    HalTexture* t = Textured(64, 64, &px::Rgb565, DDSCAPS_MIPMAP);
    t->surface->lpSurfMore->dwMipMapCount = 7;
    t->surface->dwFlags |= DDRAWISURF_HASCKEYSRCBLT;
    t->surface->ddckCKSrcBlt = {0xF81F, 0xF81F};
    t->flags &= ~texflag::Prepared;
    c->StageDirtyMask[0] |= 1;
    SetOneRenderState(c, rs::ColorKeyEnable, 1);
    // Colour: blend diffuse alpha (alpha source 1, bits 22-23) of the texture with alpha replicated
    // (bit 24) and the complemented diffuse colour (bit 27). Alpha: blend factor alpha (alpha
    // source 2, bits 28-29) of the complemented texture (bit 30) and diffuse (bit 31).
    SetStage(tss::ColorOp, 12);
    SetStage(tss::ColorArg1, D3DTA_TEXTURE | ta::AlphaReplicate);
    SetStage(tss::ColorArg2, D3DTA_DIFFUSE | ta::Complement);
    SetStage(tss::AlphaOp, 14);
    SetStage(tss::AlphaArg1, D3DTA_TEXTURE | ta::Complement);
    SetStage(tss::AlphaArg2, D3DTA_DIFFUSE | ta::Complement);
    SetStage(tss::MinFilter, 2);
    SetStage(tss::MipFilter, 3);
    Validate(c);
    ASSERT_EQ(c->texture_unit_mode, 1u);
    const std::uint32_t stage0 = 1u << 20 | 1u << 22 | 1u << 24 | 1u << 27 | 2u << 28 | 1u << 30 | 1u << 31;
    EXPECT_EQ(chip::engine_reg(0x20) & 0xFFD00000, stage0);
    EXPECT_EQ(chip::engine_reg(0x20) & 7, 5u);
    EXPECT_EQ(chip::engine_reg(0x21), 0xE00005u);
}

// Trilinear by two units only while the context has fewer than 10 textures.
TEST_F(StageValidationTest, DualTextureOnlyWithFewerThanTenTextures) {
    for (std::uint32_t count : {9u, 10u}) {
        SCOPED_TRACE(count);
        HalTexture* t = Textured(64, 64, &px::Rgb565, DDSCAPS_MIPMAP);
        t->surface->lpSurfMore->dwMipMapCount = 7;
        t->flags &= ~texflag::Prepared;
        c->StageDirtyMask[0] |= 1;
        while (c->texture_count < count) NewTexture(c, 8, 8, &px::Rgb565);
        ASSERT_EQ(c->texture_count, count);
        SetStage(tss::MinFilter, 2);
        SetStage(tss::MipFilter, 3);
        Validate(c);
        EXPECT_EQ(c->texture_unit_mode, count < 10 ? 1u : 0u);
        EXPECT_EQ(chip::engine_reg(0x27) & 0x11000000, count < 10 ? 0x11000000u : 0u);
        EXPECT_EQ(chip::engine_reg(0x20) & 7, count < 10 ? 5u : 7u);
    }
}

// Trilinear by two units asks unit 0 to filter trilinear (register 0x20 bits 0-1 = 3) between the
// levels of a mip-map. A 64 x 64 texture that is no mip-map but gets automatic mip levels has
// mip-mapping in unit 0 (bit 2) with MIPFILTER 3, yet filters bilinear (1): it stays on one unit.
TEST_F(StageValidationTest, DualTextureOnlyWhenUnitZeroFiltersTrilinear) {
    struct Case {
        const char* what;
        DWORD caps;
        std::uint32_t automatic, mode, unit0;
    };
    for (const Case& k : {Case{"a mip-map", DDSCAPS_MIPMAP, 0, 1, 4 | 1}, Case{"automatic mip levels", 0, 1, 0, 4 | 1}}) {
        SCOPED_TRACE(k.what);
        HalTexture* t = Textured(64, 64, &px::Rgb565, k.caps);
        t->surface->lpSurfMore->dwMipMapCount = k.caps ? 7 : 0;
        t->flags &= ~texflag::Prepared;
        c->StageDirtyMask[0] |= 1;
        SetStage(tss::MinFilter, 2);
        SetStage(tss::MipFilter, 3);
        Validate(c);
        ASSERT_EQ(t->automatic_mips, k.automatic);
        ASSERT_EQ(t->two_unit_trilinear, 1u);
        EXPECT_EQ(c->texture_unit_mode, k.mode);
        EXPECT_EQ(chip::engine_reg(0x27) & 0x11000000, k.mode ? 0x11000000u : 0u);
        EXPECT_EQ(chip::engine_reg(0x20) & 7, k.unit0);
    }
}

// With AppCompatFlags 0x4000, stage 0's key bit 20 is dropped when its texture has flag 0x04 and
// ALPHAARG1 or ALPHAARG2 takes the texture.
TEST_F(StageValidationTest, KeyBitDroppedUnderTheAlphaArgumentRule) {
    struct KeyCase {
        const char* what;
        std::uint32_t af, arg1, arg2, flags;
        bool bit20;
    } cases[] = {
        {"ALPHAARG1 texture", 0x4000, D3DTA_TEXTURE, D3DTA_DIFFUSE, texflag::KeyCompare, false},
        {"ALPHAARG2 texture", 0x4000, D3DTA_DIFFUSE, D3DTA_TEXTURE, texflag::KeyCompare, false},
        {"ALPHAARG2 texture, complemented", 0x4000, D3DTA_CURRENT, D3DTA_TEXTURE | ta::Complement, texflag::KeyCompare, false},
        {"no texture argument", 0x4000, D3DTA_DIFFUSE, D3DTA_CURRENT, texflag::KeyCompare, true},
        {"without the rule", 0, D3DTA_TEXTURE, D3DTA_TEXTURE, texflag::KeyCompare, true},
        {"a key without flag 0x04", 0x4000, D3DTA_TEXTURE, D3DTA_TEXTURE, texflag::KeyValue, true},
    };
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.what);
        sdd::AppCompatFlags.put(sd, 0);
        HalTexture* t = Textured(32, 32, &px::Rgb565);
        SetOneRenderState(c, rs::ColorKeyEnable, 1);
        SetStage(tss::AlphaOp, 2);
        SetStage(tss::AlphaArg1, k.arg1);
        SetStage(tss::AlphaArg2, k.arg2);
        t->flags = (t->flags & ~texflag::Keyed) | k.flags;
        t->colour_key = 0xF81F;
        sdd::AppCompatFlags.put(sd, k.af);
        Validate(c);
        EXPECT_EQ(chip::engine_reg(0x20) >> 20 & 1, k.bit20 ? 1u : 0u);
    }
}

}  // namespace

namespace {

// Stage 1 drew a trilinear mip-map with its own addressing, then lost its texture; stage 0 then
// goes trilinear by two units. Register 0x21 keeps what stage 1 left (addressing, last level,
// mip-mapping) with bit 1 of its filter cleared and 0xE00005 set.
TEST_F(StageValidationTest, DualTextureKeepsUnitOnesOwnValueWithoutBitOne) {
    HalTexture* t = Textured(64, 64, &px::Rgb565, DDSCAPS_MIPMAP);
    t->surface->lpSurfMore->dwMipMapCount = 7;
    t->flags &= ~texflag::Prepared;
    c->StageDirtyMask[0] |= 1;
    HalTexture* t1 = NewTexture(c, 32, 32, &px::Rgb565, DDSCAPS_MIPMAP);
    t1->surface->lpSurfMore->dwMipMapCount = 6;
    Bind(c, 1, t1);
    const std::pair<int, std::uint32_t> stage1[] = {
        {tss::AddressU, 3}, {tss::AddressV, 2}, {tss::MinFilter, 2}, {tss::MipFilter, 3}};
    for (auto [state, value] : stage1) {
        c->StageStates[1][state] = value;
        c->StageDirtyMask[1] |= 1u << state;
    }
    Validate(c);
    // Stage 1: trilinear (3) with mip-mapping (bit 2), last level 5, U clamp (1), V mirror (2).
    const std::uint32_t left = 3u | 1u << 2 | 5u << 12 | 1u << 16 | 2u << 18;
    ASSERT_EQ(chip::engine_reg(0x21) & 0xFFFFF, left);
    Bind(c, 1, nullptr);
    Validate(c);
    SetStage(tss::MinFilter, 2);
    SetStage(tss::MipFilter, 3);
    Validate(c);
    ASSERT_EQ(c->texture_unit_mode, 1u);
    EXPECT_EQ(chip::engine_reg(0x21) & 0xFFFFF, (left & ~2u) | 5u);
    EXPECT_EQ(chip::engine_reg(0x21) & 0xFFF00000, 0xE00000u);
}

// Trilinear by two units needs unit 1 free. A texture bound to stage 1 ends it: stage 0 filters
// trilinear on its own unit and unit 1 takes stage 1's states alone, nothing left of the second
// trilinear unit. Stage 1's texture taken away gives unit 1 back to stage 0. Both ways, twice: the
// second binding changes only the texture, and unit 1 still takes stage 1's own addressing.
TEST_F(StageValidationTest, DualTextureFollowsStageOnesTexture) {
    TrilinearMipMapped();
    HalTexture* t1 = NewTexture(c, 32, 32, &px::Rgb565);
    c->StageStates[1][tss::AddressU] = 3;  // clamp
    c->StageDirtyMask[1] |= 1u << tss::AddressU;
    Validate(c);
    ASSERT_EQ(c->texture_unit_mode, 1u);
    const std::uint32_t t1_offset = t1->surface->lpGbl->fpVidMem - vram;
    for (const char* round : {"first binding", "bound again"}) {
        SCOPED_TRACE(round);
        Bind(c, 1, t1);
        Validate(c);
        EXPECT_EQ(c->texture_unit_mode, 0u);
        // Both units (24), both stages textured (25, 26), not bit 28; descriptors 0x655 and 0x666.
        EXPECT_EQ(chip::engine_reg(0x27), 0x07655666u);
        EXPECT_EQ(chip::engine_reg(0x23), t1_offset | 2);
        EXPECT_EQ(chip::engine_reg(0x20) & 7, 4u | 3u);  // trilinear with mip-mapping
        // Unit 1: point filter, U clamp, V wrap, texture alpha in use (bit 21), alpha source 0.
        EXPECT_EQ(chip::engine_reg(0x21) & 0x00EF0003, 0x00210000u | 1u << 16);
        Bind(c, 1, nullptr);
        Validate(c);
        ExpectDualTrilinear();
    }
}

// A texture given to stage 1 that validation drops (a handle of no texture, a surface without the
// driver's word) leaves stage 1 untextured, so trilinear by two units goes on: bit 28 stays, unit 0
// keeps filter 1 with mip-mapping and unit 1 stage 0's texture.
TEST_F(StageValidationTest, DualTextureSurvivesADroppedStageOneTexture) {
    enum Why { NoSuchTexture, DriverWordZero };
    for (Why why : {NoSuchTexture, DriverWordZero}) {
        SCOPED_TRACE(why == NoSuchTexture ? "no such texture" : "driver word 0");
        TrilinearMipMapped();
        Validate(c);
        ASSERT_EQ(c->texture_unit_mode, 1u);
        if (why == NoSuchTexture) {
            c->StageStates[1][tss::Texture] = 0x10;
            c->StageDirtyMask[1] |= 1;
        } else {
            HalTexture* t1 = NewTexture(c, 32, 32, &px::Rgb565);
            t1->surface->lpGbl->dwReserved1 = 0;
            Bind(c, 1, t1);
        }
        Validate(c);
        EXPECT_EQ(c->StageStates[1][tss::Texture], 0u);
        ExpectDualTrilinear();
    }
}

// A stage texture that validation drops (its surface has lost the driver's word, or stage 1's
// when both stages hold 8-bit textures) is unbound as one taken away: the stage's textured bit in
// register 0x27 clears, and bit 24 (both units) with it; stage 0's combiner passes diffuse;
// trilinear by two units, which sampled stage 0's texture on unit 1, ends.
TEST_F(StageValidationTest, DroppedTextureIsUnbound) {
    enum Why { DriverWordZero, BothEightBit };
    struct DropCase {
        const char* what;
        int stage;
        Why why;
        bool dual;
    } cases[] = {
        {"stage 0, driver word 0", 0, DriverWordZero, false},
        {"stage 0 trilinear by two units, driver word 0", 0, DriverWordZero, true},
        {"stage 1, driver word 0", 1, DriverWordZero, false},
        {"stage 1, both stages 8-bit", 1, BothEightBit, false},
    };
    for (const DropCase& k : cases) {
        SCOPED_TRACE(k.what);
        HalTexture* t0 = Textured(64, 64, &px::Rgb565, DDSCAPS_MIPMAP);
        if (k.dual) {
            t0->surface->lpSurfMore->dwMipMapCount = 7;
            t0->flags &= ~texflag::Prepared;
            c->StageDirtyMask[0] |= 1;
            SetStage(tss::MinFilter, 2);
            SetStage(tss::MipFilter, 3);
        }
        HalTexture* dropped = t0;
        if (k.stage == 1) {
            DDRAWI_DDRAWSURFACE_LCL* s1 = NewTextureSurface(32, 32, k.why == BothEightBit ? &px::Pal8 : &px::Rgb565);
            if (k.why == BothEightBit) s1->lpDDPalette = ddraw::new_palette(DDRAWIPAL_256, std::vector<PALETTEENTRY>(256));
            dropped = TextureFor(c, s1);
            Bind(c, 1, dropped);
        }
        Validate(c);
        ASSERT_EQ(c->texture_unit_mode, k.dual ? 1u : 0u);
        ASSERT_EQ(chip::engine_reg(0x27) >> (25 + k.stage) & 1, 1u);
        DDRAWI_DDRAWSURFACE_GBL* g = dropped->surface->lpGbl;
        const DWORD word = g->dwReserved1;
        if (k.why == DriverWordZero) {
            g->dwReserved1 = 0;
            c->DirtyBits |= dirty::Blend;
        } else {
            DDRAWI_DDRAWSURFACE_LCL* s0 = NewTextureSurface(64, 64, &px::Pal8);
            s0->lpDDPalette = ddraw::new_palette(DDRAWIPAL_256, std::vector<PALETTEENTRY>(256));
            // As a texture-stage command binds it: the stage mode stays on, so stage 0's binding
            // leaves bit 26 alone.
            c->StageStates[0][tss::Texture] = Handle(TextureFor(c, s0));
            c->StageDirtyMask[0] |= 1;
        }
        Validate(c);
        g->dwReserved1 = word;
        EXPECT_EQ(c->StageStates[k.stage][tss::Texture], 0u);
        EXPECT_EQ(chip::engine_reg(0x27) >> (25 + k.stage) & 1, 0u);
        EXPECT_EQ(chip::engine_reg(0x27) & 0x11000000, 0u);  // bits 24 and 28
        EXPECT_EQ(c->texture_unit_mode, 0u);
        if (k.stage == 0) {
            EXPECT_EQ(chip::engine_reg(0x24) & 0x1F001F, 0x50005u);  // four diffuse sources
        }
    }
}

}  // namespace
