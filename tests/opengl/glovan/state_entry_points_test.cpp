// The state entry points: OpenGL tokens to device codes, the capabilities of glEnable and
// glDisable, clear colour and alpha reference conversion, the clip rectangle, the queries with the
// extension string of each device, and the texture unit and palette extensions.
#include <climits>
#include <cmath>

#include "opengl/gl_state.h"
#include "opengl/transform.h"
#include "tests/opengl/glovan/drawing_fixture.h"

namespace {

using StateList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Lines = std::vector<std::string>;

class GLStateTest : public DrawingTest {
protected:
    // A full-screen 640 x 480 context on the one-unit Z device (kZ) or the two-unit W device.
    void Create(Layout layout = Layout::kZ) {
        CreateOn(Path::kX87, layout);
        Clear();
    }
    static void Clear() {
        ferrox::clear_calls();
        win32::debug_clear();
    }
    // The log lines since the last Clear, without their newlines.
    static Lines Logged() {
        Lines lines;
        for (const std::string& l : Log()) lines.push_back(l.substr(0, l.size() - 1));
        return lines;
    }
    static std::string Str(const GLubyte* text) { return reinterpret_cast<const char*>(text); }
    // An extension procedure as the application calls it.
    template <typename Fn>
    static Fn Procedure(const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
    }
};

TEST_F(GLStateTest, ComparisonTokensBecomeCodesForDepthAlphaAndStencil) {
    struct Case {
        GLenum token;
        std::uint32_t code;
    };
    // GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS.
    const Case cases[] = {{0x200, 0}, {0x201, 1}, {0x202, 2}, {0x203, 3},
                          {0x204, 4}, {0x205, 5}, {0x206, 6}, {0x207, 7}};
    Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        Clear();
        glDepthFunc(c.token);
        glAlphaFunc(c.token, 0.0f);
        glStencilFunc(c.token, 5, 0xFF);
        EXPECT_EQ(States(), (StateList{{0x25, c.code}, {0x14, c.code}, {0x16, 0}, {0x48, c.code}, {0x49, 5}, {0x4A, 0xFF}}));
    }
    // One past the table: logged, and nothing but the alpha reference is sent.
    Clear();
    glDepthFunc(0x208);
    glAlphaFunc(0x208, 1.0f);
    glStencilFunc(0x208, 1, 2);
    EXPECT_EQ(States(), (StateList{{0x16, 255}}));
    EXPECT_EQ(Logged(), (Lines{"glDepthFunc: Unknown 208", "glAlphaFunc: Unknown 208", "glStencilFunc 208 1 2",
                               "glStencilFunc: Unknown 208"}));
}

TEST_F(GLStateTest, BlendFactorTokensBecomeCodesOnTheirOwnSide) {
    struct Case {
        GLenum token;
        int source, destination;  // -1: unknown on that side
    };
    const Case cases[] = {
        {0, 0, 0},        // GL_ZERO
        {1, 1, 1},        // GL_ONE
        {0x300, -1, 2},   // GL_SRC_COLOR
        {0x301, -1, 3},   // GL_ONE_MINUS_SRC_COLOR
        {0x306, 2, -1},   // GL_DST_COLOR
        {0x307, 3, -1},   // GL_ONE_MINUS_DST_COLOR
        {0x302, 4, 4},    // GL_SRC_ALPHA
        {0x303, 5, 5},    // GL_ONE_MINUS_SRC_ALPHA
        {0x304, 6, 6},    // GL_DST_ALPHA
        {0x305, 7, 7},    // GL_ONE_MINUS_DST_ALPHA
        {0x308, -1, -1},  // GL_SRC_ALPHA_SATURATE
    };
    Create();
    glEnable(0x0BE2);  // GL_BLEND
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        glBlendFunc(0x304, 0x305);  // known codes 6 and 7 on both sides first
        Clear();
        glBlendFunc(c.token, c.token);
        // An unknown factor keeps that side's code; the other side still changes.
        const std::uint32_t source = c.source < 0 ? 6 : c.source;
        const std::uint32_t destination = c.destination < 0 ? 7 : c.destination;
        EXPECT_EQ(States(), (StateList{{0x12, source}, {0x13, destination}}));
        Lines log;
        char line[64];
        if (c.source < 0) {
            std::snprintf(line, sizeof line, "glBlendFunc: Unknown sfactor %x", c.token);
            log.push_back(line);
        }
        if (c.destination < 0) {
            std::snprintf(line, sizeof line, "glBlendFunc: Unknown dfactor %x", c.token);
            log.push_back(line);
        }
        EXPECT_EQ(Logged(), log);
    }
    // While blending is off the factors are only stored; enabling sends them, disabling one and zero.
    glDisable(0x0BE2);
    Clear();
    glBlendFunc(0x302, 0x303);
    EXPECT_TRUE(States().empty());
    glEnable(0x0BE2);
    glDisable(0x0BE2);
    EXPECT_EQ(States(), (StateList{{0x12, 4}, {0x13, 5}, {0x12, 1}, {0x13, 0}}));
}

