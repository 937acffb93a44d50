// The per-triangle emitters: vertex order, and the wrap correction of texture coordinates.
#include "tests/driver/d3d/draw_fixture.h"

namespace {

class FvfTriangleTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        c->StageStates[0][tss::Texture] = 0x1000;  // stage 0 textured, coordinate set 0
    }
    // Three vertices with the given u (and v) coordinates.
    static std::vector<TlVertex> WithU(float u0, float u1, float u2, float v = 0.5f) {
        std::vector<TlVertex> t = {V(0, 0, 0), V(10, 0, 1), V(0, 10, 2)};
        t[0].u = u0;
        t[1].u = u1;
        t[2].u = u2;
        for (TlVertex& x : t) x.v = v;
        return t;
    }
    // The u (word 6) and v (word 7) of each packet vertex, in packet order.
    static std::vector<float> Us(const chip::DrawPacket& p, int word = 6) {
        std::vector<float> out;
        for (const auto& v : p.vertices) out.push_back(Float(v[word]));
        return out;
    }
};

TEST_F(FvfTriangleTest, TriangleGoesAsSecondThirdFirst) {
    std::vector<TlVertex> t = WithU(0, 0, 0);
    EmitFvfTriangle(c, &t[0], &t[1], &t[2], &tl);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].header, 0x800300C0u);  // list, 3 vertices, one pair
    EXPECT_EQ(Ids(p[0]), (std::vector<std::uint32_t>{1, 2, 0}));
}

// Wrapping in u: coordinates brought into [0, 1], then the one far (more than 0.5) from both
// others is moved across the seam. Given for P0, P1, P2; the packet holds P1, P2, P0.
struct WrapCase {
    const char* what;
    float in[3];
    float out[3];  // P0, P1, P2 after the correction
};
const WrapCase kWrap[] = {
    {"P0 far and greater than P2: P1 and P2 move up", {0.9f, 0.1f, 0.2f}, {0.9f, 1.1f, 1.2f}},
    {"P2 far and below P1: P2 moves up", {0.9f, 0.8f, 0.1f}, {0.9f, 0.8f, 1.1f}},
    {"P2 far and above P1: P0 and P1 move up", {0.1f, 0.2f, 0.9f}, {1.1f, 1.2f, 0.9f}},
    {"P1 far and below P0: P1 moves up", {0.8f, 0.1f, 0.9f}, {0.8f, 1.1f, 0.9f}},
    {"P1 far and above P0: P0 and P2 move up", {0.1f, 0.9f, 0.2f}, {1.1f, 0.9f, 1.2f}},
    {"P0 far and below P2: P0 moves up", {0.1f, 0.8f, 0.9f}, {1.1f, 0.8f, 0.9f}},
    {"2.25 and -0.25 reduced before the test", {2.25f, -0.25f, 0.5f}, {0.25f, 0.75f, 0.5f}},
    {"0.2, 0.7, 0.45: every pair near", {0.2f, 0.7f, 0.45f}, {0.2f, 0.7f, 0.45f}},
    {"a difference of exactly 0.5 is near", {0.25f, 0.75f, 0.75f}, {0.25f, 0.75f, 0.75f}},
    {"a difference just over 0.5 is far", {0.25f, 0.875f, 0.875f}, {1.25f, 0.875f, 0.875f}},
    {"1 stays and -1 becomes 1", {1.0f, -1.0f, 0.75f}, {1.0f, 1.0f, 0.75f}},
    {"1 stays, far from 0.1 and 0.2: they move up", {1.0f, 0.1f, 0.2f}, {1.0f, 1.1f, 1.2f}},
    {"1.25 becomes 0.25, near 0.1 and 0.2", {1.25f, 0.1f, 0.2f}, {0.25f, 0.1f, 0.2f}},
    {"2 becomes 0 and 0 stays", {2.0f, 0.0f, 0.25f}, {0.0f, 0.0f, 0.25f}},
};

