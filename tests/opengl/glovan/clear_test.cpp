// glClear: whole buffers through the device between scenes, and the scissored form that draws
// the box as a quad, writing depth (at the far end) only when depth is cleared and putting every
// device state it changes back.
#include "opengl/gl_state.h"
#include "tests/opengl/glovan/drawing_fixture.h"

namespace {

using Calls = std::vector<std::string>;

constexpr GLbitfield kColour = 0x4000;
constexpr GLbitfield kDepth = 0x100;

class ClearTest : public DrawingTest {
protected:
    void Create(Layout layout) {
        CreateOn(Path::kX87, layout);
        draw_capture::Forward() = true;  // the stand-in records and draws the quad
        ferrox::clear_calls();
        win32::debug_clear();
    }
    void ScissorBox() {
        glScissor(10, 20, 100, 50);
        glEnable(0x0C11);
    }
    // The calls since the last clear_calls. Turning texturing off is the texture manager's call
    // and is left out.
    static Calls CallsWithoutTexturing() {
        Calls calls;
        for (const std::string& c : ferrox::call_texts())
            if (c != "FrxSetState(0xA, 0)") calls.push_back(c);
        return calls;
    }
};

TEST_F(ClearTest, WholeBuffersAreClearedBetweenScenes) {
    struct Case {
        GLbitfield mask;
        const char* clear;  // null: no clear call
    };
    const Case cases[] = {{kColour | kDepth, "FrxClear(0x12)"}, {kColour, "FrxClear(0x2)"}, {kDepth, "FrxClear(0x10)"},
                          {0x400, nullptr},  // the stencil bit alone
                          {0, nullptr}};
    Create(Layout::kZ);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ferrox::clear_calls();
        glClear(c.mask);
        Calls expected = {"FrxEndScene()"};
        if (c.clear) expected.push_back(c.clear);
        expected.push_back("FrxBeginScene()");
        EXPECT_EQ(ferrox::call_texts(), expected);
        EXPECT_TRUE(ferrox::in_scene());
    }
    // A scissor box that is the whole window clears the whole buffers too.
    glScissor(0, 0, 640, 480);
    glEnable(0x0C11);
    ferrox::clear_calls();
    glClear(kColour);
    EXPECT_EQ(ferrox::call_texts(), (Calls{"FrxEndScene()", "FrxClear(0x2)", "FrxBeginScene()"}));
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(ClearTest, AFailedClearIsReportedAndWhileTheFocusIsAwayNothingHappens) {
    Create(Layout::kZ);
    fault::fail_call("FrxClear", 0, 1, 9);
    glClear(kColour);
    EXPECT_EQ(Log(), std::vector<std::string>{"Ferrox Error: error 9\n"});
    EXPECT_TRUE(ferrox::in_scene());
    win32::window_send(window, WM_KILLFOCUS);
    ferrox::clear_calls();
    glClear(kColour | kDepth);
    ScissorBox();
    ferrox::clear_calls();
    glClear(kColour | kDepth);
    EXPECT_TRUE(ferrox::call_texts().empty());
}

TEST_F(ClearTest, ScissoredClearSequence) {
    struct Case {
        const char* name;
        Layout layout;
        GLbitfield mask;
        bool other_state;  // blending, culling, the alpha and depth tests on, depth writes off
        GLint box[4];      // scissor box x, y, width, height, rows from the bottom
        int inside[2];     // a pixel of the box at its edge (column, row from the top)
        int outside[2];    // the window's pixel just past that edge
        Calls expected;
    };
    // The application's state as at creation: the depth test off, depth writes on, the depth
    // function less (1), no blending.
    const Calls colour_and_depth = {"FrxSetState(0x12, 1)", "FrxSetState(0x13, 0)", "FrxSetState(0x25, 7)",
                                    "FrxSetState(0x26, 1)", "FrxSetState(0x27, 1)", "FrxDrawPrimitive(0x2, 4)",
                                    "FrxSetState(0x25, 1)", "FrxSetState(0x26, 1)", "FrxSetState(0x27, 0)",
                                    "FrxSetState(0x12, 1)", "FrxSetState(0x13, 0)"};
    const Calls colour_only = {"FrxSetState(0x12, 1)", "FrxSetState(0x13, 0)", "FrxSetState(0x25, 7)",
                               "FrxSetState(0x26, 0)", "FrxDrawPrimitive(0x2, 4)", "FrxSetState(0x25, 1)",
                               "FrxSetState(0x26, 1)", "FrxSetState(0x12, 1)", "FrxSetState(0x13, 0)"};
    const Case cases[] = {
        {"colour and depth, default state", Layout::kZ, kColour | kDepth, false, {10, 20, 100, 50}, {10, 459},
         {10, 460}, colour_and_depth},
        // Only the depth bit: the colour is kept (zero and one).
        {"depth only, W device", Layout::kW, kDepth, false, {10, 20, 100, 50}, {10, 459}, {10, 460},
         {"FrxSetState(0x12, 0)", "FrxSetState(0x13, 1)", "FrxSetState(0x25, 7)", "FrxSetState(0x26, 1)",
          "FrxSetState(0x27, 1)", "FrxDrawPrimitive(0x2, 4)", "FrxSetState(0x25, 1)", "FrxSetState(0x26, 1)",
          "FrxSetState(0x27, 0)", "FrxSetState(0x12, 1)", "FrxSetState(0x13, 0)"}},
        // Only the colour: depth is neither written nor tested; culling and the alpha test are
        // turned off around the quad and the application's state comes back.
        {"colour only, other state", Layout::kZ, kColour, true, {10, 20, 100, 50}, {10, 459}, {10, 460},
         {"FrxSetState(0x12, 1)", "FrxSetState(0x13, 0)", "FrxSetState(0x25, 7)", "FrxSetState(0x26, 0)",
          "FrxSetState(0x27, 0)", "FrxSetState(0x32, 4)", "FrxSetState(0x15, 0)", "FrxSetState(0x29, 0)",
          "FrxDrawPrimitive(0x2, 4)", "FrxSetState(0x25, 6)", "FrxSetState(0x26, 0)", "FrxSetState(0x27, 1)",
          "FrxSetState(0x32, 12)", "FrxSetState(0x15, 1)", "FrxSetState(0x29, 1)", "FrxSetState(0x12, 4)",
          "FrxSetState(0x13, 5)"}},
        {"colour and depth, other state", Layout::kW, kColour | kDepth, true, {10, 20, 100, 50}, {10, 459}, {10, 460},
         {"FrxSetState(0x12, 1)", "FrxSetState(0x13, 0)", "FrxSetState(0x25, 7)", "FrxSetState(0x26, 1)",
          "FrxSetState(0x32, 4)", "FrxSetState(0x15, 0)", "FrxSetState(0x29, 0)", "FrxDrawPrimitive(0x2, 4)",
          "FrxSetState(0x25, 6)", "FrxSetState(0x26, 0)", "FrxSetState(0x32, 12)", "FrxSetState(0x15, 1)",
          "FrxSetState(0x29, 1)", "FrxSetState(0x12, 4)", "FrxSetState(0x13, 5)"}},
        // The window's size and x, only one row up: all but the window's bottom row.
        {"colour only, box differing only in y", Layout::kZ, kColour, false, {0, 1, 640, 480}, {0, 478},
         {0, 479}, colour_only},
        // One column to the right: columns 1..640, all but the window's first column.
        {"colour and depth, box differing only in x", Layout::kW, kColour | kDepth, false, {1, 0, 640, 480},
         {1, 479}, {0, 479}, colour_and_depth},
        // One column narrower: columns 0..638, all but the window's last column.
        {"colour only, box differing only in width", Layout::kZ, kColour, false, {0, 0, 639, 480}, {638, 479},
         {639, 479}, colour_only},
        // One row lower: rows 480 - 0 - 479 = 1 down to 479, all but the window's top row.
        {"colour and depth, box differing only in height", Layout::kZ, kColour | kDepth, false, {0, 0, 640, 479},
         {0, 1}, {0, 0}, colour_and_depth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Create(c.layout);
        glClearColor(0.0f, 1.0f, 0.5f, 0.0f);  // 0xFF00FF7F
        if (c.other_state) {
            glBlendFunc(0x302, 0x303);
            glEnable(0x0BE2);
            glCullFace(0x404);
            glEnable(0x0B44);
            glEnable(0x0BC0);
            glEnable(0x0B71);
            glDepthFunc(0x206);  // GL_GEQUAL
            glDepthMask(0);
        }
        glScissor(c.box[0], c.box[1], c.box[2], c.box[3]);
        glEnable(0x0C11);
        g_batch.texture_state_valid = true;
        ferrox::clear_calls();
        draw_capture::Draws().clear();
        auto colour = [](const int at[2]) { return ferrox::argb(ferrox::colour_buffer(), at[0], at[1]); };
        const std::uint32_t inside = colour(c.inside);
        const std::uint32_t outside = colour(c.outside);
        glClear(c.mask);
        EXPECT_EQ(CallsWithoutTexturing(), c.expected);
        EXPECT_EQ(colour(c.inside) != inside, (c.mask & kColour) != 0);
        EXPECT_EQ(colour(c.outside), outside);
        EXPECT_FALSE(g_batch.texture_state_valid);  // the next glBegin binds textures again
        EXPECT_TRUE(ferrox::in_scene());

        // The quad covers the window at the far end of the depth buffer, in the clear colour.
        ASSERT_EQ(Draws().size(), 1u);
        const CapturedDraw& quad = Draws()[0];
        EXPECT_EQ(quad.code, 2u);
        const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
        ASSERT_EQ(quad.drawn.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const HwVertex& v = quad.Vertex(i);
            EXPECT_EQ(hwv::X::get(&v), corners[i][0]);
            EXPECT_EQ(hwv::Y::get(&v), corners[i][1]);
            EXPECT_EQ(Colour(v), 0xFF00FF7Fu);
            if (c.layout == Layout::kZ) {
                EXPECT_EQ(hwv::ZDepth::get(&v), 1.0f);
                EXPECT_EQ(hwv::ZRhw::get(&v), 1.0f);
            } else {
                EXPECT_EQ(hwv::WRhw::get(&v), 0.0f);
            }
        }
        EXPECT_TRUE(ferrox::violations().empty());
    }
}

TEST_F(ClearTest, TheQuadOfThe3DNowPathCarriesItsFlag) {
    CreateOn(Path::k3DNow, Layout::kZ);
    ScissorBox();
    draw_capture::Draws().clear();
    glClear(kColour);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].code, 0x2000002u);
}

