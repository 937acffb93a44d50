// Primitive assembly: the device vertices Ferrox receives for each primitive type, the colour
// conversions of each path, texture binding at glBegin, and a batch that outgrows its buffer.
#include <bit>
#include <cmath>

#include "opengl/texture_manager.h"
#include "tests/opengl/glovan/drawing_fixture.h"

namespace {

// Identity matrices times the W-buffer scale 20 and the 640 x 480 viewport: window x = 320 x + 319.5,
// window y = -240 y + 239.5, window z = z (Z layout: scale 1, offset 0), reciprocal w = 1/20.
constexpr float kRhw = 0.05f;

struct Expected {
    float x, y, z;
};

class PrimitiveAssembly : public DrawingTest {
protected:
    void ExpectWindow(const HwVertex& v, const Expected& e) const {
        EXPECT_FLOAT_EQ(hwv::X::get(&v), e.x);
        EXPECT_FLOAT_EQ(hwv::Y::get(&v), e.y);
        EXPECT_FLOAT_EQ(Rhw(v), kRhw);
        if (!w_layout) {
            EXPECT_FLOAT_EQ(hwv::ZDepth::get(&v), e.z);
        }
    }
    void Vertices(int n) {
        for (int i = 0; i < n; ++i) glVertex3f(0.1f * static_cast<float>(i % 7), 0.1f * static_cast<float>(i % 5), 0);
    }
};

TEST_F(PrimitiveAssembly, DeviceVerticesOfAnUnclippedTriangleListOnEveryPath) {
    for (const PathCase& c : kAllPaths) {
        SCOPED_TRACE(c.name);
        CreateOn(c);
        glBegin(GL_TRIANGLES);
        glColor4ub(0x11, 0x22, 0x33, 0x44);
        glTexCoord2f(0.125f, 0.625f);
        glVertex3f(0.5f, -0.25f, 0.75f);
        const GLfloat second[3] = {-1.0f, 1.0f, 0.0f};
        glVertex3fv(second);
        glColor4ubv(std::array<GLubyte, 4>{0xAA, 0xBB, 0xCC, 0xDD}.data());
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(1.0f, -1.0f, -1.0f);
        glVertex3f(0, 0, 0);  // an unfinished second triangle
        glEnd();
        ASSERT_EQ(Draws().size(), 1u);
        const CapturedDraw& d = Draws()[0];
        EXPECT_FALSE(d.indexed);
        EXPECT_EQ(d.code, Flag() | 0);
        ASSERT_EQ(d.indices.size(), 4u);
        ExpectWindow(d.drawn[0], {479.5f, 299.5f, 0.75f});
        ExpectWindow(d.drawn[1], {-0.5f, -0.5f, 0.0f});
        ExpectWindow(d.drawn[2], {639.5f, 479.5f, -1.0f});
        EXPECT_EQ(Colour(d.drawn[0]), 0x44112233u);
        EXPECT_EQ(Colour(d.drawn[1]), 0x44112233u);
        EXPECT_EQ(Colour(d.drawn[2]), 0xDDAABBCCu);
        const HwVertex& v0 = d.drawn[0];
        const HwVertex& v2 = d.drawn[2];
        if (w_layout) {
            EXPECT_EQ(hwv::WS0::get(&v0), 0.125f);
            EXPECT_EQ(hwv::WT0::get(&v0), 0.625f);
            EXPECT_EQ(hwv::WS0::get(&v2), 1.0f);
            EXPECT_EQ(hwv::WT0::get(&v2), 0.0f);
        } else {
            EXPECT_EQ(hwv::ZS::get(&v0), 0.125f);
            EXPECT_EQ(hwv::ZT::get(&v0), 0.625f);
            EXPECT_EQ(hwv::ZS::get(&v2), 1.0f);
            EXPECT_EQ(hwv::ZT::get(&v2), 0.0f);
        }
    }
}

TEST_F(PrimitiveAssembly, EachPrimitiveTypeReachesFerroxInItsForm) {
    struct Case {
        const char* name;
        GLenum mode;
        int vertices;
        bool indexed;
        std::uint32_t code;  // without the 3DNow! flag
        std::vector<std::vector<std::uint16_t>> draws;  // indices of each draw
    };
    const std::vector<Case> cases = {
        {"strip", GL_TRIANGLE_STRIP, 5, false, 1, {{0, 1, 2, 3, 4}}},
        {"fan", GL_TRIANGLE_FAN, 4, false, 2, {{0, 1, 2, 3}}},
        {"polygon", GL_POLYGON, 6, false, 2, {{0, 1, 2, 3, 4, 5}}},
        {"two quads", GL_QUADS, 8, true, 2, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {"quads of six vertices: one quad", GL_QUADS, 6, true, 2, {{0, 1, 2, 3}}},
        {"quad strip of five vertices: one quad", GL_QUAD_STRIP, 5, true, 2, {{0, 1, 3, 2}}},
        {"quad strip of six vertices: two quads", GL_QUAD_STRIP, 6, true, 2, {{0, 1, 3, 2}, {2, 3, 5, 4}}},
        {"three vertices of a quad", GL_QUADS, 3, true, 2, {}},
        {"three vertices of a quad strip", GL_QUAD_STRIP, 3, true, 2, {}},
    };
    for (const PathCase& p : {kAllPaths[0], kAllPaths[5]}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.name);
            CreateOn(p);
            glBegin(c.mode);
            Vertices(c.vertices);
            glEnd();
            ASSERT_EQ(Draws().size(), c.draws.size());
            for (std::size_t i = 0; i < c.draws.size(); ++i) {
                EXPECT_EQ(Draws()[i].indexed, c.indexed);
                EXPECT_EQ(Draws()[i].code, Flag() | c.code);
                EXPECT_EQ(Draws()[i].indices, c.draws[i]);
            }
        }
    }
}

