// Row order and pixel layout conversions of the image file utilities.
#include <algorithm>
#include <cstddef>

#include "opengl/image_files.h"

namespace {

// The pixel count of an image, 0 for a side that is not positive.
std::size_t PixelCount(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

void FlipRows(void* pixels, int width, int height, int bytes_per_pixel) {
    // Swaps row i with row height - 1 - i; with an odd height the middle row stays put (height 5:
    // 0↔4, 1↔3, row 2 unchanged).
    if (width <= 0 || height <= 0 || bytes_per_pixel <= 0) return;
    const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_per_pixel);
    auto* bytes = static_cast<std::uint8_t*>(pixels);
    for (int i = 0; i < height / 2; ++i) {
        std::uint8_t* top = bytes + static_cast<std::size_t>(i) * row;
        std::uint8_t* bottom = bytes + static_cast<std::size_t>(height - 1 - i) * row;
        std::swap_ranges(top, top + row, bottom);
    }
}

// Exchanges bytes 0 and 2 of each pixel, stepping 4 bytes at a time, so the buffer must hold
// 4-byte pixels.
void SwapBytes02(void* pixels, int width, int height) {
    auto* p = static_cast<std::uint8_t*>(pixels);
    const std::size_t count = PixelCount(width, height);
    for (std::size_t i = 0; i < count; ++i, p += 4) std::swap(p[0], p[2]);
}

// The flip and the byte swap are independent, so their order does not change the result.
void FlipSwap32(void* pixels, int width, int height) {
    FlipRows(pixels, width, height, 4);
    SwapBytes02(pixels, width, height);
}

// Packs the top 5 bits of source[2] into bits 11-15, the top 6 of source[1] into bits 5-10 and the
// top 5 of source[0] into bits 0-4; bytes (0xFF, 0x80, 0x00) give 0x041F.
void Rgb24To565(const std::uint8_t* source, std::uint16_t* destination, int width, int height) {
    const std::size_t count = PixelCount(width, height);
    for (std::size_t i = 0; i < count; ++i, source += 3)
        destination[i] = static_cast<std::uint16_t>((source[2] >> 3) << 11 | (source[1] & 0xFC) << 3 | source[0] >> 3);
}

// Inverts the packing with the low bits left zero, so 0x041F gives (0xF8, 0x80, 0x00): a full
// channel comes back as 0xF8, not 0xFF.
void Rgb565To24(const std::uint16_t* source, std::uint8_t* destination, int width, int height) {
    const std::size_t count = PixelCount(width, height);
    for (std::size_t i = 0; i < count; ++i, destination += 3) {
        const unsigned p = source[i];
        destination[0] = static_cast<std::uint8_t>((p << 3) & 0xFF);
        destination[1] = static_cast<std::uint8_t>((p >> 3) & 0xFC);
        destination[2] = static_cast<std::uint8_t>((p >> 8) & 0xF8);
    }
}
