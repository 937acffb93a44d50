// The chip's interrupt sources and line: the vertical-sync interrupt control register (0x8504)
// on the display timing, the video port's status (0xFF08), and an engine event at a marked tag.
#include "platform/chip/interrupts.h"

#include <cstring>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"
#include "platform/chip/vga.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

constexpr std::uint32_t kVsyncControl = 0x8504, kVideoStatus = 0xFF08;
constexpr std::uint32_t kVsyncStatus = 1u << 0, kEngineStatus = 1u << 1;
constexpr std::uint32_t kVsyncEnable = 1u << 8, kEngineEnable = 1u << 9;

// engine_event stays set until a write to 0x8504 with bit 1 acknowledges it.
struct Interrupts {
    std::uint64_t vsync_acked_us = 0;  // when 0x8504 bit 0 was last acknowledged
    std::uint16_t event_tag = 0;       // the engine raises bit 1 at this tag (0: never)
    bool engine_event = false;
};

Interrupts& st() {
    static Interrupts s;
    return s;
}

struct RegisterReset {
    RegisterReset() { on_reset(mm::interrupts_reset); }
} register_reset;

std::uint32_t storage(std::uint32_t off) {
    std::uint32_t v;
    std::memcpy(&v, mm::block_bytes() + off, 4);
    return v;
}
void set_storage(std::uint32_t off, std::uint32_t v) { std::memcpy(mm::block_bytes() + off, &v, 4); }

std::uint64_t syncs_until(std::uint64_t at_us) {
    const VgaTiming& t = vga_timing();
    // Time from frame start to retrace start. With frame_us 16000, 500 lines and retrace_start
    // 480, this offset is 15360.
    const std::uint64_t offset = std::uint64_t(t.retrace_start) * t.frame_us / t.lines;
    // With the numbers above, at_us 15359 gives 0 and 15360 gives 1. Callers compare or scale only
    // these counts, so the step at each retrace start is what matters.
    return (at_us + t.frame_us - offset) / t.frame_us;  // vertical syncs at or before at_us, plus one
}

// True once a retrace start lies after the last acknowledge; the initial acknowledge time is 0.
bool vsync_since_ack(std::uint64_t now) { return syncs_until(now) > syncs_until(st().vsync_acked_us); }

bool engine_event_now() {
    Interrupts& s = st();
    // The 16-bit signed difference survives tag wraparound: marked tag 0xFFFE and engine tag
    // 0x0001 give 3, so the tag counts as reached. The tag is then cleared, making the event
    // one-shot.
    if (s.event_tag && !s.engine_event && static_cast<std::int16_t>(engine_tag() - s.event_tag) >= 0) {
        s.engine_event = true;
        s.event_tag = 0;
    }
    return s.engine_event;
}

std::uint32_t vsync_control_value() {
    // The stored copies of bits 0 and 1 are ignored; both bits are computed fresh on each read.
    std::uint32_t v = storage(kVsyncControl) & ~(kVsyncStatus | kEngineStatus);
    if (vsync_since_ack(win32::clock_now_us())) v |= kVsyncStatus;
    if (engine_event_now()) v |= kEngineStatus;
    return v;
}

std::uint32_t slice(std::uint32_t value, std::uint32_t first, std::uint32_t at, int size) {
    value >>= 8 * (at - first);
    // A read at 0x8505 of size 1 shifts by 8 and keeps one byte, which returns the enable bits 8
    // to 15.
    return size >= 4 ? value : value & ((1u << (8 * size)) - 1);
}

}  // namespace

bool irq_line() {
    const std::uint32_t control = vsync_control_value();
    const std::uint32_t video = storage(kVideoStatus);
    const std::uint32_t video_now = mm::video_status_peek();
    if ((control & kVsyncEnable) && (control & kVsyncStatus)) return true;
    if ((control & kEngineEnable) && (control & kEngineStatus)) return true;
    if ((video & (1u << 18)) && (video_now & (1u << 2))) return true;
    return (video & (1u << 19)) && (video_now & (1u << 3));
}

void interrupt_at_tag(std::uint16_t tag) { st().event_tag = tag; }

std::uint64_t next_vertical_sync_us(std::uint64_t now_us) {
    const VgaTiming& t = vga_timing();
    const std::uint64_t offset = std::uint64_t(t.retrace_start) * t.frame_us / t.lines;
    // The next retrace start strictly after now_us: with the numbers above, 0 gives 15360 and
    // 15360 gives 31360.
    return syncs_until(now_us) * t.frame_us + offset;
}

namespace mm {

std::uint32_t vsync_control_read(std::uint32_t off, int size) {
    win32::poll_tick("vertical-sync interrupt status");
    return slice(vsync_control_value(), kVsyncControl, off, size);
}

// Bits 0-7 are events: a 1 acknowledges one. The others (the enables) are stored.
void vsync_control_write(std::uint32_t off, int size, std::uint32_t value) {
    log_access(AccessKind::MmioWrite, off, static_cast<std::uint8_t>(size), value);
    // Only a 4-byte write at 0x8504 itself acknowledges or stores anything; other writes are only
    // logged.
    if (off != kVsyncControl || size != 4) return;
    if (value & kVsyncStatus) st().vsync_acked_us = win32::clock_now_us();
    if (value & kEngineStatus) st().engine_event = false;
    // The event byte is never stored, so the status bits always come from vsync_control_value.
    set_storage(kVsyncControl, value & 0xFFFFFF00u);
}

std::uint32_t scan_line_and_frame(std::uint64_t now_us) {
    const VgaTiming& t = vga_timing();
    const std::uint32_t line = vga_scan_line() & 0x7FF;
    // The frame count wraps at 256 and the line number is cut to 11 bits, so the two never
    // overlap.
    const std::uint32_t frames = static_cast<std::uint32_t>(now_us / t.frame_us) & 0xFF;
    return line | (frames << 11);
}

void interrupts_reset() { st() = Interrupts{}; }

}  // namespace mm

}  // namespace chip
