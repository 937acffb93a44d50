// The command port sink and the command stream decoder: every word the port receives, and the
// commands decoded from it and from the command-buffer chunks it fetches.
#include <cstdio>
#include <map>

#include "platform/chip/chip_control.h"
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
    bool holding_word = false;  // an unrecognised word that may be the address of a fetch
    std::uint32_t held = 0;
    std::uint8_t held_lock = 0;
};

struct DecoderState {
    std::vector<Command> commands;
    std::vector<PortWord> port_words;
    std::map<std::uint16_t, std::uint32_t> engine_regs;
    const std::uint8_t* lock = nullptr;
    Decoder port;
};

DecoderState& st() {
    static DecoderState s;
    return s;
}

void feed(Decoder& d, std::uint32_t w, std::uint8_t lock);

// The operand count of a 2D operation word, by its fixed low bits.
std::size_t twod_operands(std::uint32_t w) {
    switch (w & 0xFFFF) {
        case 0x8C00: return 5;  // fill
        case 0x0D40: return 7;  // copy
        case 0x8F40: return 8;  // copy with source colour key
        default: return 0;
    }
}

// Vertex words of a draw packet: count x (4 + colours + coordinate pairs).
std::size_t draw_operands(std::uint32_t w) {
    const std::size_t count = (w >> 16) & 0xFF;
    std::size_t words = 4;
    if (!(w & 0x04)) ++words;
    if (!(w & 0x08)) ++words;
    if (((w >> 4) & 3) != 3) words += 2;
    if (((w >> 6) & 3) != 3) words += 2;
    return count * words;
}

void finish(Decoder& d, Command c) {
    DecoderState& s = st();
    switch (c.kind) {
        case CmdKind::SetRegisters:
            for (std::size_t i = 0; i < c.args.size(); ++i)
                s.engine_regs[static_cast<std::uint16_t>(c.reg + i)] = c.args[i];
            break;
        case CmdKind::EventTag: mm::engine_queue_tag(static_cast<std::uint16_t>(c.reg)); break;
        case CmdKind::ChunkMark: mm::engine_queue_chunk(static_cast<std::uint16_t>(c.reg)); break;
        default: break;
    }
    (void)d;
    s.commands.push_back(std::move(c));
}

void fetch(std::uint32_t device, std::uint32_t word, std::uint8_t lock) {
    const std::uint32_t qwords = (word & 0xFFFFFF) + 1;
    const std::uint32_t* words = mm::command_buffer_words(device, qwords * 8);
    Command c{CmdKind::Fetch, false, 0, lock, word, 0, {device, 0, qwords}};
    if (!words) {
        c.kind = CmdKind::Unknown;  // a fetch from outside the command buffer
        finish(st().port, std::move(c));
        return;
    }
    c.args[1] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(words));
    c.chunk = mm::command_buffer_chunk(device);
    finish(st().port, std::move(c));
    Decoder sub;
    sub.from_buffer = true;
    sub.chunk = c.chunk;
    for (std::uint32_t i = 0; i < qwords * 2; ++i) feed(sub, words[i], lock);
    if (sub.collecting) {  // a command cut short by the end of the chunk
        sub.pending.kind = CmdKind::Unknown;
        finish(sub, std::move(sub.pending));
    }
    if (sub.holding_word) finish(sub, Command{CmdKind::Unknown, true, sub.chunk, lock, sub.held, 0, {}});
}

void flush_held(Decoder& d) {
    if (!d.holding_word) return;
    d.holding_word = false;
    finish(d, Command{CmdKind::Unknown, d.from_buffer, d.chunk, d.held_lock, d.held, 0, {}});
}

