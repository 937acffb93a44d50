// The engine as the status shows it: event tags and chunk marks reached in order as the status
// is polled, the FIFO level, the idle bits and the status shadow.
#include <cstring>
#include <deque>

#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

struct QueueItem {
    bool is_tag;
    std::uint16_t value;
};

struct Engine {
    std::deque<QueueItem> queue;
    std::uint16_t tag = 0;
    std::uint16_t chunk = 0;
    bool holding = false;
    std::uint16_t hold_tag = 0;
    bool holding_chunk = false;
    std::uint16_t hold_chunk = 0;
    std::uint32_t delay = 0;
    std::uint32_t fifo = 0;
    std::uint32_t drain = 0;
    std::uint64_t polls = 0;
};

Engine& eng() {
    static Engine e;
    return e;
}

// One status poll: the engine moves on as far as it may.
void poll() {
    Engine& e = eng();
    win32::poll_tick("the chip's engine status");
    ++e.polls;
    if (e.fifo) e.fifo = e.drain >= e.fifo ? 0 : e.fifo - e.drain;
    if (e.delay) {
        --e.delay;
        return;
    }
    while (!e.queue.empty()) {
        const QueueItem item = e.queue.front();
        if (item.is_tag && e.holding && item.value == e.hold_tag) break;
        if (!item.is_tag && e.holding_chunk && e.chunk == e.hold_chunk) break;
        e.queue.pop_front();
        if (item.is_tag) e.tag = item.value;
        else e.chunk = item.value;
    }
}

std::uint32_t shadow_word(int index) {
    const Engine& e = eng();
    if (index == 1) return (std::uint32_t(e.chunk) << 16) | e.tag;
    return (e.fifo & 0x1FFFF0) | (engine_idle() ? 0x0C000000u : 0);
}

// The engine writes its status to memory; keep the shadow's bytes current too.
void store_shadow() {
    std::uint32_t words[2] = {shadow_word(0), shadow_word(1)};
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(status_shadow())), words, sizeof words);
}

}  // namespace

namespace mm {
void engine_reset() {
    eng() = Engine{};
    store_shadow();
}
std::uint32_t poll_status_register() {
    poll();
    store_shadow();
    const Engine& e = eng();
    return (e.fifo & 0x1FFFFF) | (engine_idle() ? 0x0CC00000u : 0);
}
std::uint32_t poll_tag_register() {
    poll();
    store_shadow();
    return eng().tag;
}
std::uint32_t poll_shadow_word(int index) {
    poll();
    store_shadow();
    return shadow_word(index);
}
void engine_queue_tag(std::uint16_t tag) { eng().queue.push_back({true, tag}); }
void engine_queue_chunk(std::uint16_t chunk) { eng().queue.push_back({false, chunk}); }
}  // namespace mm

void hold_at_tag(std::uint16_t tag) {
    eng().holding = true;
    eng().hold_tag = tag;
}
void hold_in_chunk(std::uint16_t chunk) {
    eng().holding_chunk = true;
    eng().hold_chunk = chunk;
}
void release() {
    eng().holding = false;
    eng().holding_chunk = false;
}
void delay_engine(std::uint32_t polls) { eng().delay = polls; }
void set_fifo_level(std::uint32_t level, std::uint32_t drain) {
    eng().fifo = level;
    eng().drain = drain;
    store_shadow();
}
std::uint32_t fifo_level() { return eng().fifo; }
std::uint16_t engine_tag() { return eng().tag; }
std::uint16_t engine_chunk() { return eng().chunk; }
void set_engine_position(std::uint16_t tag, std::uint16_t chunk) {
    eng().tag = tag;
    eng().chunk = chunk;
    store_shadow();
}
bool engine_idle() {
    const Engine& e = eng();
    return e.queue.empty() && e.delay == 0 && e.fifo == 0;
}
std::uint64_t status_polls() { return eng().polls; }

}  // namespace chip
