// Points: squares sized by distance within the point-parameter limits, the depth-plane test, the
// viewport test, the states around them, and the round spot they draw.
#include <cmath>

#include "opengl/extension_procs.h"
#include "opengl/points.h"
#include "tests/opengl/glovan/texture_fixture.h"

namespace {

using Points = TextureTest;
using StateList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// With identity matrices the combined matrix is the W-buffer scale 20: a vertex (x, y, z) has
// w = 20, r = 1/20, window x = 320 x + 319.5, window y = 239.5 - 240 y, Z-layout depth z.
void Point(float x, float y, float z, std::uint32_t colour = 0xFF336699) {
    glBegin(GL_POINTS);
    glColor4ub(static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8), static_cast<GLubyte>(colour),
               static_cast<GLubyte>(colour >> 24));
    glVertex3f(x, y, z);
    glEnd();
}

void Limits(float minimum, float maximum) {
    const float values[1] = {minimum};
    glPointParameterfvEXT(GL_POINT_SIZE_MIN_EXT, values);
    glPointParameterfEXT(GL_POINT_SIZE_MAX_EXT, maximum);
}

TEST_F(Points, SizesByDistanceWithinTheLimits) {
    struct Case {
        const char* name;
        Path path;
        Layout layout;
        float minimum, maximum, size;
        float half;  // half the square's side in pixels
    };
    const Case cases[] = {
        {"no point parameters: size 0", Path::kX87, Layout::kZ, 0, 0, 40, 0},
        // 40 x 1/20 x 10 = 20
        {"Z layout", Path::kX87, Layout::kZ, 2, 64, 40, 10},
        // 4 x 1/20 x 10 = 2, raised to 6
        {"Z layout, raised to the minimum", Path::kCmov, Layout::kZ, 6, 64, 4, 3},
        // 40 x 1/20 x 200 = 400, lowered to 64
        {"W layout, lowered to the maximum", Path::kCmov, Layout::kW, 2, 64, 40, 32},
        {"W layout", Path::kX87, Layout::kW, 2, 1000, 40, 200},
        // the 3DNow! path limits the half size, 40 x 1/20 x 100 = 200
        {"3DNow! Z layout", Path::k3DNow, Layout::kZ, 2, 1000, 40, 200},
        {"3DNow! W layout, lowered to the maximum", Path::k3DNow, Layout::kW, 2, 64, 40, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateOn(c.path, c.layout);
        if (c.maximum > 0) Limits(c.minimum, c.maximum);
        glPointSize(c.size);
        Point(0.25f, 0.5f, 0.5f);
        ASSERT_EQ(Draws().size(), 1u);
        const CapturedDraw& d = Draws()[0];
        EXPECT_EQ(d.code, c.path == Path::k3DNow ? 0x2010002u : 0x1000002u);
        const float x = 400.0f - 0.5f, y = 120.0f - 0.5f;
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (int k = 0; k < 4; ++k) {
            const HwVertex& v = d.Vertex(k);
            EXPECT_NEAR(hwv::X::get(&v), x + corners[k][0] * c.half, 0.01) << k;
            EXPECT_NEAR(hwv::Y::get(&v), y + corners[k][1] * c.half, 0.01) << k;
            EXPECT_NEAR(Rhw(v), 0.05f, 1e-6) << k;
            EXPECT_EQ(Colour(v), 0xFF336699u);
            const float s = w_layout ? hwv::WS0::get(&v) : hwv::ZS::get(&v);
            const float t = w_layout ? hwv::WT0::get(&v) : hwv::ZT::get(&v);
            EXPECT_EQ(s, corners[k][0] < 0 ? 0.0f : 1.0f);
            EXPECT_EQ(t, corners[k][1] < 0 ? 0.0f : 1.0f);
            if (!w_layout) {
                EXPECT_NEAR(hwv::ZDepth::get(&v), 0.5f, 1e-6);
            }
        }
    }
}

TEST_F(Points, OnlyTheDepthPlanesAndTheViewportDropAPoint) {
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        Limits(2, 64);
        struct Case {
            float x, z;
            bool drawn;
        };
        // With identity matrices z / w is z, and before any glDepthRange the window depth is
        // z x r x 1 + 0: the x87 paths keep -1 <= z <= 1, the 3DNow! path 0 <= z <= 1.
        const bool three_d_now = p.path == Path::k3DNow;
        const Case cases[] = {
            {0, 1.0f, true},          // on the far plane: window depth 1
            {0, 0.99f, true},
            {0, 1.01f, false},        // beyond it
            {0, 0.0f, true},          // window depth 0
            {0, -0.01f, !three_d_now},
            {0, -1.0f, !three_d_now},  // on the near plane
            {0, -1.01f, false},        // behind the viewer
            {1.0f, 0, true},           // centre on the right edge: drawn whole, the clip rectangle trims it
            {1.02f, 0, true},          // 6.4 pixels out: its square (half 10 or more) still reaches in
            {1.5f, 0, false},          // 160 pixels out: wholly outside (half 64 at most)
            {-1.5f, 0, false},
        };
        for (const Case& c : cases) {
            draw_capture::Draws().clear();
            Point(c.x, 0, c.z);
            EXPECT_EQ(Draws().size(), c.drawn ? 1u : 0u) << c.x << ", " << c.z;
        }
    }
}

