// BMP and TGA files: the bytes the writers produce, round trips, files of other writers (padded
// rows, colour tables, a gap before the pixels, top-first TGA), and malformed headers, which are
// refused with a message before anything is allocated for them; the row and pixel conversions.
#include <climits>
#include <cstring>

#include "opengl/log.h"
#include "tests/opengl/glovan/image_files_fixture.h"

namespace {

// A BMP with the 40-byte information header. Pixel data follows at `offset` (0: right after the
// colour table of `table_entries` entries).
struct BmpSpec {
    // The defaults describe a valid 1 x 1 24-bit image. Its three pixel bytes are padded to a
    // 4-byte row by the trailing 0.
    std::int32_t width = 1, height = 1;
    unsigned bits = 24;
    unsigned planes = 1;
    std::uint32_t compression = 0, image_size = 0, colours_used = 0;
    std::uint32_t table_entries = 0;
    std::uint32_t offset = 0;
    Bytes pixels = {1, 2, 3, 0};
};

Bytes InfoBmp(const BmpSpec& s) {
    Bytes b = {'B', 'M'};
    // The 14-byte file header plus the 40-byte information header give 54, and each table entry
    // adds 4 bytes. With 256 entries the data starts at 1078.
    const std::uint32_t data_start = s.offset ? s.offset : 54 + s.table_entries * 4;
    // The size field is the data start plus the pixel bytes, which is 58 for the defaults. For
    // very large offsets it is larger than the bytes actually built.
    U32(b, data_start + static_cast<std::uint32_t>(s.pixels.size()));
    U32(b, 0);
    U32(b, data_start);
    U32(b, 40);
    // Negative widths and heights are cast so their two's-complement bits reach the file, as the
    // width -1 case needs.
    U32(b, static_cast<std::uint32_t>(s.width));
    U32(b, static_cast<std::uint32_t>(s.height));
    U16(b, s.planes);
    U16(b, s.bits);
    U32(b, s.compression);
    U32(b, s.image_size);
    // The two resolution fields are 0, and the important-colours field written two lines below is
    // 0 too.
    U32(b, 0);
    U32(b, 0);
    U32(b, s.colours_used);
    U32(b, 0);
    // The table is written as zeros. Tests patch single entries afterwards by their offset from
    // byte 54.
    for (std::uint32_t i = 0; i < s.table_entries * 4; ++i) b.push_back(0);
    // A gap before the pixels (none is written for offsets far beyond a small file).
    while (b.size() < data_start && b.size() < 4096) b.push_back(0xEE);
    // If the offset lies inside the headers, such as 53, b already holds 54 bytes. No gap is
    // added, and the pixels follow at 54.
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// A TGA header and data.
Bytes Tga(std::uint8_t colour_map, std::uint8_t type, unsigned width, unsigned height, std::uint8_t depth,
          std::uint8_t descriptor, const Bytes& rest) {
    // The first 12 TGA bytes hold the identification length (0, patched by some tests), the colour
    // map type and the image type. Five colour map specification bytes and four origin bytes
    // follow, all zero.
    Bytes b = {0, colour_map, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    U16(b, width);
    U16(b, height);
    b.push_back(depth);
    b.push_back(descriptor);
    // rest carries the identification field, if any, and then the pixel data.
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

TEST_F(ImageFilesTest, WriteBMPWritesTheCoreHeaderAndPaddedRowsBottomFirst) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2, top row first
    // WriteBMP takes three bytes per pixel, top row first. Each 6-byte row is padded to 8 in the
    // file.
    WriteBMP(Path("a.bmp").c_str(), 2, 2, pixels.data());
    const Bytes expected = {'B', 'M', 42, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0,  // 2 x 8 + 26 bytes; data at 26
                            12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0,            // core header
                            7, 8, 9, 10, 11, 12, 0, 0,                       // bottom row, padded to 8
                            1, 2, 3, 4, 5, 6, 0, 0};
    EXPECT_EQ(ReadFile(Path("a.bmp")), expected);
}

TEST_F(ImageFilesTest, BMPRoundTripsAtEveryPadding) {
    // Widths 1 to 5 give rows of 3, 6, 9, 12 and 15 bytes. These need padding of 1, 2, 3, 0 and 1,
    // so every padding amount is covered.
    for (int width = 1; width <= 5; ++width)
        for (int height = 1; height <= 3; ++height) {
            // The trace reads as width then height: 23 is width 2, height 3.
            SCOPED_TRACE(width * 10 + height);
            Bytes pixels(static_cast<std::size_t>(width * height * 3));
            // Every byte position gets a different value, so a misplaced row or a swapped byte
            // shows up.
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
            const Bytes given = pixels;
            const std::string path = Path("r.bmp");
            WriteBMP(path.c_str(), width, height, pixels.data());
            // Writing must leave the caller's pixels untouched.
            EXPECT_EQ(pixels, given);
            // Width 2 gives (6 + 3) / 4 * 4 = 8 bytes per row. The 26-byte header is 14 file bytes
            // plus the 12-byte core header.
            const int padded_row = (width * 3 + 3) / 4 * 4;
            EXPECT_EQ(ReadFile(path).size(), static_cast<std::size_t>(26 + padded_row * height));
            int w = 0, h = 0;
            // ReadBMP24 prints a "Reading file" line on stdout, and the test checks that line
            // exactly.
            testing::internal::CaptureStdout();
            std::uint8_t* read = ReadBMP24(path.c_str(), &w, &h);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reading file " + path + "\n");
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            // The image comes back top row first, as it was given, although the file stores the
            // bottom row first.
            EXPECT_EQ(Bytes(read, read + pixels.size()), pixels);
            std::free(read);
        }
}

TEST_F(ImageFilesTest, WriteBMP32KeepsBytesTwoOneZero) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    // WriteBMP32 takes four bytes per pixel. Reading back as 24-bit yields bytes 2, 1, 0 of each
    // pixel, and the fourth byte is dropped.
    WriteBMP32(Path("b.bmp").c_str(), 2, 1, pixels.data());
    int w = 0, h = 0;
    testing::internal::CaptureStdout();
    std::uint8_t* read = ReadBMP24(Path("b.bmp").c_str(), &w, &h);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Bytes(read, read + 6), (Bytes{3, 2, 1, 7, 6, 5}));
    std::free(read);
}

TEST_F(ImageFilesTest, EightBitBMPWithAFullColourTable) {
    // 4 x 4, colours-used 0: the table has 256 entries of four bytes.
    BmpSpec s;
    s.width = 4;
    s.height = 4;
    s.bits = 8;
    s.table_entries = 256;
    s.pixels.clear();
    // File order is bottom row first: the bottom row holds indices 0 to 3.
    for (int i = 0; i < 16; ++i) s.pixels.push_back(static_cast<std::uint8_t>(i));  // bottom row first
    Bytes file = InfoBmp(s);
    const std::size_t table = 54;
    file[table + 0] = 0xFC;  // blue
    file[table + 1] = 0x80;  // green
    file[table + 2] = 0x04;  // red
    file[table + 4 * 255 + 0] = 0xFF;
    file[table + 4 * 255 + 1] = 0x03;
    file[table + 4 * 255 + 2] = 0x07;
    WriteFile(Path("p.bmp"), file);
    std::uint8_t palette[768];
    // The palette is filled with 0xAA first, so any entry the reader leaves unwritten would show.
    std::memset(palette, 0xAA, sizeof palette);
    int w = 0, h = 0;
    std::uint8_t* pixels = ReadBMP(Path("p.bmp").c_str(), palette, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    // The reader returns the top row first. The file's last row, 12 to 15, comes out first.
    EXPECT_EQ(Bytes(pixels, pixels + 16), (Bytes{12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}));
    std::free(pixels);
    // Each table byte is shifted right by two. Red 0x04 becomes 1, green 0x80 becomes 32, and blue
    // 0xFC becomes 63.
    EXPECT_EQ(Bytes(palette, palette + 3), (Bytes{1, 32, 63}));  // red, green, blue of 6 bits
    // Entry 1 is still zero in the table.
    EXPECT_EQ(Bytes(palette + 3, palette + 6), (Bytes{0, 0, 0}));
    // Entry 255 gives red 0x07 >> 2 = 1, green 0x03 >> 2 = 0 and blue 0xFF >> 2 = 63.
    EXPECT_EQ(Bytes(palette + 765, palette + 768), (Bytes{1, 0, 63}));

    // The image size may be 0 or the data size, nothing else.
    DecodedImage image{};
    // 16 is exactly 4 rows of 4 bytes. Each row is already a multiple of 4, so no padding is
    // needed.
    s.image_size = 16;
    ASSERT_EQ(DecodeBmpBytes(InfoBmp(s), 8, &image, palette), nullptr);
    std::free(image.pixels);
    // 17 is refused, and the reader prints the expected and found sizes on stdout.
    s.image_size = 17;
    testing::internal::CaptureStdout();
    EXPECT_STREQ(DecodeBmpBytes(InfoBmp(s), 8, &image, palette), "Size wrong");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Expected 16 found 17\n");
}

TEST_F(ImageFilesTest, EightBitBMPWithAShortTableAndPaddedRows) {
    // 3 x 2 with two colours: rows of 3 pixels padded to 4 bytes.
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    s.bits = 8;
    s.colours_used = 2;
    // Two entries put the data start at 54 + 8 = 62.
    s.table_entries = 2;
    // Two rows of 3 pixels, each padded to 4 bytes, make 8.
    s.image_size = 8;
    // The 0xEE padding bytes must not reach the image.
    s.pixels = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    Bytes file = InfoBmp(s);
    // Entry 1 begins 4 bytes into the table. Its blue byte 0x40 >> 2 gives 0x10, the third palette
    // byte of that entry.
    file[54 + 4] = 0x40;  // blue of entry 1
    std::uint8_t palette[768];
    std::memset(palette, 0xAA, sizeof palette);
    DecodedImage image{};
    ASSERT_EQ(DecodeBmpBytes(file, 8, &image, palette), nullptr);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 6), (Bytes{4, 5, 6, 1, 2, 3}));
    std::free(image.pixels);
    EXPECT_EQ(Bytes(palette + 3, palette + 6), (Bytes{0, 0, 0x10}));
    // Palette entries beyond the colours the file holds are cleared to 0 rather than left at 0xAA.
    EXPECT_EQ(palette[767], 0);  // entries the file lacks are 0
}

