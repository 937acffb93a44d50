// Which status each function reads (the status register or the status shadow, the tag register
// or the shadow's tag word) and how the command FIFO's level is accounted. The chip makes the
// sources disagree (a lagging shadow, the shadow's missing low level bits, idle bits per engine
// unit), so a function that reads the wrong one, or masks it wrongly, fails.
#include "driver/core/driver_options.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

constexpr std::uint32_t kStatusRegister = 0x48C60;
constexpr std::uint32_t kTagRegister = 0x48C64;

class StatusSources : public DriverFixture {
protected:
    void Begin() {
        ASSERT_NE(Start(), 0u);
        chip::clear_commands();
        chip::clear_access_log();
    }
    // Reads of one register of the block since the log was last cleared.
    static std::size_t reads_of(std::uint32_t offset) {
        std::size_t n = 0;
        for (const chip::Access& a : chip::access_log())
            n += a.kind == chip::AccessKind::MmioRead && a.address == offset;
        return n;
    }
    std::size_t tags_written() { return commands_of(chip::CmdKind::EventTag).size(); }
    // The level the first status poll from now on shows: each poll drains `drain` words first.
    static void first_poll_shows(std::uint32_t level, std::uint32_t drain) { chip::set_fifo_level(level + drain, drain); }
    // The shadow keeps showing what it shows now for `polls` polls, while the registers move on.
    static void freeze_shadow(std::uint32_t polls) { chip::set_shadow_lag(polls); }
};

}  // namespace

TEST_F(StatusSources, FifoThresholdIsHalfOfEachFifoSize) {
    // T = (first size >> 1) + (second size >> 1): each half rounds down on its own.
    const struct {
        std::uint32_t size1, size2, threshold;
    } cases[] = {{0x2000, 0x2000, 0x2000}, {0x101, 0x203, 0x181}, {1, 2, 1}, {3, 0, 1}, {0, 0x41, 0x20}};
    for (const auto& c : cases) {
        setup.fifo_size1 = c.size1;
        setup.fifo_size2 = c.size2;
        ASSERT_NE(Start(), 0u);
        EXPECT_EQ(FifoThreshold, c.threshold) << std::hex << c.size1 << " " << c.size2;
    }
}

TEST_F(StatusSources, DriverInitTakesTheFirstLevelFromTheModesSource) {
    // Level 0x123 with every unit idle: the register shows 0x0CC00123, the shadow 0x0C000120.
    // The first level is the source's value AND 0x1FFFFF.
    const struct {
        bool shadow_mode;
        std::uint32_t level;
    } cases[] = {{true, 0x120}, {false, 0x123}};
    for (const auto& c : cases) {
        setup.status_shadow_mode = c.shadow_mode;
        display16::start(setup);
        chip::set_fifo_level(0x123, 0);
        if (!attached) DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
        attached = true;
        ASSERT_NE(DriverInit(display16::record_16_16()), 0u);
        sd = display16::record();
        EXPECT_EQ(sdd::FifoLevel.get(sd), c.level) << "shadow mode " << c.shadow_mode;
    }
}

TEST_F(StatusSources, FlowControlInShadowModeComparesTheShadowsLevelWithTheThreshold) {
    // T = 0x2000. The shadow shows the level's bits 4-20 only; the word count is not used.
    const struct {
        std::uint32_t level;  // at the first poll
        std::uint32_t n;
        bool waits;
        std::uint32_t left;   // the level when the wait ends (one word drained per poll)
    } cases[] = {
        {0x1FFF, 4, false, 0x1FFF},    // shows 0x1FF0: below T
        {0x1FFF, 0x100, false, 0x1FFF},  // level + n above T does not matter here
        {0x2000, 4, true, 0x1FFF},     // shows 0x2000: T reached
        {0x200F, 1, true, 0x1FFF},     // shows 0x2000 as well
    };
    for (const auto& c : cases) {
        Begin();
        const std::uint16_t tag = sdd::NextEventTag.get(sd);
        first_poll_shows(c.level, 1);
        FlowControlWait(sd, c.n);
        const auto tags = commands_of(chip::CmdKind::EventTag);
        ASSERT_EQ(tags.size(), c.waits ? 1u : 0u) << std::hex << c.level;
        if (c.waits) {
            EXPECT_EQ(tags[0].reg, tag);
            EXPECT_EQ(sdd::NextEventTag.get(sd), static_cast<std::uint16_t>(tag + 1));
        }
        // The tag word itself entered the FIFO and drained with the rest.
        EXPECT_EQ(chip::fifo_level(), c.left) << std::hex << c.level;
        EXPECT_EQ(reads_of(kStatusRegister), 0u);
    }
}

TEST_F(StatusSources, FlowControlInShadowModeFollowsTheShadowNotTheRegister) {
    Begin();
    chip::set_fifo_level(0x2400, 0);
    freeze_shadow(3);                 // the shadow shows 0x2400 for three more polls
    chip::set_fifo_level(0x1000, 1);  // while the register shows the FIFO nearly empty
    const std::uint64_t polls = chip::status_polls();
    FlowControlWait(sd, 4);
    EXPECT_EQ(tags_written(), 1u);
    EXPECT_GE(chip::status_polls() - polls, 4u);  // until the shadow caught up
}

