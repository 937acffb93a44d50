// The disk cache: file names from the texel checksum, the file's bytes, a second run that loads
// instead of encoding, and files that are not taken.
#include "opengl/texture_disk_cache.h"
#include "tests/opengl/glovan/texture_fixture.h"

namespace {

std::string Name(const std::vector<std::uint32_t>& words, int width, int height, int flag) {
    char name[9] = {};
    MakeCacheFileName(words.data(), width, height, flag, name);
    return name;
}

TEST(CacheFileName, SizesAndTheChecksumInBase42) {
    // Two words 1, 1: checksum 3. L(2) = 2, L(1) = 1; with the name flag 12 and 11.
    EXPECT_EQ(Name({1, 1}, 2, 1, 0), "21300000");
    EXPECT_EQ(Name({1, 1}, 2, 1, 1), "cb300000");
    // One word 0x505F5141 (not the seed): checksum 0x505F5141 XOR 0x05F51410 = 0x55AA4551 =
    // 1437222225 = 33 + 34 x 42 + 35 x 42^2 + 36 x 42^3 + 41 x 42^4 + 10 x 42^5, the digits 'z', 'y',
    // 'z', '_', '%', 'a' of the alphabet that has no 'x'.
    EXPECT_EQ(Name({0x505F5141}, 1, 1, 0), "11zyz_%a");
    // Sizes 2048 (L = 12, 'c', or 'm' with the flag) and 1024 (L = 11). Zeros: the first adds
    // nothing, each later one repeats the word before and adds 1: 2^21 - 1 = 2097151 =
    // 7 + 36 x 42 + 12 x 42^2 + 28 x 42^3.
    const std::vector<std::uint32_t> zeros(2048 * 1024, 0);
    EXPECT_EQ(Name(zeros, 2048, 1024, 0), "cb7_cs00");
    EXPECT_EQ(Name(zeros, 2048, 1024, 1), "ml7_cs00");
}

class DiskCache : public TextureTest {
protected:
    void Start(bool auto_compress = true) {
        Option("AutoZQTC", auto_compress ? 1 : 0);
        Option("ZQTCDiskCache", 1);
        Context();
    }
    int Specify(GLint internal_format, const std::vector<std::uint8_t>& texels, int size) {
        const int handle = BindNew(1);
        glTexImage2D(GL_TEXTURE_2D, 0, internal_format, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return handle;
    }
};

// A 4 x 4 white RGB image: 16 words 0xFFFFFFFF, checksum 0xFFFFFFFF = 4294967295 = 3 + 30 x 42 +
// 6 x 42^2 + 11 x 42^3 + 36 x 42^4 + 32 x 42^5 ("3u6b_w"); L(4) = 3.
const char kWhitePath[] = "zqtex/333u6b_w.ZqT";

TEST_F(DiskCache, TheFilesBytes) {
    Start();
    EXPECT_TRUE(std::filesystem::is_directory("zqtex"));
    Specify(3, Uniform(4, 4, 0xFFFFFFFF), 4);
    EXPECT_TRUE(Logged("Autocompressing 4x4 3-level texture"));
    EXPECT_TRUE(Logged("Automipmapping in texture write"));
    EXPECT_TRUE(Logged(std::string("Dumping ZQTC file ") + kWhitePath + ", 4x4, 3 miplevels"));
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{"333u6b_w.ZqT"});  // nothing left under another name

