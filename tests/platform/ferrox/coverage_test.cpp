// Which pixels a triangle covers: the top-left rule at pixel centres, sub-pixel snapping, culling
// by winding, and what the device refuses to draw.
#include <cmath>

#include "tests/platform/ferrox/raster_fixture.h"

namespace {

using raster_test::kFan;
using raster_test::kList;
using raster_test::V;

class Coverage : public raster_test::Rasteriser {
protected:
    // Every triangle adds 1 to the blue channel of each pixel it covers.
    void SetUp() override {
        Rasteriser::SetUp();
        State(0x12, 1);
        State(0x13, 1);
    }
    int Count(int x, int y) const { return static_cast<int>(Pixel(x, y) & 0xFF); }
};

// A 16 x 16 square cut into a 4 x 4 grid of cells with their inner corners moved off the pixel
// grid (one lands on a pixel centre), two triangles a cell, half of them wound the other way:
// every pixel whose centre lies in [0, 16) x [0, 16) is covered exactly once.
TEST_F(Coverage, TrianglesSharingEdgesCoverEachPixelOnce) {
    auto corner = [](int i, int j) {
        float x = 4.0f * i, y = 4.0f * j;
        if (i > 0 && i < 4 && j > 0 && j < 4 && !(i == 2 && j == 2)) {
            x += 0.173f * static_cast<float>((i * 7 + j * 3) % 11 - 5);
            y += 0.0917f * static_cast<float>((i * 5 + j * 8) % 13 - 6);
        }
        return V{x, y, 0.5f, 1};
    };
    std::vector<V> list;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            V a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1), d = corner(i, j + 1);
            bool other_diagonal = (i + j) % 2 == 1;
            bool reversed = (i * 4 + j) % 3 == 0;
            V t1[3] = {a, b, other_diagonal ? d : c};
            V t2[3] = {other_diagonal ? b : a, c, d};
            for (V* t : {t1, t2}) {
                if (reversed) std::swap(t[1], t[2]);
                list.insert(list.end(), t, t + 3);
            }
        }
    ASSERT_EQ(Draw(kList, list), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(Count(x, y), 1) << x << "," << y;
}

// A fan of eight triangles around a shared vertex on the centre of pixel (8, 8), with an outer
// rim off the grid: pixels clearly inside are covered once, the shared vertex's pixel too,
// pixels clearly outside not at all.
TEST_F(Coverage, FanAroundAVertexOnAPixelCentre) {
    std::vector<V> fan{{8.0f, 8.0f, 0.5f, 1}};
    float rim[9][2];
    for (int k = 0; k <= 8; ++k) {
        double angle = (k % 8) * 0.785398163 + 0.3;
        rim[k][0] = static_cast<float>(8.0 + 6.37 * std::cos(angle));
        rim[k][1] = static_cast<float>(8.0 + 6.37 * std::sin(angle));
        fan.push_back({rim[k][0], rim[k][1], 0.5f, 1});
    }
    ASSERT_EQ(Draw(kFan, fan), 1);
    EXPECT_EQ(Count(8, 8), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Smallest signed distance of the centre to the rim's edges (positive inside).
            double nearest = 1e9;
            for (int k = 0; k < 8; ++k) {
                double ax = rim[k][0], ay = rim[k][1], bx = rim[k + 1][0], by = rim[k + 1][1];
                double cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
                nearest = std::min(nearest, cross / std::hypot(bx - ax, by - ay));
            }
            if (nearest > 0.01) EXPECT_EQ(Count(x, y), 1) << x << "," << y;
            else if (nearest < -0.01) EXPECT_EQ(Count(x, y), 0) << x << "," << y;
            else EXPECT_LE(Count(x, y), 1) << x << "," << y;
        }
}

// One triangle, one pixel: centres on top and left edges are in, on right and bottom edges out,
// whichever way the triangle is wound. Positions snap to the nearest 1/256 pixel.
TEST_F(Coverage, TopLeftRuleAtPixelCentres) {
    struct Case {
        const char* name;
        V a, b, c;
        int x, y;
        int covered;
    };
    const V o{0, 0, 0.5f, 1}, right{4, 0, 0.5f, 1}, down{0, 4, 0.5f, 1}, far{4, 4, 0.5f, 1};
    const Case cases[] = {
        {"top edge", o, right, down, 1, 0, 1},
        {"left edge", o, right, down, 0, 1, 1},
        {"top-left corner", o, right, down, 0, 0, 1},
        {"corner of top and right edges", o, right, down, 4, 0, 0},
        {"corner of left and bottom edges", o, right, down, 0, 4, 0},
        {"right (slanted) edge", o, right, down, 2, 2, 0},
        {"inside next to the slanted edge", o, right, down, 1, 2, 1},
        {"bottom edge", down, far, right, 2, 4, 0},
        {"right edge", down, far, right, 4, 2, 0},
        {"left (slanted) edge", down, far, right, 2, 2, 1},
        {"left edge 1/256 right of the centre", {1.0f / 256, 0, 0.5f, 1}, right, {1.0f / 256, 4, 0.5f, 1}, 0, 2, 0},
        {"left edge 1/256 left of the centre", {-1.0f / 256, 0, 0.5f, 1}, right, {-1.0f / 256, 4, 0.5f, 1}, 0, 2, 1},
        {"left edge snapped onto the centre", {0.0019f, 0, 0.5f, 1}, right, {0.0019f, 4, 0.5f, 1}, 0, 2, 1},
        {"left edge snapped past the centre", {0.0020f, 0, 0.5f, 1}, right, {0.0020f, 4, 0.5f, 1}, 0, 2, 0},
        {"right edge 1/256 right of the centre", o, {4 + 1.0f / 256, 0, 0.5f, 1}, {4 + 1.0f / 256, 4, 0.5f, 1}, 4, 2, 1},
        {"bottom edge 1/256 below the centre", o, {4, 4 + 1.0f / 256, 0.5f, 1}, {0, 4 + 1.0f / 256, 0.5f, 1}, 2, 4, 1},
        {"top edge 1/256 below the centre", {0, 1.0f / 256, 0.5f, 1}, {4, 1.0f / 256, 0.5f, 1}, far, 2, 0, 0},
    };
    for (const Case& c : cases)
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
            SetUp();
            ASSERT_EQ(Draw(kList, reversed ? std::vector<V>{c.a, c.c, c.b} : std::vector<V>{c.a, c.b, c.c}), 1);
            EXPECT_EQ(Count(c.x, c.y), c.covered);
        }
}