// The 3DNow! path drops a point by its window depth, z x r x scale z + offset z outside 0..1, so
// the depth range moves its limits; the x87 paths keep -w <= z <= w whatever the range.
TEST_F(Points, The3DNowPathDropsAPointByItsWindowDepth) {
    for (const PathCase& p : kAllPaths) {
        if (p.layout != Layout::kZ) continue;  // the W device keeps scale z 1 and offset z 0
        SCOPED_TRACE(p.name);
        const bool three_d_now = p.path == Path::k3DNow;
        struct Case {
            double near_value, far_value;
            float z;
            bool drawn_3dnow, drawn_x87;
        };
        const Case cases[] = {
            // (0, 1): scale 0.5, offset 0.5, depth z / 2 + 1/2: 0..1 for z in -1..1.
            {0, 1, -0.99f, true, true},
            {0, 1, -1.01f, false, false},
            {0, 1, 0.99f, true, true},
            {0, 1, 1.01f, false, false},
            // (0.5, 1): scale 0.25, offset 0.75: z from -3 to 1.
            {0.5, 1, -2.99f, true, false},
            {0.5, 1, -3.01f, false, false},
            {0.5, 1, -2.0f, true, false},
            {0.5, 1, 0.99f, true, true},
            {0.5, 1, 1.01f, false, false},
            // (0, 0.5): scale 0.25, offset 0.25: z from -1 to 3.
            {0, 0.5, -0.99f, true, true},
            {0, 0.5, -1.01f, false, false},
            {0, 0.5, 2.0f, true, false},
            {0, 0.5, 2.99f, true, false},
            {0, 0.5, 3.01f, false, false},
            // (1, 0), reversed: scale -0.5, offset 0.5: depth 1/2 - z / 2, again z in -1..1.
            {1, 0, -0.99f, true, true},
            {1, 0, -1.01f, false, false},
            {1, 0, 0.99f, true, true},
            {1, 0, 1.01f, false, false},
        };
        CreateOn(p);
        Limits(2, 64);
        for (const Case& c : cases) {
            glDepthRange(c.near_value, c.far_value);
            draw_capture::Draws().clear();
            Point(0, 0, c.z);
            EXPECT_EQ(Draws().size(), (three_d_now ? c.drawn_3dnow : c.drawn_x87) ? 1u : 0u)
                << c.near_value << ".." << c.far_value << " z " << c.z;
        }
    }
}