TEST_F(PrimitiveAssembly, LinesAndTexturedPointsAreRefused) {
    CreateOn(Path::kCmov, Layout::kZ);
    glBegin(GL_LINES);
    Vertices(2);
    glEnd();
    EXPECT_EQ(Log(), std::vector<std::string>{"Attempt to draw primitive type 1\n"});
    win32::debug_clear();
    g_batch.unit_enabled[0] = true;
    glBegin(GL_POINTS);
    Vertices(1);
    glEnd();
    EXPECT_EQ(Log(), std::vector<std::string>{"Attempt to render textured points\n"});
    EXPECT_TRUE(Draws().empty());
}

TEST_F(PrimitiveAssembly, AnEmptyBatchAndASecondGlEndDrawNothing) {
    CreateOn(Path::kCmov, Layout::kW);
    glBegin(GL_TRIANGLES);
    glEnd();
    EXPECT_TRUE(Draws().empty());
    glBegin(GL_TRIANGLES);
    Vertices(3);
    glEnd();
    glEnd();  // the records now hold window coordinates: they are not transformed again
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_TRUE(Log().empty());
}

TEST_F(PrimitiveAssembly, NothingIsDrawnWhileTheFocusIsAwayAndGlBeginStillEmptiesTheBatch) {
    CreateOn(Path::kCmov, Layout::kW);
    win32::window_send(window, WM_KILLFOCUS);
    ferrox::clear_calls();
    glBegin(GL_TRIANGLES);
    Vertices(3);
    glEnd();
    EXPECT_TRUE(Draws().empty());
    Vertices(2);  // outside a pair: appended all the same
    EXPECT_EQ(g_batch.count, 2);
    glBegin(GL_TRIANGLES);
    EXPECT_EQ(g_batch.count, 0);
    EXPECT_TRUE(States().empty());  // textures are not bound while the focus is away
}

