// Fuzz target: Glovan's TGA decoder on arbitrary file bytes. A refused file must leave nothing
// allocated; an accepted one must hold every pixel its size says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "opengl/image_files.h"

namespace {
volatile unsigned g_sink;  // keeps the pixel reads
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // a memory stream needs a byte; the empty file is the tests' case
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    DecodedImage image{};
    const char* failure = DecodeTGA(file, &image);
    std::fclose(file);
    if (failure) {
        if (image.pixels) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0) std::abort();
    // Every pixel is read, so a buffer shorter than its size shows.
    const std::size_t bytes = static_cast<std::size_t>(image.width) * image.height * 4;
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum += image.pixels[i];
    std::free(image.pixels);
    g_sink = sum;
    return 0;
}