TEST_F(ImageFilesTest, EightBitBMPWithTheCoreHeader) {
    Bytes file = {'B', 'M'};
    // A core-header table has 256 entries of three bytes, so it takes 768 bytes. The file holds
    // one 2-pixel row padded to 4 bytes.
    U32(file, 14 + 12 + 768 + 4);
    U32(file, 0);
    U32(file, 14 + 12 + 768);
    // The header size 12 selects the core header. Its fields follow: width and height as 16 bits,
    // then planes and bit count.
    U32(file, 12);
    U16(file, 2);
    U16(file, 1);
    U16(file, 1);
    U16(file, 8);
    Bytes table(768, 0);
    // Three-byte entries put entry 1 at bytes 3 to 5, stored blue, green, red.
    table[3] = 0x04;  // entry 1: blue, green, red
    table[4] = 0x08;
    table[5] = 0x0C;
    file.insert(file.end(), table.begin(), table.end());
    for (std::uint8_t b : {1, 0, 0, 0}) file.push_back(b);
    std::uint8_t palette[768];
    DecodedImage image{};
    ASSERT_EQ(DecodeBmpBytes(file, 8, &image, palette), nullptr);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 2), (Bytes{1, 0}));
    std::free(image.pixels);
    // Red 0x0C, green 0x08 and blue 0x04 each shift right by two to 3, 2 and 1.
    EXPECT_EQ(Bytes(palette + 3, palette + 6), (Bytes{3, 2, 1}));
}

