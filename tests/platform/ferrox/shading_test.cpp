// The colour a pixel gets: Gouraud interpolation worked out by hand, flat colour from each
// triangle's first vertex, the 16-bit format, and blending.
#include "tests/platform/ferrox/raster_fixture.h"

namespace {

using raster_test::kFan;
using raster_test::kList;
using raster_test::kStrip;
using raster_test::V;

// Red at (0, 0), green at (8, 0), blue with alpha 0 at (0, 8): pixel (x, y) weighs green x / 8,
// blue y / 8 and red the rest.
const std::vector<V> kCorners{{0, 0, 0.5f, 0xFFFF0000}, {8, 0, 0.5f, 0xFF00FF00}, {0, 8, 0.5f, 0x000000FF}};

using Shading = raster_test::Rasteriser;

TEST_F(Shading, GouraudAtPixelsWorkedOutByHand) {
    ASSERT_EQ(Draw(kList, kCorners), 1);
    struct Case {
        int x, y;
        std::uint32_t argb;
    };
    const Case cases[] = {
        {0, 0, 0xFFFF0000},
        // red and green 127.5 round up; alpha 255
        {4, 0, 0xFF808000},
        // red 63.75, green 63.75, blue 127.5, alpha 127.5
        {2, 4, 0x80404080},
        // red 191.25, green 31.875, blue 31.875, alpha 223.125
        {1, 1, 0xDFBF2020},
        // red 0, green 127.5, blue 127.5 (on the slanted edge: outside)
        {4, 4, 0},
        // red 31.875, green 127.5, blue 95.625, alpha 159.375
        {4, 3, 0x9F208060},
    };
    for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.argb) << c.x << "," << c.y;
}

// Flat colour is the first vertex's of each triangle: list 3k, strip k (odd triangles keep
// their first vertex while turning round), fan the centre.
TEST_F(Shading, FlatTakesEachTrianglesFirstVertex) {
    struct Probe {
        int x, y;
        std::uint32_t argb;
    };
    struct Case {
        const char* name;
        std::uint32_t code;
        std::vector<V> vertices;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"list", kList, kCorners, {{1, 1, 0xFFFF0000}, {2, 4, 0xFFFF0000}}},
        // Triangle 0 (v0, v1, v2) left of the diagonal from (8, 0) to (0, 4), triangle 1 (v1, v3, v2) right.
        {"strip",
         kStrip,
         {{0, 0, 0.5f, 0xFF000011}, {8, 0, 0.5f, 0xFF000022}, {0, 4, 0.5f, 0xFF000033}, {8, 4, 0.5f, 0xFF000044}},
         {{1, 1, 0xFF000011}, {7, 3, 0xFF000022}}},
        {"fan",
         kFan,
         {{4, 4, 0.5f, 0xFF000055}, {0, 0, 0.5f, 0xFF000066}, {8, 0, 0.5f, 0xFF000077}, {8, 8, 0.5f, 0xFF000088}},
         {{4, 1, 0xFF000055}, {7, 4, 0xFF000055}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        State(0x1B, 32);
        ASSERT_EQ(Draw(c.code, c.vertices), 1);
        for (const Probe& p : c.probes) EXPECT_EQ(Pixel(p.x, p.y), p.argb) << p.x << "," << p.y;
    }
}

// 16-bit colour keeps the top 5, 6, 5 bits; read back, each channel repeats its top bits.
TEST_F(Shading, SixteenBitColour) {
    Open(16, 16, 16, false);
    ASSERT_EQ(ferrox::colour_buffer().bits, 16);
    ASSERT_EQ(Draw(kList, kCorners), 1);
    // 0x80404080: r 0x40 >> 3 = 8, g 0x40 >> 2 = 16, b 0x80 >> 3 = 16
    EXPECT_EQ(ferrox::colour_buffer().at(2, 4), 8u << 11 | 16u << 5 | 16u);
    // r 8 -> 0x40 | 0x02, g 16 -> 0x40 | 0x01, b 16 -> 0x80 | 0x04
    EXPECT_EQ(Pixel(2, 4), 0xFF424184u);
    struct Case {
        std::uint32_t argb, stored;
    };
    // Each channel just below and at a step of its format.
    const Case cases[] = {{0xFF070300, 0x0000}, {0xFF080400, 0x0820}, {0xFF000007, 0x0000}, {0xFF000008, 0x0001},
                          {0x00FFFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argb);
        State(0x35, c.argb);
        ASSERT_EQ(fn->Clear(device, 0x2), 1);
        EXPECT_EQ(ferrox::colour_buffer().at(5, 5), c.stored);
    }
}

TEST_F(Shading, BlendFactors) {
    struct Case {
        std::uint32_t source_factor, destination_factor;
        std::uint32_t source, destination, result;
    };
    const Case cases[] = {
        {1, 0, 0x80FF0000, 0xFF0000FF, 0x80FF0000},
        {0, 1, 0x80FF0000, 0xFF0000FF, 0xFF0000FF},
        // source alpha 128: red 255 x 128 / 255, blue 255 x 127 / 255, alpha 128 x 128 / 255 + 127
        {4, 5, 0x80FF0000, 0xFF0000FF, 0xBF80007F},
        // sums above 255 are held there
        {1, 1, 0xFF808080, 0xFF808001, 0xFFFFFF81},
        // source times destination colour: 128 x 64 / 255 = 32.1, 128 x 128 / 255 = 64.3, 128 x 192 / 255 = 96.4
        {2, 0, 0xFF808080, 0xFF4080C0, 0xFF204060},
        // destination times source colour: 64 x 255, 64 x 128, 192 x 128, 255 x 128 over 255
        {0, 2, 0xFF808080, 0x4040C0FF, 0x40206080},
        // source times destination alpha (64) plus destination times 191:
        // alpha 111.9, red 80.1, green 175.9, blue 223.1
        {6, 7, 0xFF808080, 0x4040C0FF, 0x7050B0DF},
        // source times one minus destination colour: 128 x 191, 128 x 127, 128 x 63 over 255
        {3, 0, 0xFF808080, 0xFF4080C0, 0x00604020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source_factor << ", " << c.destination_factor);
        SetUp();
        State(0x35, c.destination);
        ASSERT_EQ(fn->Clear(device, 0x2), 1);
        State(0x12, c.source_factor);
        State(0x13, c.destination_factor);
        ASSERT_EQ(Draw(kList, {{0, 0, 0.5f, c.source}, {8, 0, 0.5f, c.source}, {0, 8, 0.5f, c.source}}), 1);
        EXPECT_EQ(Pixel(1, 1), c.result);
        EXPECT_EQ(Pixel(9, 9), c.destination);
    }
}

TEST_F(Shading, ValuesTheDrawingCannotUseAreRefused) {
    struct Case {
        std::uint32_t id, good, bad;
    };
    const Case cases[] = {{0x1B, 16, 17}, {0x1B, 32, 0}, {0x32, 12, 5}, {0x25, 7, 8}, {0x12, 7, 8}, {0x13, 0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(fn->SetState(device, c.id, c.good), 1);
        EXPECT_EQ(fn->SetState(device, c.id, c.bad), 0);
        EXPECT_EQ(ferrox::state_value(c.id), c.good);
    }
    EXPECT_EQ(ferrox::violations().size(), 6u);
}

}  // namespace
