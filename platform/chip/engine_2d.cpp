// The 2D engine: solid fills, copies and keyed copies carried out on video memory as the engine
// decodes them, with any raster operation that does not use the pattern (the result bit of each
// ternary operation is its bit number (source << 1) | destination), the destination-only
// operations, and their operands as the log shows them.
//
// A surface operand is its offset from the video-memory base and a descriptor: bits 0-15 the
// stride in pixels, bits 16-23 the bits per pixel, bits 24-27 the tile code (0 linear; 1, 2, 3 the
// tiled layout of 8, 16, 32 bits), bit 28 set. Positions are x + (y << 16), sizes width +
// (height << 16). Copies with bits 24-25 clear run backwards from the bottom-right corners.
#include <cstdio>

#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"

namespace chip {
namespace {

constexpr std::uint32_t kRopSourceCopy = 0xCC;

struct Surface {
    std::uint32_t offset;
    std::uint32_t stride;  // pixels
    std::uint32_t bits;
    std::uint32_t tile;    // 0: linear
};

Surface surface(std::uint32_t offset, std::uint32_t descriptor) {
    return {offset, descriptor & 0xFFFF, (descriptor >> 16) & 0xFF, (descriptor >> 24) & 0xF};
}

std::uint32_t low(std::uint32_t pair) { return pair & 0xFFFF; }
std::uint32_t high(std::uint32_t pair) { return pair >> 16; }

// The video-memory offset of pixel (x, y).
std::uint32_t pixel_at(const Surface& s, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t bytes = s.bits / 8;
    if (s.tile == 0) return s.offset + y * s.stride * bytes + x * bytes;
    const std::uint32_t bits = s.tile == 1 ? 8 : s.tile == 2 ? 16 : 32;
    const std::uint32_t tile_width = bits == 32 ? 32 : 64;
    return s.offset + mm::tiled_offset(x, y, (s.stride + tile_width - 1) / tile_width, bits);
}

}  // namespace

namespace mm {

std::uint32_t apply_rop(std::uint32_t rop, std::uint32_t src, std::uint32_t dst) {
    std::uint32_t out = 0;
    for (std::uint32_t index = 0; index < 4; ++index)
        if ((rop >> index) & 1) out |= ((index & 2) ? src : ~src) & ((index & 1) ? dst : ~dst);
    return out;
}

std::uint32_t surface_pixel(std::uint32_t offset, std::uint32_t descriptor, std::uint32_t x, std::uint32_t y) {
    const Surface s = surface(offset, descriptor);
    const std::uint32_t at = pixel_at(s, x, y);
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < s.bits / 8; ++i) v |= std::uint32_t(vram_byte(at + i)) << (8 * i);
    return v;
}

void set_surface_pixel(std::uint32_t offset, std::uint32_t descriptor, std::uint32_t x, std::uint32_t y, std::uint32_t v) {
    const Surface s = surface(offset, descriptor);
    const std::uint32_t at = pixel_at(s, x, y);
    for (std::uint32_t i = 0; i < s.bits / 8; ++i) set_vram_byte(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace mm

namespace {

std::uint32_t descriptor_of(const Surface& s) { return s.stride | (s.bits << 16) | (s.tile << 24); }
std::uint32_t read_pixel(const Surface& s, std::uint32_t x, std::uint32_t y) {
    return mm::surface_pixel(s.offset, descriptor_of(s), x, y);
}
void write_pixel(const Surface& s, std::uint32_t x, std::uint32_t y, std::uint32_t v) {
    mm::set_surface_pixel(s.offset, descriptor_of(s), x, y, v);
}

std::uint32_t rop(const Command& c) { return (c.word >> 16) & 0xFF; }
// The operation does not use the pattern (its two nibbles agree).
bool without_pattern(std::uint32_t r) { return (r >> 4) == (r & 0xF); }
bool backwards(const Command& c) { return (c.word & 0x03000000) == 0; }

// Copies w x h pixels; backwards, the positions are the bottom-right corners and the copy runs
// from there, so an overlapping copy within one surface reads every pixel before it is written.
void copy_pixels(const Surface& src, std::uint32_t src_pos, const Surface& dst, std::uint32_t dst_pos,
                 std::uint32_t size, bool back, bool keyed, std::uint32_t key, std::uint32_t r) {
    const std::uint32_t w = low(size), h = high(size);
    const std::uint32_t mask = src.bits >= 32 ? 0xFFFFFFFF : (1u << src.bits) - 1;
    for (std::uint32_t j = 0; j < h; ++j) {
        for (std::uint32_t i = 0; i < w; ++i) {
            const std::uint32_t sx = back ? low(src_pos) - i : low(src_pos) + i;
            const std::uint32_t sy = back ? high(src_pos) - j : high(src_pos) + j;
            const std::uint32_t dx = back ? low(dst_pos) - i : low(dst_pos) + i;
            const std::uint32_t dy = back ? high(dst_pos) - j : high(dst_pos) + j;
            const std::uint32_t v = read_pixel(src, sx, sy);
            if (keyed && (v & mask) == (key & mask)) continue;
            write_pixel(dst, dx, dy, r == kRopSourceCopy ? v : mm::apply_rop(r, v, read_pixel(dst, dx, dy)));
        }
    }
}

void add(std::string& out, const char* fmt, auto... v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, v...);
    out += buf;
}

void show_surface(std::string& out, const char* role, std::uint32_t offset, std::uint32_t descriptor) {
    const Surface s = surface(offset, descriptor);
    add(out, "%s %06X (%u px stride, %u bpp, %s)", role, s.offset, s.stride, s.bits, s.tile ? "tiled" : "linear");
}

void show_rect(std::string& out, std::uint32_t pos, std::uint32_t size) {
    add(out, " at (%u,%u) %ux%u", low(pos), high(pos), low(size), high(size));
}

}  // namespace

namespace mm {

// Fill: destination offset, descriptor, colour, position, size.
void engine_fill(const Command& c) {
    if (rop(c) != kRopSourceCopy || c.args.size() < 5) return;
    const Surface dst = surface(c.args[0], c.args[1]);
    for (std::uint32_t j = 0; j < high(c.args[4]); ++j)
        for (std::uint32_t i = 0; i < low(c.args[4]); ++i)
            write_pixel(dst, low(c.args[3]) + i, high(c.args[3]) + j, c.args[2]);
}

// Copy: source offset, descriptor, destination offset, descriptor, source position,
// destination position, size.
void engine_copy(const Command& c) {
    if (!without_pattern(rop(c)) || c.args.size() < 7) return;
    copy_pixels(surface(c.args[0], c.args[1]), c.args[4], surface(c.args[2], c.args[3]), c.args[5], c.args[6],
                backwards(c), false, 0, rop(c));
}

// Destination-only operation: destination offset, descriptor, position, size.
void engine_dest_rop(const Command& c) {
    if (!without_pattern(rop(c)) || c.args.size() < 4) return;
    const Surface dst = surface(c.args[0], c.args[1]);
    for (std::uint32_t j = 0; j < high(c.args[3]); ++j)
        for (std::uint32_t i = 0; i < low(c.args[3]); ++i) {
            const std::uint32_t x = low(c.args[2]) + i, y = high(c.args[2]) + j;
            write_pixel(dst, x, y, mm::apply_rop(rop(c), 0, read_pixel(dst, x, y)));
        }
}

// Keyed copy: the copy's operands with the key colour after the destination descriptor; source
// pixels equal to the key are not copied.
void engine_keyed_copy(const Command& c) {
    if (!without_pattern(rop(c)) || c.args.size() < 8) return;
    copy_pixels(surface(c.args[0], c.args[1]), c.args[5], surface(c.args[2], c.args[3]), c.args[6], c.args[7],
                backwards(c), true, c.args[4], rop(c));
}

void show_fill(const Command& c, std::string& out) {
    add(out, "  rop %02X  ", rop(c));
    if (c.args.size() < 5) return;
    show_surface(out, "dest", c.args[0], c.args[1]);
    add(out, " colour %08X", c.args[2]);
    show_rect(out, c.args[3], c.args[4]);
}

void show_copy(const Command& c, std::string& out) {
    add(out, "  rop %02X%s  ", rop(c), backwards(c) ? " backwards" : "");
    const bool keyed = c.args.size() == 8;
    if (c.args.size() < 7) return;
    const std::size_t k = keyed ? 1 : 0;
    show_surface(out, "src", c.args[0], c.args[1]);
    add(out, " at (%u,%u) -> ", low(c.args[4 + k]), high(c.args[4 + k]));
    show_surface(out, "dest", c.args[2], c.args[3]);
    show_rect(out, c.args[5 + k], c.args[6 + k]);
    if (keyed) add(out, " key %08X", c.args[4]);
}

}  // namespace mm

}  // namespace chip