TEST_F(FvfTriangleTest, WrapCorrectsTheCoordinatesOfWrappingStages) {
    c->wrap0 = 1;
    for (const WrapCase& k : kWrap) {
        SCOPED_TRACE(k.what);
        std::vector<TlVertex> t = WithU(k.in[0], k.in[1], k.in[2]);
        const std::vector<TlVertex> before = t;
        EmitFvfTriangleWrap(c, &t[0], &t[1], &t[2], &tl);
        const auto p = Packets();
        ASSERT_EQ(p.size(), 1u);
        const std::vector<float> u = Us(p[0]);
        EXPECT_FLOAT_EQ(u[0], k.out[1]);
        EXPECT_FLOAT_EQ(u[1], k.out[2]);
        EXPECT_FLOAT_EQ(u[2], k.out[0]);
        EXPECT_EQ(std::memcmp(t.data(), before.data(), sizeof(TlVertex) * 3), 0) << "the caller's vertices changed";
    }
}

// Bit 1 of the WRAP value corrects v instead; u is left as given.
TEST_F(FvfTriangleTest, WrapVCorrectsTheSecondCoordinate) {
    c->wrap0 = 2;
    std::vector<TlVertex> t = WithU(0.9f, 0.1f, 0.2f);
    t[0].v = 0.9f;
    t[1].v = 0.1f;
    t[2].v = 0.2f;
    EmitFvfTriangleWrap(c, &t[0], &t[1], &t[2], &tl);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(Us(p[0], 7), (std::vector<float>{1.1f, 1.2f, 0.9f}));
    EXPECT_EQ(Us(p[0], 6), (std::vector<float>{0.1f, 0.2f, 0.9f}));
}

// Wrap bits of a stage without a texture change nothing: the output is that of the plain
// emitter, coordinates outside [0, 1] included.
TEST_F(FvfTriangleTest, WrapOfAStageWithoutTextureChangesNothing) {
    c->wrap0 = 0;
    c->wrap1 = 3;
    std::vector<TlVertex> t = WithU(2.25f, -0.25f, 0.9f);
    EmitFvfTriangleWrap(c, &t[0], &t[1], &t[2], &tl);
    EmitFvfTriangle(c, &t[0], &t[1], &t[2], &tl);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].vertices, p[1].vertices);
    EXPECT_EQ(Us(p[0]), (std::vector<float>{-0.25f, 0.9f, 2.25f}));
}

// The correction works on the coordinate set a stage's TEXCOORDINDEX names. A set the vertex
// lacks (the pre-transformed vertex has set 0 only; an index of 8 or more names no set) is read
// from the vertex's first words, its position, and is never corrected: the packet is the plain
// emitter's, each vertex where the caller put it.
TEST_F(FvfTriangleTest, WrapLeavesASetTheVertexLacks) {
    struct AbsentCase {
        const char* what;
        int stage;
        std::uint32_t index;
        bool corrected;
    } cases[] = {
        {"stage 0, set 0", 0, 0, true},   {"stage 0, set 1", 0, 1, false}, {"stage 0, index 8", 0, 8, false},
        {"stage 1, set 0", 1, 0, true},   {"stage 1, set 1", 1, 1, false}, {"stage 1, index 8", 1, 8, false},
    };
    const std::vector<std::pair<float, float>> given = {{10, 0}, {0, 10}, {0, 0}};  // P1, P2, P0
    for (const AbsentCase& k : cases) {
        SCOPED_TRACE(k.what);
        c->StageStates[0][tss::Texture] = k.stage == 0 ? 0x1000 : 0;
        c->StageStates[1][tss::Texture] = k.stage == 1 ? 0x2000 : 0;
        c->StageStates[k.stage][D3DTSS_TEXCOORDINDEX] = k.index;
        c->wrap0 = k.stage == 0 ? D3DWRAP_U | D3DWRAP_V : 0;
        c->wrap1 = k.stage == 1 ? D3DWRAP_U | D3DWRAP_V : 0;
        std::vector<TlVertex> t = WithU(0.9f, 0.1f, 0.2f);
        EmitFvfTriangleWrap(c, &t[0], &t[1], &t[2], &tl);
        EmitFvfTriangle(c, &t[0], &t[1], &t[2], &tl);
        const auto p = Packets();
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(Positions(p[0]), given);
        if (k.corrected) EXPECT_EQ(Us(p[0]), (std::vector<float>{1.1f, 1.2f, 0.9f}));
        else EXPECT_EQ(p[0].vertices, p[1].vertices);
    }
}

}  // namespace
