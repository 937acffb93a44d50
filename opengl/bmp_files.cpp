// Reading and writing BMP files: 8-bit and 24-bit images with the 40-byte information header or
// the 12-byte core header; written as 24-bit images with the core header.
#include <cstdlib>
#include <cstring>

#include "common/record.h"
#include "opengl/image_streams.h"

namespace {

// The file header and the headers that may follow it, as bytes.
namespace bmp {
using Signature = rec::Field<std::uint16_t, 0>;  // "BM"
using FileSize = rec::Field<std::uint32_t, 2>;
using DataOffset = rec::Field<std::uint32_t, 10>;
using InfoSize = rec::Field<std::uint32_t, 14>;  // 40 or 12: which header follows
// The 12-byte core header.
using CoreWidth = rec::Field<std::uint16_t, 18>;
using CoreHeight = rec::Field<std::uint16_t, 20>;
using CorePlanes = rec::Field<std::uint16_t, 22>;
using CoreBits = rec::Field<std::uint16_t, 24>;
// The 40-byte information header.
using Width = rec::Field<std::int32_t, 18>;
using Height = rec::Field<std::int32_t, 22>;
using Planes = rec::Field<std::uint16_t, 26>;
using Bits = rec::Field<std::uint16_t, 28>;
using Compression = rec::Field<std::uint32_t, 30>;
using ImageSize = rec::Field<std::uint32_t, 34>;
using ColoursUsed = rec::Field<std::uint32_t, 46>;
constexpr std::size_t kFileHeader = 14;
// The file header and the 4-byte size word of the next header are read first, because that size
// (40 or 12) decides which header follows; the rest of it is then read at head + 18, so 36 or 8
// more bytes.
constexpr std::size_t kFirstRead = 18;  // the file header and the size word of the next
constexpr std::size_t kCoreHeader = 12;
constexpr std::size_t kInfoHeader = 40;
// The two signature bytes as one 16-bit value with 'B' in the low byte, compared with what
// Signature reads from the first two bytes.
constexpr std::uint16_t kSignature = 'B' | 'M' << 8;
}  // namespace bmp

// The most entries an 8-bit index can address; ReadHeader rejects a ColoursUsed count above this.
constexpr int kPaletteEntries = 256;

// A row's bytes in the file: padded to a multiple of 4.
std::int64_t PaddedRow(std::int64_t width, int bits_per_pixel) { return (width * bits_per_pixel + 31) / 32 * 4; }

// The pixel data size of an image, or -1 when a side is not positive or the size is too large.
std::int64_t DataSize(std::int64_t width, std::int64_t height, int bits_per_pixel) {
    // A negative Height from the 40-byte header is rejected here too, as is a zero side.
    if (width <= 0 || height <= 0) return -1;
    const std::int64_t row = PaddedRow(width, bits_per_pixel);
    // The row is tested alone first, then the height against the limit divided by the row, so row
    // * height is never formed when it would pass kMaxImageFileBytes. Example: width 3 at 24 bits
    // gives (72 + 31) / 32 * 4 = 12 bytes a row, 9 of pixels and 3 of padding.
    if (row > kMaxImageFileBytes || height > kMaxImageFileBytes / row) return -1;
    return row * height;
}

// Any count other than 8 gets the 24-bit text.
const char* BitCountMessage(int bits_per_pixel) {
    return bits_per_pixel == 8 ? "Bitcount wrong: expected 8" : "Bitcount wrong for 24-bit image";
}

// Filled by ReadHeader and used by ReadPixels, then by DecodeBMP for the size and palette.
struct BmpHeader {
    std::int64_t width, height;
    std::uint32_t data_offset;
    std::int64_t data_size;
    // A file offset: 14 plus the header size, plus the colour table's bytes for 8-bit images.
    std::size_t end;  // where the headers and the colour table end
    std::uint8_t palette[kPaletteEntries][3];  // as the file holds it: blue, green, red
};

// Reads the headers and the colour table up to the pixel data.
const char* ReadHeader(std::FILE* file, int bits, BmpHeader* h) {
    // Sized for the larger header and zeroed, so the byte array holds either header at its file
    // offsets.
    std::uint8_t head[bmp::kFileHeader + bmp::kInfoHeader] = {};
    if (!ReadExact(file, head, bmp::kFirstRead)) return "Bitmap header read failed";
    if (bmp::Signature::get(head) != bmp::kSignature) return "Unknown type of bitmap\n";
    h->data_offset = bmp::DataOffset::get(head);
    // Zeroed so that entries past ColoursUsed, and all entries of a 24-bit image, are zero when
    // DecodeBMP converts all 256.
    std::memset(h->palette, 0, sizeof h->palette);
    const std::uint32_t info_size = bmp::InfoSize::get(head);
    if (info_size == bmp::kInfoHeader) {
        if (!ReadExact(file, head + bmp::kFirstRead, bmp::kInfoHeader - 4)) return "Bitmap header read failed";
        if (bmp::Planes::get(head) != 1) return "Planes wrong";
        if (bmp::Compression::get(head) != 0) return "Compression wrong";
        if (bmp::Bits::get(head) != bits) return BitCountMessage(bits);
        const std::uint32_t colours = bmp::ColoursUsed::get(head);
        if (bits == 24 && colours != 0) return "Colours not expected in 24-bit image";
        if (colours > kPaletteEntries) return "Colour count wrong";
        h->width = bmp::Width::get(head);
        h->height = bmp::Height::get(head);
        h->data_size = DataSize(h->width, h->height, bits);
        if (h->data_size < 0) return "Bitmap size wrong";
        const std::uint32_t image_size = bmp::ImageSize::get(head);
        // An ImageSize of zero is accepted; any other value must equal the size computed from
        // width, height and bits.
        if (image_size != 0 && image_size != h->data_size) {
            std::printf("Expected %d found %d\n", static_cast<int>(h->data_size), static_cast<int>(image_size));
            return "Size wrong";
        }
        h->end = bmp::kFileHeader + bmp::kInfoHeader;
        if (bits == 8) {
            // A ColoursUsed of zero means a full 256-entry table.
            const std::uint32_t entries = colours ? colours : kPaletteEntries;
            // The 40-byte header's table has 4-byte entries; only the first three bytes of each
            // are kept.
            std::uint8_t table[kPaletteEntries][4];
            if (!ReadExact(file, table, entries * 4)) return "Bitmap header read failed";
            for (std::uint32_t i = 0; i < entries; ++i) std::memcpy(h->palette[i], table[i], 3);
            // Example: 16 colours give an end of 14 + 40 + 64 = 118.
            h->end += entries * 4;
        }
    } else if (info_size == bmp::kCoreHeader) {
        if (!ReadExact(file, head + bmp::kFirstRead, bmp::kCoreHeader - 4)) return "Bitmap header read failed";
        if (bmp::CorePlanes::get(head) != 1) return "Planes wrong";
        if (bmp::CoreBits::get(head) != bits) return BitCountMessage(bits);
        // These 16-bit fields cannot be negative, but a zero side still fails in DataSize.
        h->width = bmp::CoreWidth::get(head);
        h->height = bmp::CoreHeight::get(head);
        h->data_size = DataSize(h->width, h->height, bits);
        if (h->data_size < 0) return "Bitmap size wrong";
        h->end = bmp::kFileHeader + bmp::kCoreHeader;
        if (bits == 8) {
            // The core header's table has 3-byte entries and always 256 of them, read straight
            // into the palette: end becomes 26 + 768 = 794.
            if (!ReadExact(file, h->palette, sizeof h->palette)) return "Bitmap header read failed";
            h->end += sizeof h->palette;
        }
    } else {
        return "Unknown type of bitmap\n";
    }
    // The pixel data starts where the file header says, which is never inside the headers.
    if (h->data_offset < h->end) return "Bitmap data offset wrong";
    // The gap is checked against the bytes left before seeking, so a data offset past the end of
    // the file fails here rather than later.
    const std::int64_t gap = h->data_offset - h->end;
    if (gap > BytesLeft(file) || std::fseek(file, static_cast<long>(gap), SEEK_CUR) != 0)
        return "Bitmap data read failed";
    return nullptr;
}

// Reads the padded rows, bottom row first, into packed rows, top row first.
const char* ReadPixels(std::FILE* file, const BmpHeader& h, int bits, std::uint8_t** pixels) {
    // The whole padded data must be present before anything is allocated.
    if (BytesLeft(file) < h.data_size) return "Bitmap data read failed";
    // Unpadded bytes a row: bits / 8 is 1 or 3 a pixel.
    const std::size_t row = static_cast<std::size_t>(h.width) * static_cast<std::size_t>(bits / 8);
    // 0 to 3 bytes, so pad[3] always holds it; width 3 at 24 bits gives 12 - 9 = 3.
    const std::size_t padding = static_cast<std::size_t>(PaddedRow(h.width, bits)) - row;
    // The caller owns this buffer and releases it with free; on a failed read it is freed here.
    auto* p = static_cast<std::uint8_t*>(std::malloc(row * static_cast<std::size_t>(h.height)));
    if (!p) return "MALLOC failed!";
    std::uint8_t pad[3];
    for (std::int64_t i = 0; i < h.height; ++i) {
        if (!ReadExact(file, p + static_cast<std::size_t>(i) * row, row) || !ReadExact(file, pad, padding)) {
            std::free(p);
            return "Bitmap data read failed";
        }
    }
    // Reverses the row order, since the file stores rows from the bottom.
    FlipRows(p, static_cast<int>(h.width), static_cast<int>(h.height), bits / 8);
    *pixels = p;
    return nullptr;
}

// The size of a 24-bit image the core header can describe, or -1.
std::int64_t WritableDataSize(int width, int height) {
    // The core header holds width and height in 16 bits; non-positive sides are left to DataSize.
    if (width > 0xFFFF || height > 0xFFFF) return -1;
    return DataSize(width, height, 24);
}

}  // namespace

