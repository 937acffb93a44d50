// Transform and projection: clip codes, the viewport and depth mapping, the W device's depth
// range rules, and the processor paths drawing the same batch.
#include <algorithm>
#include <bit>
#include <cmath>

#include "opengl/gl_state.h"
#include "opengl/matrices.h"
#include "opengl/transform.h"
#include "tests/opengl/glovan/drawing_fixture.h"

namespace {

using Transform = DrawingTest;

TEST(ClipCodes, EachPlaneOnBothSides) {
    const float above = std::nextafter(1.0f, 2.0f);
    struct Case {
        float x, y, z, w;
        ClipCode code;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 0},           {-1, -1, -1, 1, 0},  // on every plane: inside
        {above, 0, 0, 1, 1},       {-above, 0, 0, 1, 2}, {0, above, 0, 1, 4},
        {0, -above, 0, 1, 8},      {0, 0, above, 1, 16}, {0, 0, -above, 1, 32},
        {2, -3, 0.5f, 1, 1 | 8},
        // w <= 0: every coordinate lies outside on its axis, and the eye point itself is outside.
        {0.5f, -0.5f, 0, -1, 1 | 2 | 4 | 8 | 16 | 32},
        {2, 0, 0, -1, 1 | 4 | 8 | 16 | 32},
        {0, 0, 0, 0, 63},
        {0, 0, 0, -0.0f, 63},
        {NAN, 0, 0, 1, 0},  // comparisons with a NaN coordinate fail; its w still decides
        {0, 0, 0, NAN, 63},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeClipCode(c.x, c.y, c.z, c.w), c.code) << c.x << " " << c.y << " " << c.z << " " << c.w;
}

TEST(TransformVerticesResult, MinusOneOnlyWhenAllLieOutsideOneAndTheSamePlane) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> points;
        int result;
    };
    const Case cases[] = {
        {"all right of the view", {{2, 0, 0}, {3, 0.5f, 0}, {1.5f, -2, 0}}, -1},
        {"right and top, none shared", {{2, 0, 0}, {0, 2, 0}, {0, 0, 0}}, 1 | 4},
        {"all inside", {{0, 0, 0}, {1, 1, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HwVertex> vertices(c.points.size());
        std::vector<ClipVertex> clip(c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            hwv::X::put(&vertices[i], c.points[i][0]);
            hwv::Y::put(&vertices[i], c.points[i][1]);
            hwv::ObjectZ::put(&vertices[i], c.points[i][2]);
        }
        EXPECT_EQ(TransformVertices(identity, vertices.data(), clip.data(), static_cast<int>(c.points.size())),
                  c.result);
    }
}

TEST_F(Transform, ViewportNumbers) {
    CreateOn(Path::kCmov, Layout::kZ);
    // The context's default viewport is the window.
    EXPECT_EQ(g_viewport.offset_x, 319.5f);
    EXPECT_EQ(g_viewport.offset_y, 239.5f);
    EXPECT_EQ(g_viewport.scale_x, 320.0f);
    EXPECT_EQ(g_viewport.scale_y, -240.0f);
    EXPECT_EQ(g_viewport.scale_z, 1.0f);
    EXPECT_EQ(g_viewport.offset_z, 0.0f);
    EXPECT_EQ(g_viewport.one, 1.0f);
    EXPECT_EQ(g_viewport.zero, 0.0f);

    glViewport(10, 20, 300, 200);
    // Rows counted from the top of the 480-row window: top 480 - 20 - 200 = 260, bottom 459.
    EXPECT_EQ(g_viewport_state.left, 10);
    EXPECT_EQ(g_viewport_state.top, 260);
    EXPECT_EQ(g_viewport_state.right, 309);
    EXPECT_EQ(g_viewport_state.bottom, 459);
    EXPECT_EQ(g_viewport.scale_x, 150.0f);
    EXPECT_EQ(g_viewport.scale_y, -100.0f);
    EXPECT_EQ(g_viewport.offset_x, 159.5f);  // 10 + 150 - 0.5
    EXPECT_EQ(g_viewport.offset_y, 359.5f);  // 260 + 100 - 0.5

    glViewport(0, 0, 101, 51);  // odd sizes: half-pixel scales
    EXPECT_EQ(g_viewport.scale_x, 50.5f);
    EXPECT_EQ(g_viewport.offset_x, 50.0f);
    EXPECT_EQ(g_viewport.offset_y, 429.0f + 25.5f - 0.5f);
}

TEST_F(Transform, DepthRangeAndPolygonOffsetOnTheZDevice) {
    CreateOn(Path::kCmov, Layout::kZ);
    glDepthRange(0.25, 0.75);
    EXPECT_EQ(g_viewport.scale_z, 0.25f);
    EXPECT_EQ(g_viewport.offset_z, 0.5f);
    glPolygonOffset(3.0f, 65536.0f);  // the factor is not used
    EXPECT_EQ(g_viewport.offset_z, 0.5f);  // polygon offset off
    SetPolygonOffsetEnabled(true);
    EXPECT_EQ(g_viewport.offset_z, 1.5f);
    glPolygonOffset(0.0f, 1.0f);
    EXPECT_EQ(g_viewport.offset_z, 0.5f + 1.0f / 65536.0f);
    SetPolygonOffsetEnabled(false);
    EXPECT_EQ(g_viewport.offset_z, 0.5f);

    // A vertex at z = 0.5 lands at window depth 0.5 x 0.25 + 0.5.
    glBegin(GL_TRIANGLES);
    glVertex3f(0, 0, 0.5f);
    glVertex3f(1, 0, 0.5f);
    glVertex3f(0, 1, 0.5f);
    glEnd();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_FLOAT_EQ(hwv::ZDepth::get(&Draws()[0].drawn[0]), 0.625f);
    // The Z device sends nothing for a depth range: the only state is glBegin's texturing off.
    EXPECT_EQ(States(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x0A, 0}}));
}