    std::vector<std::uint8_t> expected(116, 0);
    auto put = [&](std::size_t offset, std::uint32_t value) { std::memcpy(&expected[offset], &value, 4); };
    put(4, 108);          // dwSize
    put(8, 0x1806);       // height, width, surface and pixel format valid
    put(12, 4);           // dwHeight
    put(16, 4);           // dwWidth
    put(28, 3);           // dwMipMapCount
    put(76, 32);          // pixel format dwSize
    put(80, 4);           // FourCC
    put(84, 0x12345678);  // dwFourCC
    put(88, 0);           // the encode type: opaque
    put(112, 24);         // data size
    // Each level a white block: equal endpoints 0xFFFF, color1 wrapped to 0 and swapped, every
    // texel inside the level on index 1, the others 3: 4 x 4, 2 x 2, 1 x 1.
    const std::uint8_t blocks[24] = {0, 0, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55, 0, 0, 0xFF, 0xFF,
                                     0xF5, 0xF5, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF};
    expected.insert(expected.end(), blocks, blocks + 24);
    EXPECT_EQ(ReadFile(kWhitePath), expected);
}

TEST_F(DiskCache, ASecondRunLoadsTheFileWithoutEncoding) {
    // An RGBA8 image with alphas of 0 and 255 only: compressed with alpha compare, its name
    // flagged in both runs.
    std::vector<std::uint8_t> texels = Uniform(8, 8, 0x2080C0FF);
    for (int i = 0; i < 64; i += 3) texels[4 * i + 3] = 0;
    Start();
    const int first = Specify(GL_RGBA8, texels, 8);
    ASSERT_TRUE(Logged("Autocompressing 8x8 4-level texture"));
    const std::vector<std::string> files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(0, 2), "ee");  // L(8) = 4, flagged: 14
    const std::vector<std::uint8_t> file = ReadFile("zqtex/" + files[0]);
    EXPECT_EQ(Word(file, 88), 2u);  // alpha compare
    std::vector<std::uint32_t> texels_first;
    for (int level = 0; level < 4; ++level)
        for (int y = 0; y < (8 >> level); ++y)
            for (int x = 0; x < (8 >> level); ++x)
                texels_first.push_back(ferrox::texel(g_texture_cache[first].source_handle, level, x, y));
    ASSERT_EQ(wglDeleteContext(nullptr), TRUE);

    // A new run, even without automatic compression.
    Start(false);
    ferrox::clear_calls();
    const int second = Specify(GL_RGBA8, texels, 8);
    EXPECT_FALSE(LoggedPrefix("Autocompressing"));
    EXPECT_TRUE(Logged("Found/opened texture zqtex/" + files[0]));
    EXPECT_TRUE(Logged("ZQTC Texture loaded from cache: 8x8, 4 levels"));
    ASSERT_FALSE(Creates().empty());
    EXPECT_EQ(Creates()[0], (std::vector<std::uint32_t>{0x80000000u, 8, 4, 8, 4, 0x10, 1}));
    std::vector<std::uint32_t> texels_second;
    for (int level = 0; level < 4; ++level)
        for (int y = 0; y < (8 >> level); ++y)
            for (int x = 0; x < (8 >> level); ++x)
                texels_second.push_back(ferrox::texel(g_texture_cache[second].source_handle, level, x, y));
    EXPECT_EQ(texels_second, texels_first);
    EXPECT_EQ(ReadFile("zqtex/" + files[0]), file);  // not written again
}

