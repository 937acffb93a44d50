// The alpha test as the Ferrox stand-in applies it to what Glovan draws: glAlphaFunc's comparison
// and reference decide which fragments of a half-transparent quad reach the back buffer.
#include "opengl/frx_device.h"
#include "tests/opengl/glovan/drawing_fixture.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kRed = 0xFFFF0000u;

class AlphaTestPixels : public DrawingTest {
protected:
    void CreateDrawing() {
        CreateOn(kAllPaths[0]);
        draw_capture::Forward() = true;
    }
    // A quad over x, y from -0.5 to 0.5 at depth z: columns 160 to 479, rows 120 to 359.
    static void Quad(float z) {
        glBegin(GL_QUADS);
        glVertex3f(-0.5f, -0.5f, z);
        glVertex3f(0.5f, -0.5f, z);
        glVertex3f(0.5f, 0.5f, z);
        glVertex3f(-0.5f, 0.5f, z);
        glEnd();
    }
    // The quad in red with alpha 128.
    static void HalfTransparentQuad() {
        glColor4ub(0xFF, 0, 0, 0x80);
        Quad(0);
    }
    // The quad's centre pixel and a pixel beside the quad.
    static std::uint32_t Centre() { return ferrox::argb(ferrox::colour_buffer(), 320, 240); }
    static std::uint32_t Outside() { return ferrox::argb(ferrox::colour_buffer(), 100, 240); }
};

TEST_F(AlphaTestPixels, EachComparisonAgainstReferencesEachSideOfTheFragmentAlpha) {
    // References 0.5, 0.503 and 0.507 times 255, truncated: 127, 128 and 129, against alpha 128.
    const float references[3] = {0.5f, 0.503f, 0.507f};
    struct Case {
        GLenum func;
        bool drawn[3];  // at reference 127, 128, 129
    };
    const Case cases[] = {
        {GL_NEVER, {false, false, false}},   {GL_LESS, {false, false, true}},
        {GL_EQUAL, {false, true, false}},    {GL_LEQUAL, {false, true, true}},
        {GL_GREATER, {true, false, false}},  {GL_NOTEQUAL, {true, false, true}},
        {GL_GEQUAL, {true, true, false}},    {GL_ALWAYS, {true, true, true}},
    };
    for (const Case& c : cases) {
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(testing::Message() << "func 0x" << std::hex << c.func << ", reference " << references[r]);
            CreateDrawing();
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(c.func, references[r]);
            HalfTransparentQuad();
            EXPECT_EQ(Centre(), c.drawn[r] ? kRed : kBlack);
            EXPECT_EQ(Outside(), kBlack);
            EXPECT_TRUE(ferrox::violations().empty());
        }
    }
}

TEST_F(AlphaTestPixels, OffDrawsWhateverTheFunction) {
    CreateDrawing();
    glAlphaFunc(GL_NEVER, 1.0f);
    glEnable(GL_ALPHA_TEST);
    glDisable(GL_ALPHA_TEST);
    HalfTransparentQuad();
    EXPECT_EQ(Centre(), kRed);
}

TEST_F(AlphaTestPixels, AFailedFragmentLeavesTheDepthBufferAlone) {
    // A quad that fails the alpha test in front, then an opaque one behind it: the one behind is
    // drawn, since the failed fragments wrote no depth.
    CreateDrawing();
    glDepthRange(0, 1);  // clears the depth buffer
    FrxSetState(kFrxStateDepthTest, 1);  // as glEnable (GL_DEPTH_TEST) sends it
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.6f);
    HalfTransparentQuad();
    EXPECT_EQ(Centre(), kBlack);
    glDisable(GL_ALPHA_TEST);
    glColor4ub(0, 0xFF, 0, 0xFF);
    Quad(0.5f);
    EXPECT_EQ(Centre(), 0xFF00FF00u);
}

}  // namespace
