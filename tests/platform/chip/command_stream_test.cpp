/*
 * Checks a simulated chip's command stream and register block. The fixture gives the chip a 32 KB
 * host buffer as its command buffer and lets it watch a lock byte. Each test then writes 32-bit
 * words to the command port and checks the decoded list from chip::commands(), the engine
 * registers and the status shadow. Fetch headers pull further commands out of that buffer. The
 * engine's tag, chunk, FIFO level and idle bits move only as they are polled, and can be held,
 * delayed or lagged. Register and port accesses also land in an access log whose describe() text
 * names each register.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/chip/vga.h"
#include "platform/win32/control.h"

namespace {

// Fixture shared by every test here; SetUp runs before each test and TearDown after it, so each
// test starts from a reset chip with the buffer attached.
class ChipMmio : public testing::Test {
protected:
    // 8192 words of 4 bytes make 32768 bytes; chunk n starts at word 2048 * n, so chunk 1 starts
    // at word 2048.
    std::vector<std::uint32_t> buffer = std::vector<std::uint32_t>(4 * 2048);  // four 8 KB chunks
    std::uint8_t lock = 0;
    // The address the chip sees for buffer word 0. A fetch address of kDevice + 8192 + 32
    // therefore lands 32 bytes into chunk 1, which is word 2048 + 8.
    static constexpr std::uint32_t kDevice = 0x00200000;

    // reset comes first so nothing from an earlier test survives. The size passed is in bytes:
    // 8192 words * 4 = 32768.
    void SetUp() override {
        chip::reset();
        chip::set_command_buffer(linear(0), kDevice, static_cast<std::uint32_t>(buffer.size() * 4));
        // Each decoded command records the lock byte's value at decode time, as c[0].lock == 0xFF
        // shows below.
        chip::watch_lock_byte(&lock);
    }
    // Detaches the buffer and the lock byte before the fixture that owns them is destroyed.
    void TearDown() override {
        chip::watch_lock_byte(nullptr);
        chip::set_command_buffer(0, 0, 0);
    }
    // Host address of a buffer word as a 32-bit value, the form set_command_buffer and the fetch
    // operands compare against.
    std::uint32_t linear(std::size_t word) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&buffer[word]));
    }
    // One 32-bit store per word, in order, so headers and their operands arrive exactly as listed.
    void port(std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) chip::mmio_write32(chip::command_port(), w);
    }
    // Reduces the decoded list to its kinds so whole sequences compare in one EXPECT.
    std::vector<chip::CmdKind> kinds() {
        std::vector<chip::CmdKind> k;
        for (const auto& c : chip::commands()) k.push_back(c.kind);
        return k;
    }
};

using K = chip::CmdKind;

}  // namespace

TEST_F(ChipMmio, DecodesPortCommandsWithTheirOperands) {
    // Set before any writes, so every command decoded in this test records 0xFF.
    lock = 0xFF;
    // Each header absorbs its operands; the nine headers yield nine commands. The draw header
    // works out to 0x820300F8: 3 vertices of 5 words each, so 15 operands follow.
    port({0x96020050, 1, 2,                          // two registers from 0x50
          0x98000007, 0xC0030000, 0xC20001DF, 0xA0000000,
          0x4BCC8C00, 10, 11, 12, 13, 14,            // fill: 5 operands
          0x48CC0D40, 1, 2, 3, 4, 5, 6, 7,           // backwards copy: 7
          0x4BCC8F40, 1, 2, 3, 4, 5, 6, 7, 8,        // keyed copy: 8
          0x82030000 | 0xF0 | 0x08, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});  // strip, 3 x 5 words
    EXPECT_EQ(kinds(), (std::vector<K>{K::SetRegisters, K::EventTag, K::Wait, K::WaitLine, K::FlipSync, K::TwoD,
                                       K::TwoD, K::TwoD, K::Draw}));
    const auto& c = chip::commands();
    EXPECT_EQ(c[0].args, (std::vector<std::uint32_t>{1, 2}));
    // The second operand of 0x96020050 lands one register past 0x50.
    EXPECT_EQ(chip::engine_reg(0x51), 2u);
    EXPECT_EQ(c[1].reg, 7u);
    // 0x1DF is 479.
    EXPECT_EQ(c[3].reg, 479u);
    EXPECT_EQ(c[5].args.size(), 5u);
    EXPECT_EQ(c[6].args.size(), 7u);
    EXPECT_EQ(c[7].args.size(), 8u);
    EXPECT_EQ(c[8].args.size(), 15u);
    EXPECT_EQ(c[0].lock, 0xFF);
    // Names come from the command table and the engine register table.
    EXPECT_EQ(chip::describe(c[0]),
              "port set-registers 96020050  capture control = 00000001, capture address = 00000002  [lock FF]");
    EXPECT_EQ(chip::describe(c[1]), "port event-tag     98000007  tag 7  [lock FF]");
    EXPECT_EQ(chip::describe(c[2]), "port wait          C0030000  units 03  [lock FF]");
    // The fill's operands 10 to 14 are shown in order: dest 10 (0x0A), descriptor 11, colour 12,
    // position 13 read as (13,0), size 14 read as 14x0.
    EXPECT_EQ(chip::describe(c[5]),
              "port 2d fill       4BCC8C00  rop CC  dest 00000A (11 px stride, 0 bpp, linear) colour 0000000C at (13,0) "
              "14x0  [lock FF]");
    // The seven copy operands are shown in order: src 1, src descriptor 2, dest 3, dest descriptor
    // 4, src position 5, dest position 6, size 7.
    EXPECT_EQ(chip::describe(c[6]),
              "port 2d copy       48CC0D40  rop CC backwards  src 000001 (2 px stride, 0 bpp, linear) at (5,0) -> dest "
              "000003 (4 px stride, 0 bpp, linear) at (6,0) 7x0  [lock FF]");
    EXPECT_EQ(chip::describe(c[8]), "port draw          820300F8  strip, 3 vertices of 5 words  [lock FF]");
}

TEST_F(ChipMmio, FollowsAFetchHeaderIntoItsChunk) {
    // Chunk 1 holds a chunk mark, then commands at words 8 to 10, then padding in words 11 to 15.
    // That is 8 words, or 32 bytes, from word 8.
    std::uint32_t* chunk = &buffer[2048];  // chunk 1
    chunk[0] = chip::kChunkMark + 1;
    chunk[8] = 0x96010010;
    chunk[9] = 0x1234;
    chunk[10] = 0x98000005;
    for (int i = 11; i < 16; ++i) chunk[i] = 0xC0000000;
    // The address word precedes the fetch header 0xA8000003. The fetched words then appear in the
    // list right after the Fetch command.
    port({chunk[0], 0xC0000000, kDevice + 8192 + 32, 0xA8000003});
    EXPECT_EQ(kinds(), (std::vector<K>{K::ChunkMark, K::Padding, K::Fetch, K::SetRegisters, K::EventTag, K::Padding,
                                       K::Padding, K::Padding, K::Padding, K::Padding}));
    const auto& f = chip::commands()[2];
    EXPECT_EQ(f.args[0], kDevice + 8192 + 32);
    // The fetch resolves the device address to the host address of buffer word 2048 + 8.
    EXPECT_EQ(f.args[1], linear(2048 + 8));
    EXPECT_EQ(f.args[2], 4u);
    // The offset 8192 + 32 from kDevice falls in chunk 1.
    EXPECT_EQ(f.chunk, 1);
    // Commands read out of the buffer are flagged and described with a "buf" prefix instead of
    // "port".
    EXPECT_TRUE(chip::commands()[3].from_buffer);
    EXPECT_EQ(chip::engine_reg(0x10), 0x1234u);
    EXPECT_EQ(chip::describe(f), "port fetch         A8000003  chunk 1, 32 bytes from 00202020  [lock 00]");
    EXPECT_EQ(chip::describe(chip::commands()[3]), "  buf set-registers 96010010  reg 10 = 00001234");
    // The engine reaches the chunk and the tag at the next status poll.
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), (1u << 16) | 5u);
}

TEST_F(ChipMmio, AFetchFromOutsideTheBufferIsReportedNotRead) {
    // 0x00900000 lies outside the buffer's range of kDevice to kDevice + 32768. The header yields
    // one Unknown command and nothing is read.
    port({0x00900000, 0xA8000003});
    ASSERT_EQ(chip::commands().size(), 1u);
    EXPECT_EQ(chip::commands()[0].kind, K::Unknown);
    port({0x12345678, 0x98000001});  // a stray word stays visible
    EXPECT_EQ(kinds(), (std::vector<K>{K::Unknown, K::Unknown, K::EventTag}));
}

TEST_F(ChipMmio, EngineReachesTagsAsItIsPolledAndCanBeHeld) {
    // hold_at_tag(3) stops the engine short of tag 3, so the tag register shows 2 and the engine
    // is not idle.
    port({0x98000001, 0x98000002, 0x98000003});
    chip::hold_at_tag(3);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C64), 2u);
    EXPECT_FALSE(chip::engine_idle());
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60) & 0x00C00000u, 0u);
    chip::release();
    // After release, two more polls still show tag 2 and the third shows 3, at which point status
    // reads fully idle.
    chip::delay_engine(2);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C64), 2u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C64), 2u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C64), 3u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x0CC00000u);
    // The shadow's bytes follow too.
    std::uint32_t words[2];
    // Reads the shadow as host memory, not through mmio_read32; word 1 holds the tag.
    std::memcpy(words, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(chip::status_shadow())), 8);
    EXPECT_EQ(words[1], 3u);
}

TEST_F(ChipMmio, EngineCanBeHeldInAChunk) {
    // Chunk marks 4 and 5 each precede a tag. While held in chunk 4, the shadow shows chunk 4 in
    // bits 16-31 and tag 9.
    port({chip::kChunkMark + 4, 0x98000009, chip::kChunkMark + 5, 0x9800000A});
    chip::hold_in_chunk(4);
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), (4u << 16) | 9u);
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), (4u << 16) | 9u);
    chip::release();
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), (5u << 16) | 10u);
}

TEST_F(ChipMmio, OnlyTheExactPaddingWordIsPadding) {
    const struct {
        std::uint32_t word;
        K kind;
        std::uint32_t reg;
    } cases[] = {
        {0xC0000000, K::Padding, 0},   {0xC0010000, K::Wait, 0x01}, {0xC0020000, K::Wait, 0x02},
        {0xC0FF0000, K::Wait, 0xFF},   {0xC0000001, K::Unknown, 0}, {0xC0000100, K::Unknown, 0},
        {0x98000005, K::EventTag, 5},  {0x98010005, K::Unknown, 0}, {0xC20001DF, K::WaitLine, 479},
        {0xC2010000, K::Unknown, 0},   {0xA0000000, K::FlipSync, 0}, {0xA0000001, K::Unknown, 0},
        {0x88010000, K::Unknown, 0},   {0x80010100, K::Unknown, 0}, {0x80010001, K::Unknown, 0},  // no draw headers
    };
    for (const auto& c : cases) {
        // Reset per case, so commands()[0] is always this case's word.
        chip::reset();
        // The trailing event tag settles a word the decoder may still be holding. A header that
        // swallowed it would show up through commands()[0] or the kind checks.
        port({c.word, 0x98000001});  // a known word after it settles a held one
        ASSERT_FALSE(chip::commands().empty());
        EXPECT_EQ(chip::commands()[0].kind, c.kind) << std::hex << c.word;
        EXPECT_EQ(chip::commands()[0].reg, c.reg) << std::hex << c.word;
    }
}

TEST_F(ChipMmio, OperandsOfTwoDOperationsAndDrawPackets) {
    // 2D operations by their fixed bits; draw packets: count x (4 + colours + 2 per pair present).
    const struct {
        std::uint32_t word;
        K kind;
        std::size_t operands;
        const char* name;
    } cases[] = {
        {0x4BCC8C00, K::TwoD, 5, "2d fill"},       {0x48CC0D40, K::TwoD, 7, "2d copy"},
        {0x4B660D40, K::TwoD, 7, "2d copy"},       {0x48CC8F40, K::TwoD, 8, "2d keyed copy"},
        {0x4B660C0A, K::TwoD, 6, "2d pattern"},    {0x4B550C00, K::TwoD, 4, "2d dest rop"},
        {0x800300FC, K::Draw, 3 * 4, "draw"},      {0x82020000, K::Draw, 2 * (4 + 1 + 1 + 2 + 2), "draw"},
        {0x840100C4, K::Draw, 1 * (4 + 1 + 2), "draw"}, {0x81010038, K::Draw, 1 * (4 + 1 + 2), "draw"},
        {0x820300CD, K::Other, 3 * 5, "3d corner rectangle"},  // three corners of x, y, w, u, v
    };
    for (const auto& c : cases) {
        chip::reset();
        port({c.word});
        // Exactly the expected operand count, with distinct values. Example: 0x82020000 takes 2 *
        // (4 + 1 + 1 + 2 + 2) = 20.
        for (std::size_t i = 0; i < c.operands; ++i) port({0x11110000u + static_cast<std::uint32_t>(i)});
        port({0x98000001});
        // Two commands appear only if the header took exactly that many words. One word more would
        // swallow the tag; one fewer would decode an operand as a command.
        ASSERT_EQ(chip::commands().size(), 2u) << std::hex << c.word;
        EXPECT_EQ(chip::commands()[0].kind, c.kind) << std::hex << c.word;
        EXPECT_EQ(chip::commands()[0].args.size(), c.operands) << std::hex << c.word;
        EXPECT_STREQ(chip::commands()[0].name, c.name);
        EXPECT_EQ(chip::commands()[1].kind, K::EventTag) << std::hex << c.word;
    }
}

TEST_F(ChipMmio, FifoLevelRisesAsWordsAreWrittenAndFallsAsTheEngineDrains) {
    // Level 0x1F, draining 1 per poll. Three writes raise it to 0x22.
    chip::set_fifo_level(0x1F, 1);
    port({0xC0000000, 0xC0000000, 0xC0000000});
    EXPECT_EQ(chip::fifo_level(), 0x22u);
    // Each poll drains one word; the register shows bits 0-20, the shadow only bits 4-20.
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60) & 0x1FFFFF, 0x21u);
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow()) & 0x1FFFFF, 0x20u);
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow()) & 0x1FFFFF, 0x10u);  // level 0x1F
    EXPECT_EQ(chip::fifo_level(), 0x1Fu);
    // By default the engine drains everything at the first poll.
    chip::reset();
    // With the default drain, the level is 2 until polled and 0 afterwards.
    port({0xC0000000, 0xC0000000});
    EXPECT_EQ(chip::fifo_level(), 2u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x0CC00000u);
}

TEST_F(ChipMmio, FifoLevelDrainsAsPolled) {
    // Drains 0x100 per poll: the shadow read leaves 0x200, then the register reads show 0x100 and
    // then 0.
    chip::set_fifo_level(0x300, 0x100);
    // Shadow: level bits 4-20; the idle bits do not depend on the level.
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow()), 0x0C000200u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x0CC00100u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x0CC00000u);
}

TEST_F(ChipMmio, AFixedFifoLevelStaysWhateverIsWritten) {
    // A drain of 0 fixes the level: 0x123 stays after writes, and the shadow shows it as 0x120.
    chip::set_fifo_level(0x123, 0);
    port({0xC0000000, 0xC0000000});
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x0CC00123u);
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow()), 0x0C000120u);
    EXPECT_EQ(chip::fifo_level(), 0x123u);
}

TEST_F(ChipMmio, IdleBitsPerEngineUnit) {
    const std::uint32_t status = chip::register_block() + 0x48C60;
    const struct {
        std::initializer_list<int> busy;
        std::uint32_t reg, shadow;
    } cases[] = {
        {{}, 0x0CC00000, 0x0C000000},
        {{22}, 0x0C800000, 0x0C000000},  // a unit the shadow does not report
        {{23}, 0x0C400000, 0x0C000000},
        {{26}, 0x08C00000, 0x08000000},
        {{27}, 0x04C00000, 0x04000000},
        {{22, 27}, 0x04800000, 0x04000000},
        {{21, 24, 28}, 0x0CC00000, 0x0C000000},  // no unit has these bits
    };
    for (const auto& c : cases) {
        chip::reset();
        // Each busy unit clears its own bit of 0x0CC00000. Bits 22 and 23 appear only in the
        // register, bits 26 and 27 in both, and bits 21, 24 and 28 in neither.
        for (int bit : c.busy) chip::set_unit_busy(bit, true);
        EXPECT_EQ(chip::mmio_read32(status), c.reg);
        EXPECT_EQ(chip::mmio_read32(chip::status_shadow()), c.shadow);
        EXPECT_EQ(chip::engine_idle(), c.reg == 0x0CC00000u);
        for (int bit : c.busy) chip::set_unit_busy(bit, false);
        EXPECT_EQ(chip::mmio_read32(status), 0x0CC00000u);
    }
    // A unit is not idle while the engine has a tag still to reach.
    chip::reset();
    // With tag 2 still pending behind the hold, status reads 0: no idle bit set and no level.
    chip::hold_at_tag(2);
    port({0x98000002});
    EXPECT_EQ(chip::mmio_read32(status), 0u);
}

TEST_F(ChipMmio, TheTagRegisterAndTheShadowCanDisagree) {
    const std::uint32_t tag_register = chip::register_block() + 0x48C64;
    // Tag 7, chunk 3, packed as 0x00030007.
    chip::set_engine_position(7, 3);
    EXPECT_EQ(chip::mmio_read32(tag_register), 0x00030007u);  // bits 16-31: the chunk
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), 0x00030007u);
    // The shadow shows the engine's state of two polls before.
    chip::set_shadow_lag(2);
    port({0x98000008, 0x98000009});
    EXPECT_EQ(chip::mmio_read32(tag_register), 0x00030009u);           // poll 1: the engine reached 9
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), 0x00030007u);  // poll 2: shows before poll 1
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), 0x00030009u);  // poll 3: shows after poll 1
    // A lagging shadow does not follow the control side either.
    chip::set_shadow_lag(1000);
    chip::set_engine_position(0x20, 1);
    chip::set_fifo_level(0x40, 0);
    EXPECT_EQ(chip::shadow_word(1), 0x00030009u);
    EXPECT_EQ(chip::shadow_word(0), 0x0C000000u);
    EXPECT_EQ(chip::mmio_read32(tag_register), 0x00010020u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x0CC00040u);
    chip::set_shadow_lag(0);
    EXPECT_EQ(chip::shadow_word(1), 0x00010020u);
    EXPECT_EQ(chip::shadow_word(0), 0x0C000040u);
}

TEST_F(ChipMmio, VgaMirrorsReachTheOneRegisterFile) {
    const std::uint32_t r = chip::register_block();
    // VGA ports are mirrored at 0x8000 plus the port number, so 0x83D4 is port 0x3D4 and 0x83C4 is
    // port 0x3C4.
    chip::mmio_write8(r + 0x83D4, 0x38);
    chip::mmio_write8(r + 0x83D5, 0x48);
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x38), 0x48);
    EXPECT_EQ(_inp(0x3D4), 0x38);  // the same index the ports see
    // In a 16-bit store the low byte 0x08 is the index and the high byte 0x06 is the data.
    chip::mmio_write16(r + 0x83C4, 0x0608);  // index and data in one store
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Sequencer, 0x08), 0x06);
    chip::vga_set_timing({});
    // Register 0x48C08 reads the VGA scan line.
    EXPECT_EQ(chip::mmio_read32(r + 0x48C08), chip::vga_scan_line());
}

TEST_F(ChipMmio, RegisterBlockRowsNameTheirRegistersAndKeepTheirBehaviour) {
    const std::uint32_t r = chip::register_block();
    // Chunk 3 lands in the tag register's upper half, which a 16-bit read at 0x48C66 returns.
    chip::set_engine_position(0x0102, 3);
    chip::clear_access_log();
    chip::mmio_write32(r + 0x48C60, 0x12345678);  // read-only: logged, not stored
    EXPECT_EQ(chip::reg32(0x48C60), 0u);
    EXPECT_EQ(chip::mmio_read32(r + 0x48C60), 0x0CC00000u);
    EXPECT_EQ(chip::mmio_read16(r + 0x48C66), 3u);  // the upper half of the tag register
    chip::mmio_write16(r + 0x10000, 0x1234);        // the command port takes whole words only
    // 0x10000 to 0x17FFF is the 32 KB port window. This store is logged as a decoded command.
    chip::mmio_write32(r + 0x17FFC, 0xA0000000);    // anywhere in its 32 KB window
    const auto& log = chip::access_log();
    // Five entries: the refused write, two reads, the 16-bit port write and the decoded command.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(chip::describe(log[0]), "wr  48C60 <- 12345678  engine status");
    EXPECT_EQ(chip::describe(log[1]), "rd  48C60 -> 0CC00000  engine status");
    EXPECT_EQ(chip::describe(log[2]), "rd  48C66 -> 0003  event tag");
    EXPECT_EQ(chip::describe(log[3]), "wr  10000 <- 1234  command port");
    EXPECT_EQ(chip::describe(log[4]), "cmd A0000000  flip-sync");
    ASSERT_EQ(chip::commands().size(), 1u);
    EXPECT_EQ(chip::commands()[0].kind, K::FlipSync);
}

TEST_F(ChipMmio, OrdinaryRegistersAreStorageAndLogged) {
    const std::uint32_t r = chip::register_block();
    chip::clear_access_log();
    chip::mmio_write32(r + 0x48C30, 0xABCD);
    // Register 0x48C30 has no special behaviour: the written value reads back and reg32 sees it.
    EXPECT_EQ(chip::mmio_read32(r + 0x48C30), 0xABCDu);
    EXPECT_EQ(chip::reg32(0x48C30), 0xABCDu);
    ASSERT_EQ(chip::access_log().size(), 2u);
    EXPECT_EQ(chip::describe(chip::access_log()[0]), "wr  48C30 <- 0000ABCD");  // storage has no name
    // Memory outside the chip's windows is plain memory.
    std::uint32_t plain = 5;
    // A local variable's address lies outside every chip window, so the store reaches the variable
    // itself.
    const auto a = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&plain));
    chip::mmio_write32(a, 9);
    EXPECT_EQ(plain, 9u);
    EXPECT_EQ(chip::mmio_read32(a), 9u);
}