TEST_F(ImageFilesTest, PixelDataIsReadWhereTheFileHeaderSays) {
    BmpSpec s;
    // InfoBmp fills bytes 54 to 59 with 0xEE, and the reader must jump over them.
    s.offset = 54 + 6;  // six bytes the reader skips
    DecodedImage image{};
    // The 24-bit reader is given no palette.
    ASSERT_EQ(DecodeBmpBytes(InfoBmp(s), 24, &image, nullptr), nullptr);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 3), (Bytes{1, 2, 3}));
    std::free(image.pixels);
}

TEST_F(ImageFilesTest, MalformedBMPFilesAreRefused) {
    struct Case {
        const char* name;
        int bits;  // 8 or 24: the reader
        Bytes file;
        const char* failure;
    };
    // Builds a file from the default spec with one change applied.
    auto spec = [](auto change) {
        BmpSpec s;
        change(s);
        return InfoBmp(s);
    };
    const Bytes valid = InfoBmp(BmpSpec{});
    Bytes bad_signature = valid;
    bad_signature[1] = 'X';
    Bytes other_header = valid;
    // Byte 14 is the low byte of the information header size, so this makes the size 108.
    other_header[14] = 108;
    // Builds a 26-byte core-header file for a 1 x 1 24-bit image with planes 2: width at byte 18,
    // height at 20, planes at 22 and bits at 24.
    Bytes core_planes = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 2, 0, 24, 0};
    // Copied before the pixel bytes are appended, so core_bits has no data. Planes 1 and bits 8
    // are set on the copy below.
    Bytes core_bits = core_planes;
    core_planes.insert(core_planes.end(), {1, 2, 3, 0});
    core_bits[22] = 1;
    core_bits[24] = 8;
    const std::int32_t big = 0x7FFFFFFC;  // an 8-bit row of this many bytes is the largest allowed
    const Case cases[] = {
        {"empty", 24, {}, "Bitmap header read failed"},
        {"17 bytes", 24, Bytes(valid.begin(), valid.begin() + 17), "Bitmap header read failed"},
        {"information header cut", 24, Bytes(valid.begin(), valid.begin() + 30), "Bitmap header read failed"},
        {"signature", 24, bad_signature, "Unknown type of bitmap\n"},
        {"108-byte header", 24, other_header, "Unknown type of bitmap\n"},
        {"planes", 24, spec([](BmpSpec& s) { s.planes = 2; }), "Planes wrong"},
        {"compression", 24, spec([](BmpSpec& s) { s.compression = 1; }), "Compression wrong"},
        {"8 bits to the 24-bit reader", 24, spec([](BmpSpec& s) { s.bits = 8; }), "Bitcount wrong for 24-bit image"},
        {"24 bits to the 8-bit reader", 8, valid, "Bitcount wrong: expected 8"},
        {"colours in 24 bits", 24, spec([](BmpSpec& s) { s.colours_used = 1; }), "Colours not expected in 24-bit image"},
        {"257 colours", 8, spec([](BmpSpec& s) { s.bits = 8, s.colours_used = 257, s.table_entries = 257; }),
         "Colour count wrong"},
        {"colour table cut", 8, spec([](BmpSpec& s) { s.bits = 8, s.offset = 60, s.pixels = {}; }),
         "Bitmap header read failed"},
        {"width 0", 24, spec([](BmpSpec& s) { s.width = 0; }), "Bitmap size wrong"},
        {"width -1", 24, spec([](BmpSpec& s) { s.width = -1; }), "Bitmap size wrong"},
        {"height -1", 24, spec([](BmpSpec& s) { s.height = -1; }), "Bitmap size wrong"},
        {"row over the limit", 8, spec([&](BmpSpec& s) { s.bits = 8, s.width = big + 1, s.table_entries = 256; }),
         "Bitmap size wrong"},
        {"rows times height over the limit", 24,
         spec([](BmpSpec& s) { s.width = 0x10000, s.height = 0x8000; }), "Bitmap size wrong"},
        // Sizes within the limit are refused by what the file holds, before any allocation.
        {"row at the limit", 8, spec([&](BmpSpec& s) { s.bits = 8, s.width = big, s.table_entries = 256; }),
         "Bitmap data read failed"},
        {"large image without its data", 24, spec([](BmpSpec& s) { s.width = 0x4000, s.height = 0x2000; }),
         "Bitmap data read failed"},
        {"image size", 24, spec([](BmpSpec& s) { s.image_size = 3; }), "Size wrong"},
        {"data inside the headers", 24, spec([](BmpSpec& s) { s.offset = 53; }), "Bitmap data offset wrong"},
        {"data beyond the file", 24, spec([](BmpSpec& s) { s.offset = 0x7FFFFFFF; }), "Bitmap data read failed"},
        {"data far beyond the file", 24, spec([](BmpSpec& s) { s.offset = 0xFFFFFFF0; }), "Bitmap data read failed"},
        {"data one byte short", 24, spec([](BmpSpec& s) { s.pixels = {1, 2, 3}; }), "Bitmap data read failed"},
        {"core planes", 24, core_planes, "Planes wrong"},
        {"core bits", 24, core_bits, "Bitcount wrong for 24-bit image"},
    };
    // Each case gets a fresh palette and a zeroed image. Any pixels left behind by a refused file
    // would show in the check below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t palette[768];
        DecodedImage image{};
        // Some failures print on stdout. The output is captured only so it stays out of the test
        // log.
        testing::internal::CaptureStdout();
        EXPECT_STREQ(DecodeBmpBytes(c.file, c.bits, &image, palette), c.failure);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST_F(ImageFilesTest, WriteTGAWritesHeaderSwappedRowsBottomFirstAndFooter) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};  // 2 x 2
    const Bytes given = pixels;
    WriteTGA(Path("a.tga").c_str(), 2, 2, pixels.data());
    EXPECT_EQ(pixels, given);
    // Image type 2 and a 2 x 2 size are followed by depth 32 and descriptor 8. By the TGA layout,
    // the descriptor's low four bits hold the eight attribute bits, and bit 5 is clear for
    // bottom-first rows.
    Bytes expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8,
                      11, 10, 9, 12, 15, 14, 13, 16,  // bottom row, bytes 0 and 2 exchanged
                      3, 2, 1, 4, 7, 6, 5, 8,
                      0, 0, 0, 0, 0, 0, 0, 0};
    for (char ch : std::string("TRUEVISION-XFILE.")) expected.push_back(static_cast<std::uint8_t>(ch));
    expected.push_back(0);
    EXPECT_EQ(ReadFile(Path("a.tga")), expected);
}

