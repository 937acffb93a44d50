// Control side of the chip's memory-mapped side, the command stream decoder and the engine.
// Tests, the display driver stand-in and the demonstration use it; the system's code never does.
//
// Model:
// - Windows (flat addresses, valid after chip::reset()): the register block (kRegisterBlockSize
//   bytes), the command port, the status shadow (two u32 words) and video memory.
// - Register block: one table of registers (register_block.cpp), each with its name and its read
//   and write behaviour; the names appear in the access log. 0x83B0-0x83DF mirror the VGA ports
//   3B0h-3DFh (through vga_port_read/write, so there is one register file, its locks apply and the
//   VGA side logs the accesses); 0x48C60 engine status; 0x48C64 event tag; 0x48C08 scan line (the
//   three read-only); every register without a behaviour of its own, and every offset no row
//   holds, is storage. Accesses are logged as MmioRead/MmioWrite.
// - Engine status register 0x48C60: the FIFO level in bits 0-20 and the idle bits 22, 23, 26 and
//   27. Status shadow word 0: the FIFO level in bits 4-20 only (the low four bits read 0) and the
//   idle bits 26 and 27 only. Tag register 0x48C64: bits 0-15 the last event tag reached, bits
//   16-31 the chunk the engine works on. Shadow word 1: the same tag and chunk.
// - Idle bits: each belongs to one engine unit; a unit is idle while the engine has nothing
//   queued (no tag or chunk mark still to reach, no delay) and the unit is not held busy
//   (set_unit_busy). The FIFO level is reported beside them and does not change them.
// - The command FIFO: its level counts the words waiting in it. Each word written to the command
//   port raises it by one; each status poll lowers it by the drain rate (by default everything at
//   the first poll). set_fifo_level(level, 0) fixes the level: then nothing moves it until the
//   next set_fifo_level.
// - The status shadow is written by the engine after each poll; set_shadow_lag(n) makes it show
//   the engine's state as it was n polls before (the engine's memory write lagging), so the shadow
//   and the registers can disagree. Control-side changes show in the shadow at once only while it
//   does not lag.
// - The command port is the command window at register-block offset 0x10000 (32 KB): every u32
//   written anywhere in it (or, as the alias for the option that sends commands
//   through video memory, to the first word of video memory) is logged, recorded with the value
//   the watched lock byte held at that moment, and decoded by the command table
//   (command_table.cpp). A `CmdDmaFetch` fetches from the payload address sent just before it,
//   translated through the command buffer set with set_command_buffer, and the fetched words are
//   decoded in turn. Only the exact word 0xC0000000 decodes as padding; other wait words decode as
//   waits for their units.
// - The engine: event tags and chunk marks enter a queue as they are decoded; the engine reaches
//   them as the status is polled (shadow words, status or tag register). By default it reaches
//   everything at the first poll. hold_at_tag stops it before a tag, hold_in_chunk keeps it in a
//   chunk; delay_engine keeps it still for a number of polls. Every poll counts against the Win32
//   stand-in's poll budget.
// - Engine registers: written by set-registers commands; one table names them.
// - Video memory and its apertures: surfaces the engine sees as tiled (tile code in the 2D
//   descriptor, texel size in a window word) keep their texels in 2048-byte tiles of 4-texel by
//   8-line sub-blocks (8 bits: tiles of 64 x 32 texels; 16 bits: 64 x 16; 32 bits: 32 x 16).
//   Above video memory lie five apertures through which a tiled surface reads as lines: at
//   +0x2000000 the display surface (set_display_surface); at +0x3000000, +0x4000000, +0x5000000
//   and +0x6000000 the surfaces that the window registers 0x48C44 (general window A), 0x48C48
//   (general window B), 0x48C4C (depth buffer) and 0x48C50 (tiling window) select. A window word:
//   bits 0-19 the surface's offset / 32, bits 30-31 the texel size (0 compressed blocks, 1, 2, 3
//   for 8, 16, 32 bits); for texels bits 20-28 its tiles per row and bit 29 narrow lines; for
//   compressed blocks bits 20-25 the 64-texel tiles per row and bits 26-28 their log2. The tiling
//   window's lines are 8192 bytes, at 16 bits 4096 (2048 narrow), at 32 bits 8192 (4096 narrow);
//   the other apertures' lines are the aperture pitch (set_aperture_pitch). Compressed 8-byte
//   blocks written through the tiling window are one stream in the order of the level's block rows
//   and are stored in tiles of 16 x 16 blocks, each pair of block rows column by column (upper
//   block, then lower); through the other windows they read as they lie. The registers keep the
//   raw words written.
// - The 2D engine carries out fills of the source-copy operation (0xCC), copies and keyed copies
//   with any raster operation that ignores the pattern, and destination-only operations on video
//   memory as it decodes them, backwards copies from the bottom-right corners; pattern operations
//   are decoded and shown but change nothing. Pixels beyond video memory are neither read nor
//   written and count in video_memory_faults().
// - The 3D engine draws a textured rectangle when the word 0xB0000000 arrives, from the engine
//   registers the words before it set: the destination position (0xD0), the key colour, the
//   operation code, the key switch and the size (0xD9-0xDF), the destination offset and
//   descriptor (0xE2, 0xE3: stride in pixels, bits per pixel in bits 16-23, bit 24 tiled, bit 28
//   linear), and the source's layout, address, steps, stride word and control word (0x63, 0x66,
//   0x69-0x6F); the address's low two bits name the source's memory (0 video memory, 1 system
//   memory, 3 AGP). The source is tiled when the destination is; a tiled source's address names its
//   first texel (its low bit of x in control bit 18). Each destination pixel takes the source
//   texel at the step times its column and row (16.16 steps when the control word's magnify bit
//   for that direction is set, else 4.12), skips the key colour when the key is on, and is
//   combined by the operation. Only sources in video memory of the destination's RGB format
//   (5:6:5 or 8:8:8) are drawn; conversions, YUY2 and sources read by physical address are decoded
//   and shown only.
// - DMA transfers into video memory (registers 0x58, 0x59, 0x5E, then 0xA8000000 or 0xB8000000)
//   are decoded and shown; they read from physical addresses and change nothing here.
// - Chunk marks: the display driver stand-in prepares header word 0 of each command-buffer chunk
//   as kChunkMark + chunk number; reaching it the engine shows the number in the high half of
//   status-shadow word 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chip {

