// The 3D engine's textured rectangle: a source drawn stretched onto a destination rectangle, as
// the engine registers describe it when the closing word arrives.
#include <cstdio>

#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"

namespace chip {
namespace {

// The operation codes of the rectangle and the raster operations they carry out.
struct OperationCode {
    std::uint32_t code, rop;
};
constexpr OperationCode kOperations[] = {{0x4F, 0x11}, {0x4E, 0x22}, {0x44, 0x33}, {0x4D, 0x44},
                                         {0x45, 0x66}, {0x48, 0x77}, {0x4C, 0x88}, {0x46, 0x99},
                                         {0x49, 0xBB}, {0x47, 0xCC}, {0x4A, 0xDD}, {0x4B, 0xEE}};

struct Rectangle {
    std::uint32_t dx, dy, dw, dh;
    std::uint32_t key, rop;
    bool keyed;
    std::uint32_t dest_offset, dest_descriptor;  // as a 2D operand: stride, bits, tile code
    bool tiled;                                  // the destination
    bool source_tiled;
    std::uint32_t src_format, dest_format;       // 1 YUY2, 2 5:6:5, 3 8:8:8
    std::uint32_t address, stride_word, control, hstep, vstep;
};

Rectangle read_registers() {
    Rectangle r{};
    r.dx = engine_reg(0xD0) >> 16;
    r.dy = engine_reg(0xD0) & 0xFFFF;
    r.key = engine_reg(0xD9);
    r.rop = 0;
    for (const OperationCode& o : kOperations)
        if (o.code == ((engine_reg(0xDA) >> 16) & 0xFF)) r.rop = o.rop;
    r.keyed = (engine_reg(0xDE) & 0x100) != 0;
    r.dw = (engine_reg(0xDF) >> 16) + 1;
    r.dh = (engine_reg(0xDF) & 0xFFFF) + 1;
    const std::uint32_t desc = engine_reg(0xE3), bits = (desc >> 16) & 0xFF;
    r.tiled = (desc & 0x1000000) != 0;
    r.dest_offset = engine_reg(0xE2);
    r.dest_descriptor = (desc & 0xFFFF) | (bits << 16) | (r.tiled ? ((bits >> 4) + 1) << 24 : 0);
    r.address = engine_reg(0x66);
    r.hstep = engine_reg(0x6A);
    r.vstep = engine_reg(0x6B);
    r.stride_word = engine_reg(0x6D);
    // A tiled RGB source's stride word is 16 x stride less 0x437 or 0x46F (odd); a linear one's is
    // the stride rounded up to 8 bytes.
    r.source_tiled = (r.stride_word & 1) != 0;
    r.control = engine_reg(0x6F);
    r.src_format = (r.control >> 25) & 3;
    r.dest_format = (r.control >> 23) & 3;
    return r;
}

// Source texel (u, v) from the first texel the address names.
std::uint32_t source_texel(const Rectangle& r, std::uint32_t u, std::uint32_t v) {
    const std::uint32_t bits = r.src_format == 3 ? 32 : 16, bytes = bits / 8;
    std::uint32_t at;
    if (!r.source_tiled) {
        at = r.address + v * r.stride_word + u * bytes;
    } else {
        // The address lies in a 2048-byte tile; its place there gives the first texel.
        const std::uint32_t stride = (r.stride_word + (bits == 16 ? 0x437 : 0x46F)) / 16;
        const std::uint32_t tiles_per_row = stride / 128, tw = bits == 16 ? 64 : 32;
        const std::uint32_t o = r.address % 2048, tile = r.address - o;
        const std::uint32_t x0 = bits == 16 ? ((o % 1024) / 64) * 4 + (o % 8) / 2 + ((r.control >> 18) & 1)
                                            : ((o % 1024) / 128) * 4 + (o % 16) / 4;
        const std::uint32_t y0 = (o / 1024) * 8 + (bits == 16 ? (o % 64) / 8 : (o % 128) / 16);
        const std::uint32_t x = x0 + u, y = y0 + v;
        at = tile + ((y / 16) * tiles_per_row + x / tw) * 2048 + mm::tiled_offset(x % tw, y % 16, 1, bits);
    }
    std::uint32_t t = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) t |= std::uint32_t(mm::vram_byte(at + i)) << (8 * i);
    return t;
}

std::uint32_t sample(std::uint32_t i, std::uint32_t step, bool magnify) {
    return magnify ? (i * step) >> 16 : (i * (step & 0xFFFF)) >> 12;
}

}  // namespace

namespace mm {

void engine_stretch(const Command&) {
    const Rectangle r = read_registers();
    // The address's low two bits name the source's memory: 0 video memory, 1 system memory, 3 AGP.
    // A source outside video memory is read by its physical address: not here.
    if (r.src_format < 2 || r.src_format != r.dest_format || r.rop == 0 || (r.address & 3) != 0 ||
        r.address >= video_memory_size())
        return;
    const std::uint32_t mask = r.src_format == 3 ? 0xFFFFFFFF : 0xFFFF;
    const bool mag_h = (r.control & 0x100000) != 0, mag_v = (r.control & 0x80000) != 0;
    for (std::uint32_t i = 0; i < r.dh; ++i)
        for (std::uint32_t j = 0; j < r.dw; ++j) {
            const std::uint32_t s = source_texel(r, sample(j, r.hstep, mag_h), sample(i, r.vstep, mag_v));
            if (r.keyed && s == (r.key & mask)) continue;
            const std::uint32_t x = r.dx + j, y = r.dy + i;
            const std::uint32_t d = surface_pixel(r.dest_offset, r.dest_descriptor, x, y);
            set_surface_pixel(r.dest_offset, r.dest_descriptor, x, y, apply_rop(r.rop, s, d));
        }
}

void show_stretch(const Command&, std::string& out) {
    const Rectangle r = read_registers();
    static const char* const kMemory[] = {"", " (system memory)", " (2)", " (AGP)"};
    char buf[176];
    std::snprintf(buf, sizeof buf, "  %ux%u at (%u,%u) of dest %06X, source %06X%s, rop %02X%s", r.dw, r.dh, r.dx, r.dy,
                  r.dest_offset, r.address & ~3u, kMemory[r.address & 3], r.rop, r.keyed ? ", keyed" : "");
    out += buf;
}

}  // namespace mm

}  // namespace chip