TEST_F(ImageFilesTest, TGARoundTripsAtOddSizes) {
    // The sizes include a single pixel, an odd width and an odd height, so the row flip meets a
    // middle row.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{2, 5}}) {
        SCOPED_TRACE(width * 10 + height);
        Bytes pixels(static_cast<std::size_t>(width * height * 4));
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 13 + 5);
        const Bytes given = pixels;
        WriteTGA(Path("r.tga").c_str(), width, height, pixels.data());
        EXPECT_EQ(pixels, given);  // the caller's buffer is as it was
        int w = 0, h = 0;
        std::uint8_t* read = ReadTGA(Path("r.tga").c_str(), &w, &h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(Bytes(read, read + pixels.size()), pixels);
        std::free(read);
    }
}

TEST_F(ImageFilesTest, TGAWithAnIdentificationFieldAndTopRowFirst) {
    // Descriptor 0x28 sets bit 5, so the rows are stored top first. The three bytes abc form the
    // identification field once byte 0 is set to 3.
    const Bytes file = Tga(0, 2, 1, 2, 32, 0x28, {'a', 'b', 'c', 1, 2, 3, 4, 5, 6, 7, 8});
    Bytes with_id = file;
    with_id[0] = 3;
    DecodedImage image{};
    ASSERT_EQ(DecodeTgaBytes(with_id, &image), nullptr);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 2);
    // Top-first rows keep their order, and only bytes 0 and 2 of each pixel are exchanged.
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 8), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    std::free(image.pixels);
}

