// Texturing in the Ferrox stand-in: nearest texels of stage 0's texture at the interpolated
// coordinates, repeated or held at the edges, indexed texels through the selected palette,
// compressed blocks, and the environment words.
#include <cstring>

#include "tests/platform/ferrox/raster_fixture.h"

namespace {

// A 32-byte record in the device's layout with stage 0's texture coordinates.
struct TV {
    float x, y, s, t;
    std::uint32_t colour;
};

class Texturing : public raster_test::Rasteriser {
protected:
    // A quad from (-0.5, -0.5) to (7.5, 7.5): pixel (x, y) samples (x + 0.5) / 8 of the way across.
    int DrawQuad(float s1, float t1, std::uint32_t colour = 0xFFFFFFFF) {
        const TV corners[4] = {{-0.5f, -0.5f, 0, 0, colour}, {7.5f, -0.5f, s1, 0, colour},
                               {7.5f, 7.5f, s1, t1, colour}, {-0.5f, 7.5f, 0, t1, colour}};
        std::vector<std::uint8_t> bytes(4 * 32, 0);
        for (int i = 0; i < 4; ++i) {
            std::uint8_t* r = &bytes[i * 32];
            const float one = 1.0f, half = 0.5f;
            std::memcpy(r + 0, &corners[i].x, 4);
            std::memcpy(r + 4, &corners[i].y, 4);
            std::memcpy(r + 8, &half, 4);  // z
            std::memcpy(r + 12, &one, 4);  // reciprocal w
            std::memcpy(r + 16, &corners[i].colour, 4);
            std::memcpy(r + 24, &corners[i].s, 4);
            std::memcpy(r + 28, &corners[i].t, 4);
        }
        return fn->DrawPrimitive(device, raster_test::kFan, 4, bytes.data());
    }
    FrxHandle Texture(int width, int height, std::uint32_t layout, const void* data) {
        FrxHandle handle = 0;
        EXPECT_EQ(fn->CreateTexture(device, 0x80000002u, width, width * 4, height, 1, layout, data, &handle), 1);
        return handle;
    }
    void Bind(FrxHandle handle) {
        State(0x0A, 1);
        State(0x0C, handle);
    }
};

// Bytes R, G, B, A of a 2 x 2 texture: red, green / blue, white with alpha 0x80.
const std::uint8_t kTwoByTwo[] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};

