// Inside the Ferrox stand-in: the frame buffers and the rasteriser that draws into them. Only the
// stand-in's own files include this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ferrox/control.h"

namespace ferrox::raster {

// A buffer whose values are made only when something draws into it or a test looks at it: until
// then every pixel holds `fill`. Display set-ups that only clear (most tests) allocate nothing.
struct Plane {
    Surface surface;
    std::uint32_t fill = 0;
};
Surface& materialise(Plane& plane);

struct FrameBuffers {
    // The display the buffers are made for.
    int width = 0;
    int height = 0;
    int colour_bits = 16;
    int depth_bits = 16;
    // colour[0] is shown, colour[1] is drawn into, colour[2] (when made) waits its turn.
    std::vector<Plane> colour;
    Plane depth;
};

// Size and colour bits of a full-screen mode number; false for a number the device lacks.
bool display_mode(int mode, int* width, int* height, int* bits);
void create_buffers(FrameBuffers& buffers, std::uint32_t flags);
void flip_buffers(FrameBuffers& buffers);
void clear_buffers(FrameBuffers& buffers, std::uint32_t flags, std::uint32_t clear_argb);

std::uint32_t encode_colour(int bits, std::uint32_t argb);
std::uint32_t decode_colour(int bits, std::uint32_t value);
std::string write_png_file(const Surface& colour, const std::string& path);

// The states a triangle is drawn with, already checked.
struct DrawStates {
    bool w_layout = false;
    bool smooth = true;
    int cull = 4;
    bool depth_test = false;
    bool depth_write = true;
    int depth_function = 1;
    int blend_source = 1;
    int blend_destination = 0;
    std::int32_t clip_left = 0, clip_top = 0, clip_right = INT32_MAX, clip_bottom = INT32_MAX;
};

// Splits a draw call of `count` vertices (or indices, when `indices` is not null) into
// triangles appended to `out`; false for a primitive code the device does not know.
bool assemble_triangles(std::uint32_t code, int count, const std::uint16_t* indices,
                        const std::uint8_t* vertices, bool w_layout, std::vector<DrawnTriangle>& out);

// Draws one triangle; false when it had a vertex outside the device's range (nothing drawn).
bool draw_triangle(FrameBuffers& buffers, const DrawStates& states, const DrawnTriangle& triangle);

}  // namespace ferrox::raster
