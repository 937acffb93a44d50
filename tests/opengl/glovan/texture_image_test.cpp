// Texture images: the device format of each internal format, sources in each pixel format, sizes
// and levels, automatic compression with its sizes and the alpha-compare decision, and
// sub-rectangles.
#include <climits>

#include "codec/codec.h"
#include "tests/opengl/glovan/texture_fixture.h"

namespace {

using Args = std::vector<std::uint32_t>;

class TextureImages : public TextureTest {
protected:
    void Image(GLint internal_format, int width, int height, GLenum format, const void* pixels, GLint level = 0,
               GLenum type = GL_UNSIGNED_BYTE) {
        glTexImage2D(GL_TEXTURE_2D, level, internal_format, width, height, 0, format, type, pixels);
    }
};

// With the cache off a texture is created where it is used: formats 2, 3, 4 in video memory,
// the others in the second memory (0xC0000000).
TEST_F(TextureImages, InternalFormatTable) {
    Option("TextureCache", 0);
    Context();
    const std::vector<std::uint8_t> rgba = Uniform(4, 4, 0x80808080);
    const std::uint8_t blocks[8] = {};
    struct Case {
        const char* name;
        GLint internal_format;
        GLenum format;
        const void* pixels;
        Args create;  // flags and format, width, pitch, height, levels, pixel flags, data given
    };
    const Case cases[] = {
        {"3", 3, GL_RGBA, rgba.data(), {2, 4, 16, 4, 3, 0x90, 0}},
        {"R3_G3_B2", GL_R3_G3_B2, GL_RGBA, rgba.data(), {2, 4, 16, 4, 3, 0x90, 0}},
        {"RGB4", GL_RGB4, GL_RGBA, rgba.data(), {2, 4, 16, 4, 3, 0x90, 0}},
        {"RGB5", GL_RGB5, GL_RGBA, rgba.data(), {2, 4, 16, 4, 3, 0x90, 0}},
        {"RGB8", GL_RGB8, GL_RGBA, rgba.data(), {2, 4, 16, 4, 3, 0x90, 0}},
        {"1", 1, GL_LUMINANCE, rgba.data(), {4, 4, 4, 4, 3, 0x70, 0}},
        {"4", 4, GL_RGBA, rgba.data(), {0xC0000005, 4, 16, 4, 3, 0x90, 0}},
        {"RGBA2", GL_RGBA2, GL_RGBA, rgba.data(), {0xC0000005, 4, 16, 4, 3, 0x90, 0}},
        {"RGBA4", GL_RGBA4, GL_RGBA, rgba.data(), {0xC0000005, 4, 16, 4, 3, 0x90, 0}},
        {"RGBA8", GL_RGBA8, GL_RGBA, rgba.data(), {0xC0000005, 4, 16, 4, 3, 0x90, 0}},
        {"RGB5_A1", GL_RGB5_A1, GL_RGBA, rgba.data(), {4, 4, 16, 4, 3, 0x90, 0}},
        {"COLOR_INDEX8", GL_COLOR_INDEX8_EXT, GL_COLOR_INDEX, rgba.data(), {0xC0000001, 4, 4, 4, 3, 0x20, 0}},
        {"any, given indices", 4, GL_COLOR_INDEX, rgba.data(), {0xC0000001, 4, 4, 4, 3, 0x20, 0}},
        // One level of blocks from the application; an RGBA image compressed here, with its
        // mipmaps (pitch: 4 texels of half a byte).
        {"RGB_ZQTC blocks", GL_RGB_ZQTC, GL_RGB_ZQTC, blocks, {0xC0000000, 4, 2, 4, 1, 0x10, 1}},
        {"RGB4_ZQTC from RGBA", GL_RGB4_ZQTC, GL_RGBA, rgba.data(), {0xC0000000, 4, 2, 4, 3, 0x10, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int handle = BindNew(static_cast<GLuint>(&c - cases + 1));
        ferrox::clear_calls();
        Image(c.internal_format, 4, 4, c.format, c.pixels);
        ASSERT_EQ(Creates().size(), 1u);
        EXPECT_EQ(Creates()[0], c.create);
        EXPECT_EQ(g_texture_cache[handle].state, kTextureResident);
        EXPECT_EQ(g_texture_cache[handle].video_handle, g_texture_cache[handle].source_handle);
    }
    // An internal format Glovan does not know.
    const int handle = BindNew(100);
    ferrox::clear_calls();
    win32::debug_clear();
    Image(2, 4, 4, GL_RGBA, rgba.data());
    EXPECT_TRUE(ferrox::calls().empty());
    EXPECT_TRUE(Logged("Unknown internalformat input to TexImage"));
    EXPECT_TRUE(g_texture_cache[handle].error);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureImages, TheCacheCreatesSourcesAndCopiesThemIn) {
    Context();
    BindNew(1);
    const std::vector<std::uint8_t> rgba = Uniform(4, 4, 0x80808080);
    ferrox::clear_calls();
    Image(4, 4, 4, GL_RGBA, rgba.data());
    EXPECT_EQ(Creates(), (std::vector<Args>{{0x80000005, 4, 16, 4, 3, 0x90, 0}, {5, 4, 16, 4, 3, 0x90, 0}}));
    EXPECT_EQ(CountCalls(ferrox::kCopyTexture), 1);
}

TEST_F(TextureImages, SourcesAreReadByFormatAndType) {
    Option("TextureCache", 0);
    Context();
    const std::uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t luminance[2] = {9, 8};
    const std::uint8_t luminance_alpha[4] = {9, 7, 8, 6};
    const std::uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        GLint internal_format;
        GLenum format;
        const std::uint8_t* pixels;
        std::uint32_t texel0, texel1;  // as Ferrox keeps them: ARGB, or one component as grey
    };
    const Case cases[] = {
        {3, GL_RGB, rgb, 0xFF010203, 0xFF040506},
        {4, GL_RGBA, rgba, 0x04010203, 0x08050607},
        {3, GL_LUMINANCE, luminance, 0xFF090909, 0xFF080808},
        {4, GL_ALPHA, luminance, 0x09000000, 0x08000000},
        {4, GL_LUMINANCE_ALPHA, luminance_alpha, 0x07090909, 0x06080808},
        {1, GL_LUMINANCE, luminance, 0xFF090909, 0xFF080808},
        {1, GL_RGB, rgb, 0xFF010101, 0xFF040404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.internal_format << " " << std::hex << c.format);
        const int handle = BindNew(static_cast<GLuint>(&c - cases + 1));
        Image(c.internal_format, 2, 1, c.format, c.pixels);
        EXPECT_EQ(ferrox::texel(g_texture_cache[handle].source_handle, 0, 0, 0), c.texel0);
        EXPECT_EQ(ferrox::texel(g_texture_cache[handle].source_handle, 0, 1, 0), c.texel1);
    }

    // Refused: other types and formats, sizes outside 1..2048.
    const int handle = BindNew(50);
    ferrox::clear_calls();
    win32::debug_clear();
    Image(3, 2, 1, GL_RGBA, rgba, 0, GL_FLOAT);
    Image(3, 2, 1, 0x80E1, rgba);  // BGRA
    Image(GL_COLOR_INDEX8_EXT, 2, 1, GL_RGBA, rgba);  // palette indices only from indices
    Image(3, 0, 4, GL_RGBA, rgba);
    Image(3, 2049, 1, GL_RGBA, rgba);
    EXPECT_TRUE(ferrox::calls().empty());
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "TexImage2D: unsupported source (format 1908 type 1406)\n",
                         "TexImage2D: unsupported source (format 80e1 type 1401)\n",
                         "TexImage2D: unsupported source (format 1908 type 1401)\n",
                         "TexImage2D: unsupported size 0x4\n",
                         "TexImage2D: unsupported size 2049x1\n",
                     }));
    EXPECT_TRUE(g_texture_cache[handle].error);

    // Null pixels: a texture of zeros, however the options ask for compression.
    Option("AutoZQTC", 1);
    Option("TextureCache", 1);
    Context();
    BindNew(1);
    ferrox::clear_calls();
    Image(3, 4, 4, GL_RGBA, nullptr);
    EXPECT_EQ(Creates(), (std::vector<Args>{{0x80000002, 4, 16, 4, 3, 0x90, 0}, {2, 4, 16, 4, 3, 0x90, 0}}));
    EXPECT_EQ(ferrox::texel(g_texture_cache[CurrentTexture()].source_handle, 0, 3, 3), 0u);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureImages, MipmapLevelsMustHaveTheirSize) {
    Option("TextureCache", 0);
    Context();
    const int handle = BindNew(1);
    const std::vector<std::uint8_t> level0 = Uniform(4, 2, 0x10101010);
    const std::vector<std::uint8_t> level1 = Uniform(2, 1, 0x20202020);
    Image(3, 4, 2, GL_RGBA, level0.data());
    ASSERT_EQ(g_texture_cache[handle].level_count, 3);
    ferrox::clear_calls();
    win32::debug_clear();
    Image(3, 4, 2, GL_RGBA, level0.data(), 1);
    EXPECT_EQ(CountCalls(ferrox::kLoadTextureRect), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"TexImage2D: level 1 given as 4x2, expected 2x1\n"}));
    Image(3, 2, 1, GL_RGBA, level1.data(), 1);
    Image(3, 1, 1, GL_RGBA, level1.data(), 2);
    Image(3, 1, 1, GL_RGBA, level1.data(), 3);  // beyond the texture's levels: nothing
    const FrxHandle source = g_texture_cache[handle].source_handle;
    EXPECT_EQ(ferrox::call_texts(),
              (std::vector<std::string>{"FrxLoadTextureRect(" + std::to_string(source) + ", 0x90, 0, 0, 2, 8, 1, 1, 1)",
                                        "FrxLoadTextureRect(" + std::to_string(source) + ", 0x90, 0, 0, 1, 4, 1, 2, 1)"}));
    EXPECT_TRUE(g_texture_cache[handle].all_levels);
    EXPECT_EQ(ferrox::texel(source, 1, 1, 0), 0x20202020u);
    EXPECT_TRUE(ferrox::violations().empty());
}

