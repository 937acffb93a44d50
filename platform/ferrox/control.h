// The control side of the Ferrox stand-in: tests and the demonstration choose the device, read the
// calls the device received and look at what it drew. The system's code never includes this header.
// Failures come from the fault gate (platform/fault): frxOpen and every slot but GetLastError pass
// it, under their names ("frxOpen", "FrxFlip", ...); a failing slot answers 0 and sets the last
// error to the code the test names, or 7. A failing FrxRelease, FrxFreeTexture or FrxFreePalette
// still lets its object go: the caller cannot try again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ferrox/ferrox.h"

namespace ferrox {

// Slot numbers of the function table.
enum Slot : int {
    kRelease = 0, kGetLastError = 1, kSetWindowed = 2, kSetDisplayState = 4, kSetFullscreenMode = 5,
    kCreateBuffers = 7, kActivateBuffers = 8, kFlip = 9, kClear = 11, kRestoreDisplay = 12,
    kCreatePalette = 17, kSetPaletteEntries = 19, kFreePalette = 20, kCreateTexture = 21,
    kLoadTextureRect = 23, kCopyTexture = 24, kFreeTexture = 26, kBeginScene = 27, kEndScene = 28,
    kDrawPrimitive = 29, kDrawIndexedPrimitive = 30, kSetState = 33, kGetInfo = 35,
    kSlotCount = 36,
};

constexpr std::uint32_t kDeviceTwoUnitW = 0x8A22;  // two texture units, W-layout vertices
constexpr std::uint32_t kDeviceOneUnitZ = 0x8A01;  // one texture unit, Z-layout vertices

// Placement bits of the create-texture flags.
constexpr std::uint32_t kPlacementMask = 0xC0000000u;
constexpr std::uint32_t kPlacementSource = 0x80000000u;  // system-memory source texture
constexpr std::uint32_t kPlacementSecond = 0xC0000000u;  // the second memory

// Back to the start state: device 0x8A22 with 8 MB, no device open, empty log.
void reset();

void set_device_id(std::uint32_t id);
void set_video_memory(std::uint32_t bytes);  // what GetInfo 0x10B reports (0 is allowed)
// Texture budgets in bytes: video memory and the second memory (source textures are unlimited).
void set_texture_budgets(std::uint32_t video_bytes, std::uint32_t second_bytes);

struct Call {
    int slot;
    std::vector<std::uint32_t> args;  // arguments after the device, as 32-bit words
    std::string text;                 // readable form, e.g. "FrxSetState(0x1C, 0)"
};
const std::vector<Call>& calls();
std::vector<std::string> call_texts();
void clear_calls();

// Problems the device noticed in how it was driven (scene pairing, drawing while the display
// is left or outside a scene, calls on a released device, out-of-range rectangles).
const std::vector<std::string>& violations();

bool device_open();          // between frxOpen and Release
bool in_scene();
bool display_left();         // after SetDisplayState(..., 1) until state 2
int live_textures();
int live_palettes();
std::uint32_t video_bytes_used();
std::uint32_t second_bytes_used();
std::uint32_t state_value(std::uint32_t id);  // last SetState value (0 when never set)
bool state_was_set(std::uint32_t id);
// The last value of a per-stage state (0x04, 0x05, 0x0A, 0x0C, 0x1D, 0x40, 0x41, 0x46) sent while
// `stage` was selected (state 0x45); 0 when never set.
std::uint32_t stage_state(int stage, std::uint32_t id);
// A palette's entries as last set (empty for a handle the device does not know).
std::vector<std::uint32_t> palette_entries(FrxHandle palette);
// What the device knows of a live texture (`live` false for an unknown handle).
struct TextureFacts {
    bool live = false;
    int width = 0, height = 0, levels = 0;
    std::uint32_t placement = 0;  // 0 video memory, kPlacementSource, kPlacementSecond
    std::uint32_t layout = 0;     // the texel layout it was created with (its pixel flags)
    std::uint32_t bytes = 0;      // what it counts against its memory's budget
};
TextureFacts texture_facts(FrxHandle texture);
// A stored texel: ARGB, or the palette index of an 8-bit indexed texture; 0 outside the texture.
std::uint32_t texel(FrxHandle texture, int level, int x, int y);
int flips();
std::uint32_t buffers_flags();  // the last CreateBuffers flags
// Vertices drawn, as bytes, by the last draw call.
const std::vector<std::uint8_t>& last_draw_vertices();

// ---- What the device draws ----------------------------------------------------------------
//
// Display and buffers
// - FrxSetWindowed (window, x, y, width, height) sets a display of width x height in the
//   desktop's format: 32 bits per pixel when the window's GetDeviceCaps(BITSPIXEL) is above 16,
//   else 16. FrxSetFullscreenMode (window, mode) takes size and format from the mode number
//   (0x0B 320x240, 0x0D 400x300, 0x01 512x384, 0x02 640x400, 0x03 640x480, 0x04 800x600,
//   0x09 1024x768, 0x10 1152x864, 0x12 1280x1024, 0x14 1600x1200 at 16 bits; 0x0C, 0x0E, 0x06,
//   0x07, 0x08, 0x0A, 0x0F, 0x11, 0x13, 0x15 the same sizes at 32 bits); another number fails.
// - FrxCreateBuffers (flags) makes the buffers at that size: 0x1 front and 0x2 back colour
//   buffers, 0x4 a third colour buffer, 0x10 a depth buffer. Each holds one value a pixel:
//   16-bit colour is RGB 565 (each 8-bit channel truncated to its top bits), 32-bit colour is
//   ARGB 8888, depth is 16 bits unless set_depth_bits chose 32. New buffers hold zeros.
// - Drawing and FrxClear go to the back buffer. FrxFlip shows the back buffer: front and back
//   change places, and with a third buffer the three rotate (the third becomes the back).
// - FrxClear (flags): 0x2 fills the whole back buffer with the clear colour (state 0x35, ARGB),
//   0x10 sets the whole depth buffer to its farthest value (all ones); the clip rectangle does
//   not limit a clear. Other bits are ignored.
// - The buffers stay after FrxRelease, for a test to look at, until the next FrxCreateBuffers
//   or reset().
//
// Primitives
// - The code's low 16 bits choose the primitive: 0 triangle list (3k, 3k+1, 3k+2), 1 strip
//   (k, k+1, k+2 for even k; k, k+2, k+1 for odd k, so every triangle keeps the strip's
//   winding), 2 fan (0, k, k+1). Leftover vertices that make no whole triangle are ignored.
//   The flags 0x1000000 and 0x10000 (a point's square) and 0x2000000 (a batch the 3DNow! path
//   made) change nothing in the drawing; other codes fail and are noted as violations. The
//   device draws triangles only: a point comes as a four-vertex fan, and a triangle of zero
//   area (a line or a point) covers no pixel.
// - Vertices are 32-byte records. Device 0x8A22 reads the W layout (x 0, y 4, reciprocal w 8,
//   colour 12), every other device the Z layout (x 0, y 4, z 8, reciprocal w 12, colour 16).
// - A triangle with a vertex that is not a finite number or lies more than 16384 pixels from
//   the origin is not drawn and is noted as a violation.
//
// Rasterisation
// - Pixel (x, y) is sampled at the device coordinates (x, y): a vertex at (0, 0) lies on the
//   centre of the top-left pixel, and rows run downwards.
// - Vertex positions are rounded to the nearest 1/256 pixel; coverage comes from integer edge
//   functions with the top-left rule: a pixel centre exactly on an edge is inside when the edge
//   is a top edge (horizontal, the triangle below it) or a left edge, outside otherwise.
// - Colour: state 0x1B 16 (the default) interpolates each ARGB channel linearly in screen space
//   from the three vertices, rounded to nearest with halves up; 32 uses the colour of the
//   triangle's first vertex (list 3k, strip k, fan 0) over the whole triangle.
// - Cull, state 0x32: 4 (the default) draws both faces; 8 drops triangles that are clockwise
//   on the screen (the back faces of an OpenGL application, whose front faces run
//   counter-clockwise); 12 drops counter-clockwise ones.
// - Clip rectangle, states 0x2D-0x30: left, top, right, bottom, inclusive, as signed values; a
//   side never set is the buffer's edge. Only pixels inside it are written.
// - Depth: each vertex has a depth value, larger being farther: z in the Z layout, 1 minus the
//   reciprocal w in the W layout; each is held to 0..1 and interpolated linearly in screen
//   space. The buffer holds value x 65535 (or x 4294967295) rounded to nearest. State 0x27
//   (default 0) turns the test on; with it off the depth buffer is neither read nor written.
//   State 0x25 (default 1) compares the new value with the stored one: 0 never, 1 less,
//   2 equal, 3 less or equal, 4 greater, 5 not equal, 6 greater or equal, 7 always. State 0x26
//   (default 1) lets a passing pixel write its depth. Without a depth buffer nothing is tested.
// - Blending, states 0x12 and 0x13 (defaults 1 and 0): result = source x source factor +
//   destination x destination factor for each channel, rounded to nearest and held to 255.
//   Source factors: 0 zero, 1 one, 2 destination colour, 3 one minus destination colour,
//   4 source alpha, 5 one minus source alpha, 6 destination alpha, 7 one minus destination
//   alpha; destination factors the same with the source colour at 2 and 3. A 16-bit buffer's
//   alpha reads as 255.
// Textures
// - FrxCreateTexture (flags and format, width, pitch, height, levels, pixel flags, data,
//   &handle): the top two flag bits place it: 0 video memory, 0x80000000 a source texture in
//   system memory (no budget), 0xC0000000 the second memory; the low bits (the format code) are
//   kept as given. Sizes 1..2048, 1 to 12 levels; level l is max(width >> l, 1) x
//   max(height >> l, 1). The pixel flags give the texel layout: 0x10 8-byte colour blocks
//   (4x4 texels each, color0 > color1 four colours, else three and transparent black), 0x20
//   8-bit palette indices, 0x60 16-bit A4R4G4B4, 0x70 8-bit grey (opaque), 0x90 32-bit bytes
//   R, G, B, A; another layout fails. Data, when given, holds every level packed, one after the
//   other; without data the texels are 0. Texels are kept at 8 bits a channel whatever the
//   format code.
// - Budget: a texture counts the sum over its levels of max(pitch >> l, 1) x max(height >> l, 1)
//   bytes; a compressed one 8 bytes for each block of each level. Creation fails (error 3) when
//   its memory's budget would be exceeded.
// - FrxLoadTextureRect (handle, pixel flags, x, y, width, pitch, height, level, 1, pixels)
//   writes a rectangle of one level, rows pitch bytes apart, in the texture's own layout (the
//   flag 0x40000000 is allowed and changes nothing); compressed textures take no rectangle.
//   FrxCopyTexture (destination, source) copies every level between textures of one shape.
// - Palettes: FrxCreatePalette (kind, count) makes count entries of 0; FrxSetPaletteEntries
//   stores 0xAARRGGBB words.
// - Stage states: 0x04, 0x05, 0x0A, 0x0C, 0x1D, 0x40, 0x41 and 0x46 are kept for the stage
//   that state 0x45 selects (0 when never set). Only stage 0 draws: with its state 0x0A on and
//   a texture bound with 0x0C, each pixel samples the nearest texel of level 0 (whatever the
//   filter states) at the texture coordinates (W layout s, t at 16, 20; Z layout at 24, 28)
//   interpolated with perspective through the reciprocal w (linearly when a vertex's reciprocal
//   w is not above 0): texel floor(s x width), floor(t x height), repeated (0x40/0x41 = 0) or
//   held at the edges (0x4000). An indexed texel takes the entry of the palette of state 0x0B
//   (0 without one). The environment word 0x1D then combines texel and pixel colour: 0xC000000
//   (the default) modulates each channel, (t x c + 127) / 255; 0 takes the texel's colour and
//   the pixel's alpha; 0x18000000 takes the texel whole; 0x8000000 blends the pixel's colour
//   towards the texel's by the texel's alpha, (c x (255 - a) + t x a + 127) / 255, keeping the
//   pixel's alpha. Drawing with a freed texture bound draws untextured and is a violation.
// - States whose values the device uses refuse values outside the lists above (the call fails
//   and a violation is noted): 0x1B, 0x25, 0x32, 0x12, 0x13.
//
// The states 0x28 and 0x109 that the W-layout device receives change nothing in the drawing.

// The depth buffer's precision, 16 (the default) or 32, for buffers created afterwards.
void set_depth_bits(int bits);

// The display the last FrxSetWindowed or FrxSetFullscreenMode set up (zeros before any).
struct Display {
    int width = 0;
    int height = 0;
    int colour_bits = 0;
};
Display display();

// One buffer: `bits` per pixel (16 or 32; 0 when the buffer does not exist), one value a pixel
// in `values`, row by row from the top.
struct Surface {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<std::uint32_t> values;
    std::uint32_t at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

enum class ColourBuffer { kFront, kBack, kThird };

// The colour buffers and the depth buffer as they are now; an empty Surface when the buffer
// was not created. The reference stays valid, and names the same buffer, until the next flip,
// FrxCreateBuffers or reset().
const Surface& colour_buffer(ColourBuffer which = ColourBuffer::kBack);
const Surface& depth_buffer();
// A colour buffer's value as ARGB 8888: 32-bit values as they are; 565 values widened by
// repeating each channel's top bits, with alpha 255.
std::uint32_t argb(const Surface& colour, int x, int y);

// Writes the colour buffer as an 8-bit RGB PNG picture (alpha dropped). Returns an empty string,
// or what went wrong.
std::string write_png(const std::string& path, ColourBuffer which = ColourBuffer::kBack);

// Each triangle the draw calls assembled, in order, before culling and clipping, as the device
// read it from the vertices: z is 0 in the W layout.
struct DrawnVertex {
    float x, y, z, reciprocal_w;
    std::uint32_t colour;
    float s, t;  // stage 0's texture coordinates
};
struct DrawnTriangle {
    DrawnVertex v[3];
};
// Since reset() or clear_calls(), which empties this list too.
const std::vector<DrawnTriangle>& triangles();

}  // namespace ferrox