// What the device holds after scissored clears: the box changes, the rest of the window not;
// depth becomes the far value only when depth is cleared, whether or not the application tests
// depth or culls.
TEST_F(ClearTest, ScissoredClearChangesOnlyTheBoxAndDepthOnlyWhenAsked) {
    for (Layout layout : {Layout::kZ, Layout::kW}) {
        SCOPED_TRACE(layout == Layout::kZ ? "Z" : "W");
        Create(layout);
        const ferrox::Surface& depth = ferrox::depth_buffer();
        auto colour = [](int x, int y) { return ferrox::argb(ferrox::colour_buffer(), x, y); };
        // A green quad over the whole window, nearer than the far end, with its depth written.
        auto draw_green = [] {
            glDisable(0x0C11);
            glEnable(0x0B71);
            glDepthFunc(0x207);
            glColor3f(0.0f, 1.0f, 0.0f);
            glBegin(GL_QUADS);
            glVertex3f(-1, -1, 0);
            glVertex3f(1, -1, 0);
            glVertex3f(1, 1, 0);
            glVertex3f(-1, 1, 0);
            glEnd();
            glEnable(0x0C11);
        };
        glScissor(10, 20, 100, 50);  // window rows 410..459, columns 10..109
        draw_green();
        const std::uint32_t near_depth = depth.at(300, 200);
        ASSERT_NE(near_depth, 0xFFFFu);

        glDisable(0x0B71);  // the application does not test depth
        glEnable(0x0B44);   // and culls back faces
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(kColour | kDepth);
        for (const auto& [x, y] : {std::pair{10, 410}, std::pair{109, 459}, std::pair{50, 430}}) {
            EXPECT_EQ(colour(x, y), 0xFFFF0000u) << x << "," << y;
            EXPECT_EQ(depth.at(x, y), 0xFFFFu) << x << "," << y;
        }
        for (const auto& [x, y] : {std::pair{9, 430}, std::pair{110, 430}, std::pair{50, 409}, std::pair{50, 460}}) {
            EXPECT_EQ(colour(x, y), 0xFF00FF00u) << x << "," << y;
            EXPECT_EQ(depth.at(x, y), near_depth) << x << "," << y;
        }

        // A colour-only clear leaves the depth the box has.
        glDisable(0x0B44);
        draw_green();
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(kColour);
        EXPECT_EQ(colour(50, 430), 0xFFFFFFFFu);
        EXPECT_EQ(depth.at(50, 430), near_depth);
        // A depth-only clear keeps the colour.
        glClear(kDepth);
        EXPECT_EQ(colour(50, 430), 0xFFFFFFFFu);
        EXPECT_EQ(depth.at(50, 430), 0xFFFFu);
        EXPECT_TRUE(ferrox::violations().empty());
    }
}

}  // namespace