// A 2048 texture has the largest chain, 12 levels: mipmap levels run to 11 and a compressed chain
// given at level -k holds k + 1 levels, so k runs to 11 too. Other levels are refused before the
// record or the device is touched.
TEST_F(TextureImages, LevelsOutsideTheLargestChainAreRefused) {
    Option("TextureCache", 0);
    Context();
    const std::vector<std::uint8_t> blocks(CompressedChainSize(2048, 1, 12), 0);
    const std::vector<std::uint8_t> row = Uniform(2048, 1, 0x10203040);
    const std::uint8_t texel[4] = {1, 2, 3, 4};
    struct Case {
        GLint level;
        GLint internal_format;
        GLenum format;
        const void* pixels;
        int width;
        bool taken;
    };
    int mipmapped = -1;
    const Case cases[] = {
        {INT_MIN, GL_RGB_ZQTC, GL_RGB_ZQTC, blocks.data(), 2048, false},
        {-12, GL_RGB_ZQTC, GL_RGB_ZQTC, blocks.data(), 2048, false},
        {-11, GL_RGB_ZQTC, GL_RGB_ZQTC, blocks.data(), 2048, true},
        {11, 3, GL_RGBA, texel, 1, true},
        {12, 3, GL_RGBA, texel, 1, false},
        {INT_MAX, 3, GL_RGBA, texel, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const int handle = BindNew(static_cast<GLuint>(&c - cases + 1));
        // Mipmap levels go into an uncompressed 2048 x 1 texture of 12 levels.
        if (c.level > 0) Image(3, 2048, 1, GL_RGBA, row.data());
        if (c.level == 11) mipmapped = handle;
        const TextureCacheEntry before = g_texture_cache[handle];
        ferrox::clear_calls();
        win32::debug_clear();
        Image(c.internal_format, c.width, 1, c.format, c.pixels, c.level);
        if (c.taken) {
            EXPECT_FALSE(ferrox::calls().empty());
            EXPECT_EQ(g_texture_cache[handle].level_count, 12);
            EXPECT_FALSE(g_texture_cache[handle].error);
        } else {
            EXPECT_TRUE(ferrox::calls().empty());
            EXPECT_EQ(Log(), (std::vector<std::string>{"TexImage2D: level " + std::to_string(c.level) +
                                                       " outside the largest chain\n"}));
            EXPECT_EQ(std::memcmp(&before, &g_texture_cache[handle], sizeof before), 0);
        }
    }
    EXPECT_EQ(ferrox::texel(g_texture_cache[mipmapped].source_handle, 11, 0, 0), 0x04010203u);
    EXPECT_TRUE(ferrox::violations().empty());
}

// ---- Automatic compression -------------------------------------------------------------------

TEST_F(TextureImages, CompressedLevelsAndSizes) {
    Option("AutoZQTC", 1);
    Option("ZQTCDiskCache", 1);
    Context();
    struct Case {
        int width, height;
        int levels;
        std::uint32_t bytes;  // every level's blocks, 8 bytes each
    };
    const Case cases[] = {
        // 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8
        {256, 256, 9, 43704},
        {4, 4, 3, 24},
        {1, 1, 1, 8},
        // 1 x 8 (two blocks), 1 x 4, 1 x 2, 1 x 1
        {1, 8, 4, 40},
        // 8 x 2 (two blocks), 4 x 1, 2 x 1, 1 x 1
        {8, 2, 4, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const int handle = BindNew(static_cast<GLuint>(c.width * 1000 + c.height));
        const std::vector<std::uint8_t> texels = Uniform(c.width, c.height, 0x336699FF);
        ferrox::clear_calls();
        std::filesystem::remove_all("zqtex");
        std::filesystem::create_directory("zqtex");
        Image(3, c.width, c.height, GL_RGBA, texels.data());
        ASSERT_FALSE(Creates().empty());
        EXPECT_EQ(Creates()[0], (Args{0x80000000u, static_cast<std::uint32_t>(c.width),
                                      static_cast<std::uint32_t>(c.width / 2), static_cast<std::uint32_t>(c.height),
                                      static_cast<std::uint32_t>(c.levels), 0x10, 1}));
        EXPECT_EQ(g_texture_cache[handle].level_count, c.levels);
        EXPECT_EQ(g_texture_cache[handle].all_levels, c.levels > 1 ? 1 : 0);
        const std::vector<std::string> files = CacheFiles();
        ASSERT_EQ(files.size(), 1u);
        const std::vector<std::uint8_t> file = ReadFile("zqtex/" + files[0]);
        EXPECT_EQ(Word(file, 112), c.bytes);
        EXPECT_EQ(file.size(), 116u + c.bytes);
        EXPECT_EQ(Word(file, 28), static_cast<std::uint32_t>(c.levels));
    }
}

TEST_F(TextureImages, HalvingAveragesEachByte) {
    // 2 x 2 to 1 x 1: the four texels' bytes summed and shifted right by 2.
    const std::uint8_t square[16] = {10, 0, 255, 1, 20, 0, 255, 1, 30, 0, 255, 1, 41, 3, 254, 1};
    std::uint8_t out[4];
    HalveImageBox(square, out, 2, 2);
    EXPECT_EQ(Args(out, out + 4), (Args{25, 0, 254, 1}));  // 101 >> 2, 3 >> 2, 1019 >> 2, 4 >> 2
    // One texel wide: vertical pairs, shifted right by 1; one high: horizontal pairs.
    const std::uint8_t column[16] = {1, 2, 3, 4, 3, 4, 5, 6, 10, 20, 30, 40, 11, 21, 31, 41};
    std::uint8_t half[8];
    HalveImageBox(column, half, 1, 4);
    EXPECT_EQ(Args(half, half + 8), (Args{2, 3, 4, 5, 10, 20, 30, 40}));
    HalveImageBox(column, half, 4, 1);
    EXPECT_EQ(Args(half, half + 8), (Args{2, 3, 4, 5, 10, 20, 30, 40}));
    // A 1 x 1 source is copied; beyond an odd edge the last texel is used again.
    HalveImageBox(column, out, 1, 1);
    EXPECT_EQ(Args(out, out + 4), (Args{1, 2, 3, 4}));
    HalveImageBox(column, half, 3, 1);
    EXPECT_EQ(Args(half, half + 8), (Args{2, 3, 4, 5, 10, 20, 30, 40}));
}

// The codec's encoding of a 32-bit image (bytes R, G, B, A) with the weights 0.3086, 0.6094 and
// 0.0820 for red, green and blue; `described` gets the descriptor the encoder filled.
std::vector<std::uint8_t> Encoded(const std::vector<std::uint8_t>& texels, int width, int height, EncodeType type,
                                  DDSURFACEDESC* described = nullptr) {
    DDSURFACEDESC source{};
    source.dwSize = sizeof(DDSURFACEDESC);
    source.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    source.dwWidth = static_cast<DWORD>(width);
    source.dwHeight = static_cast<DWORD>(height);
    source.lPitch = width * 4;
    source.lpSurface = const_cast<std::uint8_t*>(texels.data());
    source.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    source.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    source.ddpfPixelFormat.dwRGBBitCount = 32;
    source.ddpfPixelFormat.dwRBitMask = 0xFF;
    source.ddpfPixelFormat.dwGBitMask = 0xFF00;
    source.ddpfPixelFormat.dwBBitMask = 0xFF0000;
    source.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000u;
    std::vector<std::uint8_t> out(GetEncodedSize(&source, type));
    DDSURFACEDESC encoded{};
    EncodeImage(&source, nullptr, &encoded, out.data(), type, 0.3086f, 0.6094f, 0.0820f);
    if (described) *described = encoded;
    return out;
}

TEST_F(TextureImages, AutomaticCompressionWeighsTheChannelsAndComparesAlphaWith170) {
    Option("AutoZQTC", 1);
    Option("ZQTCDiskCache", 1);
    Context();
    // 8 x 8 texels of scattered colours, so that each block's endpoints depend on the weights;
    // for the alpha-compare case, a chequer of alphas 0 and 255.
    auto image = [](bool chequer) {
        std::vector<std::uint8_t> texels(8 * 8 * 4);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                std::uint8_t* t = &texels[(y * 8 + x) * 4];
                t[0] = static_cast<std::uint8_t>(x * 37 + y * 91);
                t[1] = static_cast<std::uint8_t>((x * 113) ^ (y * 59));
                t[2] = static_cast<std::uint8_t>(x * y * 7 + 200);
                t[3] = chequer && (x + y) % 2 ? 0 : 255;
            }
        }
        return texels;
    };
    // 4 x 4 texels (R, G, B) whose block has other endpoints under a green weight of 0.6.
    const std::uint32_t green_turns[16] = {0x8e0f70, 0x59c701, 0x1b2f33, 0x3d91c0, 0x1da50d, 0x0dab33,
                                           0x8d7e5e, 0x8f3ee6, 0x6874a6, 0x3ab1c3, 0x9311a8, 0x64c7db,
                                           0xcae060, 0xe1f3bf, 0x090067, 0xa2e325};
    std::vector<std::uint8_t> green_texels;
    for (std::uint32_t rgb : green_turns)
        for (int shift : {16, 8, 0, -1}) green_texels.push_back(shift < 0 ? 0xFF : static_cast<std::uint8_t>(rgb >> shift));
    struct Case {
        const char* name;
        GLint internal_format;
        std::vector<std::uint8_t> texels;
        int size;
        EncodeType type;
    };
    const Case cases[] = {
        {"RGB", 3, image(false), 8, kTransparencyOpaque},
        {"RGBA with alphas 0 and 255", 4, image(true), 8, kTransparencyAlphaCompare},
        {"RGB, a block that turns on the green weight", 3, green_texels, 4, kTransparencyOpaque},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BindNew(static_cast<GLuint>(&c - cases + 1));
        std::filesystem::remove_all("zqtex");
        std::filesystem::create_directory("zqtex");
        Image(c.internal_format, c.size, c.size, GL_RGBA, c.texels.data());
        const std::vector<std::string> files = CacheFiles();
        ASSERT_EQ(files.size(), 1u);
        const std::vector<std::uint8_t> file = ReadFile("zqtex/" + files[0]);
        // Level 0's blocks lead the chain after the file's 116-byte header.
        const std::size_t level0 = static_cast<std::size_t>(c.size / 4) * static_cast<std::size_t>(c.size / 4) * 8;
        ASSERT_GE(file.size(), 116u + level0);
        SetAlphaReference(170);
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 116, file.begin() + static_cast<std::ptrdiff_t>(116 + level0)),
                  Encoded(c.texels, c.size, c.size, c.type));
    }

    // The reference Glovan left in the codec: 170, so alpha 170 is transparent and 171 opaque.
    SetAlphaReference(0);
    std::filesystem::remove_all("zqtex");  // encoded again, not read back from the cache
    BindNew(static_cast<GLuint>(std::size(cases) + 1));  // a new texture: one given again is not compressed
    Image(4, 8, 8, GL_RGBA, image(true).data());
    std::vector<std::uint8_t> probe = Uniform(4, 4, 0xFF0000AAu);
    for (int i = 8; i < 16; ++i) probe[4 * i + 3] = 171;
    DDSURFACEDESC encoded{};
    std::vector<std::uint8_t> blocks = Encoded(probe, 4, 4, kTransparencyAlphaCompare, &encoded);
    encoded.lpSurface = blocks.data();
    std::uint32_t decoded[16];
    DDSURFACEDESC out{};
    DecodeImage(&encoded, &out, decoded);
    EXPECT_EQ(decoded[0] >> 24, 0u);
    EXPECT_EQ(decoded[15] >> 24, 0xFFu);
}

