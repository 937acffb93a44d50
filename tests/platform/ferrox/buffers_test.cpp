// The device's buffers: display sizes and formats, the clip rectangle, clears, flips and the PNG
// picture of a colour buffer.
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "tests/platform/ferrox/raster_fixture.h"

namespace {

using raster_test::kFan;
using raster_test::V;

using Buffers = raster_test::Rasteriser;

// Codes 0x0B to 0x15 name ten sizes at 16 bits and the same ten at 32 bits.
TEST_F(Buffers, FullScreenModesChooseSizeAndFormat) {
    struct Case {
        int mode, width, height, bits;
    };
    const Case cases[] = {
        {0x0B, 320, 240, 16},   {0x0D, 400, 300, 16},   {0x01, 512, 384, 16},   {0x02, 640, 400, 16},
        {0x03, 640, 480, 16},   {0x04, 800, 600, 16},   {0x09, 1024, 768, 16},  {0x10, 1152, 864, 16},
        {0x12, 1280, 1024, 16}, {0x14, 1600, 1200, 16}, {0x0C, 320, 240, 32},   {0x0E, 400, 300, 32},
        {0x06, 512, 384, 32},   {0x07, 640, 400, 32},   {0x08, 640, 480, 32},   {0x0A, 800, 600, 32},
        {0x0F, 1024, 768, 32},  {0x11, 1152, 864, 32},  {0x13, 1280, 1024, 32}, {0x15, 1600, 1200, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(fn->SetFullscreenMode(device, nullptr, c.mode), 1);
        EXPECT_EQ(ferrox::display().width, c.width);
        EXPECT_EQ(ferrox::display().height, c.height);
        EXPECT_EQ(ferrox::display().colour_bits, c.bits);
    }
    // Buffers take the display's size and format.
    ASSERT_EQ(fn->SetFullscreenMode(device, nullptr, 0x0C), 1);
    // Buffers created after mode 0x0C take its 320 by 240 at 32 bits, and the depth buffer takes
    // the same size.
    ASSERT_EQ(fn->CreateBuffers(device, 0x13), 1);
    EXPECT_EQ(ferrox::colour_buffer().bits, 32);
    EXPECT_EQ(ferrox::colour_buffer(ferrox::ColourBuffer::kFront).width, 320);
    EXPECT_EQ(ferrox::depth_buffer().height, 240);
    EXPECT_TRUE(ferrox::violations().empty());
    // Each refused mode sets last error 5 and adds one violation, three in all.
    for (int mode : {0, 5, 0x16}) {
        EXPECT_EQ(fn->SetFullscreenMode(device, nullptr, mode), 0);
        EXPECT_EQ(fn->GetLastError(device), 5);
    }
    EXPECT_EQ(ferrox::display().width, 320);  // a refused mode changes nothing
    EXPECT_EQ(ferrox::violations().size(), 3u);
}

TEST_F(Buffers, WindowedDisplayTakesTheDesktopFormat) {
    // The fixture's default device has a 16-pixel-wide 32-bit colour buffer, no third buffer (0
    // bits), and 16-bit depth.
    EXPECT_EQ(ferrox::colour_buffer().bits, 32);
    EXPECT_EQ(ferrox::colour_buffer().width, 16);
    EXPECT_EQ(ferrox::colour_buffer(ferrox::ColourBuffer::kThird).bits, 0);
    EXPECT_EQ(ferrox::depth_buffer().bits, 16);
    // After Open with 0x17 there is a third colour buffer, and every colour buffer is 16-bit, 24
    // by 8.
    Open(16, 24, 8, false, 0x17);
    EXPECT_EQ(ferrox::colour_buffer().bits, 16);
    EXPECT_EQ(ferrox::colour_buffer(ferrox::ColourBuffer::kThird).width, 24);
    EXPECT_EQ(ferrox::colour_buffer().height, 8);
    // A width of 0 or 4097 is refused, while 4096 by 1 is accepted.
    for (int size : {0, 4097}) EXPECT_EQ(fn->SetWindowed(device, nullptr, 0, 0, size, 8), 0);
    EXPECT_EQ(fn->SetWindowed(device, nullptr, 0, 0, 4096, 1), 1);
    // Without a window the device cannot see the desktop and takes 16 bits.
    win32::desktop_bits_set(32);
    // The desktop is set to 32 bits, yet the buffers created take 16.
    fn->CreateBuffers(device, 0x3);
    EXPECT_EQ(ferrox::colour_buffer().bits, 16);
}

TEST_F(Buffers, ClipRectangleIsInclusive) {
    struct Case {
        std::int32_t left, top, right, bottom;
    };
    // The last case has left greater than right, so it covers nothing; the third is clamped to the
    // buffer, giving rows 0 to 3 across.
    const Case cases[] = {{2, 3, 5, 6}, {0, 0, 15, 15}, {-5, -5, 100, 3}, {6, 6, 5, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.top << " " << c.right << " " << c.bottom);
        // Each case starts from a fresh device so the earlier case's pixels are gone.
        SetUp();
        // States 0x2D to 0x30 carry the clip's left, top, right and bottom.
        State(0x2D, static_cast<std::uint32_t>(c.left));
        State(0x2E, static_cast<std::uint32_t>(c.top));
        State(0x2F, static_cast<std::uint32_t>(c.right));
        State(0x30, static_cast<std::uint32_t>(c.bottom));
        // Larger than the buffer on every side.
        ASSERT_EQ(Draw(kFan, {{-4, -4, 0.5f, 0xFFFFFFFF}, {20, -4, 0.5f, 0xFFFFFFFF}, {20, 20, 0.5f, 0xFFFFFFFF},
                              {-4, 20, 0.5f, 0xFFFFFFFF}}),
                  1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Both the right and bottom bounds count as inside.
                bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(Pixel(x, y), inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
            }
    }
}

TEST_F(Buffers, ClearsAndFlips) {
    // A clear fills the whole back buffer whatever the clip rectangle; colour and depth apart.
    State(0x2D, 4);
    State(0x2F, 5);
    // State 0x35 is the clear colour used by Clear.
    State(0x35, 0x80123456);
    State(0x27, 1);
    ASSERT_EQ(Draw(kFan, {{4, 0, 0.25f, 0xFF0000FF}, {6, 0, 0.25f, 0xFF0000FF}, {6, 2, 0.25f, 0xFF0000FF},
                          {4, 2, 0.25f, 0xFF0000FF}}),
              1);
    // A depth of 0.25 is stored as 0.25 * 65536 = 16384.
    ASSERT_EQ(ferrox::depth_buffer().at(4, 1), 16384u);
    // Flag 0x2 clears only colour, so depth at (4, 1) keeps 16384; flag 0x10 clears only depth, to
    // 0xFFFF.
    ASSERT_EQ(fn->Clear(device, 0x2), 1);
    EXPECT_EQ(Pixel(0, 0), 0x80123456u);
    EXPECT_EQ(Pixel(4, 1), 0x80123456u);
    EXPECT_EQ(ferrox::depth_buffer().at(4, 1), 16384u);
    ASSERT_EQ(fn->Clear(device, 0x10), 1);
    EXPECT_EQ(ferrox::depth_buffer().at(4, 1), 0xFFFFu);
    // Only the back buffer is cleared; a flip shows it.
    EXPECT_EQ(ferrox::argb(ferrox::colour_buffer(ferrox::ColourBuffer::kFront), 0, 0), 0u);
    ASSERT_EQ(fn->EndScene(device), 1);
    ASSERT_EQ(fn->Flip(device), 1);
    EXPECT_EQ(ferrox::argb(ferrox::colour_buffer(ferrox::ColourBuffer::kFront), 0, 0), 0x80123456u);
    // After the flip the back is the old front, which was never drawn into.
    EXPECT_EQ(Pixel(0, 0), 0u);

    // Three buffers rotate: the back is shown, the third comes forward to be drawn into.
    Open(32, 4, 4, false, 0x17);
    for (std::uint32_t colour : {0xFF000001u, 0xFF000002u, 0xFF000003u}) {
        State(0x35, colour);
        ASSERT_EQ(fn->Clear(device, 0x2), 1);
        ASSERT_EQ(fn->EndScene(device), 1);
        ASSERT_EQ(fn->Flip(device), 1);
        ASSERT_EQ(fn->BeginScene(device), 1);
    }
    // Cleared in turn: 1 is now in the back, 3 in front, 2 third. (Open cleared the first back to 0.)
    EXPECT_EQ(ferrox::argb(ferrox::colour_buffer(ferrox::ColourBuffer::kFront), 0, 0), 0xFF000003u);
    EXPECT_EQ(ferrox::argb(ferrox::colour_buffer(ferrox::ColourBuffer::kBack), 0, 0), 0xFF000001u);
    EXPECT_EQ(ferrox::argb(ferrox::colour_buffer(ferrox::ColourBuffer::kThird), 0, 0), 0xFF000002u);
}

TEST_F(Buffers, BuffersOutliveTheDeviceUntilReset) {
    State(0x35, 0xFF00FF00);
    ASSERT_EQ(fn->Clear(device, 0x2), 1);
    fn->EndScene(device);
    // Release ends the device, but its pixels can still be read until ferrox::reset.
    fn->Release(device);
    EXPECT_EQ(Pixel(1, 1), 0xFF00FF00u);
    ferrox::reset();
    EXPECT_EQ(ferrox::colour_buffer().bits, 0);
}

// Reads a PNG file back through libpng as 8-bit RGB.
std::vector<png_byte> ReadPng(const std::string& path, int* width, int* height) {
    // Returns an empty vector if libpng cannot read the file; a row stride of 0 means packed rows
    // of width * 3 bytes.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return rgb;
}

TEST_F(Buffers, PngPictureReadsBackAsTheBuffer) {
    const std::string path = (std::filesystem::temp_directory_path() / "ferrox_buffers_test.png").string();
    for (int bits : {32, 16}) {
        SCOPED_TRACE(bits);
        Open(bits, 12, 7, false);
        ASSERT_EQ(Draw(kFan, {{0, 0, 0.5f, 0xFFFF0000}, {11, 0, 0.5f, 0xFF00FF00}, {11, 6, 0.5f, 0x800000FF},
                              {0, 6, 0.5f, 0xFF808080}}),
                  1);
        // An empty string means the picture was written, and any other string is the error.
        ASSERT_EQ(ferrox::write_png(path), "");
        int width = 0, height = 0;
        std::vector<png_byte> rgb = ReadPng(path, &width, &height);
        ASSERT_EQ(width, 12);
        ASSERT_EQ(height, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x) {
                // The PNG holds no alpha, so only the low 24 bits are compared; a 16-bit buffer is
                // compared after Pixel widens it to 32 bits.
                std::uint32_t expected = Pixel(x, y) & 0xFFFFFF;
                const png_byte* p = &rgb[(y * 12 + x) * 3];
                ASSERT_EQ(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]), expected) << x << "," << y;
            }
        // The full-red corner must read back as opaque full red at both depths.
        EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u | (bits == 16 ? 0xFF0000u : 0u));
    }
    std::remove(path.c_str());
    // This Open was made without 0x17, so there is no third buffer to write.
    EXPECT_EQ(ferrox::write_png(path, ferrox::ColourBuffer::kThird), "no colour buffer");
    // A folder that cannot be written to gives a non-empty error.
    EXPECT_NE(ferrox::write_png("/nonexistent-folder/picture.png"), "");
}

}  // namespace
