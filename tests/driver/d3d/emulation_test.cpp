// Points, lines and wireframe as quads: the quad corners, the flat colour of wireframe edges, the
// edge flags of triangle records, and the fill-mode table.
#include "platform/ddraw/d3dhal_driver.h"
#include "tests/driver/d3d/draw_fixture.h"

namespace {

class EmulationTest : public DrawFixture {
protected:
    using Quad = std::vector<std::pair<float, float>>;
    void ExpectQuad(const chip::DrawPacket& p, const Quad& want) {
        EXPECT_EQ(p.primitive, 2u);  // a fan
        const Quad got = Positions(p);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].first, want[i].first) << "x of corner " << i;
            EXPECT_FLOAT_EQ(got[i].second, want[i].second) << "y of corner " << i;
        }
    }
};

// A point is the unit square around it; a line the band one pixel wide, extended by half a pixel
// at the end that d = (|dx|, dy) points to, as the fan a, b, b, a.
struct QuadCase {
    const char* what;
    bool point;
    float ax, ay, bx, by;
    std::vector<std::pair<float, float>> fan;
};
const QuadCase kQuads[] = {
    {"point (10, 20)", true, 10, 20, 0, 0, {{10.5f, 20.5f}, {9.5f, 20.5f}, {9.5f, 19.5f}, {10.5f, 19.5f}}},
    {"line (0, 0)-(10, 2)", false, 0, 0, 10, 2, {{0, -0.5f}, {10.5f, 1.6f}, {10.5f, 2.6f}, {0, 0.5f}}},
    {"the same line reversed extends the same end", false, 10, 2, 0, 0, {{10.5f, 1.6f}, {0, -0.5f}, {0, 0.5f}, {10.5f, 2.6f}}},
    {"vertical down (5, 0)-(5, 8)", false, 5, 0, 5, 8, {{4.5f, 0}, {4.5f, 8.5f}, {5.5f, 8.5f}, {5.5f, 0}}},
    {"vertical up (5, 8)-(5, 0)", false, 5, 8, 5, 0, {{4.5f, 8.5f}, {4.5f, 0}, {5.5f, 0}, {5.5f, 8.5f}}},
    {"horizontal leftwards", false, 10, 5, 0, 5, {{10.5f, 4.5f}, {0, 4.5f}, {0, 5.5f}, {10.5f, 5.5f}}},
    {"diagonal: x-major, widened in x", false, 0, 0, 4, 4, {{-0.5f, 0}, {4.0f, 4.5f}, {5.0f, 4.5f}, {0.5f, 0}}},
    {"steep (0, 0)-(2, 10)", false, 0, 0, 2, 10, {{-0.5f, 0}, {1.6f, 10.5f}, {2.6f, 10.5f}, {0.5f, 0}}},
    {"steep upwards (0, 10)-(2, 0)", false, 0, 10, 2, 0, {{-0.5f, 10}, {1.6f, -0.5f}, {2.6f, -0.5f}, {0.5f, 10}}},
    {"steep leftwards (2, 10)-(0, 0)", false, 2, 10, 0, 0, {{1.6f, 10.5f}, {-0.5f, 0}, {0.5f, 0}, {2.6f, 10.5f}}},
    {"zero length: zero height, one pixel wide", false, 3, 3, 3, 3, {{2.5f, 3}, {2.5f, 3}, {3.5f, 3}, {3.5f, 3}}},
};

TEST_F(EmulationTest, PointAndLineQuads) {
    c->cull_mode = 2;  // the quads are drawn whatever the cull mode
    for (const QuadCase& k : kQuads) {
        SCOPED_TRACE(k.what);
        const TlVertex a = V(k.ax, k.ay, 1), b = V(k.bx, k.by, 2);
        if (k.point) DrawPointAsQuad(c, &a, &tl);
        else DrawLineAsQuad(c, &a, &b, &a, &tl);
        const auto p = Packets();
        ASSERT_EQ(p.size(), 1u);
        ExpectQuad(p[0], k.fan);
        EXPECT_EQ(c->cull_mode, 2u);
    }
}

// In wireframe fill with flat shading every edge takes the colour of its triangle's first vertex:
// P0 for the first triangle of a strip, P1 for the second, written (P1, P3, P2).
TEST_F(EmulationTest, FlatWireframeEdgesTakeTheFirstVertexColour) {
    c->fill_mode = 2;
    c->shade_mode = 1;
    std::vector<TlVertex> v = Strip(4);
    DrawPrimitiveByFill(c, D3DPT_TRIANGLESTRIP, 4, v.data(), &tl);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 12u);  // 6 edges, each a quad of two list packets (flat shading)
    for (std::size_t i = 0; i < p.size(); ++i) {
        const std::uint32_t first = i < 6 ? 0 : 1;
        for (const auto& vertex : p[i].vertices) {
            EXPECT_EQ(vertex[4], 0xFF000000u + first) << "packet " << i;
            EXPECT_EQ(vertex[5], first) << "packet " << i;
        }
    }
}

// Point fill: each visible triangle's vertices, a vertex shared by two triangles drawn for each.
TEST_F(EmulationTest, PointFillDrawsTheVerticesOfEachVisibleTriangle) {
    c->fill_mode = 1;
    std::vector<TlVertex> v = Strip(4);
    DrawPrimitiveByFill(c, D3DPT_TRIANGLESTRIP, 4, v.data(), &tl);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 6u);
    const std::uint32_t ids[6] = {0, 1, 2, 1, 3, 2};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(Positions(p[i])[0].first, v[ids[i]].x + 0.5f);
        EXPECT_FLOAT_EQ(Positions(p[i])[0].second, v[ids[i]].y + 0.5f);
    }
}