TEST_F(PrimitiveAssembly, ColourConversionOfEachPath) {
    struct Case {
        GLfloat r, g, b, a;
        std::uint32_t rounded, truncated;
    };
    // Components near halves of 255ths. No float times 255 is exactly a half, so each rounds by
    // where its exact product lies; the comments give the products (single precision would make
    // the first four of them the ties 2.5, 3.5, 0.5 and 254.5).
    const Case cases[] = {
        // r 2.50000009, g 3.50000003, b 0.50000003, a 254.4999924.
        {2.5f / 255.0f, 3.5f / 255.0f, 0.5f / 255.0f, 254.5f / 255.0f, 0xFE030401u, 0xFE020300u},
        // r 1.50000003, g 255.4999924 (above 255), b -102, a 63.75.
        {1.5f / 255.0f, 255.5f / 255.0f, -0.4f, 0.25f, 0x4002FF00u, 0x3F01FF00u},
        {0.5f, 0.5f, 0.5f, 1.0f, 0xFF808080u, 0xFF7F7F7Fu},
        // Far out of range: the ends of the range, not a wrapped integer.
        {1e30f, -1e30f, 1.0f, 0.0f, 0x00FF00FFu, 0x00FF00FFu},
    };
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        const bool truncates = p.path == Path::k3DNow;
        for (const Case& c : cases) {
            glColor4f(c.r, c.g, c.b, c.a);
            EXPECT_EQ(g_batch.colour, truncates ? c.truncated : c.rounded) << std::hex << c.rounded;
            // The other float forms round on every path.
            const GLfloat v[4] = {c.r, c.g, c.b, c.a};
            glColor4fv(v);
            EXPECT_EQ(g_batch.colour, c.rounded);
        }
        glColor3f(2.0f, -1.0f, 0.5f);
        EXPECT_EQ(g_batch.colour, 0xFFFF0080u);
        glColor4ubv(std::array<GLubyte, 4>{0x11, 0x22, 0x33, 0x44}.data());
        EXPECT_EQ(g_batch.colour, 0x44112233u);
        glColor3ubv(std::array<GLubyte, 3>{0x11, 0x22, 0x33}.data());
        EXPECT_EQ(g_batch.colour, 0xFF112233u);
    }
}

// Rounding looks at the exact product c x 255 (a float times 255 fits a double exactly): beside
// every half k + 0.5, the floats just below, on and just above (k + 0.5) / 255 round to k below
// the half, to k + 1 above it, and to the even one on it. 0x3EFDFDFE x 255 is 126.50000006, so 127.
TEST_F(PrimitiveAssembly, FloatColoursRoundTheExactProduct) {
    CreateOn(Path::kX87, Layout::kZ);
    const auto expected = [](float c) {
        const double product = static_cast<double>(c) * 255.0;
        const double below = std::floor(product);
        const double fraction = product - below;
        const auto k = static_cast<std::uint32_t>(below);
        if (fraction > 0.5 || (fraction == 0.5 && k % 2 == 1)) return k + 1;
        return k;
    };
    glColor3f(std::bit_cast<float>(0x3EFDFDFEu), 0, 0);
    EXPECT_EQ(g_batch.colour, 0xFF7F0000u);
    int wrong = 0;
    for (int k = 0; k < 255; ++k) {
        const float middle = static_cast<float>((k + 0.5) / 255.0);
        for (float c : {std::nextafter(middle, 0.0f), middle, std::nextafter(middle, 1.0f)}) {
            glColor3f(c, 0, 0);
            wrong += ((g_batch.colour >> 16) & 0xFF) != expected(c);
            const GLfloat v[4] = {0, 0, c, 1};
            glColor4fv(v);
            wrong += (g_batch.colour & 0xFF) != expected(c);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PrimitiveAssembly, SecondUnitCoordinatesGoIntoTheNextRecord) {
    CreateOn(Path::k3DNow, Layout::kW);
    using Coordinate = void (*)(GLenum, GLfloat, GLfloat);
    auto sgis = reinterpret_cast<Coordinate>(reinterpret_cast<void (*)()>(wglGetProcAddress("glMTexCoord2fSGIS")));
    auto arb = reinterpret_cast<Coordinate>(reinterpret_cast<void (*)()>(wglGetProcAddress("glMultiTexCoord2fARB")));
    ASSERT_TRUE(sgis && arb);
    glBegin(GL_TRIANGLES);
    sgis(GL_TEXTURE0_SGIS, 0.25f, 0.5f);
    arb(GL_TEXTURE1_ARB, 0.75f, 1.0f);
    glVertex3f(0, 0, 0);
    sgis(GL_TEXTURE1_SGIS, 2.0f, 3.0f);
    arb(GL_TEXTURE0_ARB, 4.0f, 5.0f);
    arb(0x1234, 6.0f, 7.0f);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, 0);
    glEnd();
    ASSERT_EQ(Draws().size(), 1u);
    const HwVertex* v = Draws()[0].drawn.data();
    EXPECT_EQ(hwv::WS0::get(&v[0]), 0.25f);
    EXPECT_EQ(hwv::WT0::get(&v[0]), 0.5f);
    EXPECT_EQ(hwv::WS1::get(&v[0]), 0.75f);
    EXPECT_EQ(hwv::WT1::get(&v[0]), 1.0f);
    EXPECT_EQ(hwv::WS0::get(&v[1]), 4.0f);
    EXPECT_EQ(hwv::WT0::get(&v[1]), 5.0f);
    EXPECT_EQ(hwv::WS1::get(&v[1]), 2.0f);
    EXPECT_EQ(hwv::WT1::get(&v[1]), 3.0f);
    EXPECT_EQ(Log(), std::vector<std::string>{"glMultiTexCoord2fARB: Unknown target 1234\n"});
}

// ---- Texture binding at glBegin -------------------------------------------------------------

class TextureBinding : public PrimitiveAssembly {
protected:
    void Bind(int unit, int handle, TextureObject object) {
        g_batch.unit_enabled[unit] = true;
        g_batch.unit_texture[unit] = handle;
        g_texture_objects[handle] = object;
    }
    static std::vector<std::uint32_t> Words(std::uint32_t pointer) {
        const auto* p = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(pointer));
        return std::vector<std::uint32_t>(p, p + 12);
    }
};