TEST_F(GLStateTest, StencilOperationsBecomeCodesAndAnUnknownOneSendsZero) {
    struct Case {
        GLenum token;
        std::uint32_t code;
    };
    // GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, and an unknown operation.
    const Case cases[] = {{0x1E00, 0}, {0, 1}, {0x1E01, 2}, {0x1E02, 3}, {0x1E03, 4}, {0x150A, 5}, {0x1E04, 0}};
    Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        Clear();
        glStencilOp(c.token, 0x1E01, 0x150A);
        EXPECT_EQ(States(), (StateList{{0x4C, c.code}, {0x4D, 2}, {0x4E, 5}}));
        char line[64];
        std::snprintf(line, sizeof line, "glStencilOp %x, 1e01, 150a", c.token);
        Lines log = {line};
        if (c.token == 0x1E04) log.push_back("glStencilOp: Unknown op 1e04");
        EXPECT_EQ(Logged(), log);
    }
}

TEST_F(GLStateTest, ValuesSentAsGivenAndEntriesThatOnlyLog) {
    Create();
    glStencilFunc(0x202, -1, 0xF0);
    glStencilMask(0xF0);
    glClearStencil(0x7F);
    glDepthMask(0);
    glDepthMask(1);
    glDepthMask(2);  // any non-zero flag writes depth
    glShadeModel(0x1D01);  // GL_SMOOTH
    glShadeModel(0x1D00);  // GL_FLAT
    glShadeModel(0x1234);  // anything else is flat too
    glHint(0x0C50, 0x1102);
    glPolygonMode(0x408, 0x1B02);  // GL_FILL: nothing
    glPolygonMode(0x408, 0x1B01);
    glDrawBuffer(0x405);
    glFinish();
    EXPECT_EQ(glGetError(), 0u);
    EXPECT_EQ(States(), (StateList{{0x48, 2}, {0x49, 0xFFFFFFFF}, {0x4A, 0xF0}, {0x4B, 0xF0}, {0x50, 0x7F}, {0x26, 0},
                                {0x26, 1}, {0x26, 1}, {0x1B, 16}, {0x1B, 32}, {0x1B, 32}}));
    EXPECT_EQ(Logged(), (Lines{"glStencilFunc 202 -1 f0", "glStencilMask f0", "glClearStencil 7f", "glHint c50, 1102",
                               "glPolygonMode: Unknown state 1b01 on face 408"}));
}

TEST_F(GLStateTest, ClearColourIsHeldToZeroToOneAndTruncatedWithOpaqueAlpha) {
    struct Case {
        float r, g, b;
        std::uint32_t argb;
    };
    const Case cases[] = {
        {1.5f, -0.2f, 0.5f, 0xFFFF007F},     // 255, 0, 127.5 truncated
        {1.0f, 0.0f, 0.01f, 0xFFFF0002},     // the ends of the range; 2.55 truncated
        {0.999f, 0.51f, 0.004f, 0xFFFE8201},  // 254.745, 130.05, 1.02
        {0.003f, NAN, 2.0f, 0xFF0000FF},      // 0.765 truncated; a NaN counts as 0
    };
    Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argb);
        Clear();
        glClearColor(c.r, c.g, c.b, 0.25f);  // alpha is not used
        EXPECT_EQ(States(), (StateList{{0x35, c.argb}}));
        EXPECT_EQ(Logged(), Lines{"ClearColor"});
    }
}