TEST_F(ImageFilesTest, MalformedTGAFilesAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
        const char* failure;
    };
    const Bytes pixel = {1, 2, 3, 4};
    Bytes id_cut = Tga(0, 2, 1, 1, 32, 8, {'a', 'b'});
    // The header claims a 5-byte identification field, but only 2 bytes follow it.
    id_cut[0] = 5;
    const Case cases[] = {
        {"empty", {}, "TGA header read failed"},
        {"17 bytes", Bytes(17, 0), "TGA header read failed"},
        {"colour map", Tga(1, 2, 1, 1, 32, 8, pixel), "TGA image type unsupported"},
        {"run-length type", Tga(0, 10, 1, 1, 32, 8, pixel), "TGA image type unsupported"},
        {"24 bits", Tga(0, 2, 1, 1, 24, 8, pixel), "TGA image type unsupported"},
        {"right to left", Tga(0, 2, 1, 1, 32, 0x18, pixel), "TGA image type unsupported"},
        {"interleaved", Tga(0, 2, 1, 1, 32, 0x48, pixel), "TGA image type unsupported"},
        {"width 0", Tga(0, 2, 0, 1, 32, 8, pixel), "TGA size wrong"},
        {"width -1", Tga(0, 2, 0xFFFF, 1, 32, 8, pixel), "TGA size wrong"},
        {"height -32768", Tga(0, 2, 1, 0x8000, 32, 8, pixel), "TGA size wrong"},
        {"over the limit", Tga(0, 2, 0x7FFF, 0x7FFF, 32, 8, pixel), "TGA size wrong"},
        // Within the limit: refused by what the file holds, before any allocation.
        {"within the limit", Tga(0, 2, 0x7FFF, 0x4000, 32, 8, pixel), "TGA image data read failed"},
        {"identification cut", id_cut, "TGA header read failed"},
        {"data one byte short", Tga(0, 2, 1, 1, 32, 8, {1, 2, 3}), "TGA image data read failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image{};
        EXPECT_STREQ(DecodeTgaBytes(c.file, &image), c.failure);
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST_F(ImageFilesTest, RowFlipsKeepTheMiddleRowAndFlipSwapExchangesBytes) {
    Bytes rows = {1, 2, 3, 4, 5, 6};  // 1 x 3 of two bytes
    // The arguments are width 1, height 3 and 2 bytes per pixel. With an odd row count the middle
    // row {3, 4} stays in place.
    FlipRows(rows.data(), 1, 3, 2);
    EXPECT_EQ(rows, (Bytes{5, 6, 3, 4, 1, 2}));
    Bytes four = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 4 of one byte
    // An even row count has no middle row, so every row moves.
    FlipRows(four.data(), 2, 4, 1);
    EXPECT_EQ(four, (Bytes{7, 8, 5, 6, 3, 4, 1, 2}));
    Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 1 x 3
    // Rows are reversed and bytes 0 and 2 of every pixel are exchanged. A single pixel, as below,
    // gets only the exchange.
    FlipSwap32(pixels.data(), 1, 3);
    EXPECT_EQ(pixels, (Bytes{11, 10, 9, 12, 7, 6, 5, 8, 3, 2, 1, 4}));
    Bytes one = {1, 2, 3, 4};
    FlipSwap32(one.data(), 1, 1);
    EXPECT_EQ(one, (Bytes{3, 2, 1, 4}));
}

TEST_F(ImageFilesTest, Rgb565ConversionsDropAndDoNotReplicateLowBits) {
    // (b0, b1, b2) -> (b2 >> 3) << 11 | (b1 & 0xFC) << 3 | b0 >> 3, each step on both sides.
    const Bytes rgb = {0xFF, 0xFF, 0xFF, 0x07, 0x03, 0x07, 0x08, 0x04, 0x08, 0x00, 0xFF, 0xF8};
    std::uint16_t packed[4] = {};
    // Pixel 1 (7, 3, 7) loses all its bits to give 0. Pixel 2 (8, 4, 8) gives 1 << 11 | 4 << 3 | 1
    // = 0x0821. Pixel 3 (0, 0xFF, 0xF8) gives 0xF800 | 0x7E0 = 0xFFE0.
    Rgb24To565(rgb.data(), packed, 2, 2);
    EXPECT_EQ(packed[0], 0xFFFF);
    EXPECT_EQ(packed[1], 0x0000);
    EXPECT_EQ(packed[2], 0x0821);
    EXPECT_EQ(packed[3], 0xFFE0);
    const std::uint16_t values[3] = {0xFFFF, 0x0821, 0x001F};
    Bytes back(9);
    // The low bits come back as zeros: 0xFFFF gives 0xF8, 0xFC, 0xF8. 0x001F puts its five low
    // bits in byte 0, giving 0xF8, 0, 0.
    Rgb565To24(values, back.data(), 3, 1);
    EXPECT_EQ(back, (Bytes{0xF8, 0xFC, 0xF8, 0x08, 0x04, 0x08, 0xF8, 0x00, 0x00}));
}

class ImageFilesDeathTest : public ImageFilesTest {};

TEST_F(ImageFilesDeathTest, FailuresEndTheProcessWithCodeOneAfterTheirMessage) {
    // Forked, not re-executed: the tests may run under a user-mode emulator.
    testing::FLAGS_gtest_death_test_style = "fast";
    WriteFile(Path("bad.tga"), Tga(0, 10, 1, 1, 32, 8, {1, 2, 3, 4}));
    const std::string bad = Path("bad.tga"), missing = Path("missing.bmp"), nowhere = Path("none/x.tga");
    int w, h;
    std::uint8_t palette[768];
    const std::uint8_t pixels[4] = {};
    // Each child turns on debug echo so the failure message appears in the output EXPECT_EXIT
    // matches. The reader's failure must then end the child with code 1.
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            ReadBMP(missing.c_str(), palette, &w, &h);
        },
        testing::ExitedWithCode(1), "Bitmap file open failed");
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            ReadTGA(bad.c_str(), &w, &h);
        },
        testing::ExitedWithCode(1), "TGA image type unsupported");
    // The folder "none" does not exist, so the open fails. WriteTGA reports this with the same
    // message text as the bitmap readers.
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            WriteTGA(nowhere.c_str(), 1, 1, pixels);
        },
        testing::ExitedWithCode(1), "Bitmap file open failed");
    // A width of 0x10000 is refused with the size message, even though bad.tga is a writable path.
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            WriteBMP(bad.c_str(), 0x10000, 1, pixels);
        },
        testing::ExitedWithCode(1), "Bitmap size wrong");
    // FatalError itself ends the process with code 1 after printing its message.
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            FatalError("Anything");
        },
        testing::ExitedWithCode(1), "Anything");
}

}  // namespace
