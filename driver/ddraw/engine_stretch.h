// The 3D engine's stretch block: the register words of one textured rectangle, written straight
// to the command port.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

struct StretchBlock {
    std::uint32_t dest_x, dest_y, dest_w, dest_h;  // the rectangle drawn
    std::uint32_t key;                              // the source colour key's low value (0 without)
    bool keyed;
    std::uint32_t op;                               // operation code (0x47: a plain copy)
    std::uint32_t dest_offset, dest_stride_word;    // stride in pixels + (bits + 4096 linear / 256 tiled) << 16
    std::uint32_t layout, hstep, vstep, stride_word, control;  // the source
    std::uint32_t address;  // the source's: bits 0-1 its memory (0 video, 1 system, 3 AGP)
    std::uint32_t source_bits;                      // bits per pixel of the source (YUY2: 16)
};

// One pass of a stretch: the source columns [source_left, source_right) onto dest_width
// destination columns from dest_left. The steps stay those of the whole rectangles.
struct StretchPass {
    std::uint32_t source_left, source_right, dest_left, dest_width;
    bool linear_source;  // the source is read linearly even when the destination is tiled
};

// The engine's operation code of a raster operation; 0 for one it does not carry out.
std::uint32_t StretchOperationCode(std::uint32_t rop);
// The block of `data` for pass `mode` (0 whole, 1 left halves, 2 right halves) with operation
// code `op`; false for a format the engine does not take or an empty rectangle.
bool BuildStretchBlock(DDHAL_BLTDATA* data, SharedDriverData* sd, std::uint32_t mode, std::uint32_t op, StretchBlock* out);
// The block of one pass of `data`'s rectangles; false as above, or for an empty pass.
bool BuildStretchPass(DDHAL_BLTDATA* data, SharedDriverData* sd, const StretchPass& pass, std::uint32_t op,
                      StretchBlock* out);
// Words in one block.
constexpr std::uint32_t kStretchBlockWords = 28;
void WriteStretchBlock(const StretchBlock& b);