void feed(Decoder& d, std::uint32_t w, std::uint8_t lock) {
    if (d.collecting) {
        d.pending.args.push_back(w);
        if (d.pending.args.size() == d.operands) {
            d.collecting = false;
            finish(d, std::move(d.pending));
        }
        return;
    }
    if ((w & 0xFF000000) == 0xA8000000 && d.holding_word && !d.from_buffer) {
        d.holding_word = false;
        fetch(d.held, w, lock);
        return;
    }
    flush_held(d);
    Command c{CmdKind::Unknown, d.from_buffer, d.chunk, lock, w, 0, {}};
    std::size_t operands = 0;
    const std::uint32_t top = w >> 24;
    if (top == 0x96) {
        c.kind = CmdKind::SetRegisters;
        c.reg = w & 0xFFFF;
        operands = (w >> 16) & 0xFF;
    } else if (top == 0x98) {
        c.kind = CmdKind::EventTag;
        c.reg = w & 0xFFFF;
    } else if (top == 0xC0) {
        c.kind = CmdKind::Wait;
        c.reg = (w >> 16) & 0xFF;
    } else if (top == 0xC2) {
        c.kind = CmdKind::WaitLine;
        c.reg = w & 0xFFFF;
    } else if (w == 0xA0000000) {
        c.kind = CmdKind::FlipSync;
    } else if (top == 0x9C) {
        c.kind = CmdKind::ChunkMark;
        c.reg = w & 0xFFFF;
    } else if ((w & 0xE0000000) == 0x80000000) {
        c.kind = CmdKind::Draw;
        operands = draw_operands(w);
    } else if ((top & 0xFC) == 0x48 && twod_operands(w)) {
        c.kind = CmdKind::TwoD;
        operands = twod_operands(w);
    } else {
        // Possibly the payload address of a fetch header: decide at the next word.
        d.holding_word = true;
        d.held = w;
        d.held_lock = lock;
        return;
    }
    if (operands == 0) {
        finish(d, std::move(c));
        return;
    }
    d.collecting = true;
    d.operands = operands;
    d.pending = std::move(c);
}

const char* kind_name(CmdKind k) {
    switch (k) {
        case CmdKind::SetRegisters: return "set-registers";
        case CmdKind::EventTag: return "event-tag";
        case CmdKind::Wait: return "wait";
        case CmdKind::WaitLine: return "wait-line";
        case CmdKind::Fetch: return "fetch";
        case CmdKind::FlipSync: return "flip-sync";
        case CmdKind::Draw: return "draw";
        case CmdKind::TwoD: return "2d";
        case CmdKind::ChunkMark: return "chunk";
        case CmdKind::Unknown: return "unknown";
    }
    return "?";
}

}  // namespace

namespace mm {
void decoder_reset() {
    DecoderState& s = st();
    s.commands.clear();
    s.port_words.clear();
    s.engine_regs.clear();
    s.lock = nullptr;
    s.port = Decoder{};
}
void port_word(std::uint32_t value) {
    DecoderState& s = st();
    const std::uint8_t lock = s.lock ? *s.lock : 0;
    s.port_words.push_back({value, lock});
    feed(s.port, value, lock);
}
}  // namespace mm

void watch_lock_byte(const std::uint8_t* lock) { st().lock = lock; }
const std::vector<Command>& commands() { return st().commands; }
void clear_commands() {
    st().commands.clear();
    st().port_words.clear();
}
const std::vector<PortWord>& port_words() { return st().port_words; }
std::uint32_t engine_reg(std::uint16_t index) {
    auto it = st().engine_regs.find(index);
    return it == st().engine_regs.end() ? 0 : it->second;
}

std::string describe(const Command& c) {
    char buf[160];
    int n = std::snprintf(buf, sizeof buf, "%s %-13s %08X", c.from_buffer ? "  buf" : "port", kind_name(c.kind), c.word);
    auto add = [&](const char* fmt, auto... v) {
        if (n >= 0 && n < static_cast<int>(sizeof buf)) n += std::snprintf(buf + n, sizeof buf - n, fmt, v...);
    };
    switch (c.kind) {
        case CmdKind::SetRegisters:
            add("  reg %02X:", c.reg);
            for (std::size_t i = 0; i < c.args.size() && i < 6; ++i) add(" %08X", c.args[i]);
            if (c.args.size() > 6) add(" ...");
            break;
        case CmdKind::EventTag: add("  tag %u", c.reg); break;
        case CmdKind::Wait: add(c.reg ? "  units %02X" : "  nothing (padding)", c.reg); break;
        case CmdKind::WaitLine: add("  line %u", c.reg); break;
        case CmdKind::Fetch: add("  chunk %u, %u bytes from %08X", c.chunk, c.args[2] * 8, c.args[0]); break;
        case CmdKind::ChunkMark: add("  chunk %u", c.reg); break;
        case CmdKind::Draw: add("  %u vertices", (c.word >> 16) & 0xFF); break;
        case CmdKind::TwoD: add("  rop %02X, %u operands", (c.word >> 16) & 0xFF, static_cast<unsigned>(c.args.size())); break;
        default: break;
    }
    if (!c.from_buffer) add("  [lock %02X]", c.lock);
    return buf;
}

}  // namespace chip