// The palette is written only for 8-bit images (768 bytes) and may be null for 24-bit ones; on
// success the image owns the pixel buffer.
const char* DecodeBMP(std::FILE* file, int bits_per_pixel, std::uint8_t* palette, DecodedImage* image) {
    BmpHeader h;
    if (const char* failure = ReadHeader(file, bits_per_pixel, &h)) return failure;
    std::uint8_t* pixels = nullptr;
    if (const char* failure = ReadPixels(file, h, bits_per_pixel, &pixels)) return failure;
    if (bits_per_pixel == 8) {
        // Blue, green, red of 8 bits become red, green, blue of 6 bits.
        for (int i = 0; i < kPaletteEntries; ++i) {
            // Dropping the two low bits maps 0..255 onto 0..63: 255 becomes 63, 128 becomes 32.
            palette[3 * i + 0] = static_cast<std::uint8_t>(h.palette[i][2] >> 2);
            palette[3 * i + 1] = static_cast<std::uint8_t>(h.palette[i][1] >> 2);
            palette[3 * i + 2] = static_cast<std::uint8_t>(h.palette[i][0] >> 2);
        }
    }
    *image = DecodedImage{pixels, static_cast<int>(h.width), static_cast<int>(h.height)};
    return nullptr;
}

// The palette must hold 256 * 3 bytes.
std::uint8_t* ReadBMP(const char* file_name, std::uint8_t* palette, int* width, int* height) {
    return ReadImageFile(file_name, width, height,
                         [palette](std::FILE* file, DecodedImage* image) { return DecodeBMP(file, 8, palette, image); });
}

