/*
 * Starts the 16-bit display side and checks what it publishes. The shared record and the
 * command-buffer record hold the 32-bit flat addresses of the driver's words, lock byte, buffers
 * and chip ports. The command buffer is laid out as 8192-byte chunks, each with a prepared header.
 * The engine state bytes follow their setters, and escapes answer queries. SetUp resets win32
 * memory and TearDown stops display16, so every test calls start itself, and a later start reuses
 * the memory of the earlier buffer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/chip/chip_control.h"
#include "platform/chip/vga.h"
#include "platform/display16/display16.h"
#include "platform/display16/display16_records.h"
#include "platform/win32/control_memory.h"

namespace {

namespace sr = display16::shared_record;
namespace cr = display16::cmdbuf_record;

// The records store addresses as 32-bit words, so a host pointer is truncated to that width to
// compare with a record field.
std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

class Display16 : public testing::Test {
protected:
    void SetUp() override { win32::memory_reset(); }
    void TearDown() override { display16::stop(); }
    // Raw bytes of the shared record and the command-buffer record, for the field accessors' get
    // and put.
    static const std::uint8_t* shared() { return reinterpret_cast<const std::uint8_t*>(display16::record()); }
    static std::uint8_t* cmdbuf() { return reinterpret_cast<std::uint8_t*>(display16::cmdbuf()); }
};
}  // namespace

TEST_F(Display16, PublishesTheRecordAndPreparesEveryChunkHeader) {
    display16::start();
    // record_16_16 is a segmented address; MapSL must turn it back into the same flat record.
    EXPECT_EQ(MapSL(display16::record_16_16()), static_cast<void*>(display16::record()));
    EXPECT_EQ(cr::LockByteAddress.get(cmdbuf()), flat(display16::lock_byte()));
    EXPECT_EQ(cr::BufferBytes.get(cmdbuf()), 1u << 20);
    EXPECT_EQ(cr::BufferAddress.get(cmdbuf()), flat(display16::command_buffer()));
    const auto* words = reinterpret_cast<const std::uint32_t*>(display16::command_buffer());
    // Chunks are 2048 words (8192 bytes) apart, so 1 MiB holds 128 chunks and 127 is the last;
    // each header holds the mark plus its chunk number and, in word 5, that chunk's device
    // address.
    for (std::uint32_t n : {0u, 1u, 127u}) {
        const std::uint32_t* h = words + n * 2048;
        EXPECT_EQ(h[0], chip::kChunkMark + n);
        EXPECT_EQ(h[1], 0xC0000000u);  // the padding word
        EXPECT_EQ(h[5], display16::kCommandBufferDevice + n * 8192);
    }
    EXPECT_EQ(sr::CommandPortAddress.get(shared()), chip::command_port());
    EXPECT_EQ(sr::StatusShadowAddress.get(shared()), chip::status_shadow());
    EXPECT_EQ(sr::CmdBufRecordAddress.get(shared()), flat(display16::cmdbuf()));
    // Bit 4 of the hardware flags must be set once started.
    EXPECT_TRUE(sr::HardwareFlags.get(shared()) & (1u << 4));
    // Its mode leaves the extended CRTC registers unlocked.
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x38), 0x48);
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x39), 0xA5);
}

TEST_F(Display16, TheSharedRecordNamesTheDriversOwnWords) {
    display16::start();
    // Writes a different value through each Word and checks its address against every earlier
    // Word, so no two names share storage.
    for (int i = 0; i < static_cast<int>(display16::Word::Count); ++i) {
        const auto w = static_cast<display16::Word>(i);
        *display16::word(w) = 0x1000u + static_cast<std::uint32_t>(i);
        for (int j = 0; j < i; ++j) EXPECT_NE(display16::word(w), display16::word(static_cast<display16::Word>(j)));
    }
    EXPECT_EQ(sr::ForceReloadAddress.get(shared()), flat(display16::force_reload_word()));
    EXPECT_EQ(sr::PanelRecordAddress.get(shared()), flat(display16::word(display16::Word::PanelRecord)));
    EXPECT_EQ(sr::SavedSr5dAddress.get(shared()), flat(display16::word(display16::Word::SavedSr5d)));
    EXPECT_EQ(sr::IcdShareAddress.get(shared()), flat(display16::icd_share()));
    EXPECT_EQ(sr::PaletteAddress.get(shared()), flat(display16::palette()));
}

TEST_F(Display16, KeepsTheEngineStateBytesCurrent) {
    display16::start();
    // With the engine unavailable the access byte reads 0x02.
    display16::set_engine_unavailable(true);
    EXPECT_EQ(cr::AccessFlags.get(cmdbuf()), 0x02);
    cr::AccessFlags.put(cmdbuf(), 0x03);  // VGA-memory mode as well
    // Clearing the flag after 0x03 was written leaves 0x01: bit 1 goes, and the VGA-memory bit
    // stays.
    display16::set_engine_unavailable(false);
    EXPECT_EQ(cr::AccessFlags.get(cmdbuf()), 0x01);
    display16::set_vblank_start_wait(true);
    EXPECT_EQ(cr::VblankStartWait.get(cmdbuf()), 1);
    display16::set_vblank_start_wait(false);
    EXPECT_EQ(cr::VblankStartWait.get(cmdbuf()), 0);
}

TEST_F(Display16, AnswersItsEscapes) {
    display16::Setup s;
    s.registry_path = "System\\Display\\0001";
    display16::start(s);
    // The query escape takes a word pair; query 0x30 is answered with 1 and 0x31 with 0.
    std::uint16_t ask[2] = {1, 0x30};
    EXPECT_EQ(display16::escape(display16::kDriverQueryEscape, 4, ask, 4, ask), 1);
    ask[1] = 0x31;
    EXPECT_EQ(display16::escape(display16::kDriverQueryEscape, 4, ask, 4, ask), 0);
    // The first two bytes hold query 0x30 as a little-endian word; the answer, the setup's
    // registry path, is written from byte 2.
    std::uint8_t buf[130] = {0x30, 0};
    EXPECT_EQ(display16::escape(display16::kDriverQueryEscape, 130, buf, 130, buf), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf + 2), "System\\Display\\0001");
    EXPECT_EQ(display16::escape(display16::kDriverQueryEscape, 130, buf, 64, buf), 0);  // output too small

    // Three address and value pairs; 24 bytes is accepted, but 20 bytes is not a whole number of
    // pairs and is refused without being recorded.
    const std::uint32_t regs[6] = {0x96010051, 1, 0x96010052, 2, 0x96010050, 3};
    EXPECT_EQ(display16::escape(display16::kCaptureRegsEscape, 24, regs, 0, nullptr), 1);
    EXPECT_EQ(display16::escape(display16::kCaptureRegsEscape, 20, regs, 0, nullptr), 0);
    ASSERT_EQ(display16::capture_escapes().size(), 1u);
    // Word 5 of the one capture recorded is the value of its third pair.
    EXPECT_EQ(display16::capture_escapes()[0][5], 3u);
}

// The command buffer's memory is kept from one start to the next (a megabyte given back and taken
// again for every test only churns a 32-bit address space), and each start finds it as a new one:
// zeroed but for the chunk headers, of the size its setup asks for.
TEST_F(Display16, EachStartFindsAFreshCommandBufferInTheSameMemory) {
    display16::start();
    std::uint8_t* first = display16::command_buffer();
    // Fills bytes 64 to 4159, words 16 to 1039, which the next start must find zero.
    std::memset(first + 64, 0xAB, 4096);
    display16::stop();
    display16::start();
    EXPECT_EQ(display16::command_buffer(), first);
    const auto* words = reinterpret_cast<const std::uint32_t*>(display16::command_buffer());
    EXPECT_EQ(words[0], chip::kChunkMark);
    for (std::uint32_t i = 16; i < 16 + 1024; ++i) ASSERT_EQ(words[i], 0u) << i;
    display16::stop();
    display16::Setup bigger;
    // Doubling the size doubles the chunk count to 256, so chunk 255, at word 255 * 2048, must
    // carry a header.
    bigger.command_buffer_bytes = 2u << 20;
    display16::start(bigger);
    EXPECT_EQ(cr::BufferBytes.get(cmdbuf()), 2u << 20);
    EXPECT_EQ(display16::command_buffer_bytes(), 2u << 20);
    const auto* big = reinterpret_cast<const std::uint32_t*>(display16::command_buffer());
    EXPECT_EQ(big[255 * 2048], chip::kChunkMark + 255) << "the last chunk of the larger buffer";
}
