// The engine's command words: the command table and what each command does and shows.
#include "platform/chip/command_table.h"

#include <cstdio>
#include <cstring>

#include "platform/chip/mmio_internal.h"

namespace chip {
namespace {

void add(std::string& out, const char* fmt, auto... v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, v...);
    out += buf;
}

// ---- Fields and operand counts ------------------------------------------------------------------
std::uint32_t low16(std::uint32_t w) { return w & 0xFFFF; }
std::uint32_t bits16_23(std::uint32_t w) { return (w >> 16) & 0xFF; }
std::size_t count16_23(std::uint32_t w) { return (w >> 16) & 0xFF; }

// A draw packet: vertex count (bits 16-23) x the words per vertex its absence bits give.
std::size_t draw_operands(std::uint32_t w) { return count16_23(w) * draw_vertex_words(w); }

template <std::size_t N>
std::size_t fixed(std::uint32_t) { return N; }

// A macroblock command of the motion-compensation engine: one motion-vector word follows for each
// of bits 26 to 23 that is set.
std::size_t macroblock_vectors(std::uint32_t w) { return static_cast<std::size_t>(__builtin_popcount((w >> 23) & 0xF)); }

// The 3D engine's textured rectangle given by three corners of x, y, w, u, v.
std::size_t corner_operands(std::uint32_t w) { return count16_23(w) * 5; }

// ---- Engine actions -----------------------------------------------------------------------------
void set_registers(const Command& c) {
    for (std::size_t i = 0; i < c.args.size(); ++i)
        mm::engine_register_write(static_cast<std::uint16_t>(c.reg + i), c.args[i]);
}
void queue_tag(const Command& c) { mm::engine_queue_tag(static_cast<std::uint16_t>(c.reg)); }
void queue_chunk(const Command& c) { mm::engine_queue_chunk(static_cast<std::uint16_t>(c.reg)); }

// ---- Descriptions -------------------------------------------------------------------------------
void show_registers(const Command& c, std::string& out) {
    constexpr std::size_t kShown = 6;
    for (std::size_t i = 0; i < c.args.size() && i < kShown; ++i) {
        const auto index = static_cast<std::uint16_t>(c.reg + i);
        const char* name = mm::engine_register_name(index);
        out += i ? ", " : "  ";
        if (name) add(out, "%s = %08X", name, c.args[i]);
        else add(out, "reg %02X = %08X", index, c.args[i]);
    }
    if (c.args.size() > kShown) out += ", ...";
}
void show_tag(const Command& c, std::string& out) { add(out, "  tag %u", c.reg); }
void show_units(const Command& c, std::string& out) { add(out, "  units %02X", c.reg); }
void show_line(const Command& c, std::string& out) { add(out, "  line %u", c.reg); }
void show_chunk(const Command& c, std::string& out) { add(out, "  chunk %u", c.reg); }
void show_fetch(const Command& c, std::string& out) {
    add(out, "  chunk %u, %u bytes from %08X", c.chunk, c.args[2] * 8, c.args[0]);
}
void show_draw(const Command& c, std::string& out) {
    static const char* const kPrimitive[] = {"list", "strip", "fan", "primitive 3"};
    add(out, "  %s%s, %u vertices of %u words", kPrimitive[(c.word >> 25) & 3], (c.word & 0x01000000) ? " continued" : "",
        (c.word >> 16) & 0xFF, draw_vertex_words(c.word));
}
// Position: x / 16 in bits 22:17, y / 16 in bits 16:11; bit 27: repeated blocks announced. A
// vector word: horizontal half pixels in bits 10:0 with the sign in bit 11, vertical in bits 24:16
// with the sign in bit 25.
void show_macroblock(const Command& c, std::string& out) {
    add(out, "  x %u, y %u, coded blocks %02X", ((c.word >> 17) & 0x3F) * 16, ((c.word >> 11) & 0x3F) * 16, c.word & 0x3F);
    for (std::uint32_t v : c.args) {
        const int h = static_cast<int>(v & 0x7FF) * ((v & 0x800) ? -1 : 1);
        const int w = static_cast<int>((v >> 16) & 0x1FF) * ((v & 0x2000000) ? -1 : 1);
        add(out, ", vector (%d, %d)", h, w);
    }
}
void show_corners(const Command& c, std::string& out) {
    for (std::size_t i = 0; i + 5 <= c.args.size(); i += 5) {
        float f[5];
        std::memcpy(f, &c.args[i], sizeof f);
        add(out, "%s(%g, %g) texel (%g, %g)", i ? ", " : "  ", f[0], f[1], f[3], f[4]);
    }
}
void show_2d(const Command& c, std::string& out) {
    add(out, "  rop %02X%s", (c.word >> 16) & 0xFF, (c.word & 0x03000000) ? "" : ", backwards");
}
using mm::engine_copy;
using mm::engine_dest_rop;
using mm::engine_stretch;
using mm::show_stretch;
using mm::engine_fill;
using mm::engine_keyed_copy;
using mm::show_copy;
using mm::show_fill;

constexpr CommandRow kCommands[] = {
    {0xFF000000, 0x96000000, CmdKind::SetRegisters, "set-registers", count16_23, low16, set_registers, show_registers, false},
    // The transfer engine's register writes: the same layout under its own prefix.
    {0xFF000000, 0x90000000, CmdKind::SetRegisters, "transfer set-registers", count16_23, low16, nullptr, show_registers, false},
    {0xFFFF0000, 0x98000000, CmdKind::EventTag, "event-tag", nullptr, low16, queue_tag, show_tag, false},
    {0xFFFFFFFF, 0xC00E0000, CmdKind::Wait, "mc picture begin", nullptr, bits16_23, nullptr, nullptr, false},
    {0xFFFFFFFF, 0xC00C0000, CmdKind::Wait, "mc picture end", nullptr, bits16_23, nullptr, nullptr, false},
    {0xFFFFFFFF, 0xC00F0000, CmdKind::Wait, "3d pass begin", nullptr, bits16_23, nullptr, nullptr, false},
    {0xF0000000, 0xD0000000, CmdKind::Macroblock, "mc macroblock", macroblock_vectors, nullptr, nullptr, show_macroblock, false},
    {0xFFFFFFFF, 0xC0000000, CmdKind::Padding, "padding", nullptr, nullptr, nullptr, nullptr, false},
    {0xFF00FFFF, 0xC0000000, CmdKind::Wait, "wait", nullptr, bits16_23, nullptr, show_units, false},
    {0xFFFF0000, 0xC2000000, CmdKind::WaitLine, "wait-line", nullptr, low16, nullptr, show_line, false},
    {0xFFFFFFFF, 0xA0000000, CmdKind::FlipSync, "flip-sync", nullptr, nullptr, nullptr, nullptr, false},
    {0xFF000000, 0xA8000000, CmdKind::Fetch, "fetch", nullptr, nullptr, nullptr, show_fetch, true},
    // The start of a DMA transfer into video memory (registers 0x58, 0x59, 0x5E set before it);
    // 0xA8000000 with no address before it is this, not a fetch.
    {0xFFFFFFFF, 0xA8000000, CmdKind::Other, "dma start", nullptr, nullptr, nullptr, nullptr, false},
    {0xFFFFFFFF, 0xB8000000, CmdKind::Other, "dma start", nullptr, nullptr, nullptr, nullptr, false},
    // The 3D engine's register writes of a textured rectangle, and the word that draws it.
    {0xFF000000, 0x92000000, CmdKind::SetRegisters, "3d registers", count16_23, low16, set_registers, show_registers, false},
    {0xFFFFFFFF, 0xB0000000, CmdKind::Other, "3d rectangle", nullptr, nullptr, engine_stretch, show_stretch, false},
    {0xFFFFFFFF, 0x820300CD, CmdKind::Other, "3d corner rectangle", corner_operands, nullptr, nullptr, show_corners, false},
    {0xFFFF0000, kChunkMark, CmdKind::ChunkMark, "chunk", nullptr, low16, queue_chunk, show_chunk, false},
    // Draw packet header: bit 31 set, bits 27-30, 8-15 and 0-1 clear.
    {0xF800FF03, 0x80000000, CmdKind::Draw, "draw", draw_operands, nullptr, nullptr, show_draw, false},
    // 2D operations: bits 16-23 the raster operation, bits 24-25 the direction, the rest fixed.
    // Fills and copies with the source-copy operation are carried out on video memory.
    {0xFC00FFFF, 0x48008C00, CmdKind::TwoD, "2d fill", fixed<5>, nullptr, engine_fill, show_fill, false},
    {0xFC00FFFF, 0x48000D40, CmdKind::TwoD, "2d copy", fixed<7>, nullptr, engine_copy, show_copy, false},
    {0xFC00FFFF, 0x48008F40, CmdKind::TwoD, "2d keyed copy", fixed<8>, nullptr, engine_keyed_copy, show_copy, false},
    {0xFC00FFFF, 0x48000C0A, CmdKind::TwoD, "2d pattern", fixed<6>, nullptr, nullptr, show_2d, false},
    {0xFC00FFFF, 0x48000C00, CmdKind::TwoD, "2d dest rop", fixed<4>, nullptr, engine_dest_rop, show_2d, false},
};

}  // namespace

const CommandRow* find_command(std::uint32_t word, bool without_address) {
    for (const CommandRow& row : kCommands)
        if ((word & row.mask) == row.match && !(without_address && row.after_address)) return &row;
    return nullptr;
}

namespace mm {
const char* command_name(std::uint32_t word) {
    const CommandRow* row = find_command(word);
    return row ? row->name : nullptr;
}
}  // namespace mm

}  // namespace chip
