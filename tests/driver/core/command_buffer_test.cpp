#include "driver/core/driver_options.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

class CommandBuffer : public DriverFixture {
protected:
    void Begin() {
        ASSERT_NE(Start(), 0u);
        chip::clear_commands();
    }
    void WriteWords(std::uint32_t n, std::uint32_t first = 0x96010010) {
        for (std::uint32_t i = 0; i < n; ++i) CmdBufWrite(sd, i == 0 ? first : 0x11110000u + i);
    }
    std::uint32_t pending() { return (cbs::WritePos.get(cb()) - cbs::PendingStart.get(cb())) / 4; }
};

}  // namespace

TEST_F(CommandBuffer, KickWithNothingPendingDoesNothing) {
    Begin();
    const std::uint32_t chunk = cbs::CurrentChunk.get(cb());
    EXPECT_EQ(CmdBufKick(sd), 0u);
    EXPECT_TRUE(chip::port_words().empty());
    EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk);
    EXPECT_EQ(*display16::lock_byte(), 0);
}

TEST_F(CommandBuffer, KickPadsToWholeQwordBlocksAndSendsTheHeaderUnderTheLock) {
    const struct {
        std::uint32_t words, padded, fetch;
    } cases[] = {{3, 8, 0xA8000003}, {8, 8, 0xA8000003}, {9, 16, 0xA8000007}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        Begin();
        *display16::lock_byte() = 0x5A;  // a writer's own value survives the kick
        const std::uint32_t chunk = cbs::CurrentChunk.get(cb());
        WriteWords(c.words, CmdSetRegisters(0x10, c.words - 1));
        EXPECT_EQ(CmdBufKick(sd), c.padded);
        EXPECT_EQ(*display16::lock_byte(), 0x5A);
        const auto* header = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(chunk));
        const auto& port = chip::port_words();
        ASSERT_EQ(port.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(port[i].value, header[i]) << "header word " << i << " in order";
            EXPECT_EQ(port[i].lock, 0xFF) << "lock byte held at header word " << i;
        }
        EXPECT_EQ(header[3], c.fetch);
        EXPECT_EQ(header[2], header[5] + 0x20);
        for (std::uint32_t i = c.words; i < c.padded; ++i)
            EXPECT_EQ(header[8 + i], 0xC0000000u) << "padding word " << i;
        // The engine sees the chunk, the set-registers packet and the padding.
        const auto fetches = commands_of(chip::CmdKind::Fetch);
        ASSERT_EQ(fetches.size(), 1u);
        EXPECT_EQ(fetches[0].args[2], c.padded / 2);
        EXPECT_EQ(commands_of(chip::CmdKind::SetRegisters).size(), 1u);
        std::size_t padding = 0;
        for (const chip::Command& w : commands_of(chip::CmdKind::Padding)) padding += w.from_buffer ? 1 : 0;
        EXPECT_EQ(padding, c.padded - c.words);
        EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk + 8192);
        EXPECT_EQ(cbs::WritePos.get(cb()), chunk + 8192 + 32);
    }
}

TEST_F(CommandBuffer, ReserveKicksWhenTheChunkWouldOverflowAndRefusesOversizedRequests) {
    // A chunk holds 2040 payload words; the reservation kicks when pending + n reaches 2040.
    const struct {
        std::uint32_t pending, n;
        bool kicks;
    } cases[] = {{2035, 4, false}, {2035, 5, true}, {2035, 10, true}, {0, 2039, false}, {1, 2039, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pending << " + " << c.n);
        Begin();
        const std::uint32_t chunk = cbs::CurrentChunk.get(cb());
        WriteWords(c.pending);
        EXPECT_TRUE(CmdBufReserve(sd, c.n));
        EXPECT_EQ(cbs::CurrentChunk.get(cb()), c.kicks ? chunk + 8192 : chunk);
        EXPECT_EQ(pending(), c.kicks ? 0u : c.pending);
        EXPECT_EQ(commands_of(chip::CmdKind::Fetch).size(), c.kicks && c.pending ? 1u : 0u);
    }
    // A reservation no chunk can hold is refused and moves nothing.
    const std::uint32_t chunk = cbs::CurrentChunk.get(cb());
    EXPECT_FALSE(CmdBufReserve(sd, 2041));
    EXPECT_FALSE(CmdBufReserve(sd, 0xFFFFFFFF));
    EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk);
    EXPECT_TRUE(CmdBufReserveTwin(sd, 1));
    EXPECT_FALSE(CmdBufReserveTwin(sd, 2041));
}