TEST_F(TextureImages, AlphaCompareOnlyForAlphasOfZeroAndFull) {
    Option("AutoZQTC", 1);
    Option("TextureCache", 0);
    Context();
    struct Case {
        const char* name;
        GLint internal_format;
        std::uint8_t alpha_a, alpha_b;  // the alphas of the two halves of a 4 x 4 image
        std::uint32_t create_format;    // flags and format of the created texture
        std::uint32_t pixel_flags;
    };
    const Case cases[] = {
        // Placed by the format chosen before compression: alpha compare (4), video memory.
        {"opaque", 4, 255, 255, 0, 0x10},
        {"0 and 255", GL_RGBA8, 0, 255, 0, 0x10},
        {"RGB5_A1, 0 and 255", GL_RGB5_A1, 0, 255, 0, 0x10},
        {"RGB (2)", 3, 255, 255, 0, 0x10},
        {"indices (1)", GL_COLOR_INDEX8_EXT, 0, 0, 0xC0000000, 0x10},
        {"a 128", 4, 128, 255, 0xC0000005, 0x90},
        {"a 1", GL_RGBA4, 0, 1, 0xC0000005, 0x90},
        {"a 254, one bit of alpha", GL_RGB5_A1, 254, 255, 4, 0x90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BindNew(static_cast<GLuint>(&c - cases + 1));
        std::vector<std::uint8_t> texels = Uniform(4, 4, 0xFF0000FF);
        for (int i = 0; i < 16; ++i) texels[4 * i + 3] = i < 8 ? c.alpha_a : c.alpha_b;
        ferrox::clear_calls();
        const bool indexed = c.internal_format == GL_COLOR_INDEX8_EXT;
        Image(c.internal_format, 4, 4, indexed ? GL_COLOR_INDEX : GL_RGBA, texels.data());
        ASSERT_EQ(Creates().size(), 1u);
        EXPECT_EQ(Creates()[0][0], c.create_format);
        EXPECT_EQ(Creates()[0][5], c.pixel_flags);
        if (c.pixel_flags == 0x10 && !indexed) {
            // Encoded with alpha compare: rows 0 and 1 (alpha_a) transparent exactly when 0.
            const FrxHandle t = g_texture_cache[CurrentTexture()].source_handle;
            EXPECT_EQ(ferrox::texel(t, 0, 0, 0), c.alpha_a == 0 ? 0u : 0xFFFF0000u);
            EXPECT_EQ(ferrox::texel(t, 0, 3, 3), 0xFFFF0000u);
        }
    }
    // An image given again while its texture is resident is not compressed.
    ferrox::clear_calls();
    Image(3, 4, 4, GL_RGBA, Uniform(4, 4, 0xFF0000FF).data());
    EXPECT_EQ(Creates()[0][0], 2u);
    EXPECT_TRUE(ferrox::violations().empty());
}

// ---- Sub-rectangles ----------------------------------------------------------------------------

TEST_F(TextureImages, ARectangleIntoACompressedTextureMakesItAgainUncompressed) {
    Option("AutoZQTC", 1);
    Option("TextureCache", 0);
    Context();
    const int handle = BindNew(1);
    Image(3, 4, 4, GL_RGBA, Uniform(4, 4, 0x00FF00FF).data());
    const FrxHandle compressed = g_texture_cache[handle].source_handle;
    ASSERT_EQ(g_texture_cache[handle].format_code, 0);
    const std::uint8_t rgb[3] = {0xFF, 0, 0};
    ferrox::clear_calls();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    const FrxHandle made = g_texture_cache[handle].source_handle;
    EXPECT_EQ(ferrox::call_texts(),
              (std::vector<std::string>{"FrxCreateTexture(0x2, 4, 16, 4, 1, 0x90, 1)",
                                        "FrxFreeTexture(" + std::to_string(compressed) + ")",
                                        "FrxLoadTextureRect(" + std::to_string(made) + ", 0x40000090, 1, 2, 1, 4, 1, 0, 1)"}));
    EXPECT_EQ(g_texture_cache[handle].format_code, 2);
    EXPECT_EQ(g_texture_cache[handle].level_count, 1);
    EXPECT_EQ(g_texture_cache[handle].state, kTextureResident);
    EXPECT_EQ(g_texture_cache[handle].video_handle, made);
    EXPECT_EQ(ferrox::texel(made, 0, 0, 0), 0xFF00FF00u);  // from the image kept in system memory
    EXPECT_EQ(ferrox::texel(made, 0, 1, 2), 0xFFFF0000u);
    EXPECT_TRUE(ferrox::violations().empty());
}

// An 8 x 8 compressed texture, drawn with, then given a 2 x 2 red rectangle at (1, 1), with video
// memory for just the 256 bytes of its uncompressed replacement (RGB, code 2, of one level, 32
// bytes a row, from the image kept in system memory). With the cache option the compressed texture
// is a source outside video memory: its copy there goes back first, the replacement is made,
// takes the rectangle and is drawn with, and the compressed texture is gone. Without it the
// compressed texture itself holds video memory (placed as its uncompressed format would be): the
// replacement finds no room, the device error is reported, and the compressed texture stays as it
// was, drawn with as before.
TEST_F(TextureImages, ARectangleIntoACompressedTextureKeepsItWhenNoReplacementFits) {
    for (std::uint32_t texture_cache : {1u, 0u}) {
        SCOPED_TRACE(texture_cache ? "TextureCache 1" : "TextureCache 0");
        const bool replaced = texture_cache == 1;
        Option("AutoZQTC", 1);
        Option("Mipmapping", 0);
        Option("TextureCache", texture_cache);
        Context();
        const std::uint32_t video_before = ferrox::video_bytes_used();
        ferrox::set_texture_budgets(video_before + 256, 1u << 20);
        const int handle = BindNew(1);
        g_batch.unit_enabled[0] = true;
        Image(3, 8, 8, GL_RGBA, Uniform(8, 8, 0x204060FF).data());
        glBegin(GL_TRIANGLES);
        glEnd();
        ASSERT_EQ(g_texture_cache[handle].format_code, 0);
        const FrxHandle compressed = ferrox::stage_state(0, 0x0C);
        ASSERT_NE(compressed, 0u);
        std::uint32_t before[8][8];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) before[y][x] = ferrox::texel(compressed, 0, x, y);
        const int live = ferrox::live_textures();
        const std::uint32_t video_used = ferrox::video_bytes_used();

        win32::debug_clear();
        ferrox::clear_calls();
        const std::uint8_t red[12] = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
        EXPECT_EQ(TexSubImage2D(0, 1, 1, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, red, handle), 1);
        EXPECT_EQ(LoggedPrefix("Ferrox Error"), !replaced);
        EXPECT_EQ(Creates(), (std::vector<std::vector<std::uint32_t>>{{0x2u, 8, 32, 8, 1, 0x90, 1}}));
        EXPECT_EQ(g_texture_cache[handle].format_code, replaced ? 2 : 0);
        EXPECT_EQ(g_texture_cache[handle].error, 0);
        EXPECT_EQ(ferrox::live_textures(), replaced ? live - 1 : live);
        EXPECT_EQ(ferrox::video_bytes_used(), replaced ? video_before + 256 : video_used);
        glBegin(GL_TRIANGLES);
        glEnd();
        const FrxHandle drawn = ferrox::stage_state(0, 0x0C);
        ASSERT_NE(drawn, 0u);
        EXPECT_EQ(g_texture_cache[handle].video_handle, drawn);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool in_rect = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                const std::uint32_t expected = !replaced ? before[y][x] : in_rect ? 0xFFFF0000u : 0xFF204060u;
                EXPECT_EQ(ferrox::texel(drawn, 0, x, y), expected) << "texel " << x << ", " << y;
            }
        EXPECT_TRUE(ferrox::violations().empty());
    }
}

