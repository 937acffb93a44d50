// The VGA side's indexed register files: one table per file, with each register's lock and
// whether it is read-only.
#include <cstdio>

#include "platform/chip/register_table.h"
#include "platform/chip/vga_internal.h"

namespace chip {
namespace {

// CRTC: the timing registers CR00-CR07 are write-protected by CR11 bit 7 (CR07 bit 4, the line
// compare bit, stays writable); CR2D-CR3F answer only while CR38 = 0x48 and CR40 and above only
// while CR39 = 0xA5 (or 0xA0), for reads and writes alike; the identification registers and CR36
// are read-only.
constexpr IndexedRow kCrtc[] = {
    {0x01, 0x01, "horizontal display end", Gate::Open, Gate::Cr11, 0x00, false},
    {0x00, 0x06, nullptr, Gate::Open, Gate::Cr11, 0x00, false},
    {0x07, 0x07, nullptr, Gate::Open, Gate::Cr11, 0x10, false},
    {0x2D, 0x2F, "chip id", Gate::Cr38, Gate::Cr38, 0x00, true},
    {0x30, 0x30, "chip id", Gate::Cr38, Gate::Cr38, 0x00, true},
    {0x35, 0x35, "bank", Gate::Cr38, Gate::Cr38, 0x00, false},
    {0x36, 0x36, nullptr, Gate::Cr38, Gate::Cr38, 0x00, true},
    {0x11, 0x11, "vertical retrace end", Gate::Open, Gate::Open, 0x00, false},
    {0x38, 0x39, "register lock", Gate::Open, Gate::Open, 0x00, false},
    {0x32, 0x32, "interrupt enable", Gate::Cr38, Gate::Cr38, 0x00, false},
    {0x2D, 0x3F, nullptr, Gate::Cr38, Gate::Cr38, 0x00, false},
    {0x53, 0x53, "memory-mapped registers", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x58, 0x58, "linear window", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x59, 0x5A, "linear window address", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x45, 0x45, "cursor mode", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x4A, 0x4A, "cursor colour", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x5D, 0x5D, "horizontal overflow", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x5F, 0x5F, "horizontal overflow", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x67, 0x67, "streams mode", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x85, 0x85, "panel", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x90, 0x90, "panel", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x92, 0x93, "streams fetch length", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x6A, 0x6A, "bank", Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x40, 0xFF, nullptr, Gate::Cr39, Gate::Cr39, 0x00, false},
    {0x00, 0xFF, nullptr, Gate::Open, Gate::Open, 0x00, false},
};

// Sequencer: SR09 and above take writes only while SR08 = 0x06; reads are not locked.
constexpr IndexedRow kSequencer[] = {
    {0x08, 0x08, "extended unlock", Gate::Open, Gate::Open, 0x00, false},
    {0x58, 0x5B, "panel position", Gate::Open, Gate::Sr08, 0x00, false},
    {0x61, 0x61, "panel horizontal", Gate::Open, Gate::Sr08, 0x00, false},
    {0x66, 0x66, "panel horizontal", Gate::Open, Gate::Sr08, 0x00, false},
    {0x09, 0xFF, nullptr, Gate::Open, Gate::Sr08, 0x00, false},
    {0x00, 0xFF, nullptr, Gate::Open, Gate::Open, 0x00, false},
};

constexpr IndexedRow kGraphics[] = {
    {0x00, 0xFF, nullptr, Gate::Open, Gate::Open, 0x00, false},
};

constexpr IndexedRow kAttribute[] = {
    {0x00, 0xFF, nullptr, Gate::Open, Gate::Open, 0x00, false},
};

constexpr const char* kPrefix[] = {"CR", "SR", "GR", "AR"};

}  // namespace

const IndexedRow& vga_register_row(VgaFile file, std::uint8_t index) {
    const IndexedRow* row = nullptr;
    switch (file) {
        case VgaFile::Crtc: row = find_row(kCrtc, index); break;
        case VgaFile::Sequencer: row = find_row(kSequencer, index); break;
        case VgaFile::Graphics: row = find_row(kGraphics, index); break;
        case VgaFile::Attribute: row = find_row(kAttribute, index); break;
    }
    return *row;  // every table ends with a row that holds every index
}

bool vga_gate_open(Gate gate) {
    switch (gate) {
        case Gate::Open: return true;
        case Gate::Cr38: return vga_reg(VgaFile::Crtc, 0x38) == 0x48;
        case Gate::Cr39: {
            const std::uint8_t cr39 = vga_reg(VgaFile::Crtc, 0x39);
            return cr39 == 0xA5 || cr39 == 0xA0;
        }
        case Gate::Sr08: return vga_reg(VgaFile::Sequencer, 0x08) == 0x06;
        case Gate::Cr11: return (vga_reg(VgaFile::Crtc, 0x11) & 0x80) == 0;
    }
    return false;
}

std::string vga_register_name(VgaFile file, std::uint8_t index) {
    char buf[48];
    const IndexedRow& row = vga_register_row(file, index);
    std::snprintf(buf, sizeof buf, "%s%02X%s%s", kPrefix[static_cast<int>(file)], index, row.role ? " " : "",
                  row.role ? row.role : "");
    return buf;
}

}  // namespace chip
