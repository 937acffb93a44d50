// The engine as the status shows it: event tags and chunk marks reached in order as the status
// is polled, the command FIFO's level, the units' idle bits, and the status shadow the engine
// writes to memory (which may lag behind the registers).
#include <cstring>
#include <deque>

#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

constexpr std::uint32_t kLevelMask = 0x1FFFFF;        // the level's bits in the status register
constexpr std::uint32_t kShadowLevelMask = 0x1FFFF0;  // in shadow word 0 the low four bits are not shown
constexpr std::uint32_t kRegisterIdleBits = (1u << 22) | (1u << 23) | (1u << 26) | (1u << 27);
constexpr std::uint32_t kShadowIdleBits = (1u << 26) | (1u << 27);

struct QueueItem {
    bool is_tag;
    std::uint16_t value;
};

struct ShadowWords {
    std::uint32_t w0, w1;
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
    std::uint32_t drain = kDrainAll;
    std::uint32_t busy_units = 0;  // idle bits of the units held busy
    std::uint64_t polls = 0;
    std::uint32_t shadow_lag = 0;
    std::deque<ShadowWords> shadow_history;  // oldest first; the shadow shows the front
};

Engine& eng() {
    static Engine e;
    return e;
}

// The units' idle bits: a unit is idle while the engine has nothing queued and the unit is not
// held busy. The FIFO level is reported beside them and does not change them.
std::uint32_t idle_bits() {
    const Engine& e = eng();
    if (!e.queue.empty() || e.delay) return 0;
    return kRegisterIdleBits & ~e.busy_units;
}

std::uint32_t status_register() { return (eng().fifo & kLevelMask) | idle_bits(); }
std::uint32_t tag_register() { return (std::uint32_t(eng().chunk) << 16) | eng().tag; }

ShadowWords current_shadow() {
    const Engine& e = eng();
    return {(e.fifo & kShadowLevelMask) | (idle_bits() & kShadowIdleBits), (std::uint32_t(e.chunk) << 16) | e.tag};
}

void write_shadow(const ShadowWords& s) {
    const std::uint32_t words[2] = {s.w0, s.w1};
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(status_shadow())), words, sizeof words);
}

// The engine writes its status to memory after every step; with a lag the memory shows the state
// of `shadow_lag` steps before.
void update_shadow() {
    Engine& e = eng();
    if (e.shadow_lag == 0) {
        write_shadow(current_shadow());
        return;
    }
    e.shadow_history.push_back(current_shadow());
    while (e.shadow_history.size() > e.shadow_lag + 1) e.shadow_history.pop_front();
    write_shadow(e.shadow_history.front());
}

// A control-side change shows in the shadow at once unless the shadow lags.
void changed() {
    if (eng().shadow_lag == 0) write_shadow(current_shadow());
}

// One status poll: the FIFO drains and the engine moves on as far as it may.
void poll() {
    Engine& e = eng();
    win32::poll_tick("the chip's engine status");
    ++e.polls;
    e.fifo -= e.drain >= e.fifo ? e.fifo : e.drain;
    if (e.delay) {
        --e.delay;
    } else {
        while (!e.queue.empty()) {
            const QueueItem item = e.queue.front();
            if (item.is_tag && e.holding && item.value == e.hold_tag) break;
            if (!item.is_tag && e.holding_chunk && e.chunk == e.hold_chunk) break;
            e.queue.pop_front();
            if (item.is_tag) e.tag = item.value;
            else e.chunk = item.value;
        }
    }
    update_shadow();
}

}  // namespace

namespace mm {
void engine_reset() {
    eng() = Engine{};
    write_shadow(current_shadow());
}
std::uint32_t poll_status_register() {
    poll();
    return status_register();
}
std::uint32_t poll_tag_register() {
    poll();
    return tag_register();
}
std::uint32_t poll_shadow_word(int index) {
    poll();
    return shadow_word(index);
}
void engine_queue_tag(std::uint16_t tag) { eng().queue.push_back({true, tag}); }
void engine_queue_chunk(std::uint16_t chunk) { eng().queue.push_back({false, chunk}); }
void engine_fifo_word() {
    Engine& e = eng();
    if (e.drain != 0 && e.fifo < kLevelMask) ++e.fifo;
}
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
    eng().fifo = level & kLevelMask;
    eng().drain = drain;
    changed();
}
std::uint32_t fifo_level() { return eng().fifo; }
void set_unit_busy(int idle_bit, bool busy) {
    const std::uint32_t bit = (idle_bit >= 0 && idle_bit < 32) ? (1u << idle_bit) & kRegisterIdleBits : 0;
    if (busy) eng().busy_units |= bit;
    else eng().busy_units &= ~bit;
    changed();
}
void set_shadow_lag(std::uint32_t polls) {
    Engine& e = eng();
    e.shadow_lag = polls;
    e.shadow_history.clear();
    std::uint32_t words[2];
    std::memcpy(words, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(status_shadow())), sizeof words);
    if (polls) e.shadow_history.push_back({words[0], words[1]});
    else write_shadow(current_shadow());
}
std::uint32_t shadow_word(int index) {
    std::uint32_t words[2];
    std::memcpy(words, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(status_shadow())), sizeof words);
    return words[index & 1];
}
std::uint16_t engine_tag() { return eng().tag; }
std::uint16_t engine_chunk() { return eng().chunk; }
void set_engine_position(std::uint16_t tag, std::uint16_t chunk) {
    eng().tag = tag;
    eng().chunk = chunk;
    changed();
}
bool engine_idle() {
    const Engine& e = eng();
    return e.queue.empty() && e.delay == 0 && e.fifo == 0 && e.busy_units == 0;
}
std::uint64_t status_polls() { return eng().polls; }

}  // namespace chip