// Triangle records in wireframe: flag 0x100 enables V1-V2, 0x200 V2-V3, 0x400 V3-V1; back faces
// are drawn too.
TEST_F(EmulationTest, TriangleRecordEdgeFlags) {
    c->fill_mode = 2;
    std::vector<TlVertex> v = {V(0, 0), V(10, 10), V(10, 0)};  // a back face under the default culling
    const Quad v1v2 = {{-0.5f, 0}, {10.0f, 10.5f}, {11.0f, 10.5f}, {0.5f, 0}};
    const Quad v2v3 = {{9.5f, 10.5f}, {9.5f, 0}, {10.5f, 0}, {10.5f, 10.5f}};
    const Quad v3v1 = {{10.5f, -0.5f}, {0, -0.5f}, {0, 0.5f}, {10.5f, 0.5f}};
    const struct {
        std::uint16_t flags;
        std::vector<const Quad*> edges;
    } cases[] = {{0x300, {&v1v2, &v2v3}}, {0x600, {&v2v3, &v3v1}}, {0x400, {&v3v1}}, {0, {}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.flags);
        const std::uint16_t header[2] = {D3DDP2OP_INDEXEDTRIANGLELIST, 1};
        const std::uint16_t record[4] = {0, 1, 2, k.flags};
        DrawTrianglesByFill(c, header, v.data(), record, &tl);
        const auto p = Packets();
        ASSERT_EQ(p.size(), k.edges.size());
        for (std::size_t i = 0; i < p.size(); ++i) ExpectQuad(p[i], *k.edges[i]);
    }
}

// Triangle records in wireframe with flat shading: whichever edge a flag enables, it takes V1's
// colour (V1, V2, V3 have ids 1, 2, 3).
TEST_F(EmulationTest, TriangleRecordEdgesTakeTheFirstVertexColour) {
    c->fill_mode = 2;
    c->shade_mode = 1;
    std::vector<TlVertex> v = {V(0, 0, 1), V(10, 10, 2), V(10, 0, 3)};
    for (std::uint16_t flags : {0x100, 0x200, 0x400}) {
        SCOPED_TRACE(flags);
        const std::uint16_t header[2] = {D3DDP2OP_INDEXEDTRIANGLELIST, 1};
        const std::uint16_t record[4] = {0, 1, 2, flags};
        DrawTrianglesByFill(c, header, v.data(), record, &tl);
        const auto p = Packets();
        ASSERT_FALSE(p.empty());
        for (std::size_t i = 0; i < p.size(); ++i)
            for (const auto& vertex : p[i].vertices) {
                EXPECT_EQ(vertex[4], 0xFF000001u) << "packet " << i;
                EXPECT_EQ(vertex[5], 1u) << "packet " << i;
            }
    }
}

// Execute-buffer triangles in point fill: culled, and each flag draws one vertex as a point: 0x100
// the third, 0x200 the second, 0x400 the first, in that order.
TEST_F(EmulationTest, ExecuteTrianglesPointDrawsTheFlaggedVerticesOfVisibleTriangles) {
    std::vector<TlVertex> v = {V(0, 0), V(10, 0), V(10, 10)};
    const D3DINSTRUCTION ins{3, 8, 2};
    auto point = [](float x, float y) { return Quad{{x + 0.5f, y + 0.5f}, {x - 0.5f, y + 0.5f}, {x - 0.5f, y - 0.5f}, {x + 0.5f, y - 0.5f}}; };
    const Quad v1 = point(0, 0), v2 = point(10, 0), v3 = point(10, 10);
    const struct {
        std::uint16_t flags;
        std::vector<const Quad*> points;
    } cases[] = {{0x100, {&v3}}, {0x200, {&v2}}, {0x400, {&v1}}, {0x700, {&v3, &v2, &v1}}, {0x500, {&v3, &v1}}, {0, {}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.flags);
        // The second record is a back face: culled whatever its flags.
        const std::uint16_t records[8] = {0, 1, 2, k.flags, 0, 2, 1, k.flags};
        ExecuteTrianglesPoint(c, &ins, v.data(), records);
        const auto p = Packets();
        ASSERT_EQ(p.size(), k.points.size());
        for (std::size_t i = 0; i < p.size(); ++i) ExpectQuad(p[i], *k.points[i]);
    }
}

// Point records draw vertices wFirst to wFirst + wCount - 1, past index 65535 as well.
TEST_F(EmulationTest, ExecutePointsRunPastVertex65535) {
    std::vector<TlVertex> v(65537, V(1, 1));
    v[65535] = V(2, 2);
    v[65536] = V(3, 3);
    const D3DINSTRUCTION ins{D3DOP_POINT, 4, 1};
    const std::uint16_t record[2] = {2, 65535};  // wCount, wFirst
    ExecutePoints(c, &ins, v.data(), record);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 2u);
    ExpectQuad(p[0], {{2.5f, 2.5f}, {1.5f, 2.5f}, {1.5f, 1.5f}, {2.5f, 1.5f}});
    ExpectQuad(p[1], {{3.5f, 3.5f}, {2.5f, 3.5f}, {2.5f, 2.5f}, {3.5f, 2.5f}});
}

TEST_F(EmulationTest, FillModesOutsideOneToThreeDrawNothing) {
    c->cull_mode = 1;
    std::vector<TlVertex> v = Strip(3);
    const std::uint16_t idx[3] = {0, 1, 2};
    for (std::uint32_t mode : {0u, 4u}) {
        c->fill_mode = mode;
        DrawPrimitiveByFill(c, D3DPT_TRIANGLELIST, 3, v.data(), &tl);
        DrawIndexedByFill(c, D3DPT_TRIANGLELIST, 3, v.data(), idx, &tl);
        EXPECT_TRUE(Packets().empty()) << "fill mode " << mode;
    }
}

}  // namespace