TEST_F(CommandBuffer, AReservationOfAWholeChunkFitsExactly) {
    for (std::uint32_t before : {0u, 1u}) {
        SCOPED_TRACE(before);
        Begin();
        WriteWords(before);
        ASSERT_TRUE(CmdBufReserve(sd, 2040));
        const std::uint32_t chunk = cbs::CurrentChunk.get(cb());
        EXPECT_EQ(pending(), 0u);
        WriteWords(2040);
        // 32 header bytes and 2040 words: the write position ends where the next chunk begins.
        EXPECT_EQ(cbs::WritePos.get(cb()), chunk + 8192);
        chip::clear_commands();
        EXPECT_EQ(CmdBufKick(sd), 2040u);  // 8160 bytes: a whole number of 32-byte blocks, no padding
        const auto* header = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(chunk));
        EXPECT_EQ(header[3], 0xA8000000u + 2040 / 2 - 1);
        const auto fetches = commands_of(chip::CmdKind::Fetch);
        ASSERT_EQ(fetches.size(), 1u);
        EXPECT_EQ(fetches[0].args[2], 1020u);
    }
}

TEST_F(CommandBuffer, ReserveKeepsWithinTheChunkWhateverLimitTheRecordHolds) {
    Begin();
    cbs::PayloadLimit.put(cb(), 0xFFFFFFFF);  // the display driver's value before the first reset
    const std::uint32_t chunk = cbs::CurrentChunk.get(cb());
    WriteWords(2035);
    EXPECT_TRUE(CmdBufReserve(sd, 10));
    EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk + 8192);
    EXPECT_EQ(cbs::PayloadLimit.get(cb()), 2040u);
}

TEST_F(CommandBuffer, ResetWrapsWhenTheNextChunkDoesNotFitWhole) {
    const struct {
        std::uint32_t bytes, last_chunk;
    } cases[] = {{1u << 20, 127}, {3 * 8192 + 4096, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        setup.command_buffer_bytes = c.bytes;
        Begin();
        cbs::CurrentChunk.put(cb(), chunk_address(c.last_chunk));
        chip::set_engine_position(0, static_cast<std::uint16_t>(c.last_chunk));  // the engine is not in chunk 0
        CmdBufReset(sd);
        EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(0));
        EXPECT_EQ(cbs::PendingStart.get(cb()), chunk_address(0) + 32);
        EXPECT_EQ(cbs::WritePos.get(cb()), chunk_address(0) + 32);
        EXPECT_EQ(cbs::PayloadLimit.get(cb()), 2040u);
        EXPECT_EQ(cbs::PayloadBytes.get(cb()), 8160u);
    }
}

TEST_F(CommandBuffer, ResetWaitsUntilTheEngineLeavesTheChunkItIsAboutToReuse) {
    setup.command_buffer_bytes = 3 * 8192;
    Begin();
    WriteWords(8);
    CmdBufKick(sd);  // chunk 0 handed over; now writing chunk 1
    (void)ReadStatusShadow(sd, 1);
    ASSERT_EQ(chip::engine_chunk(), 0);
    chip::delay_engine(25);  // the engine stays in chunk 0 for a while
    const std::uint64_t polls = chip::status_polls();
    WriteWords(8);
    CmdBufKick(sd);  // chunk 1 handed over; now writing chunk 2
    WriteWords(8);
    CmdBufKick(sd);  // wraps to chunk 0, which the engine still reads
    EXPECT_GE(chip::status_polls() - polls, 25u);
    EXPECT_EQ(chip::engine_chunk(), 2);
    EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(0));
}

// On the smallest buffer DriverInit takes (three chunks), a whole-chunk reservation with nothing
// pending moves on to a chunk the idle engine has left, wherever in the ring it is made: it never
// waits for the engine to leave the chunk it last worked on.
TEST_F(CommandBuffer, AWholeChunkReservationWithNothingPendingNeverWaitsForTheIdleEngine) {
    setup.command_buffer_bytes = 3 * 8192;
    Begin();
    win32::poll_set_budget(1000);
    ASSERT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(0));
    std::uint32_t chunk = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        WriteWords(8);
        ASSERT_EQ(CmdBufKick(sd), 8u);
        EXPECT_EQ(chip::engine_chunk(), chunk);  // idle, showing the chunk just handed over
        EXPECT_TRUE(chip::engine_idle());
        ASSERT_TRUE(CmdBufReserve(sd, 2040));  // the kick returns 0; the reset moves on
        chunk = (chunk + 2) % 3;
        EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(chunk));
        EXPECT_EQ(pending(), 0u);
    }
}

