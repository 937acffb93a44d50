// Reading and writing TGA files: uncompressed 32-bit true-colour images.
#include <cstdlib>
#include <cstring>

#include "common/record.h"
#include "opengl/image_streams.h"

namespace {

namespace tga {
using IdLength = rec::Field<std::uint8_t, 0>;
using ColourMapType = rec::Field<std::uint8_t, 1>;
using ImageType = rec::Field<std::uint8_t, 2>;
using Width = rec::Field<std::int16_t, 12>;
using Height = rec::Field<std::int16_t, 14>;
using Depth = rec::Field<std::uint8_t, 16>;
using Descriptor = rec::Field<std::uint8_t, 17>;
// The fixed header: the field offsets above all lie inside these 18 bytes.
constexpr std::size_t kHeader = 18;
constexpr std::uint8_t kTrueColour = 2;  // uncompressed
constexpr std::uint8_t kDepth = 32;
constexpr std::uint8_t kAlphaBits = 8;
// Descriptor bit 5: rows are stored top row first.
constexpr std::uint8_t kTopFirst = 0x20;
// Right-to-left columns and interleaved rows are not read.
constexpr std::uint8_t kUnsupportedOrder = 0xD0;
// Extension-area and developer-directory offsets 0, then the signature.
constexpr char kFooter[26] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
// The literal's terminating zero is the footer's 26th byte, so writing sizeof kFooter includes it.
static_assert(sizeof kFooter == 26);
}  // namespace tga

// The pixel data size, or -1 when a side is not positive or does not fit the header.
std::int64_t DataSize(std::int64_t width, std::int64_t height) {
    // The header holds each side as a signed 16-bit field, hence the INT16_MAX bound. For example,
    // 640 x 480 gives 640 * 480 * 4 = 1,228,800 bytes, which must also not exceed
    // kMaxImageFileBytes.
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return -1;
    const std::int64_t size = width * height * 4;
    return size > kMaxImageFileBytes ? -1 : size;
}

}  // namespace

// Answers nullptr on success, else a message. *image is written only on success, and the pixel
// buffer then belongs to it.
const char* DecodeTGA(std::FILE* file, DecodedImage* image) {
    std::uint8_t header[tga::kHeader];
    if (!ReadExact(file, header, sizeof header)) return "TGA header read failed";
    const std::uint8_t descriptor = tga::Descriptor::get(header);
    // Accepted only: no colour map, uncompressed true colour, 32 bits per pixel, and none of the
    // order bits in 0xD0 set.
    if (tga::ColourMapType::get(header) != 0 || tga::ImageType::get(header) != tga::kTrueColour ||
        tga::Depth::get(header) != tga::kDepth || (descriptor & tga::kUnsupportedOrder) != 0)
        return "TGA image type unsupported";
    // The fields are signed, so a side with its top bit set reads as negative and DataSize rejects
    // it.
    const int width = tga::Width::get(header);
    const int height = tga::Height::get(header);
    const std::int64_t size = DataSize(width, height);
    if (size < 0) return "TGA size wrong";
    // 255 bytes hold the longest identification field a one-byte length can give; it is read only
    // to skip it.
    std::uint8_t id[255];
    if (!ReadExact(file, id, tga::IdLength::get(header))) return "TGA header read failed";
    // A header claiming more data than the file holds fails here, before any allocation.
    if (BytesLeft(file) < size) return "TGA image data read failed";
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (!pixels) return "MALLOC failed!";
    if (!ReadExact(file, pixels, static_cast<std::size_t>(size))) {
        std::free(pixels);
        return "TGA image data read failed";
    }
    // TGA stores bytes as B, G, R, A, so bytes 0 and 2 are exchanged. A bottom-first image goes
    // through FlipSwap32 instead.
    if (descriptor & tga::kTopFirst)
        SwapBytes02(pixels, width, height);
    else
        FlipSwap32(pixels, width, height);
    *image = DecodedImage{pixels, width, height};
    return nullptr;
}

std::uint8_t* ReadTGA(const char* file_name, int* width, int* height) {
    return ReadImageFile(file_name, width, height, DecodeTGA);
}

// Every failure, including a bad size, ends in FatalError instead of returning.
void WriteTGA(const char* file_name, int width, int height, const std::uint8_t* pixels) {
    if (DataSize(width, height) < 0) FatalError("TGA size wrong");
    std::uint8_t header[tga::kHeader] = {};
    tga::ImageType::put(header, tga::kTrueColour);
    tga::Width::put(header, static_cast<std::int16_t>(width));
    tga::Height::put(header, static_cast<std::int16_t>(height));
    tga::Depth::put(header, tga::kDepth);
    // Descriptor 8 declares eight alpha bits with bit 5 clear, meaning bottom row first, which is
    // how the loop below writes.
    tga::Descriptor::put(header, tga::kAlphaBits);
    // Rows go out bottom first, with bytes 0 and 2 exchanged, through one row's copy.
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    auto* row = static_cast<std::uint8_t*>(std::malloc(row_bytes));
    if (!row) FatalError("MALLOC failed!");

    std::FILE* file = CreateImageFile(file_name);
    const char* failure = nullptr;
    if (!WriteExact(file, header, sizeof header)) failure = "TGA header write failed";
    // The loop stops at the first failed write; later rows and the footer are skipped.
    for (int i = height - 1; i >= 0 && !failure; --i) {
        std::memcpy(row, pixels + static_cast<std::size_t>(i) * row_bytes, row_bytes);
        SwapBytes02(row, width, 1);
        if (!WriteExact(file, row, row_bytes)) failure = "TGA image data write failed";
    }
    if (!failure && !WriteExact(file, tga::kFooter, sizeof tga::kFooter)) failure = "TGA suffix write failed";
    // fclose runs even after a failure, and its own result is checked, since buffered bytes can
    // fail only when the file is closed.
    if (std::fclose(file) != 0 && !failure) failure = "TGA suffix write failed";
    // The row buffer is freed before FatalError is called.
    std::free(row);
    if (failure) FatalError(failure);
}
