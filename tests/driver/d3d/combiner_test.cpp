// The combiners from the stage operations, the legacy TEXTUREMAPBLEND mapping, and colour keys
// with the alpha test.
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

class CombinerTest : public D3DFixture {
protected:
    D3DContext* c = nullptr;
    HalTexture* t0 = nullptr;
    void SetUp() override {
        D3DFixture::SetUp();
        Begin3D();
        c = NewContext();
        t0 = NewTexture(c, 32, 32, &px::Rgb565);
        Bind(c, 0, t0);
        c->RenderFlags |= rflag::StageMode;  // the stages, not the legacy mapping
        Validate(c);
    }
    void Ops(int stage, std::uint32_t first, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
        std::uint32_t* st = c->StageStates[stage];
        st[first] = op;
        st[first + 1] = arg1;
        st[first + 2] = arg2;
        c->StageDirtyMask[stage] |= first == tss::ColorOp ? 0xE : 0x70;
    }
};

constexpr std::uint32_t T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, F = D3DTA_TFACTOR, C = D3DTA_CURRENT;
constexpr std::uint32_t kRep = ta::AlphaReplicate, kInv = ta::Complement;

// Stage 0's colour operation to register 0x24 (operand sources, operation code, signed bit 15,
// scale bits 30-31, bit 27) and register 0x20 bits 22-27 (alpha source, operand modifiers).
struct ColourCase {
    std::uint32_t op, arg1, arg2, stage1_op;
    std::uint32_t reg24, unit_22_27;
};
const ColourCase kColourCases[] = {
    {4, T, D, 1, 0x08000004, 0},              // modulate: texture, diffuse
    {2, T, C, 1, 0x08000404, 0},              // select argument 1; current is diffuse on stage 0
    {3, F, C, 1, 0x08000906, 0},              // select argument 2
    {5, T, D, 1, 0x48000004, 0},              // modulate x2: scale 1
    {6, T, D, 1, 0x88000004, 0},              // modulate x4: scale 2
    {6, T, D, 4, 0x88000004, 0},
    {6, T, D, 7, 0x08000004, 0},              // stage 1 adds: stage 0's scale is dropped
    {7, T, F, 1, 0x08000C08, 0},              // add
    {8, T, D, 1, 0x08008C04, 0},              // add signed: bit 15
    {8, T, D, 10, 0x08008C04, 0},
    {8, T, D, 4, 0x08000C04, 0},              // stage 1 modulates: the sign is dropped
    {9, T, D, 3, 0x48008C04, 0},              // add signed x2
    {9, T, D, 7, 0x08000C04, 0},
    {10, T, D, 1, 0x08004C04, 0},             // subtract
    {11, T, D, 1, 0x08000844, 0},             // add smooth
    {12, T, D, 1, 0x08002A04, 1},             // blend diffuse alpha: alpha source 1
    {13, T, D, 1, 0x08002A04, 0},             // blend texture alpha: 0
    {14, T, D, 1, 0x08002A04, 2},             // blend factor alpha: 2
    {15, T, D, 1, 0x08000A31, 0},             // premultiplied: arguments swapped
    {16, T, D, 1, 0x08002A04, 1},             // blend current alpha: diffuse on stage 0
    {17, T, D, 1, 0x08000604, 0},             // premodulate
    {18, T, D, 1, 0x08000A11, 0},             // swapped; alpha source from operand 2 (texture)
    {19, F, D, 1, 0x08001809, 2},             // operand 2 is the factor
    {20, D, T, 1, 0x08000A24, 1},             // operand 2 is diffuse
    {21, T, F, 1, 0x08001852, 0},
    {1, T, F, 1, 0x08000904, 0},              // disable: argument 2 becomes current (diffuse)
    {22, T, D, 1, 0x08000004, 0},             // unknown operations leave no code
    {4, T | kRep, D | kInv, 1, 0x08000004, 0x9 << 2},   // modifiers: 24 and 27
    {4, T | kInv, D | kRep, 1, 0x08000004, 0x6 << 2},   // 26 and 25
};

TEST_F(CombinerTest, ColourOperations) {
    for (const ColourCase& k : kColourCases) {
        SCOPED_TRACE(testing::Message() << "op " << k.op << " args " << k.arg1 << "," << k.arg2 << " stage 1 " << k.stage1_op);
        c->StageStates[1][tss::ColorOp] = k.stage1_op;
        Reg(c, reg3d::Unit0) &= ~0x0FC00000u;
        Ops(0, tss::ColorOp, k.op, k.arg1, k.arg2);
        Validate(c);
        EXPECT_EQ(chip::engine_reg(0x24) & 0xC800FFFF, k.reg24);
        EXPECT_EQ(chip::engine_reg(0x20) >> 22 & 0x3F, k.unit_22_27);
    }
}