constexpr std::uint32_t kRegisterBlockSize = 0x80000;
constexpr std::uint32_t kChunkMark = 0x9C000000;  // + chunk number: "the engine now works on chunk n"

std::uint32_t register_block();
std::uint32_t command_port();
std::uint32_t status_shadow();
std::uint32_t video_memory();
std::uint32_t video_memory_size();

// Register block storage, raw (not logged, no behaviours).
std::uint32_t reg32(std::uint32_t offset);
void set_reg32(std::uint32_t offset, std::uint32_t value);

// The command buffer the engine fetches chunks from: its linear address, the address the engine
// sees for it, and its size.
void set_command_buffer(std::uint32_t linear, std::uint32_t device, std::uint32_t size);
// The lock byte whose value is recorded with every command-port word (null: none).
void watch_lock_byte(const std::uint8_t* lock);

// The line length of the apertures that do not take it from their window word (default 8192),
// and the display surface the fixed aperture shows (default 640 texels of 16 bits, tiled).
void set_aperture_pitch(std::uint32_t bytes);
void set_display_surface(std::uint32_t width, std::uint32_t bits, bool tiled);
// Pixel accesses of the engine or an aperture that fell outside video memory.
std::uint64_t video_memory_faults();

// ---- Engine ----------------------------------------------------------------------------------
void hold_at_tag(std::uint16_t tag);      // the engine does not reach this tag until release()
void hold_in_chunk(std::uint16_t chunk);  // once in this chunk, the engine does not leave it until release()
void release();
void delay_engine(std::uint32_t polls);  // the engine stays still for the next `polls` polls
// The command FIFO's level and how many words each poll drains (kDrainAll: everything; 0: the
// level stays as set, port words included, until the next call).
constexpr std::uint32_t kDrainAll = 0xFFFFFFFF;
void set_fifo_level(std::uint32_t level, std::uint32_t drain);
std::uint32_t fifo_level();
// Holds the unit whose idle bit is `idle_bit` (22, 23, 26 or 27) busy, or lets it go.
void set_unit_busy(int idle_bit, bool busy);
// The status shadow shows the engine's state as it was `polls` polls before (0: current).
void set_shadow_lag(std::uint32_t polls);
// What the status shadow holds now (no poll).
std::uint32_t shadow_word(int index);
std::uint16_t engine_tag();    // last tag reached
std::uint16_t engine_chunk();  // chunk the engine works on
void set_engine_position(std::uint16_t tag, std::uint16_t chunk);
bool engine_idle();  // nothing queued, FIFO empty, no unit held busy
std::uint64_t status_polls();  // status reads since reset

