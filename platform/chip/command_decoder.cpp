// The command port sink and the command stream decoder: every word the port receives, and the
// commands decoded from it and from the command-buffer chunks it fetches, by the command table.
#include <cstdio>

#include "platform/chip/chip_control.h"
#include "platform/chip/command_table.h"
#include "platform/chip/mmio_internal.h"

namespace chip {
namespace {

// Decodes one stream of words (the port, or one fetched chunk).
struct Decoder {
    bool from_buffer = false;
    std::uint16_t chunk = 0;
    bool collecting = false;  // a command is waiting for its operand words
    Command pending{};
    std::size_t operands = 0;
    bool holding_word = false;  // an unknown port word that may be the address of a fetch
    std::uint32_t held = 0;
    std::uint8_t held_lock = 0;
};

struct DecoderState {
    std::vector<Command> commands;
    std::vector<PortWord> port_words;
    const std::uint8_t* lock = nullptr;
    Decoder port;
    bool consume_only = false;
    std::uint64_t consumed = 0;
};

DecoderState& st() {
    static DecoderState s;
    return s;
}

const CommandRow* row_of(const Command& c) {
    return c.kind == CmdKind::Unknown ? nullptr : find_command(c.word, c.kind != CmdKind::Fetch);
}

void finish(Command c) {
    const CommandRow* row = row_of(c);
    if (row && row->apply) row->apply(c);
    if (!st().consume_only) st().commands.push_back(std::move(c));
}

Command unknown(const Decoder& d, std::uint32_t word, std::uint8_t lock) {
    return Command{CmdKind::Unknown, d.from_buffer, d.chunk, lock, word, 0, {}, "unknown"};
}

void flush_held(Decoder& d) {
    if (!d.holding_word) return;
    d.holding_word = false;
    finish(unknown(d, d.held, d.held_lock));
}

void feed(Decoder& d, std::uint32_t w, std::uint8_t lock);

// A fetch header: the payload address, then the fetch word with the number of 8-byte units minus
// one. The fetched words are decoded in turn, as coming from the chunk they lie in.
void fetch(const CommandRow& row, std::uint32_t device, std::uint32_t word, std::uint8_t lock) {
    const std::uint32_t qwords = (word & 0xFFFFFF) + 1;
    const std::uint32_t* words = mm::command_buffer_words(device, qwords * 8);
    if (!words) {  // a fetch from outside the command buffer is reported, not read
        finish(Command{CmdKind::Unknown, false, 0, lock, word, 0, {device, 0, qwords}, "unknown"});
        return;
    }
    Command c{row.kind, false, mm::command_buffer_chunk(device), lock, word, 0,
              {device, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(words)), qwords}, row.name};
    const std::uint16_t chunk = c.chunk;
    finish(std::move(c));
    st().consumed += qwords * 8ull;
    if (st().consume_only) return;
    Decoder sub;
    sub.from_buffer = true;
    sub.chunk = chunk;
    for (std::uint32_t i = 0; i < qwords * 2; ++i) feed(sub, words[i], lock);
    if (sub.collecting) {  // a command cut short by the end of the chunk
        sub.pending.kind = CmdKind::Unknown;
        sub.pending.name = "unknown";
        finish(std::move(sub.pending));
    }
    flush_held(sub);
}

void feed(Decoder& d, std::uint32_t w, std::uint8_t lock) {
    if (d.collecting) {
        d.pending.args.push_back(w);
        if (d.pending.args.size() == d.operands) {
            d.collecting = false;
            finish(std::move(d.pending));
        }
        return;
    }
    const CommandRow* row = find_command(w);
    if (row && row->after_address) {
        if (d.holding_word) {
            d.holding_word = false;
            fetch(*row, d.held, w, lock);
            return;
        }
        row = find_command(w, true);  // no address before it: not a fetch
    }
    flush_held(d);
    if (!row) {
        if (d.from_buffer) {
            finish(unknown(d, w, lock));
        } else {
            // Possibly the payload address of a fetch header: decide at the next word.
            d.holding_word = true;
            d.held = w;
            d.held_lock = lock;
        }
        return;
    }
    Command c{row->kind, d.from_buffer, d.chunk, lock, w, row->field ? row->field(w) : 0, {}, row->name};
    const std::size_t operands = row->operands ? row->operands(w) : 0;
    if (operands == 0) {
        finish(std::move(c));
        return;
    }
    d.collecting = true;
    d.operands = operands;
    d.pending = std::move(c);
}

}  // namespace

namespace mm {
void decoder_reset() {
    DecoderState& s = st();
    s.commands.clear();
    s.port_words.clear();
    s.lock = nullptr;
    s.port = Decoder{};
    s.consume_only = false;
    s.consumed = 0;
}
void port_word(std::uint32_t value) {
    DecoderState& s = st();
    const std::uint8_t lock = s.lock ? *s.lock : 0;
    if (!s.consume_only) s.port_words.push_back({value, lock});
    engine_fifo_word();
    feed(s.port, value, lock);
}

bool consuming_only() { return st().consume_only; }
}  // namespace mm

void watch_lock_byte(const std::uint8_t* lock) { st().lock = lock; }
void consume_without_decoding(bool on) { st().consume_only = on; }
std::uint64_t consumed_bytes() { return st().consumed; }
const std::vector<Command>& commands() { return st().commands; }
void clear_commands() {
    st().commands.clear();
    st().port_words.clear();
}
const std::vector<PortWord>& port_words() { return st().port_words; }

std::string describe(const Command& c) {
    char head[48];
    std::snprintf(head, sizeof head, "%s %-13s %08X", c.from_buffer ? "  buf" : "port", c.name ? c.name : "unknown",
                  c.word);
    std::string out = head;
    const CommandRow* row = row_of(c);
    if (row && row->describe) row->describe(c, out);
    if (!c.from_buffer) {
        std::snprintf(head, sizeof head, "  [lock %02X]", c.lock);
        out += head;
    }
    return out;
}

}  // namespace chip