// A compressed texture made again for a rectangle keeps what its internal format says of alpha:
// the formats with alpha (compressed with alpha compare) come back as format code 4, those
// without as code 2; the texels come from the image kept in system memory, alpha included.
TEST_F(TextureImages, ACompressedTextureMadeAgainKeepsItsAlpha) {
    struct Case {
        GLint internal_format;
        std::uint32_t code;
    };
    for (const Case& k : {Case{3, 2}, Case{GL_RGB8, 2}, Case{4, 4}, Case{GL_RGBA8, 4}, Case{GL_RGB5_A1, 4}}) {
        SCOPED_TRACE(k.internal_format);
        Option("AutoZQTC", 1);
        Option("TextureCache", 0);
        Context();
        const int handle = BindNew(1);
        Image(k.internal_format, 4, 4, GL_RGBA, Uniform(4, 4, 0x00FF0000).data());  // green, alpha 0
        ASSERT_EQ(g_texture_cache[handle].format_code, 0);
        const std::uint8_t rgba[4] = {0xFF, 0, 0, 0xFF};
        ferrox::clear_calls();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        EXPECT_EQ(Creates(), (std::vector<std::vector<std::uint32_t>>{{k.code, 4, 16, 4, 1, 0x90, 1}}));
        EXPECT_EQ(g_texture_cache[handle].format_code, static_cast<std::int32_t>(k.code));
        const FrxHandle made = g_texture_cache[handle].source_handle;
        EXPECT_EQ(ferrox::texel(made, 0, 0, 0), 0x0000FF00u);
        EXPECT_EQ(ferrox::texel(made, 0, 1, 2), 0xFFFF0000u);
    }
}

