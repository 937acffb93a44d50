// The texture dump beside the disk cache: the first call writes the texture as a TGA file named
// like its cache file, later calls compare with it; a texture whose cache file exists is skipped;
// a different picture under the same name ends the process.
#include <sys/stat.h>

#include "opengl/texture_manager.h"
#include "tests/opengl/glovan/image_files_fixture.h"

namespace {

class TextureDumpTest : public ImageFilesTest {
protected:
    void SetUp() override {
        ImageFilesTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(folder_.c_str()), 0);
        ASSERT_EQ(mkdir("zqtex", 0755), 0);
    }
    void TearDown() override {
        (void)chdir(old_cwd_.c_str());
        ImageFilesTest::TearDown();
    }
    // The file of the texels under the cache's name, with the extension given.
    std::string NamedFile(const Bytes& texels, int width, int height, int name_flag, const char* extension) {
        char name[8];
        MakeCacheFileName(texels.data(), width, height, name_flag, name);
        return "zqtex/" + std::string(name, 8) + extension;
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const std::string& l : win32::debug_lines()) lines.push_back(l.substr(0, l.size() - 1));
        return lines;
    }

    std::string old_cwd_;
};

TEST_F(TextureDumpTest, WritesThenComparesAndSkipsCachedTextures) {
    const Bytes texels = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 1
    const std::string tga = NamedFile(texels, 2, 1, 1, ".TGA");
    DumpCompareTextureImage(texels.data(), 2, 1, 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Dumping image " + tga});
    const Bytes file = ReadFile(tga);
    ASSERT_EQ(file.size(), 18u + 8u + 26u);
    EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 26), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));

    win32::debug_clear();
    DumpCompareTextureImage(texels.data(), 2, 1, 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Image " + tga + " compared and found same"});

    WriteFile(NamedFile(texels, 2, 1, 1, ".ZqT"), Bytes{0});
    win32::debug_clear();
    DumpCompareTextureImage(texels.data(), 2, 1, 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"ZQTC file already exists"});
}

TEST_F(TextureDumpTest, DifferentTexelsOrSizeUnderTheNameEndTheProcess) {
    testing::FLAGS_gtest_death_test_style = "fast";
    const Bytes texels = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes other = {1, 2, 3, 4, 5, 6, 7, 9};
    const std::string tga = NamedFile(texels, 2, 1, 0, ".TGA");
    WriteTGA(tga.c_str(), 2, 1, other.data());
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            DumpCompareTextureImage(texels.data(), 2, 1, 0);
        },
        testing::ExitedWithCode(1), "compared and found different\n.*Dump fail: Compare fail");
    WriteTGA(tga.c_str(), 1, 2, other.data());
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            DumpCompareTextureImage(texels.data(), 2, 1, 0);
        },
        testing::ExitedWithCode(1), "Dump fail: Size Different - internal fail");
}

}  // namespace