// A projection that gives clip w = -z and clip z = 0: a point at the eye (z = 0) has w = 0 and
// z = 0, inside the depth planes as written, and one just in front of it a w so small that 1 / w
// overflows. Neither has a window position, so both are outside; one a little farther is drawn.
TEST_F(Points, APointWithoutAWindowPositionIsOutside) {
    const GLfloat eye_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0};
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        Limits(2, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(eye_projection);
        glMatrixMode(GL_MODELVIEW);
        struct Case {
            float z;
            bool drawn;
        };
        const Case cases[] = {
            {0.0f, false},     // w = 0
            {-1e-44f, false},  // 1 / w beyond the largest float
            {-0.5f, true},
        };
        for (const Case& c : cases) {
            draw_capture::Draws().clear();
            Point(0, 0, c.z);
            ASSERT_EQ(Draws().size(), c.drawn ? 1u : 0u) << c.z;
            for (const HwVertex& v : c.drawn ? Draws()[0].drawn : std::vector<HwVertex>{}) {
                EXPECT_TRUE(std::isfinite(hwv::X::get(&v)));
                EXPECT_TRUE(std::isfinite(hwv::Y::get(&v)));
            }
        }
    }
}

TEST_F(Points, StatesAroundThePoints) {
    struct Case {
        Layout layout;
        StateList setup;
    };
    const StateList common = {{0x0A, 1}, {0x1D, 0xC000000}, {0x04, 1}, {0x05, 1}, {0x3A, 1}, {0x12, 4}, {0x13, 5}};
    for (Layout layout : {Layout::kZ, Layout::kW}) {
        CreateOn(Path::kX87, layout);
        const FrxHandle spot = g_points_texture;
        ASSERT_NE(spot, 0u);
        Point(0, 0, 0);
        StateList expected = {{0x0A, 0}};  // glBegin: unit 0 off
        if (layout == Layout::kW) expected.insert(expected.end(), {{0x45, 1}, {0x0A, 0}, {0x45, 0}});
        expected.push_back({0x0C, spot});
        expected.insert(expected.end(), common.begin(), common.end());
        if (layout == Layout::kW) expected.insert(expected.end(), {{0x45, 1}, {0x0A, 0}, {0x45, 0}});
        // culling off for the squares (and left off: it was); blending as before
        expected.insert(expected.end(), {{0x32, 4}, {0x0A, 0}, {0x12, 1}, {0x13, 0}});
        EXPECT_EQ(States(), expected);
        EXPECT_FALSE(g_batch.texture_state_valid);
    }
    // With culling on the squares are still drawn from both sides; culling comes back afterwards.
    glEnable(GL_CULL_FACE);
    ferrox::clear_calls();
    Point(0, 0, 0);
    const StateList after = States();
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(StateList(after.end() - 4, after.end()), (StateList{{0x32, 8}, {0x0A, 0}, {0x12, 1}, {0x13, 0}}));
    // Textured points are refused.
    win32::debug_clear();
    draw_capture::Draws().clear();
    g_batch.unit_enabled[0] = true;
    Point(0, 0, 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(Logged("Attempt to render textured points"));
}

TEST_F(Points, SizeAndParameterCalls) {
    CreateOn(Path::kX87, Layout::kW);
    glPointSize(40);
    EXPECT_TRUE(Log().empty());
    glPointSize(8);
    EXPECT_EQ(Log(), std::vector<std::string>{"Change to point size: 8.000000\n"});
    EXPECT_EQ(g_points.size, 8.0f);

    struct Step {
        Layout layout;
        bool vector;
        float value;
        float minimum;
    };
    // The scalar form halves the minimum on the W layout and raises it to 2 elsewhere; the vector
    // form raises it to 2 on every device.
    const Step steps[] = {
        {Layout::kW, false, 3, 1.5f}, {Layout::kZ, false, 3, 3}, {Layout::kZ, false, 1, 2},
        {Layout::kW, true, 3, 3},     {Layout::kW, true, 1, 2},
    };
    for (const Step& s : steps) {
        CreateOn(Path::kX87, s.layout);
        if (s.vector)
            glPointParameterfvEXT(GL_POINT_SIZE_MIN_EXT, &s.value);
        else
            glPointParameterfEXT(GL_POINT_SIZE_MIN_EXT, s.value);
        EXPECT_EQ(g_points.minimum_size, s.minimum);
    }
    const float attenuation[3] = {1, 0.5f, 0.25f};
    glPointParameterfvEXT(GL_DISTANCE_ATTENUATION_EXT, attenuation);
    EXPECT_EQ(g_points.attenuation[2], 0.25f);
    win32::debug_clear();
    glPointParameterfEXT(GL_POINT_FADE_THRESHOLD_SIZE_EXT, 2);
    glPointParameterfvEXT(GL_POINT_FADE_THRESHOLD_SIZE_EXT, attenuation);
    EXPECT_EQ(Log(), (std::vector<std::string>{"glPointParameterfEXT: Unknown state 8128 (2.000000)\n",
                                               "glPointParameterfvEXT: Unknown state 8128 (1.000000)\n"}));
    // The procedures are handed out under both names.
    EXPECT_EQ(wglGetProcAddress("glPointParametersfEXT"), wglGetProcAddress("glPointParameterfEXT"));
}

TEST_F(Points, ThePointIsARoundSpot) {
    CreateOn(Path::kX87, Layout::kZ);
    draw_capture::Forward() = true;
    Limits(2, 64);
    glPointSize(16);  // 16 x 1/20 x 10 = 8 pixels: texel i covers pixels 2 i / 4 .. across
    // Centre at window (319.5, 239.5): the square runs from 315.5 to 323.5, pixels 316 to 323.
    Point(0, 0, 0, 0xFFFF0000);
    // Blended with source alpha onto the black frame: the centre opaque, the corner texel 0.
    EXPECT_EQ(ferrox::argb(ferrox::colour_buffer(), 319, 239), 0xFFFF0000u);
    EXPECT_EQ(ferrox::argb(ferrox::colour_buffer(), 316, 236), 0xFF000000u);
    EXPECT_EQ(ferrox::argb(ferrox::colour_buffer(), 315, 239), 0xFF000000u);  // outside the square
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(Points, TheSpotTextureIsAWhiteDiscWithAOneTexelRamp) {
    // Alpha nibble of texel (x, y), worked out by hand from d = sqrt((x - 7.5)^2 + (y - 7.5)^2) - 6.5:
    // 15 inside the disc (d < 0), the integer part of (1 - d) x 15 on its edge (0 <= d < 1), else
    // 0 and the texel is 0. For example (4, 1): d = sqrt(54.5) - 6.5 = 0.882, nibble 1; (7, 1):
    // d = sqrt(42.5) - 6.5 = 0.019, nibble 14; (0, 7): d = sqrt(56.5) - 6.5 = 1.017, nibble 0.
    static const char* const kAlpha[16] = {
        "0000000000000000", "000018CEEC810000", "0005EFFFFFFE5000", "005FFFFFFFFFF500",
        "01EFFFFFFFFFFE10", "08FFFFFFFFFFFF80", "0CFFFFFFFFFFFFC0", "0EFFFFFFFFFFFFE0",
        "0EFFFFFFFFFFFFE0", "0CFFFFFFFFFFFFC0", "08FFFFFFFFFFFF80", "01EFFFFFFFFFFE10",
        "005FFFFFFFFFF500", "0005EFFFFFFE5000", "000018CEEC810000", "0000000000000000",
    };
    CreateOn(Path::kX87, Layout::kZ);
    const FrxHandle spot = g_points_texture;
    ASSERT_NE(spot, 0u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const char c = kAlpha[y][x];
            const std::uint32_t nibble = static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
            // A4R4G4B4 widened to 8-bit channels: each nibble times 17.
            const std::uint32_t expected = nibble == 0 ? 0u : (nibble * 17u) << 24 | 0xFFFFFFu;
            EXPECT_EQ(ferrox::texel(spot, 0, x, y), expected) << x << ", " << y;
        }
    }
}

}  // namespace
