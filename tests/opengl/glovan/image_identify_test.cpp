// The BMP and TGA files Glovan writes open in ImageMagick with their size and colours.
#include <cstdio>

#include "tests/opengl/glovan/image_files_fixture.h"

namespace {

// What an ImageMagick command prints, or what went wrong.
std::string Run(const std::string& command) {
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

// The format and size as `identify` reads them.
std::string Identify(const std::string& path) { return Run("identify -format '%m %w %h' '" + path + "'"); }

// The colours (RRGGBB) of the top-left pixel and of pixel (4, 2) of the picture as shown: ImageMagick
// may keep a TGA's rows in file order and only note that they run from the bottom.
std::string Corners(const std::string& path) {
    const std::string hex = Run("convert '" + path + "' -auto-orient -format '%[hex:p{0,0}] %[hex:p{4,2}]' info:");
    const std::size_t space = hex.find(' ');
    if (space == std::string::npos) return hex;
    return hex.substr(0, 6) + " " + hex.substr(space + 1, 6);
}

TEST_F(ImageFilesTest, ImageMagickOpensTheFilesWithTheirSizeAndColours) {
    if (std::system("command -v identify >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick (identify, convert) is not installed; scripts/install-deps installs it";
    // 5 x 3: BMP rows of 15 bytes padded to 16. Top-left pixel red, bottom-right blue.
    Bytes rgb(5 * 3 * 3, 0x40);
    const std::uint8_t red[3] = {0x00, 0x00, 0xFF}, blue[3] = {0xFF, 0x00, 0x00};  // blue, green, red bytes
    std::copy(red, red + 3, rgb.begin());
    std::copy(blue, blue + 3, rgb.end() - 3);
    WriteBMP(Path("a.bmp").c_str(), 5, 3, rgb.data());
    EXPECT_EQ(Identify(Path("a.bmp")), "BMP2 5 3");  // the BMP with the 12-byte core header
    EXPECT_EQ(Corners(Path("a.bmp")), "FF0000 0000FF");

    // The same picture as 32-bit pixels, TGA byte order exchanged in the file.
    Bytes rgba(5 * 3 * 4, 0x40);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xFF;
    rgba[0] = 0xFF;                 // top-left: red in byte 0
    rgba[rgba.size() - 2] = 0xFF;  // bottom-right: blue in byte 2
    rgba[rgba.size() - 4] = 0x00;
    rgba[1] = rgba[2] = 0x00;
    rgba[rgba.size() - 3] = 0x00;
    WriteTGA(Path("a.tga").c_str(), 5, 3, rgba.data());
    EXPECT_EQ(Identify(Path("a.tga")), "TGA 5 3");
    EXPECT_EQ(Corners(Path("a.tga")), "FF0000 0000FF");
}

}  // namespace
