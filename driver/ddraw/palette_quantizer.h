// The palette quantiser: reduces a true-colour texture to at most 256 colours by median cut over
// a histogram of a reduced colour space (5:6:5, 4:4:4:4 or 1:5:5:5), writes the palette and maps
// every texel to its entry. The histogram and the boxes are library-wide tables; one quantiser
// runs at a time (later callers wait).
#pragma once

#include <cstdint>

// Source formats.
namespace quantize {
constexpr std::uint32_t Argb8888 = 0;  // quantised in the 4444 space
constexpr std::uint32_t Xrgb8888 = 1;  // 565 space
constexpr std::uint32_t Rgb888 = 2;    // three bytes a texel, red first; 565 space
constexpr std::uint32_t Rgb565 = 3;
constexpr std::uint32_t Argb1555 = 4;
constexpr std::uint32_t Argb4444 = 5;
}  // namespace quantize

// A box of the colour space: per axis (A, R, G, B) its range, its weighted volume and the number
// of populated keys inside.
struct ColourBox {
    std::int32_t min[4];
    std::int32_t max[4];
    std::int32_t volume;
    std::int32_t colourCount;
};

// Quantises `width` x `height` texels (rows `pitch` bytes apart) to at most `colours` entries
// (taken as 1 to 256): width x height indices into `indices` (rows `width` apart) and one 32-bit
// A8R8G8B8 entry per box into `palette`. Answers the number of entries written; 0 for an unknown
// format (nothing written) or when its working image cannot be had.
std::uint32_t QuantizePalette(const void* texels, std::uint32_t pitch, std::uint8_t* indices, std::uint32_t* palette,
                              std::uint32_t format, std::uint32_t colours, std::uint32_t width, std::uint32_t height);