// The handles bound here were never given an image: CacheTexture finds nothing to draw with, so
// each stage has texturing turned on and, binding handle 0, off again.
TEST_F(TextureBinding, TwoUnitsSendFiltersWrapsAndTheStageCombineTables) {
    CreateOn(Path::kCmov, Layout::kW);
    Bind(0, 5, {0xC000000, 3, 0, 0x4000, 0, 0, 0});
    Bind(1, 6, {0x8000000, 1, 1, 0, 0x4000, 0, 1});
    glBegin(GL_TRIANGLES);
    const auto s = States();
    ASSERT_EQ(s.size(), 14u);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> before_tables = {
        {0x0A, 1}, {0x0A, 0}, {0x04, 3}, {0x05, 0}, {0x40, 0x4000}, {0x41, 0},
        {0x45, 1}, {0x0A, 1}, {0x0A, 0}, {0x04, 1}, {0x05, 1}};
    EXPECT_EQ(std::vector(s.begin(), s.begin() + 11), before_tables);
    EXPECT_EQ(s[11].first, 0x46u);
    EXPECT_EQ(Words(s[11].second), (std::vector<std::uint32_t>{0, 1, 0x100, 3, 0, 0, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s[12], std::make_pair(0x45u, 0u));
    EXPECT_EQ(s[13].first, 0x46u);
    EXPECT_EQ(Words(s[13].second), (std::vector<std::uint32_t>{0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}));

    // Valid until something changes it.
    ferrox::clear_calls();
    glBegin(GL_TRIANGLES);
    EXPECT_TRUE(States().empty());

    // The other tables: a texture of more components on unit 1, another environment on unit 0.
    g_texture_objects[6].one_component = 0;
    g_texture_objects[5].environment = 0x18000000;
    g_batch.texture_state_valid = false;
    glBegin(GL_TRIANGLES);
    const auto t = States();
    ASSERT_EQ(t.size(), 14u);
    EXPECT_EQ(Words(t[11].second), (std::vector<std::uint32_t>{0, 1, 0, 3, 0, 0, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Words(t[13].second), (std::vector<std::uint32_t>{0, 1, 0, 1, 4, 0, 1, 4, 0, 0, 0, 0}));
}

TEST_F(TextureBinding, OneEnabledUnitSendsTheEnvironmentWord) {
    struct Case {
        const char* name;
        Layout layout;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
    };
    const Case cases[] = {
        {"two-unit device, unit 1 off", Layout::kW,
         {{0x0A, 1}, {0x0A, 0}, {0x04, 1}, {0x05, 1}, {0x40, 0}, {0x41, 0x4000}, {0x45, 1}, {0x0A, 0}, {0x45, 0},
          {0x1D, 0x8000000}}},
        {"one-unit device", Layout::kZ,
         {{0x0A, 1}, {0x0A, 0}, {0x04, 1}, {0x05, 1}, {0x40, 0}, {0x41, 0x4000}, {0x1D, 0x8000000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateOn(Path::kX87, c.layout);
        Bind(0, 9, {0x8000000, 1, 1, 0, 0x4000, 0, 0});
        glBegin(GL_TRIANGLE_FAN);
        EXPECT_EQ(States(), c.states);
        EXPECT_TRUE(g_batch.texture_state_valid);
    }
}

TEST_F(TextureBinding, UnitZeroOffTurnsBothStagesOffAtEveryGlBegin) {
    CreateOn(Path::kX87, Layout::kW);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> stage_selects = {
        {0x0A, 0}, {0x45, 1}, {0x0A, 0}, {0x45, 0}};
    glBegin(GL_TRIANGLES);
    EXPECT_EQ(States(), stage_selects);
    EXPECT_FALSE(g_batch.texture_state_valid);
    ferrox::clear_calls();
    glBegin(GL_TRIANGLES);
    EXPECT_EQ(States(), stage_selects);
}

// ---- A batch larger than the buffer ---------------------------------------------------------

// Vertex i of a long zigzag strip: x steps evenly across the view, y alternates between -0.5 and
// `top`.
constexpr int kStripVertices = 40000;
Expected StripVertex(int i, float top) {
    return {-0.9f + 1.8f * static_cast<float>(i) / kStripVertices, (i % 2) ? top : -0.5f, 0.0f};
}

TEST_F(PrimitiveAssembly, ALongStripKeepsEveryTriangleAcrossFlushes) {
    // Each triangle of the strip spans two steps of x at the full height, so its window area is
    // one step (576 / 40000 pixels) times the height; a strip reaching y = 1.5 loses a quarter of
    // its height above the top edge (1/16 of the triangles standing on the lower row, 7/16 of the
    // others).
    const double step = 576.0 / kStripVertices;
    for (const PathCase& p : {kAllPaths[0], kAllPaths[5]}) {
        for (bool crossing : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (crossing ? ", crossing the top edge" : ", inside"));
            CreateOn(p);
            const float top = crossing ? 1.5f : 0.5f;
            glBegin(GL_TRIANGLE_STRIP);
            for (int i = 0; i < kStripVertices; ++i) {
                const Expected e = StripVertex(i, top);
                glVertex3f(e.x, e.y, e.z);
            }
            glEnd();
            EXPECT_GE(Draws().size(), 3u);  // the batch was drawn in parts
            const double height = crossing ? 480.0 * 0.75 : 240.0;
            EXPECT_NEAR(std::fabs(TotalArea()), (kStripVertices - 2) * step * height, 1e-4 * 576 * height);
            if (crossing) continue;
            const std::vector<Triangle> triangles = Triangles();
            ASSERT_EQ(triangles.size(), static_cast<std::size_t>(kStripVertices - 2));
            // Triangle k is vertices k, k+1, k+2 (odd ones turned round) wherever the parts begin.
            for (int k = 0; k < kStripVertices - 2; k += 997) {
                const int order[3] = {k % 2 ? k + 1 : k, k % 2 ? k : k + 1, k + 2};
                for (int j = 0; j < 3; ++j) {
                    const Expected e = StripVertex(order[j], top);
                    EXPECT_NEAR(hwv::X::get(&triangles[k][j]), 320.0f * e.x + 319.5f, 1e-3) << k;
                    EXPECT_NEAR(hwv::Y::get(&triangles[k][j]), -240.0f * e.y + 239.5f, 1e-3) << k;
                }
            }
        }
    }
}

TEST_F(PrimitiveAssembly, VerticesOutsideAPairAreDroppedWhenTheBufferFills) {
    CreateOn(Path::kCmov, Layout::kZ);
    glBegin(GL_TRIANGLES);
    Vertices(3);
    glEnd();
    for (int i = 0; i < kBatchCollectLimit + 5; ++i) glVertex3f(0, 0, 0);
    EXPECT_EQ(g_batch.count, 5);
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(PrimitiveAssembly, ListsFansAndQuadsAcrossFlushesKeepEveryPrimitive) {
    struct Case {
        const char* name;
        GLenum mode;
        int vertices;
        std::size_t triangles;
    };
    const int n = 2 * kBatchCollectLimit + 7;
    const Case cases[] = {
        {"list", GL_TRIANGLES, n, static_cast<std::size_t>(n / 3)},
        {"fan", GL_TRIANGLE_FAN, n, static_cast<std::size_t>(n - 2)},
        {"polygon", GL_POLYGON, n, static_cast<std::size_t>(n - 2)},
        {"quads", GL_QUADS, n, static_cast<std::size_t>(n / 4 * 2)},
        {"quad strip", GL_QUAD_STRIP, n, static_cast<std::size_t>((n - 2) / 2 * 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateOn(Path::kX87, Layout::kW);
        glBegin(c.mode);
        Vertices(c.vertices);
        glEnd();
        EXPECT_EQ(Triangles().size(), c.triangles);
    }
}

}  // namespace
