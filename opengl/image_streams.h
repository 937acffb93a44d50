// Stream helpers shared by the BMP and TGA files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "opengl/image_files.h"
#include "opengl/log.h"

// The largest pixel data an image file may hold: every size computed from a header is checked
// against it in 64 bits, so none wraps.
constexpr std::int64_t kMaxImageFileBytes = 0x7FFFFFFF;

// Reads exactly n bytes.
inline bool ReadExact(std::FILE* file, void* data, std::size_t n) {
    return n == 0 || std::fread(data, 1, n, file) == n;
}
inline bool WriteExact(std::FILE* file, const void* data, std::size_t n) {
    return n == 0 || std::fwrite(data, 1, n, file) == n;
}

// The bytes from the current position to the end of the stream, or -1 when it cannot be told.
inline std::int64_t BytesLeft(std::FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

// Opens the file and decodes it (decode(file, &image) answers null or a failure's message); ends
// the process on any failure.
template <typename Decode>
std::uint8_t* ReadImageFile(const char* file_name, int* width, int* height, Decode decode) {
    std::FILE* file = std::fopen(file_name, "rb");
    if (!file) FatalError("Bitmap file open failed");
    DecodedImage image{};
    const char* failure = decode(file, &image);
    std::fclose(file);
    if (failure) FatalError(failure);
    *width = image.width;
    *height = image.height;
    return image.pixels;
}

// Creates the file for writing, or ends the process.
inline std::FILE* CreateImageFile(const char* file_name) {
    std::FILE* file = std::fopen(file_name, "wb");
    if (!file) FatalError("Bitmap file open failed");
    return file;
}
