// The legacy memory-mapped register window: with CR40 bit 0 and CR53 bit 4 set, the upper half
// of the VGA graphics window (its offsets 8000h-FFFFh) reaches the same offsets of the register
// block.
#include "platform/chip/access_log.h"
#include "platform/chip/bus_control.h"
#include "platform/chip/bus_internal.h"
#include "platform/chip/vga.h"

namespace chip {
namespace {

constexpr std::uint32_t kFirst = 0x8000, kEnd = 0x10000;

std::uint32_t& window() {
    static std::uint32_t linear = 0;
    return linear;
}

void reset_window() { window() = 0; }
struct Registration {
    Registration() { on_reset(reset_window); }
} registration;

}  // namespace

void set_legacy_window(std::uint32_t linear) { window() = linear; }

bool legacy_window_on() {
    return window() != 0 && (vga_reg(VgaFile::Crtc, 0x40) & 0x01) && (vga_reg(VgaFile::Crtc, 0x53) & 0x10);
}

namespace mm {
bool legacy_window_offset(std::uint32_t address, int size, std::uint32_t* offset) {
    const std::uint32_t base = window();
    if (base == 0 || address < base + kFirst || address - base > kEnd - static_cast<std::uint32_t>(size)) return false;
    if (!legacy_window_on()) return false;
    *offset = address - base;
    return true;
}
}  // namespace mm

}  // namespace chip