TEST_F(StatusSources, FlowControlInRegisterModeWaitsUntilLevelPlusCountIsBelowTheThreshold) {
    // T = 0x2000, n = 4. No register read while the cached level + n stays below T; otherwise
    // the register is read, each value cached, until level + n < T.
    const struct {
        std::uint32_t cached;
        std::uint32_t level;  // the register at the first read; one word drains per read
        std::size_t reads;
        std::uint32_t stored;
    } cases[] = {
        {0x1FFB, 0x1800, 0, 0x1FFB},  // 0x1FFB + 4 = 0x1FFF: room
        {0x1FFC, 0x1800, 1, 0x1800},  // 0x1FFC + 4 = 0x2000: read once
        {0x1FFC, 0x1FFB, 1, 0x1FFB},
        {0x1FFC, 0x1FFC, 2, 0x1FFB},
        {0x1FFC, 0x1FFE, 4, 0x1FFB},
    };
    setup.status_shadow_mode = false;
    for (const auto& c : cases) {
        Begin();
        sdd::FifoLevel.put(sd, c.cached);
        first_poll_shows(c.level, 1);
        FlowControlWait(sd, 4);
        EXPECT_EQ(reads_of(kStatusRegister), c.reads) << std::hex << c.cached << " " << c.level;
        EXPECT_EQ(sdd::FifoLevel.get(sd), c.stored) << std::hex << c.cached << " " << c.level;
        EXPECT_EQ(tags_written(), 0u);
    }
}

TEST_F(StatusSources, FlowControlInRegisterModeNeverReadsTheShadow) {
    // The record has a shadow, frozen at a full FIFO; the register mode must not look at it.
    setup.status_shadow_mode = false;
    Begin();
    chip::set_fifo_level(0x3000, 0);
    freeze_shadow(1000);
    first_poll_shows(0x1F00, 1);
    sdd::FifoLevel.put(sd, 0x2000);
    FlowControlWait(sd, 4);
    EXPECT_EQ(sdd::FifoLevel.get(sd), 0x1F00u);
    EXPECT_EQ(tags_written(), 0u);
}

TEST_F(StatusSources, KickMakesRoomForItsFourHeaderWords) {
    // In register mode the kick's flow control asks for n = 4: a cached level of T - 4 reads
    // the register, T - 5 does not; with WF off it never does.
    const struct {
        std::uint32_t cached;
        bool wf;
        std::size_t reads;
    } cases[] = {{0x1FFB, true, 0}, {0x1FFC, true, 1}, {0x1FFC, false, 0}};
    setup.status_shadow_mode = false;
    setup.has_status_shadow = false;
    for (const auto& c : cases) {
        Begin();
        if (!c.wf) sdd::DriverOptions.clear_bits(sd, opt::WF);
        sdd::FifoLevel.put(sd, c.cached);
        chip::set_fifo_level(0, 0);
        CmdBufWrite(sd, CmdFlipSync);
        chip::clear_access_log();
        CmdBufKick(sd);
        std::size_t reads_before_header = 0;
        for (const chip::Access& a : chip::access_log()) {
            if (a.kind == chip::AccessKind::CommandWord) break;
            reads_before_header += a.kind == chip::AccessKind::MmioRead && a.address == kStatusRegister;
        }
        EXPECT_EQ(reads_before_header, c.reads) << std::hex << c.cached << " WF " << c.wf;
    }
}

TEST_F(StatusSources, EngineIdleTestReadsTheIdleBitsOfItsModeAndSource) {
    // Shadow mode: shadow word 0, idle bits 26 and 27 (the shadow has no bits 22 and 23).
    // Register mode: the status register; pacing flag bit 0 chooses bits 22 and 23 with the level
    // AND 0x1FFFFF, otherwise bits 26 and 27 with the level AND 0xFFFF.
    const struct {
        bool shadow_mode;
        std::uint32_t flags;
        int busy_unit;  // idle bit of a unit held busy, 0: none
        std::uint32_t level;
        std::uint32_t busy;
    } cases[] = {
        {false, 0, 0, 0, 0},          {false, 0, 22, 0, 0},        {false, 0, 23, 0, 0},
        {false, 0, 26, 0, 1},         {false, 0, 27, 0, 1},        {false, 1, 22, 0, 1},
        {false, 1, 23, 0, 1},         {false, 1, 26, 0, 0},        {false, 1, 27, 0, 0},
        {false, 0, 0, 0x10000, 0},    {false, 0, 0, 0x8000, 1},    {false, 1, 0, 0x10000, 1},
        {false, 1, 0, 0x100000, 1},   {false, 0, 0, 0x0F, 1},      {false, 1, 0, 1, 1},
        {false, 0, 0, 1, 1},
        {true, 0, 0, 0, 0},           {true, 1, 0, 0, 0},          {true, 0, 22, 0, 0},
        {true, 1, 22, 0, 0},          {true, 1, 23, 0, 0},         {true, 0, 26, 0, 1},
        {true, 1, 27, 0, 1},          {true, 0, 0, 0x0F, 0},       {true, 1, 0, 0x0F, 0},  // shown as 0
        {true, 0, 0, 0x10, 1},        {true, 0, 0, 0x10000, 0},    {true, 1, 0, 0x10000, 1},
    };
    for (const auto& c : cases) {
        setup.status_shadow_mode = c.shadow_mode;
        Begin();
        Pacing.flags = c.flags;
        chip::set_fifo_level(c.level, 0);
        if (c.busy_unit) chip::set_unit_busy(c.busy_unit, true);
        EXPECT_EQ(IsEngineBusy(sd), c.busy) << "shadow " << c.shadow_mode << " flags " << c.flags << " unit "
                                            << c.busy_unit << std::hex << " level " << c.level;
        EXPECT_EQ(tags_written(), c.shadow_mode ? 2u : 0u);
    }
}

