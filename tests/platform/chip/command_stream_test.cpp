#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/chip/vga.h"
#include "platform/win32/control.h"

namespace {

class ChipMmio : public testing::Test {
protected:
    std::vector<std::uint32_t> buffer = std::vector<std::uint32_t>(4 * 2048);  // four 8 KB chunks
    std::uint8_t lock = 0;
    static constexpr std::uint32_t kDevice = 0x00200000;

    void SetUp() override {
        chip::reset();
        chip::set_command_buffer(linear(0), kDevice, static_cast<std::uint32_t>(buffer.size() * 4));
        chip::watch_lock_byte(&lock);
    }
    void TearDown() override {
        chip::watch_lock_byte(nullptr);
        chip::set_command_buffer(0, 0, 0);
    }
    std::uint32_t linear(std::size_t word) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&buffer[word]));
    }
    void port(std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) chip::mmio_write32(chip::command_port(), w);
    }
    std::vector<chip::CmdKind> kinds() {
        std::vector<chip::CmdKind> k;
        for (const auto& c : chip::commands()) k.push_back(c.kind);
        return k;
    }
};

using K = chip::CmdKind;

}  // namespace

TEST_F(ChipMmio, DecodesPortCommandsWithTheirOperands) {
    lock = 0xFF;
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
    EXPECT_EQ(chip::engine_reg(0x51), 2u);
    EXPECT_EQ(c[1].reg, 7u);
    EXPECT_EQ(c[3].reg, 479u);
    EXPECT_EQ(c[5].args.size(), 5u);
    EXPECT_EQ(c[6].args.size(), 7u);
    EXPECT_EQ(c[7].args.size(), 8u);
    EXPECT_EQ(c[8].args.size(), 15u);
    EXPECT_EQ(c[0].lock, 0xFF);
    EXPECT_EQ(chip::describe(c[0]), "port set-registers 96020050  reg 50: 00000001 00000002  [lock FF]");
    EXPECT_EQ(chip::describe(c[1]), "port event-tag     98000007  tag 7  [lock FF]");
}

TEST_F(ChipMmio, FollowsAFetchHeaderIntoItsChunk) {
    std::uint32_t* chunk = &buffer[2048];  // chunk 1
    chunk[0] = chip::kChunkMark + 1;
    chunk[8] = 0x96010010;
    chunk[9] = 0x1234;
    chunk[10] = 0x98000005;
    for (int i = 11; i < 16; ++i) chunk[i] = 0xC0000000;
    port({chunk[0], 0xC0000000, kDevice + 8192 + 32, 0xA8000003});
    EXPECT_EQ(kinds(), (std::vector<K>{K::ChunkMark, K::Wait, K::Fetch, K::SetRegisters, K::EventTag, K::Wait, K::Wait,
                                       K::Wait, K::Wait, K::Wait}));
    const auto& f = chip::commands()[2];
    EXPECT_EQ(f.args[0], kDevice + 8192 + 32);
    EXPECT_EQ(f.args[1], linear(2048 + 8));
    EXPECT_EQ(f.args[2], 4u);
    EXPECT_EQ(f.chunk, 1);
    EXPECT_TRUE(chip::commands()[3].from_buffer);
    EXPECT_EQ(chip::engine_reg(0x10), 0x1234u);
    // The engine reaches the chunk and the tag at the next status poll.
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), (1u << 16) | 5u);
}

TEST_F(ChipMmio, AFetchFromOutsideTheBufferIsReportedNotRead) {
    port({0x00900000, 0xA8000003});
    ASSERT_EQ(chip::commands().size(), 1u);
    EXPECT_EQ(chip::commands()[0].kind, K::Unknown);
    port({0x12345678, 0x98000001});  // a stray word stays visible
    EXPECT_EQ(kinds(), (std::vector<K>{K::Unknown, K::Unknown, K::EventTag}));
}

TEST_F(ChipMmio, EngineReachesTagsAsItIsPolledAndCanBeHeld) {
    port({0x98000001, 0x98000002, 0x98000003});
    chip::hold_at_tag(3);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C64), 2u);
    EXPECT_FALSE(chip::engine_idle());
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60) & 0x00C00000u, 0u);
    chip::release();
    chip::delay_engine(2);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C64), 2u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C64), 2u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C64), 3u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x0CC00000u);
    // The shadow's bytes follow too.
    std::uint32_t words[2];
    std::memcpy(words, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(chip::status_shadow())), 8);
    EXPECT_EQ(words[1], 3u);
}

TEST_F(ChipMmio, EngineCanBeHeldInAChunk) {
    port({chip::kChunkMark + 4, 0x98000009, chip::kChunkMark + 5, 0x9800000A});
    chip::hold_in_chunk(4);
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), (4u << 16) | 9u);
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), (4u << 16) | 9u);
    chip::release();
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow() + 4), (5u << 16) | 10u);
}

TEST_F(ChipMmio, FifoLevelDrainsAsPolled) {
    chip::set_fifo_level(0x300, 0x100);
    EXPECT_EQ(chip::mmio_read32(chip::status_shadow()), 0x200u);  // shadow: bits 4-20, not idle
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x100u);
    EXPECT_EQ(chip::mmio_read32(chip::register_block() + 0x48C60), 0x0CC00000u);
}

TEST_F(ChipMmio, VgaMirrorsReachTheOneRegisterFile) {
    const std::uint32_t r = chip::register_block();
    chip::mmio_write8(r + 0x83D4, 0x38);
    chip::mmio_write8(r + 0x83D5, 0x48);
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x38), 0x48);
    EXPECT_EQ(_inp(0x3D4), 0x38);  // the same index the ports see
    chip::mmio_write16(r + 0x83C4, 0x0608);  // index and data in one store
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Sequencer, 0x08), 0x06);
    chip::vga_set_timing({});
    EXPECT_EQ(chip::mmio_read32(r + 0x48C08), chip::vga_scan_line());
}

TEST_F(ChipMmio, OrdinaryRegistersAreStorageAndLogged) {
    const std::uint32_t r = chip::register_block();
    chip::clear_access_log();
    chip::mmio_write32(r + 0x48C44, 0xABCD);
    EXPECT_EQ(chip::mmio_read32(r + 0x48C44), 0xABCDu);
    EXPECT_EQ(chip::reg32(0x48C44), 0xABCDu);
    ASSERT_EQ(chip::access_log().size(), 2u);
    EXPECT_EQ(chip::describe(chip::access_log()[0]), "wr  48C44 <- 0000ABCD");
    // Memory outside the chip's windows is plain memory.
    std::uint32_t plain = 5;
    const auto a = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&plain));
    chip::mmio_write32(a, 9);
    EXPECT_EQ(plain, 9u);
    EXPECT_EQ(chip::mmio_read32(a), 9u);
}