TEST_F(Texturing, NearestTexelsRepeatedOrHeld) {
    const FrxHandle t = Texture(2, 2, 0x90, kTwoByTwo);
    Bind(t);
    State(0x1D, 0x18000000);  // the texel whole
    struct Probe {
        int x, y;
        std::uint32_t argb;
    };
    struct Case {
        const char* name;
        float extent;  // texture coordinates run 0 .. extent across the quad
        std::uint32_t wrap;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // s = (x + 0.5) / 8: pixels 0-3 sample texel column 0, 4-7 column 1.
        {"once across", 1.0f, 0, {{0, 0, 0xFFFF0000}, {3, 3, 0xFFFF0000}, {4, 0, 0xFF00FF00}, {0, 4, 0xFF0000FF},
                                  {7, 7, 0x80FFFFFF}}},
        // s = (x + 0.5) / 4: columns 0, 1 every two pixels, repeated.
        {"twice, repeated", 2.0f, 0, {{0, 0, 0xFFFF0000}, {2, 0, 0xFF00FF00}, {4, 0, 0xFFFF0000}, {6, 6, 0x80FFFFFF}}},
        // held at the edges: past s = 1 every pixel takes the last column
        {"twice, held", 2.0f, 0x4000, {{0, 0, 0xFFFF0000}, {2, 0, 0xFF00FF00}, {4, 0, 0xFF00FF00}, {7, 7, 0x80FFFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State(0x40, c.wrap);
        State(0x41, c.wrap);
        ASSERT_EQ(DrawQuad(c.extent, c.extent), 1);
        for (const Probe& p : c.probes) EXPECT_EQ(Pixel(p.x, p.y), p.argb) << p.x << "," << p.y;
    }
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(Texturing, EnvironmentWordsCombineTexelAndColour) {
    const FrxHandle t = Texture(2, 2, 0x90, kTwoByTwo);
    Bind(t);
    const std::uint32_t colour = 0x40806020;  // alpha 0x40
    struct Case {
        std::uint32_t environment;
        std::uint32_t red_texel;    // pixel (0, 0)
        std::uint32_t white_texel;  // pixel (7, 7): white with alpha 0x80
    };
    const Case cases[] = {
        // modulate: (t x c + 127) / 255 per channel; 0x80 x 0x40 = 8192 -> 32.6 -> 0x20
        {0xC000000, 0x40800000, 0x20806020},
        // texel colour, fragment alpha
        {0, 0x40FF0000, 0x40FFFFFF},
        // the texel whole
        {0x18000000, 0xFFFF0000, 0x80FFFFFF},
        // decal: colour towards the texel by its alpha, fragment alpha kept; with alpha 0x80:
        // red (0x80 x 127 + 0xFF x 128 + 127) / 255 = 0xC0, green (0x60 x 127 + 0xFF x 128 + 127) / 255 = 0xB0,
        // blue (0x20 x 127 + 0xFF x 128 + 127) / 255 = 0x90
        {0x8000000, 0x40FF0000, 0x40C0B090},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.environment);
        State(0x1D, c.environment);
        ASSERT_EQ(DrawQuad(1, 1, colour), 1);
        EXPECT_EQ(Pixel(0, 0), c.red_texel);
        EXPECT_EQ(Pixel(7, 7), c.white_texel);
    }
}

TEST_F(Texturing, IndexedTexelsThroughTheSelectedPalette) {
    const std::uint8_t indices[4] = {0, 1, 2, 3};
    FrxHandle t = 0;
    ASSERT_EQ(fn->CreateTexture(device, 0xC0000001u, 2, 2, 2, 1, 0x20, indices, &t), 1);
    FrxHandle a = 0, b = 0;
    ASSERT_EQ(fn->CreatePalette(device, 1, 256, &a), 1);
    ASSERT_EQ(fn->CreatePalette(device, 1, 256, &b), 1);
    const std::uint32_t first[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    const std::uint32_t second[2] = {0xFF010203, 0xFF040506};
    ASSERT_EQ(fn->SetPaletteEntries(device, a, 0, 4, first), 1);
    ASSERT_EQ(fn->SetPaletteEntries(device, b, 0, 2, second), 1);
    EXPECT_EQ(ferrox::palette_entries(b).size(), 256u);
    EXPECT_EQ(ferrox::palette_entries(b)[1], 0xFF040506u);
    Bind(t);
    State(0x1D, 0x18000000);
    State(0x0B, a);
    ASSERT_EQ(DrawQuad(1, 1), 1);
    EXPECT_EQ(Pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(Pixel(7, 7), 0xFFAABBCCu);
    State(0x0B, b);
    ASSERT_EQ(DrawQuad(1, 1), 1);
    EXPECT_EQ(Pixel(0, 0), 0xFF010203u);
    EXPECT_EQ(Pixel(7, 7), 0u);  // entry 3 never set
}

TEST_F(Texturing, CompressedBlocksDecode) {
    // Level 0 (4 x 4): color0 0xF800 (red) > color1 0x001F (blue): four colours; texel row 0
    // takes indices 0, 1, 2, 3, the other rows 0. Level 1 (2 x 2): color0 0x0000 <= color1
    // 0xFFFF: index 2 is the mean (0x7F7F7F), index 3 transparent black. Level 2 (1 x 1): white.
    const std::uint8_t blocks[24] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0,
                                     0x00, 0x00, 0xFF, 0xFF, 0x0E, 0, 0, 0,
                                     0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
    FrxHandle t = 0;
    ASSERT_EQ(fn->CreateTexture(device, 0x80000000u, 4, 2, 4, 3, 0x10, blocks, &t), 1);
    // (2 x 0xFF + 0 + 1) / 3 = 0xAA, (0xFF + 0 + 1) / 3 = 0x55
    EXPECT_EQ(ferrox::texel(t, 0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(ferrox::texel(t, 0, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(ferrox::texel(t, 0, 2, 0), 0xFFAA0055u);
    EXPECT_EQ(ferrox::texel(t, 0, 3, 0), 0xFF5500AAu);
    EXPECT_EQ(ferrox::texel(t, 0, 3, 3), 0xFFFF0000u);
    // level 1 indices 2, 3, 0, 0
    EXPECT_EQ(ferrox::texel(t, 1, 0, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(ferrox::texel(t, 1, 1, 0), 0u);
    EXPECT_EQ(ferrox::texel(t, 1, 0, 1), 0xFF000000u);
    EXPECT_EQ(ferrox::texel(t, 2, 0, 0), 0xFFFFFFFFu);
    // Blocks count 8 bytes each against the budget: three levels of one block.
    FrxHandle v = 0;
    ASSERT_EQ(fn->CreateTexture(device, 0, 4, 2, 4, 3, 0x10, nullptr, &v), 1);
    EXPECT_EQ(ferrox::video_bytes_used(), 24u);
    ASSERT_EQ(fn->CopyTexture(device, v, t), 1);
    EXPECT_EQ(ferrox::texel(v, 0, 2, 0), 0xFFAA0055u);
}

TEST_F(Texturing, MisuseIsNoted) {
    const FrxHandle t = Texture(2, 2, 0x90, kTwoByTwo);
    const std::uint8_t index = 1;
    // A rectangle in another layout, one outside the level, a copy between different shapes.
    EXPECT_EQ(fn->LoadTextureRect(device, t, 0x20, 0, 0, 1, 1, 1, 0, 1, &index), 0);
    EXPECT_EQ(fn->LoadTextureRect(device, t, 0x40000090, 1, 1, 2, 8, 1, 0, 1, kTwoByTwo), 0);
    EXPECT_EQ(fn->LoadTextureRect(device, t, 0x40000090, 1, 1, 1, 4, 1, 0, 1, kTwoByTwo), 1);
    EXPECT_EQ(ferrox::texel(t, 0, 1, 1), 0xFFFF0000u);
    const FrxHandle other = Texture(4, 2, 0x90, nullptr);
    EXPECT_EQ(fn->CopyTexture(device, other, t), 0);
    // Drawing with a texture that was freed while bound draws untextured.
    Bind(t);
    ASSERT_EQ(fn->FreeTexture(device, t), 1);
    ASSERT_EQ(DrawQuad(1, 1, 0xFF123456), 1);
    EXPECT_EQ(Pixel(3, 3), 0xFF123456u);
    EXPECT_EQ(ferrox::violations(),
              (std::vector<std::string>{"texels of layout 0x20 loaded into texture 1 of layout 0x90",
                                        "rectangle (1, 1, 2 x 1) level 0 outside texture 1",
                                        "copy between textures 1 and 2 of different shapes",
                                        "draw with texture 1 bound after it was freed"}));
}

}  // namespace
