// The depth test and depth writes in both vertex layouts and both depth precisions.
#include "tests/platform/ferrox/raster_fixture.h"

namespace {

using raster_test::kFan;
using raster_test::V;

constexpr std::uint32_t kNearColour = 0xFF00FF00, kFarColour = 0xFFFF0000;

class Depth : public raster_test::Rasteriser {
protected:
    // A square over pixels 0..7 x 0..7 at one depth.
    void Square(float depth, std::uint32_t colour) {
        ASSERT_EQ(Draw(kFan, {{0, 0, depth, colour}, {8, 0, depth, colour}, {8, 8, depth, colour},
                              {0, 8, depth, colour}}),
                  1);
    }
};

// Near and far squares in either order; the layout decides what "near" is: smaller z, or larger
// reciprocal w. The buffer holds the depth value (z, or 1 - reciprocal w) x 65535 or
// x 4294967295, rounded to nearest.
TEST_F(Depth, NearerWinsInEitherOrderInBothLayouts) {
    struct Case {
        bool w_layout;
        int bits;
        float near_depth, far_depth;
        std::uint32_t near_stored;
    };
    const Case cases[] = {
        {false, 16, 0.25f, 0.75f, 16384},       // 16383.75
        {false, 32, 0.25f, 0.75f, 1073741824},  // 1073741823.75
        {true, 16, 0.5f, 0.1f, 32768},          // 1 - 0.5: 32767.5
        {true, 32, 0.5f, 0.1f, 2147483648u},    // 2147483647.5
    };
    for (const Case& c : cases)
        for (bool near_first : {false, true}) {
            SCOPED_TRACE(testing::Message() << (c.w_layout ? "W" : "Z") << c.bits << (near_first ? " near first" : ""));
            Open(32, 16, 16, c.w_layout);
            ferrox::set_depth_bits(c.bits);
            ASSERT_EQ(fn->CreateBuffers(device, 0x13), 1);
            ASSERT_EQ(fn->Clear(device, 0x12), 1);
            ASSERT_EQ(ferrox::depth_buffer().bits, c.bits);
            State(0x27, 1);
            if (near_first) Square(c.near_depth, kNearColour);
            Square(c.far_depth, kFarColour);
            if (!near_first) Square(c.near_depth, kNearColour);
            EXPECT_EQ(Pixel(3, 3), kNearColour);
            EXPECT_EQ(ferrox::depth_buffer().at(3, 3), c.near_stored);
            EXPECT_EQ(ferrox::depth_buffer().at(9, 9), c.bits == 32 ? 0xFFFFFFFFu : 0xFFFFu);
        }
}

// Each function against a stored depth of 0.5, with a new depth just below, equal and just above
// (one step of the 16-bit buffer apart).
TEST_F(Depth, FunctionsOnEachSide) {
    const float below = 32767.0f / 65535, equal = 0.5f, above = 32769.0f / 65535;
    struct Case {
        std::uint32_t function;
        bool below, equal, above;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, false, true, false}, {3, true, true, false},
        {4, false, false, true},  {5, true, false, true},  {6, false, true, true},  {7, true, true, true},
    };
    for (const Case& c : cases) {
        const std::pair<float, bool> sides[] = {{below, c.below}, {equal, c.equal}, {above, c.above}};
        for (auto [depth, passes] : sides) {
            SCOPED_TRACE(testing::Message() << "function " << c.function << " depth " << depth);
            SetUp();
            State(0x27, 1);
            Square(equal, kFarColour);
            ASSERT_EQ(ferrox::depth_buffer().at(3, 3), 32768u);
            State(0x25, c.function);
            Square(depth, kNearColour);
            EXPECT_EQ(Pixel(3, 3), passes ? kNearColour : kFarColour);
        }
    }
}

TEST_F(Depth, WritesOnlyWithTheTestOnAndWritesEnabled) {
    // Depth writes off: the near square leaves the buffer cleared, so the far one passes after it.
    State(0x27, 1);
    State(0x26, 0);
    Square(0.25f, kNearColour);
    EXPECT_EQ(ferrox::depth_buffer().at(3, 3), 0xFFFFu);
    Square(0.75f, kFarColour);
    EXPECT_EQ(Pixel(3, 3), kFarColour);
    // The test off: neither read nor written; the last square wins.
    SetUp();
    Square(0.75f, kFarColour);
    Square(0.25f, kNearColour);
    Square(0.75f, kFarColour);
    EXPECT_EQ(Pixel(3, 3), kFarColour);
    EXPECT_EQ(ferrox::depth_buffer().at(3, 3), 0xFFFFu);
    // No depth buffer: nothing is tested.
    Open(32, 16, 16, false, 0x3);
    State(0x27, 1);
    Square(0.25f, kNearColour);
    Square(0.75f, kFarColour);
    EXPECT_EQ(Pixel(3, 3), kFarColour);
}

// A square whose z runs from 0 at x = 0 to 1 at x = 8 through a flat one at 0.5: left of x = 4 the
// slope is nearer (x / 8 x 65535, rounded), at x = 4 the two are equal and "less" keeps the flat
// one. Depth values
// outside 0..1 are held there.
TEST_F(Depth, InterpolatedAcrossTheTriangle) {
    State(0x27, 1);
    Square(0.5f, kFarColour);
    ASSERT_EQ(Draw(kFan, {{0, 0, 0.0f, kNearColour}, {8, 0, 1.0f, kNearColour}, {8, 8, 1.0f, kNearColour},
                          {0, 8, 0.0f, kNearColour}}),
              1);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(Pixel(x, 5), x < 4 ? kNearColour : kFarColour) << x;
        if (x < 4) {
            EXPECT_EQ(ferrox::depth_buffer().at(x, 5), (x * 65535u * 2 + 8) / 16) << x;
        }
    }
    SetUp();
    State(0x27, 1);
    State(0x25, 7);
    Square(-2.0f, kNearColour);
    EXPECT_EQ(ferrox::depth_buffer().at(3, 3), 0u);
    Square(3.0f, kNearColour);
    EXPECT_EQ(ferrox::depth_buffer().at(3, 3), 0xFFFFu);
}

}  // namespace