// On the smallest buffer (three chunks) the engine, idle after the one chunk handed over, keeps
// showing chunk 0. Moves to the next chunk without a hand-over (CmdBufReset itself, or a
// reservation that finds nothing pending) come round to chunk 0 again and again: an idle engine
// reads nothing there, so none of them waits. Held busy while it shows chunk 0, the engine is
// waited for until it is idle.
TEST_F(CommandBuffer, ResetsInARowWaitOnlyWhileTheEngineIsBusy) {
    setup.command_buffer_bytes = 3 * 8192;
    Begin();
    win32::poll_set_budget(1000);
    WriteWords(2);
    ASSERT_EQ(CmdBufKick(sd), 8u);
    (void)ReadStatusShadow(sd, 1);
    ASSERT_EQ(chip::engine_chunk(), 0);
    ASSERT_TRUE(chip::engine_idle());
    std::uint32_t chunk = 1;
    for (int step = 1; step <= 7; ++step) {
        chunk = (chunk + 1) % 3;
        const std::uint64_t polls = chip::status_polls();
        if (step % 2) CmdBufReset(sd);
        else ASSERT_TRUE(CmdBufReserve(sd, 2040));
        EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(chunk)) << "step " << step << " to chunk " << chunk;
        // The chunk read before the move, then one look at the chunk and the idle bits.
        EXPECT_LE(chip::status_polls() - polls, 3u) << "step " << step << " to chunk " << chunk;
    }
    ASSERT_EQ(chunk, 2u);
    // The next move reuses chunk 0 while the engine is busy there for 25 more polls (its last tag
    // 0x8000, which the chunk half of the word does not take in).
    chip::set_engine_position(0x8000, 0);
    chip::delay_engine(25);
    std::uint64_t polls = chip::status_polls();
    CmdBufReset(sd);
    EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(0));
    EXPECT_GE(chip::status_polls() - polls, 25u);
    EXPECT_EQ(chip::engine_chunk(), 0);
    EXPECT_TRUE(chip::engine_idle());

    // Busy in chunk 0 for ten polls, then in chunk 1, held there before a tag: the move back to
    // chunk 0 waits only until the engine has left it, busy as it still is.
    CmdBufReset(sd);
    CmdBufReset(sd);
    ASSERT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(2));
    chip::delay_engine(10);
    WriteCommandPort(chip::kChunkMark + 1);
    WriteCommandPort(CmdEventTag(0x1234));
    chip::hold_at_tag(0x1234);
    polls = chip::status_polls();
    CmdBufReset(sd);
    EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(0));
    EXPECT_GE(chip::status_polls() - polls, 10u);
    EXPECT_EQ(chip::engine_chunk(), 1);
    EXPECT_FALSE(chip::engine_idle());
    chip::release();
}

TEST_F(CommandBuffer, WithoutAStatusShadowResetWaitsForAnIdleEngine) {
    setup.status_shadow_mode = false;
    setup.has_status_shadow = false;
    Begin();
    chip::set_fifo_level(0x40, 0x10);
    WriteWords(8);
    CmdBufKick(sd);
    EXPECT_EQ(chip::fifo_level(), 0u);
}

TEST_F(CommandBuffer, FlowControlInStatusShadowMode) {
    Begin();
    chip::set_fifo_level(0x3000, 0x400);  // above the threshold 0x2000
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    FlowControlWait(sd, 4);
    EXPECT_LT(chip::fifo_level(), 0x2000u);
    const auto tags = commands_of(chip::CmdKind::EventTag);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].reg, tag);
    EXPECT_EQ(sdd::NextEventTag.get(sd), static_cast<std::uint16_t>(tag + 1));
}

TEST_F(CommandBuffer, FlowControlInRegisterMode) {
    setup.status_shadow_mode = false;
    Begin();
    chip::set_fifo_level(0x1FFE, 1);
    sdd::FifoLevel.put(sd, 0x1FFE);
    // With WF off nothing is read.
    sdd::DriverOptions.clear_bits(sd, opt::WF);
    chip::clear_access_log();
    FlowControlWait(sd, 4);
    EXPECT_TRUE(chip::access_log().empty());
    // With WF on the status is read until level + n is below the threshold.
    sdd::DriverOptions.set_bits(sd, opt::WF);
    FlowControlWait(sd, 4);
    EXPECT_LT(sdd::FifoLevel.get(sd) + 4, 0x2000u);
    EXPECT_EQ(sdd::FifoLevel.get(sd), chip::fifo_level());
    EXPECT_TRUE(chip::port_words().empty());
}