TEST_F(Transform, DepthRangeOnTheWDevice) {
    CreateOn(Path::kCmov, Layout::kW);
    struct Step {
        double near_value, far_value;
        float scale;
        bool reversed;
        std::uint32_t depth_function;  // sent as state 0x25
        bool clears;
        const char* log;
    };
    // Before glDepthFunc the device is given GL_LESS (1), turned into GL_GREATER (4) while reversed.
    const Step steps[] = {
        {0, 1, 20.0f, false, 1, false, nullptr},
        {0, 0.5, 15.0f, false, 1, false, nullptr},          // 20 (1 - 0.25)
        {0, 0.3, 10.2f, false, 1, false, nullptr},          // 20 (1 - 0.49)
        {0, 0.01, 20.0f, false, 1, false, nullptr},         // not above 0.01: the default
        {0, 0.02, static_cast<float>(20.0 * (1.0 - 0.98 * 0.98)), false, 1, false, nullptr},
        {1, 1, 100000.0f, false, 1, false, nullptr},        // pinned at the back
        {0.99, 0.99, static_cast<float>(20.0 * (1.0 - 0.01 * 0.01)), false, 1, false, nullptr},  // not above 0.99
        {1, 0.5, 20.0f, true, 4, true, nullptr},            // reversed: far 2 (1 - 0.5) = 1
        {1, 0.5, 20.0f, true, 4, false, nullptr},           // already reversed: no second clear
        {0, 0.25, 15.0f, false, 1, true, nullptr},          // halved range: far doubled to 0.5
        {0, 0.25, 15.0f, false, 1, false, nullptr},         // still halved
        {0, 0.75, 18.75f, false, 1, false, nullptr},        // above 0.5: the halving ends
        {0, 0.25, static_cast<float>(20.0 * (1.0 - 0.75 * 0.75)), false, 1, false, nullptr},
        {1, 0.5, 20.0f, true, 4, true, nullptr},            // reversed again
        {0, 0.5, 20.0f, false, 1, true, nullptr},           // halved: exactly 0.5 is doubled to 1
        {0.5, 1, 20.0f, false, 1, false,
         "glDepthRange: can't set non-zero near plane in W-buffered cases: near=0.500000 far=1.000000\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.near_value) + ", " + std::to_string(s.far_value));
        ferrox::clear_calls();
        win32::debug_clear();
        g_matrices.combined_stale = false;
        glDepthRange(s.near_value, s.far_value);
        EXPECT_FLOAT_EQ(g_wbuffer_scale, s.scale);
        EXPECT_EQ(g_viewport_state.depth_reversed, s.reversed);
        EXPECT_TRUE(g_matrices.combined_stale);
        std::vector<std::string> expected = {"FrxSetState(0x25, " + std::to_string(s.depth_function) + ")"};
        if (s.clears) {
            for (const char* call : {"FrxEndScene()", "FrxClear(0x10)", "FrxBeginScene()"}) expected.push_back(call);
        }
        EXPECT_EQ(ferrox::call_texts(), expected);
        EXPECT_EQ(Log(), s.log ? std::vector<std::string>{s.log} : std::vector<std::string>{});
    }
    EXPECT_TRUE(ferrox::in_scene());
}

TEST_F(Transform, ReversedDepthRangeTurnsTheChosenFunctionRound) {
    struct Case {
        std::uint32_t chosen, reversed;
    };
    const Case cases[] = {{1, 4}, {4, 1}, {3, 6}, {6, 3}, {2, 2}, {7, 7}, {0, 0}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        CreateOn(Path::kX87, Layout::kW);
        g_depth_function = c.chosen;  // as glDepthFunc stores it
        glDepthRange(0, 1);
        EXPECT_EQ(ferrox::state_value(0x25), c.chosen);
        glDepthRange(1, 0);
        EXPECT_EQ(ferrox::state_value(0x25), c.reversed);
    }
}

TEST_F(Transform, DepthClearWithoutAnOpenSceneAndWhileTheFocusIsAway) {
    CreateOn(Path::kX87, Layout::kW);
    FrxEndScene();  // as if a clear had ended the scene
    g_context.scene_open = false;
    ferrox::clear_calls();
    glDepthRange(1, 0);
    EXPECT_EQ(ferrox::call_texts(), (std::vector<std::string>{"FrxSetState(0x25, 4)", "FrxClear(0x10)"}));
    FrxBeginScene();
    g_context.scene_open = true;
    win32::window_send(window, WM_KILLFOCUS);
    ferrox::clear_calls();
    glDepthRange(0, 1);  // due a clear, but the display is left
    EXPECT_EQ(ferrox::call_texts(), std::vector<std::string>{"FrxSetState(0x25, 1)"});
    // The clear is put off until the focus returns, then done once inside the resumed scene.
    ferrox::clear_calls();
    win32::window_send(window, WM_SETFOCUS);
    const std::vector<std::string> calls = ferrox::call_texts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "FrxClear(0x10)"), 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "FrxBeginScene()");
    ferrox::clear_calls();
    win32::window_send(window, WM_KILLFOCUS);
    win32::window_send(window, WM_SETFOCUS);
    const std::vector<std::string> again = ferrox::call_texts();
    EXPECT_EQ(std::count(again.begin(), again.end(), "FrxClear(0x10)"), 0);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(Transform, AVertexOnAPlaneIsInsideAndAllOutsideOnePlaneDrawsNothing) {
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        glBegin(GL_TRIANGLES);
        glVertex3f(1, 1, 1);  // on three planes
        glVertex3f(-1, -1, -1);
        glVertex3f(1, -1, 0);
        glEnd();
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_FALSE(Draws()[0].indexed);

        draw_capture::Draws().clear();
        glBegin(GL_TRIANGLE_STRIP);
        glVertex3f(1.5f, 0, 0);
        glVertex3f(3, 5, -9);
        glVertex3f(std::nextafter(1.0f, 2.0f), -4, 0.5f);
        glVertex3f(2, 0.5f, 0);
        glEnd();
        EXPECT_TRUE(Draws().empty());
    }
}