TEST_F(TextureImages, RectanglesAreChecked) {
    Context();
    const std::uint8_t rgba[4] = {1, 2, 3, 4};
    win32::debug_clear();
    BindNew(1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    Image(3, 4, 4, GL_RGBA, Uniform(4, 4, 0x01010101).data());
    ferrox::clear_calls();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 3, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexSubImage2D(GL_TEXTURE_2D, 0, -1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_TRUE(ferrox::calls().empty());
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "TexSubImage2D: Attempt to update uninitialised texture\n",
                         "TexSubImage2D: rectangle (3, 0) 2x1 outside the 4x4 texture\n",
                         "TexSubImage2D: rectangle (-1, 0) 1x1 outside the 4x4 texture\n",
                         "TexSubImage2D: rectangle (0, 4) 1x1 outside the 4x4 texture\n",
                     }));
}

TEST_F(TextureImages, WhileTheFocusIsAwayOnlySourcesTakeRectangles) {
    Context();
    const int handle = BindNew(1);
    Image(3, 4, 4, GL_RGBA, Uniform(4, 4, 0x01010101).data());
    win32::window_send(window, WM_KILLFOCUS);
    ASSERT_EQ(g_texture_cache[handle].state, kTextureNotResident);
    const std::uint8_t rgba[4] = {9, 8, 7, 6};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(ferrox::texel(g_texture_cache[handle].source_handle, 0, 2, 2), 0x06090807u);
    EXPECT_EQ(g_texture_cache[handle].state, kTextureNotResident);

    // A texture in video memory (the cache off) takes none.
    Option("TextureCache", 0);
    Context();
    win32::window_send(window, WM_KILLFOCUS);
    BindNew(1);
    Image(3, 4, 4, GL_RGBA, Uniform(4, 4, 0x01010101).data());
    win32::debug_clear();
    ferrox::clear_calls();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(CountCalls(ferrox::kLoadTextureRect), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"TexSubImage2D: Attempt to update video texture while minimised\n"}));
}