// Stage 0's alpha operation to register 0x24 bits 16-28, register 0x25's alpha scale and sign and
// register 0x20's alpha source (28-29) and complements (30-31).
struct AlphaCase {
    std::uint32_t op, arg1, arg2;
    std::uint32_t reg24, reg25_scale_sign, unit_28_31;
};
const AlphaCase kAlphaCases[] = {
    {2, T, C, 0x10840000, 0, 0},              // select argument 1
    {4, T, D, 0x10040000, 0, 0},              // modulate
    {3, F, T, 0x11320000, 0, 0},              // select argument 2: factor, texture
    {5, T, D, 0x10040000, 0x40000000, 0},     // modulate x2
    {6, T, D, 0x10040000, 0x80000000, 0},
    {7, T, D, 0x11840000, 0, 0},              // add
    {8, T, D, 0x11840000, 0x00008000, 0},     // add signed
    {9, T, D, 0x11840000, 0x40008000, 0},
    {10, T, D, 0x15840000, 0, 0},             // subtract
    {11, T, D, 0x10040000, 0, 0},             // add smooth: no alpha code
    {12, T, D, 0x13440000, 0, 1},             // blend diffuse alpha: source 1
    {13, T, D, 0x13440000, 0, 0},
    {14, T, D, 0x13440000, 0, 2},
    {16, T, D, 0x13440000, 0, 1},
    {1, T, F | kInv, 0x11240000, 0, 0},       // disable: operand 2 diffuse, complement cleared
    {4, T | kInv, D | kInv, 0x10040000, 0, 0xC},
};

TEST_F(CombinerTest, AlphaOperations) {
    for (const AlphaCase& k : kAlphaCases) {
        SCOPED_TRACE(testing::Message() << "alpha op " << k.op);
        Reg(c, reg3d::Unit0) &= ~0x30000000u;
        Ops(0, tss::AlphaOp, k.op, k.arg1, k.arg2);
        Validate(c);
        EXPECT_EQ(chip::engine_reg(0x24) & 0x17FF0000, k.reg24);
        EXPECT_EQ(chip::engine_reg(0x25) & 0xC0008000, k.reg25_scale_sign);
        EXPECT_EQ(chip::engine_reg(0x20) >> 28, k.unit_28_31);
    }
}

TEST_F(CombinerTest, StageZeroDisabledPassesStageOneThrough) {
    HalTexture* t1 = NewTexture(c, 16, 16, &px::Rgb565);
    Bind(c, 1, t1);
    Ops(1, tss::ColorOp, 2, C, T);   // select argument 1: current is 3 on stage 1
    Ops(1, tss::AlphaOp, 4, T, C);   // modulate: operand 2 current is 0
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x25) & 0x07FFFFFF, 0x400u | 3u | 4u << 2 | 0u << 16 | 0u << 18);
    EXPECT_TRUE(chip::engine_reg(0x27) & (1u << 24));  // both units in use
    Ops(0, tss::ColorOp, 1, T, D);
    Ops(0, tss::AlphaOp, 1, T, D);
    Validate(c);
    // Stage 1 passes current on: colour 0x900 and alpha 0x1200000 with operand 2 current.
    EXPECT_EQ(chip::engine_reg(0x25) & 0x07FF7FFC, 0x900u | 0x1200000u);
}

// TEXTUREMAPBLEND to stage 0's operations: COLOROP, ARG1, ARG2, ALPHAOP, ARG1, ARG2.
struct LegacyCase {
    std::uint32_t blend;
    bool vc;
    std::uint32_t ops[6];
};
const LegacyCase kLegacyCases[] = {
    {2, false, {4, D, T, 3, T, T}},   // modulate
    {3, false, {13, T, D, 2, D, C}},  // decal alpha
    {5, false, {13, T, D, 2, D, C}},  // decal mask
    {4, false, {3, D, T, 4, D, T}},   // modulate alpha without option VC
    {4, true, {4, D, T, 4, D, T}},
    {6, false, {4, D, T, 4, D, T}},   // modulate mask
    {8, false, {7, D, T, 2, D, D}},   // add
    {1, false, {2, T, D, 2, T, C}},   // decal
    {7, false, {2, T, D, 2, T, C}},   // copy
    {0, false, {2, D, D, 2, T, C}},
    {9, false, {2, D, D, 2, T, C}},
};

TEST_F(CombinerTest, LegacyBlendMapping) {
    c->RenderFlags &= ~rflag::StageMode;
    for (const LegacyCase& k : kLegacyCases) {
        SCOPED_TRACE(testing::Message() << "blend " << k.blend << (k.vc ? " VC" : ""));
        sdd::DriverOptions.put(sd, k.vc ? opt::VC : 0);
        SetOneRenderState(c, rs::TextureMapBlend, k.blend);
        Validate(c);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(c->legacy_ops[i], k.ops[i]) << i;
        EXPECT_TRUE(c->RenderFlags & rflag::LegacyBlend);
        EXPECT_EQ(c->DirtyBits & dirty::LegacyBlend, 0u);
    }
    // The mapping drives the combiner: add of diffuse and texture.
    SetOneRenderState(c, rs::TextureMapBlend, 8);
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x24) & 0x7FFF, 0xC00u | 1u | 4u << 2);
}

