// A textured frame through the rasterising Ferrox: quads drawn with a texture from each road
// (cached RGBA, compressed automatically, palettised) show its texels at the pixels they cover.
#include "tests/opengl/glovan/texture_fixture.h"

namespace {

class TexturedFrame : public TextureTest {
protected:
    void Start(Layout layout) {
        Option("32Bit", 1);
        CreateOn(Path::kX87, layout);
        draw_capture::Forward() = true;
        // One object unit a pixel: object (x, 480 - y) lands on window (x - 0.5, y - 0.5).
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, 640, 0, 480, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        g_batch.unit_enabled[0] = true;
        g_batch.texture_state_valid = false;
    }
    // A square of `size` pixels from window pixel (left, top), the texture once across it.
    static void Square(float left, float top, float size) {
        const float y = 480.0f - top;
        glBegin(GL_QUADS);
        glColor4ub(255, 255, 255, 255);
        glTexCoord2f(0, 0);
        glVertex3f(left, y, 0);
        glTexCoord2f(1, 0);
        glVertex3f(left + size, y, 0);
        glTexCoord2f(1, 1);
        glVertex3f(left + size, y - size, 0);
        glTexCoord2f(0, 1);
        glVertex3f(left, y - size, 0);
        glEnd();
    }
    static std::uint32_t Pixel(int x, int y) { return ferrox::argb(ferrox::colour_buffer(), x, y); }
};

TEST_F(TexturedFrame, EachPixelShowsItsNearestTexel) {
    for (Layout layout : {Layout::kZ, Layout::kW}) {
        SCOPED_TRACE(layout == Layout::kW ? "W layout" : "Z layout");
        Start(layout);
        // 4 x 4 texels: red 64 x + 16, green 64 y + 16, blue 0x80.
        std::vector<std::uint8_t> texels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels.insert(texels.end(), {static_cast<std::uint8_t>(64 * x + 16), static_cast<std::uint8_t>(64 * y + 16),
                                             0x80, 0xFF});
        BindNew(1);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // Eight pixels across: texel x / 2, y / 2.
        Square(0, 0, 8);
        EXPECT_EQ(Pixel(0, 0), 0xFF101080u);
        EXPECT_EQ(Pixel(1, 1), 0xFF101080u);
        EXPECT_EQ(Pixel(7, 0), 0xFFD01080u);
        EXPECT_EQ(Pixel(2, 5), 0xFF509080u);
        EXPECT_EQ(Pixel(7, 7), 0xFFD0D080u);
        EXPECT_EQ(Pixel(8, 0), 0u);  // beyond the square
        EXPECT_TRUE(ferrox::violations().empty());
    }
}

TEST_F(TexturedFrame, ACompressedTextureShowsItsBlocks) {
    Option("AutoZQTC", 1);
    Start(Layout::kW);
    // 8 x 8 texels in four uniform quadrants, each one 4 x 4 block: red, green / blue, white.
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int quadrant = (y / 4) * 2 + x / 4;
            const std::uint32_t colours[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
            for (int k = 0; k < 4; ++k) texels.push_back(static_cast<std::uint8_t>(colours[quadrant] >> (24 - 8 * k)));
        }
    const int handle = BindNew(1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    ASSERT_EQ(g_texture_cache[handle].format_code, 0);
    Square(20, 0, 16);
    EXPECT_EQ(Pixel(20, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(35, 7), 0xFF00FF00u);
    EXPECT_EQ(Pixel(27, 8), 0xFF0000FFu);
    EXPECT_EQ(Pixel(35, 15), 0xFFFFFFFFu);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TexturedFrame, APalettisedTextureShowsTheSharedPalette) {
    Start(Layout::kZ);
    std::vector<std::uint8_t> palette(256 * 4, 0);
    const std::uint8_t entries[4][3] = {{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}, {0xAA, 0xBB, 0xCC}};
    for (int i = 0; i < 4; ++i) std::memcpy(&palette[4 * i], entries[i], 3);
    LoadTexturePalette(palette.data(), 256);
    const std::uint8_t indices[4] = {0, 1, 2, 3};
    BindNew(1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_COLOR_INDEX8_EXT, 2, 2, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, indices);
    Square(40, 0, 4);
    EXPECT_EQ(Pixel(40, 0), 0xFF112233u);
    EXPECT_EQ(Pixel(43, 0), 0xFF445566u);
    EXPECT_EQ(Pixel(41, 2), 0xFF778899u);
    EXPECT_EQ(Pixel(43, 3), 0xFFAABBCCu);
    // Another shared palette recolours the texture.
    palette[0] = 0x01;
    LoadTexturePalette(palette.data(), 256);
    Square(40, 0, 4);
    EXPECT_EQ(Pixel(40, 0), 0xFF012233u);
    EXPECT_TRUE(ferrox::violations().empty());
}

}  // namespace
