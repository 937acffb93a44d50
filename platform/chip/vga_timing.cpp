// The chip's display timing: scan line, vertical blank and retrace, from the virtual clock.
#include "platform/chip/vga.h"
#include "platform/chip/vga_internal.h"
#include "platform/win32/control.h"

namespace chip {
namespace {
VgaTiming& timing() {
    static VgaTiming t;
    return t;
}
}  // namespace

void vga_set_timing(const VgaTiming& t) {
    VgaTiming v = t;
    if (v.frame_us == 0) v.frame_us = 1;
    if (v.lines == 0) v.lines = 1;
    timing() = v;
}

const VgaTiming& vga_timing() { return timing(); }

void vga_timing_reset() { timing() = VgaTiming{}; }

std::uint32_t vga_scan_line() {
    const VgaTiming& t = timing();
    const std::uint64_t in_frame = win32::clock_now_us() % t.frame_us;
    return static_cast<std::uint32_t>(in_frame * t.lines / t.frame_us);
}

bool vga_in_vertical_retrace() {
    const std::uint32_t line = vga_scan_line();
    return line >= timing().retrace_start && line < timing().retrace_end;
}

bool vga_in_vertical_blank() { return vga_scan_line() >= timing().vblank_start; }

std::uint8_t vga_input_status1() {
    // The last fifth of every line is horizontal blank.
    const VgaTiming& t = timing();
    const std::uint64_t now = win32::clock_now_us();
    const std::uint64_t line_pos = (now % t.frame_us) * t.lines % t.frame_us;  // position in line, scaled
    const bool hblank = line_pos * 5 >= static_cast<std::uint64_t>(t.frame_us) * 4;
    std::uint8_t v = 0;
    if (vga_in_vertical_retrace()) v |= 0x08;
    if (hblank || vga_in_vertical_blank()) v |= 0x01;
    // Polling moves time on, so a wait for retrace always ends.
    win32::poll_tick("VGA input status");
    win32::clock_advance_us(1);
    return v;
}

}  // namespace chip