TEST_F(CombinerTest, ModulateOfAnOpaqueTextureUnderBlendingModulatesAlpha) {
    c->RenderFlags &= ~rflag::StageMode;
    sdd::DriverOptions.clear_bits(sd, opt::VC);
    SetOneRenderState(c, rs::AlphaBlendEnable, 1);
    SetOneRenderState(c, rs::TextureMapBlend, 2);
    Validate(c);
    EXPECT_EQ(c->legacy_ops[0], 3u);  // as modulate alpha without VC
    EXPECT_EQ(c->legacy_ops[3], 4u);
    SetOneRenderState(c, rs::AlphaBlendEnable, 0);
    SetOneRenderState(c, rs::TextureMapBlend, 2);
    Validate(c);
    EXPECT_EQ(c->legacy_ops[0], 4u);
    EXPECT_EQ(c->legacy_ops[3], 3u);
}

TEST_F(CombinerTest, LegacyMappingGivesWayToATexturedStageOne) {
    c->RenderFlags &= ~rflag::StageMode;
    SetOneRenderState(c, rs::TextureMapBlend, 8);
    Bind(c, 1, NewTexture(c, 16, 16, &px::Rgb565));
    c->StageStates[1][tss::ColorOp] = 4;
    Validate(c);
    EXPECT_FALSE(c->RenderFlags & rflag::LegacyBlend);
    EXPECT_EQ(chip::engine_reg(0x24) & 0x7FE0, 0u);  // stage 0's own modulate again
}

class ColourKeyTest : public D3DFixture {
protected:
    D3DContext* c = nullptr;
    void SetUp() override {
        D3DFixture::SetUp();
        Begin3D();
        c = NewContext();
    }
    HalTexture* Keyed(DWORD w, DWORD h, const DDPIXELFORMAT* pf, DWORD key) {
        DDRAWI_DDRAWSURFACE_LCL* s = NewTextureSurface(w, h, pf);
        s->dwFlags |= DDRAWISURF_HASCKEYSRCBLT;
        s->ddckCKSrcBlt = {key, key};
        return TextureFor(c, s);
    }
};

TEST_F(ColourKeyTest, KeyedThirtyTwoBitTextureIsKeyedByAlpha) {
    HalTexture* t = Keyed(32, 32, &px3::Argb8888, 0x00FF00FF);
    Bind(c, 0, t);
    SetOneRenderState(c, rs::ColorKeyEnable, 1);
    SetOneRenderState(c, rs::AlphaRef, 0x40);
    SetOneRenderState(c, rs::AlphaFunc, 7);
    Validate(c);
    EXPECT_EQ(t->format_code, 3u);
    EXPECT_FALSE(chip::engine_reg(0x20) & (1u << 20));
    EXPECT_TRUE(chip::engine_reg(0x36) & (1u << 31));     // alpha test on
    EXPECT_EQ(chip::engine_reg(0x35) >> 24, 0u);           // reference 0
    EXPECT_EQ(chip::engine_reg(0x36) >> 28 & 7, 4u);       // greater
    EXPECT_TRUE(chip::engine_reg(0x1E) & (1u << 25));

    // With the rule that keeps the application's alpha test, the states decide.
    sdd::AppCompatFlags2.put(sd, 0x20);
    c->DirtyBits |= dirty::ColourKey;
    Validate(c);
    EXPECT_FALSE(chip::engine_reg(0x36) & (1u << 31));
    EXPECT_EQ(chip::engine_reg(0x35) >> 24, 0x40u);
    EXPECT_EQ(chip::engine_reg(0x36) >> 28 & 7, 6u);
}

TEST_F(ColourKeyTest, KeyedSixteenBitTextureIsKeyedByComparison) {
    HalTexture* t = Keyed(32, 32, &px::Rgb565, 0xF81F);
    Bind(c, 0, t);
    SetOneRenderState(c, rs::ColorKeyEnable, 1);
    SetOneRenderState(c, rs::AlphaTestEnable, 1);
    SetOneRenderState(c, rs::AlphaRef, 0x10);
    Validate(c);
    EXPECT_EQ(t->flags & texflag::Keyed, texflag::KeyValue);
    EXPECT_TRUE(chip::engine_reg(0x20) & (1u << 20));
    EXPECT_EQ(chip::engine_reg(0x26) & 0xFFFF, 0xF81Fu);
    // A keyed stage: the alpha test becomes alpha greater than 0.
    EXPECT_TRUE(chip::engine_reg(0x36) & (1u << 31));
    EXPECT_EQ(chip::engine_reg(0x35) >> 24, 0u);
    EXPECT_EQ(chip::engine_reg(0x36) >> 28 & 7, 4u);
    // Keying off: the stage's key bit goes and the application's alpha test is back.
    SetOneRenderState(c, rs::ColorKeyEnable, 0);
    Validate(c);
    EXPECT_FALSE(chip::engine_reg(0x20) & (1u << 20));
    EXPECT_TRUE(chip::engine_reg(0x36) & (1u << 31));
    EXPECT_EQ(chip::engine_reg(0x35) >> 24, 0x10u);
    EXPECT_EQ(chip::engine_reg(0x36) >> 28 & 7, 7u);
}

}  // namespace
