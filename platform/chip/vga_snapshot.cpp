// Snapshots of the VGA register files and their differences.
#include "platform/chip/vga_snapshot.h"

#include <cstdio>

namespace chip {

namespace {
// kPrefix and the regs rows are both indexed by a VgaFile's value, so they must follow the enum's
// numbering; kFiles also sets the order of the lines vga_differences gives.
constexpr VgaFile kFiles[] = {VgaFile::Crtc, VgaFile::Sequencer, VgaFile::Graphics, VgaFile::Attribute};
constexpr const char* kPrefix[] = {"CR", "SR", "GR", "AR"};
}  // namespace

VgaSnapshot vga_snapshot() {
    VgaSnapshot s;
    for (VgaFile f : kFiles)
        for (int i = 0; i < 256; ++i)
            s.regs[static_cast<std::size_t>(f)][static_cast<std::size_t>(i)] = vga_reg(f, static_cast<std::uint8_t>(i));
    s.misc_output = vga_misc_output();
    return s;
}

std::vector<std::string> vga_differences(const VgaSnapshot& before, const VgaSnapshot& after) {
    std::vector<std::string> lines;
    // The longest line, "Misc Output FF -> FF", needs 20 characters plus the terminator, well
    // inside 32.
    char text[32];
    for (VgaFile f : kFiles) {
        const auto file = static_cast<std::size_t>(f);
        for (std::size_t i = 0; i < 256; ++i) {
            if (before.regs[file][i] == after.regs[file][i]) continue;
            // For example, CR40 going from 0x01 to 0x09 gives "CR40 01 -> 09".
            std::snprintf(text, sizeof text, "%s%02X %02X -> %02X", kPrefix[file], static_cast<unsigned>(i),
                          before.regs[file][i], after.regs[file][i]);
            lines.emplace_back(text);
        }
    }
    // Misc Output has no index, so it is compared last, after all four files.
    if (before.misc_output != after.misc_output) {
        std::snprintf(text, sizeof text, "Misc Output %02X -> %02X", before.misc_output, after.misc_output);
        lines.emplace_back(text);
    }
    return lines;
}

}  // namespace chip