TEST_F(GLStateTest, AlphaReferenceIsHeldToZeroToOneTimes255Truncated) {
    struct Case {
        float ref;
        std::uint32_t value;
    };
    const Case cases[] = {{0.5f, 127}, {1.0f, 255}, {1.2f, 255}, {0.999f, 254}, {0.0f, 0}, {-0.5f, 0}, {0.01f, 2}};
    Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        Clear();
        glAlphaFunc(0x204, c.ref);  // GL_GREATER
        EXPECT_EQ(States(), (StateList{{0x14, 4}, {0x16, c.value}}));
    }
}

TEST_F(GLStateTest, CullFaceModeTakesEffectWhenCullingIsOn) {
    Create();
    glCullFace(0x404);  // GL_FRONT, while culling is off: only stored
    EXPECT_TRUE(States().empty());
    glEnable(0x0B44);
    glCullFace(0x405);  // GL_BACK
    glDisable(0x0B44);
    glEnable(0x0B44);
    glCullFace(0x408);  // GL_FRONT_AND_BACK: any mode but GL_BACK
    EXPECT_EQ(States(), (StateList{{0x32, 12}, {0x32, 8}, {0x32, 4}, {0x32, 8}, {0x32, 12}}));
}

TEST_F(GLStateTest, EnableAndDisableOfEachCapability) {
    struct Case {
        GLenum cap;
        StateList on, off;
        const char* on_log;
        const char* off_log;
    };
    const Case cases[] = {
        {0x0BC0, {{0x15, 1}, {0x29, 1}}, {{0x15, 0}, {0x29, 0}}, nullptr, nullptr},  // GL_ALPHA_TEST
        {0x0BE2, {{0x12, 4}, {0x13, 5}}, {{0x12, 1}, {0x13, 0}}, nullptr, nullptr},  // GL_BLEND
        {0x0B44, {{0x32, 8}}, {{0x32, 4}}, nullptr, nullptr},                        // GL_CULL_FACE
        {0x0B71, {{0x27, 1}}, {{0x27, 0}}, nullptr, nullptr},                        // GL_DEPTH_TEST
        {0x0B90, {{0x47, 1}}, {{0x47, 0}}, nullptr, nullptr},                        // GL_STENCIL_TEST
        // GL_SCISSOR_TEST: the box (10, 20, 100, 50) in window rows, then the viewport.
        {0x0C11, {{0x2D, 10}, {0x2E, 410}, {0x2F, 109}, {0x30, 459}}, {{0x2D, 0}, {0x2E, 0}, {0x2F, 639}, {0x30, 479}},
         nullptr, nullptr},
        {0x0DE1, {}, {}, nullptr, nullptr},  // GL_TEXTURE_2D
        {0x8037, {}, {}, nullptr, nullptr},  // GL_POLYGON_OFFSET_FILL
        {0x0B10, {}, {}, nullptr, "glDisable: Unknown capability b10"},   // GL_POINT_SMOOTH
        {0x81FB, {}, {}, nullptr, "glDisable: Unknown capability 81fb"},  // GL_SHARED_TEXTURE_PALETTE_EXT
        {0x0B60, {}, {}, "glEnable: Unknown capability b60", nullptr},    // GL_FOG
        {0x3000, {}, {}, "glEnable: Unknown capability 3000", nullptr},   // GL_CLIP_PLANE0
        {0x0B50, {}, {}, "glEnable: Unknown capability b50", "glDisable: Unknown capability b50"},  // GL_LIGHTING
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        Create();
        glBlendFunc(0x302, 0x303);
        glScissor(10, 20, 100, 50);
        Clear();
        glEnable(c.cap);
        EXPECT_EQ(States(), c.on);
        EXPECT_EQ(Logged(), c.on_log ? Lines{c.on_log} : Lines{});
        if (c.cap == 0x0DE1) {
            EXPECT_TRUE(g_batch.unit_enabled[0]);
            EXPECT_FALSE(g_batch.texture_state_valid);
        }
        if (c.cap == 0x8037) {
            EXPECT_TRUE(g_viewport_state.polygon_offset_enabled);
        }
        g_batch.texture_state_valid = true;
        Clear();
        glDisable(c.cap);
        EXPECT_EQ(States(), c.off);
        EXPECT_EQ(Logged(), c.off_log ? Lines{c.off_log} : Lines{});
        if (c.cap == 0x0DE1) {
            EXPECT_FALSE(g_batch.unit_enabled[0]);
            EXPECT_FALSE(g_batch.texture_state_valid);
        }
        if (c.cap == 0x8037) {
            EXPECT_FALSE(g_viewport_state.polygon_offset_enabled);
        }
    }
}

