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

// Texel layouts a client gives (the pixel flags of create-texture and load-rectangle calls).
enum : std::uint32_t {
    kTexelsBlocks = 0x10,         // 8-byte colour blocks, each level after the one before
    kTexelsIndex = 0x20,          // 8-bit palette indices
    kTexelsA4R4G4B4 = 0x60,       // 16-bit A4R4G4B4
    kTexelsOneComponent = 0x70,   // 8-bit one component (grey, opaque)
    kTexelsRgba = 0x90,           // 32-bit, bytes R, G, B, A
    kTexelsSubRectangle = 0x40000000,  // a load that updates part of a level: changes nothing
};
// Texture environment words (state 0x1D).
enum : std::uint32_t {
    kEnvironmentReplace = 0,              // texel colour, fragment alpha
    kEnvironmentDecal = 0x8000000,        // fragment colour blended towards the texel by its alpha
    kEnvironmentModulate = 0xC000000,     // texel x fragment, channel by channel
    kEnvironmentReplaceAlpha = 0x18000000,  // texel colour and alpha
};

// A texture's texels, level by level: ARGB values, or palette indices for kTexelsIndex.
struct TextureImage {
    int width = 0;
    int height = 0;
    std::uint32_t layout = 0;
    std::vector<std::vector<std::uint32_t>> levels;
};
// Bytes of one texel of an uncompressed layout; 0 for blocks and unknown layouts.
int texel_bytes(std::uint32_t layout);
bool known_layout(std::uint32_t layout);
// A texture of zeros; level l is max(width >> l, 1) x max(height >> l, 1).
void make_texture(TextureImage& image, int width, int height, int levels, std::uint32_t layout);
// Bytes one level takes in the texture's layout, packed.
std::size_t level_bytes(const TextureImage& image, int level);
// Every level from data that holds them one after the other, packed.
void store_levels(TextureImage& image, const void* data);
// A rectangle of one level, rows `pitch` bytes apart (the caller has checked it lies inside).
void store_rect(TextureImage& image, int level, int x, int y, int width, int pitch, int height, const void* pixels);
// The level-0 texel nearest to (s, t), repeated or held at the edges; an index goes through the
// palette (0 when there is none).
std::uint32_t sample_nearest(const TextureImage& image, const std::vector<std::uint32_t>* palette, double s, double t,
                             bool clamp_s, bool clamp_t);
// The fragment colour after the texture environment.
std::uint32_t apply_environment(std::uint32_t environment, std::uint32_t texel, std::uint32_t colour);

// The states a triangle is drawn with, already checked.
struct DrawStates {
    bool w_layout = false;
    bool smooth = true;
    int cull = 4;
    bool depth_test = false;
    bool depth_write = true;
    int depth_function = 1;
    // Alpha test (states 0x15 and 0x29 both on): the fragment's alpha against `alpha_reference`
    // with comparison `alpha_function` (the codes of the depth function); a fragment that fails
    // writes neither colour nor depth.
    bool alpha_test = false;
    int alpha_function = 7;
    std::uint32_t alpha_reference = 0;
    int blend_source = 1;
    int blend_destination = 0;
    std::int32_t clip_left = 0, clip_top = 0, clip_right = INT32_MAX, clip_bottom = INT32_MAX;
    // Stage 0's texture while texturing is on, else null.
    const TextureImage* texture = nullptr;
    const std::vector<std::uint32_t>* palette = nullptr;  // the palette of state 0x0B
    std::uint32_t environment = kEnvironmentModulate;
    bool clamp_s = false, clamp_t = false;
};

// Splits a draw call of `count` vertices (or indices, when `indices` is not null) into
// triangles appended to `out`; false for a primitive code the device does not know.
bool assemble_triangles(std::uint32_t code, int count, const std::uint16_t* indices,
                        const std::uint8_t* vertices, bool w_layout, std::vector<DrawnTriangle>& out);

// Draws one triangle; false when it had a vertex outside the device's range (nothing drawn).
bool draw_triangle(FrameBuffers& buffers, const DrawStates& states, const DrawnTriangle& triangle);

}  // namespace ferrox::raster