// ---- Video input port ---------------------------------------------------------------------------
// The incoming video on the virtual clock: a field every field_us, its vertical sync in the first
// sync_us of it (0xFF08 bit 31), a line every line_us. With a signal, 0xFF08 bit 2 reads set once
// a field has started since it was last acknowledged (a 1 written to it), bit 1 likewise for a
// line, and the line counter 0xFF40 moves; without one they stay still. Reads of 0xFF08 and
// 0xFF40 move the clock by 1 us. A capture address written to 0xFF0C is taken at the next field
// start: until then 0xFF0C reads the previous one.
struct VideoInputTiming {
    std::uint32_t field_us = 16768;
    std::uint32_t line_us = 64;
    std::uint32_t sync_us = 1024;
};
void set_video_input(bool signal, const VideoInputTiming& timing = VideoInputTiming{});
std::uint32_t video_capture_address();  // the last address written to 0xFF0C
bool video_capture_address_taken();     // ... and whether the port has taken it

// ---- Decoded command stream ------------------------------------------------------------------
enum class CmdKind : std::uint8_t {
    SetRegisters,  // args: the values; first register in `reg`
    EventTag,      // `reg` = tag
    Padding,       // the padding word 0xC0000000
    Wait,          // `reg` = unit mask (bits 16-23)
    WaitLine,      // `reg` = line
    Fetch,         // args: device address, linear address, qwords; the chunk's words follow as entries
    FlipSync,
    Draw,          // args: the vertex words
    TwoD,          // args: the operand words
    Macroblock,    // a motion-compensation macroblock command; args: its motion-vector words
    ChunkMark,     // `reg` = chunk number
    Other,         // a word of its own (a DMA start, the 3D rectangle's closing word)
    Unknown,
};
struct Command {
    CmdKind kind;
    bool from_buffer;       // decoded from a fetched chunk (else sent to the port)
    std::uint16_t chunk;    // for words from a chunk: its number
    std::uint8_t lock;      // port words: the lock byte's value when the command word arrived
    std::uint32_t word;     // the command word itself
    std::uint32_t reg;      // see CmdKind
    std::vector<std::uint32_t> args;
    const char* name;       // the command table's name ("set-registers", "2d fill", ...)
};
const std::vector<Command>& commands();
void clear_commands();
std::string describe(const Command& c);  // one readable line

// Every word sent to the command port, with the lock byte's value at that moment.
struct PortWord {
    std::uint32_t value;
    std::uint8_t lock;
};
const std::vector<PortWord>& port_words();

// Draw packets: a draw header (bit 31; bits 25-26 the primitive, 0 list, 1 strip, 2 fan; bit 24
// continuation; bits 16-23 the vertex count; bits 0-7 the absence bits) and its vertices. The
// words of a vertex follow from the header alone: x, y, z, w, a diffuse word unless bit 2 is set,
// a specular word unless bit 3 is set, and a coordinate pair for each of the fields 4-5 and 6-7
// that is not 3. A header that misstates its vertices therefore throws the decoding of the rest of
// the chunk off, visibly (unknown words, packets cut short).
struct DrawPacket {
    std::uint32_t header;
    unsigned primitive;     // 0 list, 1 strip, 2 fan (3 is no primitive the engine knows)
    bool continued;         // bit 24
    unsigned count;         // vertices
    std::uint32_t absence;  // bits 0-7 of the header
    unsigned words;         // words per vertex
    std::vector<std::vector<std::uint32_t>> vertices;
};
unsigned draw_vertex_words(std::uint32_t header);
DrawPacket draw_packet(const Command& c);  // c must be a Draw command
std::vector<DrawPacket> draw_packets();    // every draw decoded since the last clear, in order
std::string describe(const DrawPacket& p); // the header line and one line per vertex (as floats)

// Consuming without decoding: the engine still takes every port word (tags and chunk marks move
// it on), but fetched chunks are counted, not decoded, and nothing is logged or kept. For
// measurements that would otherwise be dominated by the model's bookkeeping.
void consume_without_decoding(bool on);
std::uint64_t consumed_bytes();  // bytes fetched from the command buffer since the reset

// Engine registers as written by CmdSetRegisters (0 when never written), whether one has been
// written since the reset, and its name in the register table (null when it has none).
std::uint32_t engine_reg(std::uint16_t index);
bool engine_reg_written(std::uint16_t index);
const char* engine_reg_name(std::uint16_t index);

}  // namespace chip
