// The engine's registers that commands write (CmdSetRegisters): one table with their names and,
// where writing one does more than store the value, its behaviour.
#include <map>

#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"
#include "platform/chip/register_table.h"

namespace chip {
namespace {

// A row covers the indices first to last inclusive; the fog table row, for example, names all
// eight indices 0x28 to 0x2F.
struct EngineRegisterRow {
    std::uint32_t first, last;
    const char* name;
    void (*write)(std::uint16_t index, std::uint32_t value);  // besides storing it; null: storage only
};

// Every row here has a null write, so a write to any listed register is only stored. An index
// without a row, such as 0x37, is still stored but has no name.
constexpr EngineRegisterRow kEngineRegisters[] = {
    // The 3D engine's register file.
    {0x1E, 0x1E, "pixel pipeline", nullptr},
    {0x1F, 0x1F, "palette address", nullptr},
    {0x20, 0x20, "texture unit 0", nullptr},
    {0x21, 0x21, "texture unit 1", nullptr},
    {0x22, 0x22, "texture 0 address", nullptr},
    {0x23, 0x23, "texture 1 address", nullptr},
    {0x24, 0x24, "combiner 0", nullptr},
    {0x25, 0x25, "combiner 1", nullptr},
    {0x26, 0x26, "colour keys", nullptr},
    {0x27, 0x27, "texture set-up", nullptr},
    {0x28, 0x2F, "fog table", nullptr},
    {0x30, 0x30, "fog control", nullptr},
    {0x31, 0x31, "stencil", nullptr},
    {0x32, 0x32, "depth control", nullptr},
    {0x33, 0x33, "depth buffer", nullptr},
    {0x34, 0x34, "colour buffer", nullptr},
    {0x35, 0x35, "clip top-left", nullptr},
    {0x36, 0x36, "clip bottom-right", nullptr},
    {0x39, 0x39, "texture factor", nullptr},
    {0x40, 0x40, "mc current picture", nullptr},
    {0x41, 0x41, "mc current chroma", nullptr},
    {0x42, 0x42, "mc forward picture", nullptr},
    {0x43, 0x43, "mc backward picture", nullptr},
    {0x44, 0x44, "mc picture set-up", nullptr},
    {0x45, 0x45, "mc repeated blocks", nullptr},
    {0x50, 0x50, "capture control", nullptr},
    {0x51, 0x51, "capture address", nullptr},
    {0x52, 0x52, "capture overlay offset", nullptr},
    {0x53, 0x54, "composite source", nullptr},
    {0x56, 0x56, "texture filter", nullptr},
    {0x58, 0x58, "DMA source", nullptr},
    {0x59, 0x59, "DMA destination", nullptr},
    {0x5E, 0x5E, "DMA byte count", nullptr},
    {0x63, 0x63, "3d source layout", nullptr},
    {0x66, 0x66, "3d source address", nullptr},
    {0x69, 0x69, "3d source start", nullptr},
    {0x6A, 0x6A, "3d horizontal step", nullptr},
    {0x6B, 0x6B, "3d vertical step", nullptr},
    {0x6C, 0x6C, "3d source size", nullptr},
    {0x6D, 0x6D, "3d source stride", nullptr},
    {0x6F, 0x6F, "3d control", nullptr},
    {0xA7, 0xA7, "overlay colour adjust", nullptr},
    {0xB0, 0xB0, "display start", nullptr},
    {0xB1, 0xB1, "second display start", nullptr},
    {0xB4, 0xB4, "overlay buffer address", nullptr},
    {0xB9, 0xB9, "overlay field select", nullptr},
    {0xC7, 0xC7, "display size", nullptr},
    {0xD0, 0xD0, "3d destination position", nullptr},
    {0xD3, 0xD3, "3d mode", nullptr},
    {0xD9, 0xD9, "3d key colour", nullptr},
    {0xDA, 0xDA, "3d operation", nullptr},
    {0xDE, 0xDE, "3d key switch", nullptr},
    {0xDF, 0xDF, "3d destination size", nullptr},
    {0xE2, 0xE2, "3d destination offset", nullptr},
    {0xE3, 0xE3, "3d destination descriptor", nullptr},
};

// Keyed by register index; an index has an entry only once it has been written since the last
// reset.
std::map<std::uint16_t, std::uint32_t>& values() {
    static std::map<std::uint16_t, std::uint32_t> v;
    return v;
}

}  // namespace

namespace mm {
// After this, every register reads 0 and counts as unwritten until a command writes it again.
void engine_registers_reset() { values().clear(); }
void engine_register_write(std::uint16_t index, std::uint32_t value) {
    // The value is stored before any row behaviour runs, so a write callback already sees the new
    // value through engine_reg.
    values()[index] = value;
    const EngineRegisterRow* row = find_row(kEngineRegisters, index);
    if (row && row->write) row->write(index, value);
}
const char* engine_register_name(std::uint16_t index) {
    const EngineRegisterRow* row = find_row(kEngineRegisters, index);
    return row ? row->name : nullptr;
}
}  // namespace mm

std::uint32_t engine_reg(std::uint16_t index) {
    auto it = values().find(index);
    // An unwritten register reads 0, the same as one written with 0; engine_reg_written tells them
    // apart.
    return it == values().end() ? 0 : it->second;
}

bool engine_reg_written(std::uint16_t index) { return values().count(index) != 0; }

const char* engine_reg_name(std::uint16_t index) { return mm::engine_register_name(index); }

}  // namespace chip
