// What Glovan draws, as the Ferrox stand-in rasterises it into the 640 x 480 back buffer: a
// clipped quad covers exactly its rectangle, and the depth order decides which colour wins.
#include <map>

#include "opengl/frx_device.h"
#include "tests/opengl/glovan/drawing_fixture.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

class PixelCoverage : public DrawingTest {
protected:
    void CreateDrawingOn(const PathCase& p) {
        CreateOn(p);
        draw_capture::Forward() = true;
    }
    // Pixels of each colour in the back buffer.
    static std::map<std::uint32_t, int> Histogram() {
        const ferrox::Surface& s = ferrox::colour_buffer();
        std::map<std::uint32_t, int> counts;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) ++counts[ferrox::argb(s, x, y)];
        return counts;
    }
    // Whether every pixel of the rectangle (inclusive) has the colour.
    static bool Filled(int left, int top, int right, int bottom, std::uint32_t colour) {
        const ferrox::Surface& s = ferrox::colour_buffer();
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (ferrox::argb(s, x, y) != colour) return false;
        return true;
    }
    static void Quad(float left, float bottom, float right, float top, float z) {
        glBegin(GL_QUADS);
        glVertex3f(left, bottom, z);
        glVertex3f(right, bottom, z);
        glVertex3f(right, top, z);
        glVertex3f(left, top, z);
        glEnd();
    }
};

TEST_F(PixelCoverage, AQuadCrossingTheRightEdgeCoversItsRectangle) {
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateDrawingOn(p);
        glColor4ub(0xFF, 0, 0, 0xFF);
        // x from -0.5 to 2, y from -0.5 to 0.5: window x 159.5 to 959.5 (clipped at 639.5), window
        // y 359.5 up to 119.5. Pixel centres are whole coordinates: columns 160 to 639, rows 120 to
        // 359, 480 x 240 pixels.
        Quad(-0.5f, -0.5f, 2.0f, 0.5f, 0.0f);
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_TRUE(Draws()[0].indexed);
        const std::map<std::uint32_t, int> expected = {{kRed, 480 * 240}, {kBlack, 640 * 480 - 480 * 240}};
        EXPECT_EQ(Histogram(), expected);
        EXPECT_TRUE(Filled(160, 120, 639, 359, kRed));
        EXPECT_TRUE(ferrox::violations().empty());
    }
}

TEST_F(PixelCoverage, TheNearerQuadWinsWhicheverIsDrawnFirst) {
    // glFrustum (-1, 1, -1, 1, 1, 10): window x = 320 x / -z + 319.5, y = -240 y / -z + 239.5.
    // Near quad, red: x, y from -1 to 0.5 at z = -2: columns 160 to 399, rows 180 to 359.
    // Far quad, blue: x, y from -1 to 2 at z = -4: columns 240 to 479, rows 120 to 299.
    // Both overlap in columns 240 to 399, rows 180 to 299 (160 x 120).
    for (const PathCase& p : {kAllPaths[0], kAllPaths[1], kAllPaths[4], kAllPaths[5]}) {
        for (bool near_first : {true, false}) {
            SCOPED_TRACE(std::string(p.name) + (near_first ? ", near first" : ", far first"));
            CreateDrawingOn(p);
            glDepthRange(0, 1);
            FrxSetState(kFrxStateDepthTest, 1);  // as glEnable (GL_DEPTH_TEST) sends it
            glMatrixMode(GL_PROJECTION);
            glFrustum(-1, 1, -1, 1, 1, 10);
            glMatrixMode(GL_MODELVIEW);
            auto near_quad = [] {
                glColor4ub(0xFF, 0, 0, 0xFF);
                Quad(-1, -1, 0.5f, 0.5f, -2);
            };
            auto far_quad = [] {
                glColor4ub(0, 0, 0xFF, 0xFF);
                Quad(-1, -1, 2, 2, -4);
            };
            if (near_first) {
                near_quad();
                far_quad();
            } else {
                far_quad();
                near_quad();
            }
            const std::map<std::uint32_t, int> expected = {
                {kRed, 240 * 180}, {kBlue, 240 * 180 - 160 * 120}, {kBlack, 640 * 480 - 2 * 240 * 180 + 160 * 120}};
            EXPECT_EQ(Histogram(), expected);
            EXPECT_TRUE(Filled(240, 180, 399, 299, kRed));
            EXPECT_TRUE(Filled(400, 120, 479, 299, kBlue));
            EXPECT_TRUE(ferrox::violations().empty());
        }
    }
}

}  // namespace