TEST_F(CommandBuffer, MotionCompensationFifoWaitAndTagFollowTheirOwnSwitch) {
    Begin();
    chip::set_engine_position(0x1234, 0);
    EXPECT_EQ(GetEventTag(), 0x1234);  // shadow word 1
    sdd::DriverOptions.set_bits(sd, opt::MCZqUSEMMIO);
    EXPECT_EQ(GetEventTag(), 0x1234);  // tag register
    chip::set_fifo_level(0x2000, 0x100);
    WaitForFifoSpace(16);
    EXPECT_LT(chip::fifo_level() + 16 + 30, 0x2000u);
}

TEST_F(CommandBuffer, EventTagPendingWithWrapAround) {
    Begin();
    const struct {
        std::uint16_t now, tag;
        bool pending;
    } cases[] = {{10, 0xFFFF, false}, {10, 12, true},    {10, 8, false}, {65530, 5, true},
                 {5, 65530, false},  {10, 10, false},   {10, 10 + 8194, true}, {10, 10 + 8195, false},
                 {0xE000, 2, true},  {0xDFFF, 2, true},   {0xDFFE, 2, false}};  // d = 0xDFFE, 0xDFFD, 0xDFFC
    for (const auto& c : cases) {
        chip::set_engine_position(c.now, 0);
        EXPECT_EQ(EventTagPending(c.tag, nullptr), c.pending) << "now " << c.now << " tag " << c.tag;
    }
    sdd::PacingWord.put(sd, 1);  // the pacing mode treats every tag as reached
    chip::set_engine_position(10, 0);
    EXPECT_FALSE(EventTagPending(12, nullptr));
}

TEST_F(CommandBuffer, EventTagsWithoutAStatusShadowComeFromTheTagRegister) {
    setup.status_shadow_mode = false;
    setup.has_status_shadow = false;
    Begin();
    chip::set_engine_position(10, 0);
    EXPECT_TRUE(EventTagPending(12, nullptr));
    EXPECT_FALSE(EventTagPending(8, nullptr));
}

TEST_F(CommandBuffer, IsEngineBusyTagsTheStreamAndReadsTheIdleBits) {
    Begin();
    EXPECT_EQ(IsEngineBusy(sd), 0u);
    const auto tags = commands_of(chip::CmdKind::EventTag);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].word, tags[1].word);
    EXPECT_EQ(chip::engine_tag(), static_cast<std::uint16_t>(sdd::NextEventTag.get(sd) - 1));
    chip::set_fifo_level(0x100, 0);
    EXPECT_EQ(IsEngineBusy(sd), 1u);
    chip::set_fifo_level(0, 0);
    // Pacing flag bit 1 kicks pending commands first.
    Pacing.flags = 3;
    CmdBufWrite(sd, CmdFlipSync);
    EXPECT_EQ(IsEngineBusy(sd), 0u);
    EXPECT_EQ(commands_of(chip::CmdKind::FlipSync).size(), 1u);
}

TEST_F(CommandBuffer, IsEngineBusyInRegisterMode) {
    setup.status_shadow_mode = false;
    Begin();
    for (std::uint32_t flags : {0u, 1u}) {
        Pacing.flags = flags;
        chip::set_fifo_level(0, 0);
        EXPECT_EQ(IsEngineBusy(sd), 0u);
        chip::set_fifo_level(0x20, 0);
        EXPECT_EQ(IsEngineBusy(sd), 1u);
    }
    EXPECT_TRUE(chip::port_words().empty());
}

TEST_F(CommandBuffer, AHungEngineFailsInsteadOfHanging) {
    Begin();
    win32::poll_set_budget(2000);
    chip::hold_at_tag(sdd::NextEventTag.get(sd));
    EXPECT_DEATH(IsEngineBusy(sd), "poll budget");
}

TEST(Cmd2DOperands, DescriptorsAndPairs) {
    const struct {
        std::uint32_t stride, bpp;
        bool tiled;
        std::uint32_t descriptor;
    } cases[] = {{1280, 16, false, 0x10100280}, {1280, 16, true, 0x12100280}, {640, 8, true, 0x11080280},
                 {2560, 32, true, 0x13200280}, {2560, 32, false, 0x10200280}};
    for (const auto& c : cases)
        EXPECT_EQ(Cmd2DDescriptor(c.stride, c.bpp, c.tiled), c.descriptor) << c.stride << " " << c.bpp << " " << c.tiled;
    EXPECT_EQ(Cmd2DPair(60, 40), 0x0028003Cu);
    EXPECT_EQ(Cmd2DPair(0x12345, 2), 0x00022345u);  // each half 16 bits
}