// A null palette is passed because DecodeBMP touches it only for 8-bit images.
std::uint8_t* ReadBMP24(const char* file_name, int* width, int* height) {
    std::printf("Reading file %s\n", file_name);
    return ReadImageFile(file_name, width, height,
                         [](std::FILE* file, DecodedImage* image) { return DecodeBMP(file, 24, nullptr, image); });
}

// Pixels are packed, top row first, 3 bytes a pixel, and are written byte for byte without
// reordering.
void WriteBMP(const char* file_name, int width, int height, const std::uint8_t* pixels) {
    const std::int64_t data_size = WritableDataSize(width, height);
    if (data_size < 0) FatalError("Bitmap size wrong");
    std::uint8_t header[bmp::kFileHeader + bmp::kCoreHeader] = {};
    bmp::Signature::put(header, bmp::kSignature);
    // Example: a 3 by 2 image has 12-byte rows, 24 data bytes, and a file size of 24 + 26 = 50.
    bmp::FileSize::put(header, static_cast<std::uint32_t>(data_size + sizeof header));
    // No colour table is written, so the pixels follow the 26 header bytes at once.
    bmp::DataOffset::put(header, sizeof header);
    bmp::InfoSize::put(header, bmp::kCoreHeader);
    bmp::CoreWidth::put(header, static_cast<std::uint16_t>(width));
    bmp::CoreHeight::put(header, static_cast<std::uint16_t>(height));
    bmp::CorePlanes::put(header, 1);
    bmp::CoreBits::put(header, 24);

    std::FILE* file = CreateImageFile(file_name);
    if (!WriteExact(file, header, sizeof header)) {
        // The file is closed before FatalError.
        std::fclose(file);
        FatalError("Bitmap header write failed");
    }
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    const std::size_t padding = static_cast<std::size_t>(PaddedRow(width, 24)) - row;
    const std::uint8_t pad[3] = {};
    bool written = true;
    // Rows are written from the bottom one up, and the loop stops at the first failed write.
    for (int i = height - 1; i >= 0 && written; --i)
        written = WriteExact(file, pixels + static_cast<std::size_t>(i) * row, row) && WriteExact(file, pad, padding);
    // The result of fclose counts too, so a write that fails only when the buffer is flushed at
    // close is still reported.
    if (std::fclose(file) != 0 || !written) FatalError("Main picture data write failed");
}

// Turns 4-byte pixels into 3-byte ones by swapping the first and third bytes and dropping the
// fourth, then writes them with WriteBMP.
void WriteBMP32(const char* file_name, int width, int height, const std::uint8_t* pixels) {
    // The size is checked before the allocation, so count * 3 stays within the limit that
    // WritableDataSize keeps.
    if (WritableDataSize(width, height) < 0) FatalError("Bitmap size wrong");
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto* rgb = static_cast<std::uint8_t*>(std::malloc(count * 3));
    if (!rgb) FatalError("MALLOC failed!");
    for (std::size_t i = 0; i < count; ++i) {
        rgb[3 * i + 0] = pixels[4 * i + 2];
        rgb[3 * i + 1] = pixels[4 * i + 1];
        rgb[3 * i + 2] = pixels[4 * i + 0];
    }
    WriteBMP(file_name, width, height, rgb);
    std::free(rgb);
}