TEST_F(GLStateTest, DepthFunctionStartsAsLessAndTurnsRoundWithAReversedRange) {
    Create(Layout::kW);
    // Sending the stored function again before any glDepthFunc gives less, never "never".
    glDepthRange(0, 1);
    EXPECT_EQ(ferrox::state_value(0x25), 1u);
    glDepthFunc(0x203);  // GL_LEQUAL
    EXPECT_EQ(ferrox::state_value(0x25), 3u);
    glDepthRange(1, 0);  // reversed
    EXPECT_EQ(ferrox::state_value(0x25), 6u);
    glDepthFunc(0x203);
    EXPECT_EQ(ferrox::state_value(0x25), 6u);
    glDepthFunc(0x201);  // GL_LESS
    EXPECT_EQ(ferrox::state_value(0x25), 4u);

    // A new context has a new device, which compares with less again.
    glDepthFunc(0x207);
    Create(Layout::kW);
    glDepthRange(0, 1);
    EXPECT_EQ(States(), (StateList{{0x25, 1}}));
}

TEST_F(GLStateTest, ClipRectangleIsTheViewportCutByTheScissorBox) {
    struct Case {
        GLint vx, vy, vw, vh;  // viewport
        bool scissor;
        GLint sx, sy, sw, sh;  // scissor box, rows from the bottom
        std::int32_t left, top, right, bottom;
    };
    const Case cases[] = {
        {0, 0, 640, 480, false, 10, 20, 100, 50, 0, 0, 639, 479},
        {0, 0, 640, 480, true, 10, 20, 100, 50, 10, 410, 109, 459},
        // viewport rows 180..379, box rows 330..479
        {100, 100, 200, 200, true, 0, 0, 150, 150, 100, 330, 149, 379},
        {0, 0, 640, 480, true, 0, 0, 640, 480, 0, 0, 639, 479},
        // a box far beyond the window: nothing overflows, and the rectangle is empty
        {0, 0, 640, 480, true, INT_MAX, 0, INT_MAX, 480, INT_MAX, 0, 639, 479},
        {0, 0, 640, 480, true, 0, 0, INT_MAX, INT_MAX, 0, 0, 639, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        Create();
        glScissor(c.sx, c.sy, c.sw, c.sh);
        if (c.scissor) glEnable(0x0C11);
        Clear();
        glViewport(c.vx, c.vy, c.vw, c.vh);
        EXPECT_EQ(States(), (StateList{{0x2D, static_cast<std::uint32_t>(c.left)},
                                    {0x2E, static_cast<std::uint32_t>(c.top)},
                                    {0x2F, static_cast<std::uint32_t>(c.right)},
                                    {0x30, static_cast<std::uint32_t>(c.bottom)}}));
    }
}

TEST_F(GLStateTest, StringsAndIntegersOfEachDevice) {
    const std::string one_unit =
        "GL_EXT_paletted_texture GL_EXT_shared_texture_palette GL_EXT_point_parameters GL_EXT_clip_volume_hint "
        "GL_ZQ_zqtc";
    const std::string two_units =
        "GL_EXT_paletted_texture GL_EXT_shared_texture_palette GL_SGIS_multitexture GL_ARB_multitexture "
        "GL_EXT_point_parameters GL_EXT_clip_volume_hint GL_ZQ_zqtc";
    struct Case {
        Layout layout;
        const char* renderer;
        const std::string* extensions;
        GLint units;
    };
    const Case cases[] = {{Layout::kZ, "Zq Vantor3D", &one_unit, 1}, {Layout::kW, "Zq Vantor4", &two_units, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        Create(c.layout);
        EXPECT_EQ(Str(glGetString(0x1F00)), "Zq");
        EXPECT_EQ(Str(glGetString(0x1F01)), c.renderer);
        EXPECT_EQ(Str(glGetString(0x1F02)), "1.1");
        EXPECT_EQ(Str(glGetString(0x1F03)), *c.extensions);
        EXPECT_EQ(Str(glGetString(0x1F03)), *c.extensions);  // rebuilt, not appended to
        EXPECT_EQ(Str(glGetString(0x1F04)), "");
        GLint value = -1;
        glGetIntegerv(0x0D33, &value);  // GL_MAX_TEXTURE_SIZE
        EXPECT_EQ(value, 2048);
        glGetIntegerv(0x84E2, &value);  // GL_MAX_TEXTURE_UNITS_ARB
        EXPECT_EQ(value, c.units);
        glGetIntegerv(0x0D32, &value);
        EXPECT_EQ(value, c.units);  // unknown: nothing written
        EXPECT_EQ(Logged(), (Lines{"glGetString: Unknown name 1f04", "glGetIntegerv: Unknown param d32"}));
    }
}

TEST_F(GLStateTest, ActiveTextureUnitOfBothExtensions) {
    struct Case {
        const char* procedure;
        GLenum unit0, unit1;
        const char* unknown_log;
    };
    const Case cases[] = {{"glActiveTextureARB", 0x84C0, 0x84C1, "glActiveTextureARB: Unknown target 84c2"},
                          {"glSelectTextureSGIS", 0x835E, 0x835F, "glSelectTextureSGIS: Unknown target 84c2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        Create(Layout::kW);
        auto select = Procedure<void (*)(GLenum)>(c.procedure);
        ASSERT_NE(select, nullptr);
        select(c.unit1);
        glEnable(0x0DE1);
        EXPECT_FALSE(g_batch.unit_enabled[0]);
        EXPECT_TRUE(g_batch.unit_enabled[1]);
        select(0x84C2);  // unknown: unit 1 stays active
        glDisable(0x0DE1);
        EXPECT_FALSE(g_batch.unit_enabled[1]);
        select(c.unit0);
        glEnable(0x0DE1);
        EXPECT_TRUE(g_batch.unit_enabled[0]);
        EXPECT_FALSE(g_batch.unit_enabled[1]);
        EXPECT_EQ(Logged(), Lines{c.unknown_log});
    }
}

TEST_F(GLStateTest, PaletteExtensionsFillThePaletteBuffer) {
    Create();
    auto color_table =
        Procedure<void (*)(GLenum, GLenum, GLsizei, GLenum, GLenum, const GLvoid*)>("glColorTableEXT");
    auto global_palette = Procedure<void (*)(const GLuint*)>("3DFX_set_global_palette");
    ASSERT_NE(color_table, nullptr);
    ASSERT_NE(global_palette, nullptr);

    const GLubyte rgb[6] = {1, 2, 3, 4, 5, 6};
    g_gl_state.palette[0][3] = 0x99;
    color_table(0x81FB, 0x1907, 2, 0x1907, 0x1401, rgb);
    EXPECT_EQ(g_gl_state.palette[0][0], 1);
    EXPECT_EQ(g_gl_state.palette[0][2], 3);
    EXPECT_EQ(g_gl_state.palette[0][3], 0x99);  // the fourth byte is not set
    EXPECT_EQ(g_gl_state.palette[1][2], 6);
    EXPECT_EQ(g_gl_state.palette[2][0], 0);
    // Counts outside 1..256 are ignored.
    const GLubyte other[3 * 257] = {9, 9, 9};
    color_table(0x81FB, 0x1907, 0, 0x1907, 0x1401, other);
    color_table(0x81FB, 0x1907, 257, 0x1907, 0x1401, other);
    EXPECT_EQ(g_gl_state.palette[0][0], 1);

    GLuint table[256] = {0x00123456};
    table[255] = 0xFFABCDEF;  // the top byte is not used
    global_palette(table);
    EXPECT_EQ(g_gl_state.palette[0][0], 0x12);
    EXPECT_EQ(g_gl_state.palette[0][1], 0x34);
    EXPECT_EQ(g_gl_state.palette[0][2], 0x56);
    EXPECT_EQ(g_gl_state.palette[1][0], 0);
    EXPECT_EQ(g_gl_state.palette[255][0], 0xAB);
    EXPECT_EQ(g_gl_state.palette[255][2], 0xEF);
}

}  // namespace