// A compressed texture given a rectangle while the focus is away keeps it: its source is made
// again, uncompressed, from the system-memory image with the rectangle in it, and what is drawn
// after the focus returns has it; a later rectangle keeps it too.
TEST_F(TextureImages, ARectangleForACompressedTextureWhileTheFocusIsAwayIsKept) {
    for (std::uint32_t texture_cache : {1u, 0u}) {
        SCOPED_TRACE(texture_cache ? "TextureCache 1" : "TextureCache 0");
        Option("AutoZQTC", 1);
        Option("TextureCache", texture_cache);
        Context();
        const int handle = BindNew(1);
        Image(3, 4, 4, GL_RGBA, Uniform(4, 4, 0x00FF00FF).data());
        ASSERT_EQ(g_texture_cache[handle].format_code, 0);
        win32::window_send(window, WM_KILLFOCUS);
        ASSERT_EQ(g_texture_cache[handle].state, kTextureNotResident);

        // A 2 x 2 rectangle at (1, 2): red, blue on row 2; white, black on row 3.
        const std::uint8_t rectangle[12] = {0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
        std::uint32_t expected[4][4];  // [y][x], 0xAARRGGBB
        for (auto& row : expected)
            for (std::uint32_t& texel : row) texel = 0xFF00FF00u;
        expected[2][1] = 0xFFFF0000u;
        expected[2][2] = 0xFF0000FFu;
        expected[3][1] = 0xFFFFFFFFu;
        expected[3][2] = 0xFF000000u;
        auto expect_image = [&](FrxHandle texture) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(ferrox::texel(texture, 0, x, y), expected[y][x]) << "texel " << x << ", " << y;
        };
        win32::debug_clear();
        ferrox::clear_calls();
        const int live = ferrox::live_textures();
        const std::uint32_t video_bytes = ferrox::video_bytes_used();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 2, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, rectangle);
        // Made in system memory (0x80000000) as RGB (2) of one level, 4 x 4 at 16 bytes a row, from
        // 32-bit texels (0x90) given with the call; the compressed source is gone, and no video
        // memory is taken while the focus is away.
        EXPECT_EQ(Creates(), (std::vector<std::vector<std::uint32_t>>{{0x80000002u, 4, 16, 4, 1, 0x90, 1}}));
        EXPECT_EQ(ferrox::live_textures(), live);
        EXPECT_LE(ferrox::video_bytes_used(), video_bytes);
        EXPECT_EQ(g_texture_cache[handle].video_handle, 0u);
        EXPECT_EQ(g_texture_cache[handle].level_count, 1);
        EXPECT_EQ(g_texture_cache[handle].state, kTextureNotResident);
        EXPECT_EQ(g_texture_cache[handle].format_code, 2);
        expect_image(g_texture_cache[handle].source_handle);

        win32::window_send(window, WM_SETFOCUS);
        g_batch.unit_enabled[0] = true;
        glBegin(GL_TRIANGLES);
        glEnd();
        FrxHandle drawn = ferrox::stage_state(0, 0x0C);
        ASSERT_NE(drawn, 0u);
        expect_image(drawn);

        const std::uint8_t blue[3] = {0, 0, 0xFF};
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, blue);
        expected[0][0] = 0xFF0000FFu;
        glBegin(GL_TRIANGLES);
        glEnd();
        drawn = ferrox::stage_state(0, 0x0C);
        expect_image(drawn);
        EXPECT_FALSE(LoggedPrefix("Ferrox Error"));
        EXPECT_TRUE(ferrox::violations().empty());
    }
}

}  // namespace
