// Vertex layouts of flexible vertex formats, and whether the texture stages can be drawn in one
// pass.
#include "tests/driver/d3d/draw_fixture.h"

namespace {

struct LayoutCase {
    std::uint32_t fvf;
    HRESULT result;
    std::uint32_t rhw = 0, diffuse = 0, specular = 0, set0 = 0, set1 = 0, set7 = 0, first_texcoord = 0, size = 0;
};
// Position 12 bytes (16 with the reciprocal W at 12), then diffuse and specular 4 bytes each,
// then 8 bytes per coordinate set; reserved bits, the normal, no position or more than eight
// sets are refused.
const LayoutCase kLayouts[] = {
    {0x1C4, 0, 12, 16, 20, 24, 0, 0, 24, 32},   // D3DFVF_TLVERTEX
    {0x002, 0, 0, 0, 0, 0, 0, 0, 12, 12},
    {0x042, 0, 0, 12, 0, 0, 0, 0, 16, 16},
    {0x006, 0, 12, 0, 0, 0, 0, 0, 16, 16},      // both position bits: the reciprocal W counts
    {0x00A, 0, 0, 0, 0, 0, 0, 0, 12, 12},       // position bit 3 is not looked at
    {0x284, 0, 12, 0, 16, 20, 28, 0, 20, 36},
    {0x804, 0, 12, 0, 0, 16, 24, 72, 16, 80},   // eight sets
    {0x904, E_INVALIDARG},                      // nine
    {0x014, E_INVALIDARG},                      // D3DFVF_NORMAL
    {0x005, E_INVALIDARG},
    {0x024, E_INVALIDARG},
    {0x1004, E_INVALIDARG},
    {0x8004, E_INVALIDARG},
    {0x040, E_INVALIDARG},                      // no position
    {0x008, E_INVALIDARG},
};

TEST(VertexFormat, FvfToLayout) {
    for (const LayoutCase& k : kLayouts) {
        SCOPED_TRACE(k.fvf);
        VertexLayout l;
        std::memset(&l, 0xAB, sizeof l);
        EXPECT_EQ(FvfToLayout(k.fvf, &l), k.result);
        EXPECT_EQ(l.rhw, k.rhw);
        EXPECT_EQ(l.diffuse, k.diffuse);
        EXPECT_EQ(l.specular, k.specular);
        EXPECT_EQ(l.texcoord[0], k.set0);
        EXPECT_EQ(l.texcoord[1], k.set1);
        EXPECT_EQ(l.texcoord[7], k.set7);
        EXPECT_EQ(l.first_texcoord, k.first_texcoord);
        EXPECT_EQ(l.size, k.size);
        EXPECT_EQ(l.data_start | l.data_end, 0u);
    }
}

class ValidateStagesTest : public DrawFixture {
protected:
    D3DHAL_VALIDATETEXTURESTAGESTATEDATA Validate(DWORD handle) {
        D3DHAL_VALIDATETEXTURESTAGESTATEDATA d{handle, 0xCDCDCDCD, static_cast<HRESULT>(0xCDCDCDCD)};
        EXPECT_EQ(ValidateTextureStageState(&d), DDHAL_DRIVER_HANDLED);
        return d;
    }
    void Expect(HRESULT result, DWORD passes) {
        const auto d = Validate(Handle(c));
        EXPECT_EQ(d.ddrval, result);
        EXPECT_EQ(d.dwNumPasses, passes);
    }
};

TEST_F(ValidateStagesTest, TwoPalettisedTexturesNeedTwoPasses) {
    EXPECT_EQ(Validate(0).ddrval, D3DHAL_CONTEXT_BAD);
    Expect(D3D_OK, 1);
    HalTexture* pal_a = NewTexture(c, 8, 8, &px::Pal8);
    HalTexture* pal_b = NewTexture(c, 8, 8, &px::Pal8);
    HalTexture* rgb = NewTexture(c, 8, 8, &px::Rgb565);
    c->StageStates[0][tss::Texture] = Handle(pal_a);
    c->StageStates[1][tss::Texture] = Handle(rgb);
    Expect(D3D_OK, 1);
    c->StageStates[1][tss::Texture] = Handle(pal_b);
    Expect(D3DERR_WRONGTEXTUREFORMAT, 0);
}

// Per stage, stage 0 first: a filter of 5 or more, a colour operation outside 1-16 and 18-21, an
// alpha operation outside 1-16; the first problem is the answer. Stage 1 is checked although
// disabled.
struct StageCase {
    const char* what;
    int stage, state;
    std::uint32_t value;
    HRESULT result;
    DWORD passes;
};
const StageCase kStages[] = {
    {"MAGFILTER 4", 0, tss::MagFilter, 4, D3D_OK, 1},
    {"MAGFILTER 5", 0, tss::MagFilter, 5, D3DERR_CONFLICTINGTEXTUREFILTER, 1},
    {"MINFILTER 5", 0, tss::MinFilter, 5, D3DERR_CONFLICTINGTEXTUREFILTER, 1},
    {"COLOROP 0", 0, tss::ColorOp, 0, D3DERR_UNSUPPORTEDCOLOROPERATION, 0},
    {"COLOROP 16", 0, tss::ColorOp, 16, D3D_OK, 1},
    {"COLOROP 17 (premodulate)", 0, tss::ColorOp, 17, D3DERR_UNSUPPORTEDCOLOROPERATION, 0},
    {"COLOROP 18", 0, tss::ColorOp, 18, D3D_OK, 1},
    {"COLOROP 21", 0, tss::ColorOp, 21, D3D_OK, 1},
    {"COLOROP 22", 0, tss::ColorOp, 22, D3DERR_UNSUPPORTEDCOLOROPERATION, 0},
    {"ALPHAOP 16", 0, tss::AlphaOp, 16, D3D_OK, 1},
    {"ALPHAOP 17", 0, tss::AlphaOp, 17, D3DERR_UNSUPPORTEDALPHAOPERATION, 0},
    {"stage 1 COLOROP 22", 1, tss::ColorOp, 22, D3DERR_UNSUPPORTEDCOLOROPERATION, 0},
    {"stage 1 MINFILTER 7", 1, tss::MinFilter, 7, D3DERR_CONFLICTINGTEXTUREFILTER, 1},
};

TEST_F(ValidateStagesTest, StageOperationsAndFilters) {
    for (const StageCase& k : kStages) {
        SCOPED_TRACE(k.what);
        std::uint32_t& state = c->StageStates[k.stage][k.state];
        const std::uint32_t saved = state;
        state = k.value;
        Expect(k.result, k.passes);
        state = saved;
    }
    // The first problem ends the check: stage 0's filter before its colour operation.
    c->StageStates[0][tss::MagFilter] = 5;
    c->StageStates[0][tss::ColorOp] = 17;
    Expect(D3DERR_CONFLICTINGTEXTUREFILTER, 1);
}

}  // namespace