// Two rectangles of integer corners: exactly the pixels from the top-left corner up to, not
// including, the right and bottom edges.
TEST_F(Coverage, RectangleCoversItsPixelsOnly) {
    ASSERT_EQ(Draw(kFan, {{2, 3, 0.5f, 1}, {7, 3, 0.5f, 1}, {7, 5, 0.5f, 1}, {2, 5, 0.5f, 1}}), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(Count(x, y), x >= 2 && x < 7 && y >= 3 && y < 5) << x << "," << y;
}

// Clockwise on the screen (rows run downwards) is an OpenGL back face.
TEST_F(Coverage, CullDropsOneWinding) {
    const std::vector<V> clockwise{{0, 0, 0.5f, 1}, {8, 0, 0.5f, 1}, {0, 8, 0.5f, 1}};
    const std::vector<V> counter{{8, 8, 0.5f, 1}, {8, 2, 0.5f, 1}, {2, 8, 0.5f, 1}};
    struct Case {
        std::uint32_t cull;
        int clockwise_drawn, counter_drawn;
    };
    for (const Case& c : {Case{4, 1, 1}, Case{8, 0, 1}, Case{12, 1, 0}}) {
        SCOPED_TRACE(c.cull);
        SetUp();
        State(0x32, c.cull);
        Draw(kList, clockwise);
        Draw(kList, counter);
        EXPECT_EQ(Count(1, 1), c.clockwise_drawn);
        EXPECT_EQ(Count(7, 7), c.counter_drawn);
    }
}

TEST_F(Coverage, VerticesBeyondTheDeviceRangeAreRefused) {
    struct Case {
        float x;
        bool drawn;
    };
    const Case cases[] = {{16384.0f, true}, {16385.0f, false}, {-16385.0f, false}, {NAN, false}, {INFINITY, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SetUp();
        ASSERT_EQ(Draw(kList, {{0, 0, 0.5f, 1}, {c.x, 0, 0.5f, 1}, {0, 8, 0.5f, 1}}), 1);
        EXPECT_EQ(Count(0, 1), c.drawn);
        EXPECT_EQ(ferrox::violations().empty(), c.drawn);
    }
}

TEST_F(Coverage, PrimitiveCodesAndIndices) {
    EXPECT_EQ(Draw(3, {{0, 0, 0.5f, 1}, {8, 0, 0.5f, 1}, {0, 8, 0.5f, 1}}), 0);
    EXPECT_EQ(Draw(0x4000000, {{0, 0, 0.5f, 1}, {8, 0, 0.5f, 1}, {0, 8, 0.5f, 1}}), 0);
    EXPECT_EQ(ferrox::violations(),
              (std::vector<std::string>{"unknown primitive code 0x3", "unknown primitive code 0x4000000"}));
    EXPECT_EQ(Count(1, 1), 0);
    // A point's square from the 3DNow! path draws as a fan.
    EXPECT_EQ(Draw(0x2010002, {{1, 1, 0.5f, 1}, {1, 3, 0.5f, 1}, {3, 3, 0.5f, 1}, {3, 1, 0.5f, 1}}), 1);
    EXPECT_EQ(Count(1, 1) + Count(2, 2) + Count(3, 3), 2);
    // Indexed: vertices 3, 1, 0 of the array; a list's leftover indices draw nothing.
    std::vector<std::uint8_t> bytes =
        Records({{10, 10, 0.5f, 1}, {14, 10, 0.5f, 1}, {0, 0, 0.5f, 1}, {10, 14, 0.5f, 1}});
    const std::uint16_t indices[] = {3, 1, 0, 2, 2};
    ASSERT_EQ(fn->DrawIndexedPrimitive(device, kList, 5, indices, bytes.data()), 1);
    EXPECT_EQ(Count(11, 11), 1);
    EXPECT_EQ(Count(5, 5), 0);
    ASSERT_EQ(ferrox::triangles().size(), 3u);  // the fan's two and the indexed one
    const ferrox::DrawnTriangle& t = ferrox::triangles()[2];
    EXPECT_EQ(t.v[0].x, 10.0f);
    EXPECT_EQ(t.v[0].y, 14.0f);
    EXPECT_EQ(t.v[1].x, 14.0f);
    EXPECT_EQ(t.v[2].y, 10.0f);
    ferrox::clear_calls();
    EXPECT_TRUE(ferrox::triangles().empty());
}

}  // namespace