TEST_F(Transform, AVertexAtTheEyeIsNeverProjected) {
    // A projection with w = -z and no depth translation maps the eye to (0, 0, 0, 0).
    const GLfloat projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glBegin(GL_TRIANGLE_FAN);
        glVertex3f(0, 0, -1);
        glVertex3f(0, 0, 0);  // the eye
        glVertex3f(0.5f, 0, -2);
        glVertex3f(0, 0.5f, -2);
        glEnd();
        // Triangle (0, 2, 3) is drawn; (0, 1, 2) reaches the eye and is dropped.
        const std::vector<Triangle> triangles = Triangles();
        ASSERT_EQ(triangles.size(), 1u);
        for (const HwVertex& v : triangles[0]) {
            EXPECT_TRUE(std::isfinite(hwv::X::get(&v)));
            EXPECT_TRUE(std::isfinite(hwv::Y::get(&v)));
            EXPECT_TRUE(std::isfinite(Rhw(v)));
        }
    }
}

TEST_F(Transform, EveryPathDrawsTheSameUnclippedBatch) {
    // A perspective view of a fan with colours and texture coordinates.
    auto draw = [] {
        glMatrixMode(GL_PROJECTION);
        glFrustum(-1, 1, -0.75, 0.75, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(0.25f, -0.5f, -5.0f);
        glRotatef(30, 0, 1, 0);
        glBegin(GL_TRIANGLE_FAN);
        for (int i = 0; i < 12; ++i) {
            const float a = 0.5f * static_cast<float>(i);
            glColor4ub(static_cast<GLubyte>(20 * i), 0x80, static_cast<GLubyte>(255 - 20 * i), 0xFF);
            glTexCoord2f(std::cos(a), std::sin(a));
            glVertex3f(std::cos(a), std::sin(a), 0.3f * std::sin(3 * a));
        }
        glEnd();
    };
    for (Layout layout : {Layout::kZ, Layout::kW}) {
        std::vector<CapturedDraw> results[3];
        const Path paths[3] = {Path::kX87, Path::kCmov, Path::k3DNow};
        for (int i = 0; i < 3; ++i) {
            CreateOn(paths[i], layout);
            draw();
            results[i] = Draws();
            ASSERT_EQ(results[i].size(), 1u);
            EXPECT_FALSE(results[i][0].indexed);
        }
        const std::vector<HwVertex>& x87 = results[0][0].drawn;
        const std::vector<HwVertex>& cmov = results[1][0].drawn;
        const std::vector<HwVertex>& amd = results[2][0].drawn;
        ASSERT_EQ(x87.size(), 12u);
        ASSERT_EQ(amd.size(), 12u);
        for (std::size_t v = 0; v < 12; ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(std::memcmp(&x87[v], &cmov[v], sizeof(HwVertex)), 0);
            // The 3DNow! reciprocal may differ in the last bits: positions agree to a thousandth
            // of a pixel, the rest exactly.
            EXPECT_NEAR(hwv::X::get(&amd[v]), hwv::X::get(&x87[v]), 1e-3);
            EXPECT_NEAR(hwv::Y::get(&amd[v]), hwv::Y::get(&x87[v]), 1e-3);
            EXPECT_NEAR(Rhw(amd[v]), Rhw(x87[v]), 1e-6 * Rhw(x87[v]));
            if (layout == Layout::kZ) {
                EXPECT_NEAR(hwv::ZDepth::get(&amd[v]), hwv::ZDepth::get(&x87[v]), 1e-6);
                EXPECT_EQ(hwv::ZColour::get(&amd[v]), hwv::ZColour::get(&x87[v]));
                EXPECT_EQ(hwv::ZS::get(&amd[v]), hwv::ZS::get(&x87[v]));
                EXPECT_EQ(hwv::ZT::get(&amd[v]), hwv::ZT::get(&x87[v]));
            } else {
                EXPECT_EQ(hwv::WColour::get(&amd[v]), hwv::WColour::get(&x87[v]));
                EXPECT_EQ(hwv::WS0::get(&amd[v]), hwv::WS0::get(&x87[v]));
                EXPECT_EQ(hwv::WT0::get(&amd[v]), hwv::WT0::get(&x87[v]));
            }
        }
    }
}

TEST(Reciprocal3DNow, AnEstimateRefinedToNearlyFullPrecision) {
    int differs = 0;
    for (float d = 0.001f; d < 5000.0f; d *= 1.01f) {
        const float exact = 1.0f / d;
        const float r = Reciprocal3DNow(d);
        EXPECT_NEAR(r, exact, std::ldexp(std::fabs(exact), -22)) << d;
        EXPECT_NEAR(Reciprocal3DNow(-d), -exact, std::ldexp(std::fabs(exact), -22)) << d;
        if (r != exact) ++differs;
    }
    // The estimate shows in the last bit of some quotients, which a division rounds correctly.
    EXPECT_GT(differs, 0);
    // Powers of two have an exact estimate and stay exact.
    EXPECT_EQ(Reciprocal3DNow(4.0f), 0.25f);
    EXPECT_EQ(Reciprocal3DNow(0.125f), 8.0f);
}

}  // namespace