TEST_F(StatusSources, EngineIdleTestWaitsForTheShadowToShowItsTag) {
    Begin();
    freeze_shadow(5);  // the engine reaches the tag at the first poll; the shadow shows it five polls later
    const std::uint64_t polls = chip::status_polls();
    EXPECT_EQ(IsEngineBusy(sd), 0u);
    EXPECT_GE(chip::status_polls() - polls, 7u);  // six reads of the tag word, one of the status word
    EXPECT_EQ(reads_of(kTagRegister), 0u);
    EXPECT_EQ(reads_of(kStatusRegister), 0u);
}

TEST_F(StatusSources, EventTagsComeFromTheShadowsTagWordInEitherMode) {
    // The tag register has reached 7 (chunk 3 in its high half); the lagging shadow still shows 5.
    for (bool shadow_mode : {true, false}) {
        setup.status_shadow_mode = shadow_mode;
        Begin();
        chip::set_engine_position(5, 3);
        freeze_shadow(1000);
        chip::set_engine_position(7, 3);
        // Tag 6 against the shadow's 5: d = -1, pending; against the register's 7 it would be done.
        EXPECT_TRUE(EventTagPending(6, nullptr)) << "shadow mode " << shadow_mode;
        EXPECT_FALSE(EventTagPending(4, nullptr)) << "shadow mode " << shadow_mode;
        EXPECT_EQ(GetEventTag(), 5);
        EXPECT_EQ(reads_of(kTagRegister), 0u);
        // With MCZqUSEMMIO the motion-compensation tag comes from the tag register, low 16 bits.
        sdd::DriverOptions.set_bits(sd, opt::MCZqUSEMMIO);
        EXPECT_EQ(GetEventTag(), 7);
        EXPECT_EQ(reads_of(kTagRegister), 1u);
        EXPECT_TRUE(EventTagPending(6, nullptr));  // the option does not change EventTagPending
    }
}

TEST_F(StatusSources, ResetWaitsUntilTheShadowShowsTheEngineLeftTheChunk) {
    // The register says the engine left chunk 0 already and is idle; the shadow shows it busy in
    // chunk 0 until ten polls later.
    setup.command_buffer_bytes = 3 * kChunkBytes;
    Begin();
    cbs::CurrentChunk.put(cb(), chunk_address(2));
    chip::set_engine_position(0, 0);
    chip::set_unit_busy(27, true);
    freeze_shadow(10);
    chip::set_unit_busy(27, false);
    chip::set_engine_position(0, 1);
    const std::uint64_t polls = chip::status_polls();
    CmdBufReset(sd);
    EXPECT_EQ(cbs::CurrentChunk.get(cb()), chunk_address(0));
    EXPECT_GE(chip::status_polls() - polls, 11u);
    EXPECT_EQ(reads_of(kTagRegister), 0u);
}

TEST_F(StatusSources, MotionCompensationFifoWaitChoosesItsSourceByItsOwnSwitch) {
    // The shadow is frozen at a full FIFO while the register shows it empty. Without MCZqUSEMMIO
    // the shadow is the source even in register mode: it finds the FIFO at the threshold and
    // tags the stream; with MCZqUSEMMIO the register answers at once, and in shadow mode too.
    const struct {
        bool shadow_mode, mmio;
        std::size_t tags, register_reads;
    } cases[] = {{false, false, 1, 0}, {true, false, 1, 0}, {false, true, 0, 1}, {true, true, 0, 1}};
    for (const auto& c : cases) {
        setup.status_shadow_mode = c.shadow_mode;
        Begin();
        if (c.mmio) sdd::DriverOptions.set_bits(sd, opt::MCZqUSEMMIO);
        chip::set_fifo_level(0x2000, 0);
        freeze_shadow(20);
        chip::set_fifo_level(0, 1);
        chip::clear_access_log();
        WaitForFifoSpace(16);
        EXPECT_EQ(tags_written(), c.tags) << "shadow mode " << c.shadow_mode << " MMIO " << c.mmio;
        EXPECT_EQ(reads_of(kStatusRegister), c.register_reads) << "shadow mode " << c.shadow_mode << " MMIO " << c.mmio;
    }
}
