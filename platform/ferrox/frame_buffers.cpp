// The device's frame buffers: display modes, creation, flips, clears and the colour formats.
#include <algorithm>
#include <utility>

#include "platform/ferrox/raster.h"

namespace ferrox::raster {

namespace {

struct DisplayMode {
    int mode;
    int width;
    int height;
    int bits;
};

// Each resolution appears once at 16 bits and once at 32, under distinct codes. display_mode scans
// this table in order.
const DisplayMode kDisplayModes[] = {
    {0x0B, 320, 240, 16},   {0x0D, 400, 300, 16},   {0x01, 512, 384, 16},   {0x02, 640, 400, 16},
    {0x03, 640, 480, 16},   {0x04, 800, 600, 16},   {0x09, 1024, 768, 16},  {0x10, 1152, 864, 16},
    {0x12, 1280, 1024, 16}, {0x14, 1600, 1200, 16}, {0x0C, 320, 240, 32},   {0x0E, 400, 300, 32},
    {0x06, 512, 384, 32},   {0x07, 640, 400, 32},   {0x08, 640, 480, 32},   {0x0A, 800, 600, 32},
    {0x0F, 1024, 768, 32},  {0x11, 1152, 864, 32},  {0x13, 1280, 1024, 32}, {0x15, 1600, 1200, 32},
};

// Front or back makes create_buffers build the colour planes, third raises their count from 2 to
// 3, and depth adds the depth plane.
constexpr std::uint32_t kBufferFront = 0x1;
constexpr std::uint32_t kBufferBack = 0x2;
constexpr std::uint32_t kBufferThird = 0x4;
constexpr std::uint32_t kBufferDepth = 0x10;

// The values stay empty. Storage is allocated only when materialise is called.
Plane make_plane(int width, int height, int bits) {
    Plane p;
    p.surface.width = width;
    p.surface.height = height;
    p.surface.bits = bits;
    return p;
}

// An 8-bit channel from its top `bits` bits, repeated downwards.
std::uint32_t widen(std::uint32_t value, int bits) {
    // For 5 bits, 0x1F << 3 gives 0xF8, and 0xF8 | (0xF8 >> 5) gives 0xFF. A full channel thus
    // maps to 255 and zero maps to 0.
    std::uint32_t result = value << (8 - bits);
    return result | (result >> bits);
}

}  // namespace

// This allocates width*height values filled with plane.fill, only when none exist and the plane
// has bits. A plane cleared before first use therefore starts at its clear value. The casts keep
// the multiply out of int range.
Surface& materialise(Plane& plane) {
    Surface& s = plane.surface;
    if (s.values.empty() && s.bits)
        s.values.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), plane.fill);
    return s;
}

// On an unknown mode, this returns false and leaves the outputs untouched.
bool display_mode(int mode, int* width, int* height, int* bits) {
    for (const DisplayMode& m : kDisplayModes) {
        if (m.mode != mode) continue;
        *width = m.width;
        *height = m.height;
        *bits = m.bits;
        return true;
    }
    return false;
}

// Existing planes are always discarded first. For example, flags 0x13 give two colour planes plus
// depth, and 0x4 alone gives none.
void create_buffers(FrameBuffers& buffers, std::uint32_t flags) {
    buffers.colour.clear();
    buffers.depth = Plane{};
    if (buffers.width <= 0 || buffers.height <= 0) return;
    if (flags & (kBufferFront | kBufferBack)) {
        int count = (flags & kBufferThird) ? 3 : 2;
        for (int i = 0; i < count; ++i)
            buffers.colour.push_back(make_plane(buffers.width, buffers.height, buffers.colour_bits));
    }
    if (flags & kBufferDepth) buffers.depth = make_plane(buffers.width, buffers.height, buffers.depth_bits);
}

void flip_buffers(FrameBuffers& buffers) {
    // Index 0 is the front buffer and 1 the back. For example, [A, B, C] becomes [B, C, A].
    if (buffers.colour.size() < 2) return;
    // The back buffer is shown; the old front buffer goes to the end of the queue.
    std::rotate(buffers.colour.begin(), buffers.colour.begin() + 1, buffers.colour.end());
}

// Only the back buffer, index 1, is cleared. Depth is set to all ones at its width. Setting fill
// also covers planes not yet materialised, where std::fill touches nothing.
void clear_buffers(FrameBuffers& buffers, std::uint32_t flags, std::uint32_t clear_argb) {
    auto fill = [](Plane& plane, std::uint32_t value) {
        plane.fill = value;
        std::fill(plane.surface.values.begin(), plane.surface.values.end(), value);
    };
    if ((flags & kBufferBack) && buffers.colour.size() >= 2)
        fill(buffers.colour[1], encode_colour(buffers.colour[1].surface.bits, clear_argb));
    if ((flags & kBufferDepth) && buffers.depth.surface.bits)
        fill(buffers.depth, buffers.depth.surface.bits == 32 ? 0xFFFFFFFFu : 0xFFFFu);
}

std::uint32_t encode_colour(int bits, std::uint32_t argb) {
    // At 32 bits, argb passes through with its alpha. Otherwise it packs as 5-6-5 and alpha is
    // lost. For example, 0x00FF8040 gives 0xF800 | 0x400 | 0x08 = 0xFC08.
    if (bits == 32) return argb;
    std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

std::uint32_t decode_colour(int bits, std::uint32_t value) {
    // Alpha comes back as 0xFF. Low bits come from widen, so 0xFC08 decodes to 0xFFFF8242, not the
    // original colour.
    if (bits == 32) return value;
    return 0xFF000000u | widen((value >> 11) & 0x1F, 5) << 16 | widen((value >> 5) & 0x3F, 6) << 8 |
           widen(value & 0x1F, 5);
}

}  // namespace ferrox::raster