// Without the cache option a texture is used where it is created: one this library compresses is
// placed by the format its image had (2 and 4 in video memory, 0), one found in the disk cache by
// the compressed format it has from the file (code 0, the second memory, 0xC0000000), whether the
// run compresses automatically or not.
TEST_F(DiskCache, WithoutTheCacheOptionAHitIsPlacedAsACompressedTexture) {
    std::vector<std::uint8_t> binary_alpha = Uniform(8, 8, 0x2080C0FF);
    for (int i = 0; i < 64; i += 3) binary_alpha[4 * i + 3] = 0;
    struct Case {
        const char* name;
        GLint internal_format;
        std::vector<std::uint8_t> texels;
    };
    const Case cases[] = {
        {"RGB (2)", 3, Uniform(8, 8, 0x4080C0FF)},
        {"RGBA8 with alphas 0 and 255 (4)", GL_RGBA8, binary_alpha},
    };
    Option("TextureCache", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("zqtex");
        // Compressed here and written to the disk cache: placed by the image's format.
        Start(true);
        ferrox::clear_calls();
        Specify(c.internal_format, c.texels, 8);
        ASSERT_TRUE(Logged("Autocompressing 8x8 4-level texture"));
        ASSERT_EQ(Creates().size(), 1u);
        EXPECT_EQ(Creates()[0], (std::vector<std::uint32_t>{0, 8, 4, 8, 4, 0x10, 1}));
        ASSERT_EQ(CacheFiles().size(), 1u);
        ASSERT_EQ(wglDeleteContext(nullptr), TRUE);

        for (bool auto_compress : {false, true}) {
            SCOPED_TRACE(auto_compress ? "AutoZQTC 1" : "AutoZQTC 0");
            Start(auto_compress);
            ferrox::clear_calls();
            win32::debug_clear();
            const int handle = Specify(c.internal_format, c.texels, 8);
            EXPECT_TRUE(Logged("ZQTC Texture loaded from cache: 8x8, 4 levels"));
            EXPECT_FALSE(LoggedPrefix("Autocompressing"));
            ASSERT_EQ(Creates().size(), 1u);
            EXPECT_EQ(Creates()[0], (std::vector<std::uint32_t>{0xC0000000u, 8, 4, 8, 4, 0x10, 1}));
            EXPECT_EQ(g_texture_cache[handle].format_code, 0);
            EXPECT_EQ(g_texture_cache[handle].state, kTextureResident);
            EXPECT_EQ(g_texture_cache[handle].video_handle, g_texture_cache[handle].source_handle);
            EXPECT_EQ(ferrox::texture_facts(g_texture_cache[handle].source_handle).placement, 0xC0000000u);
            ASSERT_EQ(wglDeleteContext(nullptr), TRUE);
        }
    }
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(DiskCache, FilesThatDoNotAgreeWithTheTextureAreNotTaken) {
    Start();
    Specify(3, Uniform(4, 4, 0xFFFFFFFF), 4);
    const std::vector<std::uint8_t> good = ReadFile(kWhitePath);
    ASSERT_EQ(good.size(), 140u);
    struct Case {
        const char* name;
        std::size_t offset;  // a word changed to value; or the file cut to `offset` bytes
        std::uint32_t value;
        bool cut;
    };
    const Case cases[] = {
        {"another width", 16, 8, false},
        {"another height", 12, 2, false},
        {"no level", 28, 0, false},
        {"more levels than the size has", 28, 4, false},
        {"fewer levels than the data", 28, 2, false},
        {"more data than the levels", 112, 32, false},
        {"less data than the levels", 112, 16, false},
        {"another FourCC", 84, 0x31545844, false},
        {"16-byte blocks", 88, 0x200, false},
        {"cut in the header", 60, 0, true},
        {"cut in the data", 130, 0, true},
        {"empty", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bad = good;
        if (c.cut)
            bad.resize(c.offset);
        else
            std::memcpy(&bad[c.offset], &c.value, 4);
        WriteFile(kWhitePath, bad);
        // A new texture: one given again while resident would not be compressed.
        const GLuint name = 1;
        glDeleteTextures(1, &name);
        win32::debug_clear();
        Specify(3, Uniform(4, 4, 0xFFFFFFFF), 4);
        EXPECT_TRUE(Logged(std::string("Found/opened texture ") + kWhitePath));
        EXPECT_FALSE(LoggedPrefix("ZQTC Texture loaded from cache"));
        EXPECT_TRUE(Logged("Autocompressing 4x4 3-level texture"));
        // Compressed again, the file is written whole once more.
        EXPECT_EQ(ReadFile(kWhitePath), good);
    }
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{"333u6b_w.ZqT"});
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(DiskCache, AFolderThatCannotBeMadeLeavesTheCacheOut) {
    WriteFile("zqtex", {1, 2, 3});  // a file where the folder should be
    Start();
    Specify(3, Uniform(4, 4, 0xFFFFFFFF), 4);
    EXPECT_TRUE(Logged(std::string("Dumping ZQTC file ") + kWhitePath + ", 4x4, 3 miplevels"));
    EXPECT_EQ(ReadFile("zqtex"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(g_texture_cache[CurrentTexture()].format_code, 0);  // compressed all the same
}

}  // namespace
