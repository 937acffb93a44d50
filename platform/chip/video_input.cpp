// The chip's video input port as the register block shows it: the interrupt status register
// (0xFF08) with the field and line events of the incoming video, the capture address (0xFF0C)
// that the port takes over at the next field, and the input line counter (0xFF40). The incoming
// video's timing runs on the virtual clock.
#include <cstring>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

constexpr std::uint32_t kStatus = 0xFF08, kCaptureAddress = 0xFF0C, kLineCounter = 0xFF40;
constexpr std::uint32_t kSyncBit = 0x80000000u;  // 0xFF08 bit 31: the input is in vertical sync
constexpr std::uint32_t kFieldBit = 0x04;        // 0xFF08 bit 2: a field started since acknowledged
constexpr std::uint32_t kLineBit = 0x02;         // 0xFF08 bit 1: a line ended since acknowledged
// Bits a 1 clears: the eight events and the VIP host's time-out (bit 9).
constexpr std::uint32_t kEventBits = 0x2FF;

struct VideoInput {
    bool signal = true;
    VideoInputTiming timing;
    std::uint64_t field_acked_us = 0;  // when bit 2 was last acknowledged
    std::uint64_t line_acked_us = 0;   // when bit 1 was last acknowledged
    bool address_pending = false;
    std::uint32_t pending_address = 0;
    std::uint64_t address_written_us = 0;
};

VideoInput& vi() {
    static VideoInput v;
    return v;
}

std::uint32_t storage(std::uint32_t off) {
    std::uint32_t v;
    std::memcpy(&v, mm::block_bytes() + off, 4);
    return v;
}
void set_storage(std::uint32_t off, std::uint32_t v) { std::memcpy(mm::block_bytes() + off, &v, 4); }

std::uint32_t slice(std::uint32_t value, std::uint32_t first, std::uint32_t at, int size) {
    value >>= 8 * (at - first);
    return size >= 4 ? value : value & ((1u << (8 * size)) - 1);
}

// Polling the port's status moves time on, so a wait for the next field or line always ends.
void poll_step(const char* what) {
    win32::poll_tick(what);
    win32::clock_advance_us(1);
}

// True when an event that recurs every `period` us happened after `since` and up to `now`.
bool event_since(std::uint64_t since, std::uint64_t now, std::uint32_t period) {
    return period && now / period > since / period;
}

void reset_video_input() { vi() = VideoInput{}; }

struct RegisterReset {
    RegisterReset() { on_reset(reset_video_input); }
} register_reset;

}  // namespace

namespace mm {

std::uint32_t video_status_read(std::uint32_t off, int size) {
    poll_step("video-port status");
    return slice(video_status_peek(), kStatus, off, size);
}

std::uint32_t video_status_peek() {
    const VideoInput& v = vi();
    const std::uint64_t now = win32::clock_now_us();
    std::uint32_t value = storage(kStatus) & ~(kSyncBit | kFieldBit | kLineBit);
    if (v.signal) {
        if (now % v.timing.field_us < v.timing.sync_us) value |= kSyncBit;
        if (event_since(v.field_acked_us, now, v.timing.field_us)) value |= kFieldBit;
        if (event_since(v.line_acked_us, now, v.timing.line_us)) value |= kLineBit;
    }
    return value;
}

// The low eight bits are events, and bit 9 the VIP host's time-out: writing a 1 acknowledges
// one. The others are stored (bit 31 is the input's and reads as it is).
void video_status_write(std::uint32_t off, int size, std::uint32_t value) {
    log_access(AccessKind::MmioWrite, off, static_cast<std::uint8_t>(size), value);
    if (off != kStatus || size != 4) return;
    const std::uint64_t now = win32::clock_now_us();
    if (value & kFieldBit) vi().field_acked_us = now;
    if (value & kLineBit) vi().line_acked_us = now;
    const std::uint32_t old = storage(kStatus);
    set_storage(kStatus, ((old & kEventBits) & ~(value & kEventBits)) | (value & 0x7FFFFFFFu & ~kEventBits));
}

std::uint32_t video_capture_address_read(std::uint32_t off, int size) {
    VideoInput& v = vi();
    if (v.address_pending && event_since(v.address_written_us, win32::clock_now_us(), v.timing.field_us)) {
        set_storage(kCaptureAddress, v.pending_address);
        v.address_pending = false;
    }
    return slice(storage(kCaptureAddress), kCaptureAddress, off, size);
}

void video_capture_address_write(std::uint32_t off, int size, std::uint32_t value) {
    log_access(AccessKind::MmioWrite, off, static_cast<std::uint8_t>(size), value);
    if (off != kCaptureAddress || size != 4) return;
    VideoInput& v = vi();
    v.address_pending = true;
    v.pending_address = value;
    v.address_written_us = win32::clock_now_us();
}

std::uint32_t video_line_counter_read(std::uint32_t off, int size) {
    poll_step("video-port line counter");
    const VideoInput& v = vi();
    const std::uint32_t value =
        v.signal && v.timing.line_us ? static_cast<std::uint32_t>(win32::clock_now_us() / v.timing.line_us) & 0x3FF
                                     : storage(kLineCounter);
    return slice(value, kLineCounter, off, size);
}

}  // namespace mm

void set_video_input(bool signal, const VideoInputTiming& timing) {
    vi().signal = signal;
    vi().timing = timing;
}

std::uint32_t video_capture_address() {
    if (vi().address_pending) return vi().pending_address;
    return storage(kCaptureAddress);
}

bool video_capture_address_taken() {
    const VideoInput& v = vi();
    return !v.address_pending || event_since(v.address_written_us, win32::clock_now_us(), v.timing.field_us);
}

}  // namespace chip
