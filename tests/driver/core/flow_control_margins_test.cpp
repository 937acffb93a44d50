// The margins of the command-FIFO waits: where each wait starts and where it stops.
//
// The display driver stand-in gives both FIFO sizes as 0x2000, so the threshold is
// T = (0x2000 >> 1) + (0x2000 >> 1) = 0x2000. A level set with a drain of 1 falls by one per
// status read, so a wait that starts above its boundary stops at the first level below it.
#include "driver/core/driver_options.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

constexpr std::uint32_t T = 0x2000;

class FlowControl : public DriverFixture {
protected:
    void Begin() {
        ASSERT_NE(Start(), 0u);
        ASSERT_EQ(FifoThreshold, T);
        chip::clear_commands();
        chip::clear_access_log();
    }
    // Reads of the status register (register-block offset 0x48C60).
    std::size_t status_register_reads() {
        std::size_t n = 0;
        for (const chip::Access& a : chip::access_log())
            n += a.kind == chip::AccessKind::MmioRead && a.address == 0x48C60 ? 1 : 0;
        return n;
    }
    std::size_t tags_sent() { return commands_of(chip::CmdKind::EventTag).size(); }
};

}  // namespace

TEST_F(FlowControl, RegisterModeWaitsWhileTheCachedLevelPlusTheWordsReachesTheThreshold) {
    setup.status_shadow_mode = false;
    const std::uint32_t n = 4;
    // One below the boundary: the cached level is trusted and nothing is read.
    Begin();
    sdd::FifoLevel.put(sd, T - n - 1);
    chip::set_fifo_level(T + 8, 0);
    FlowControlWait(sd, n);
    EXPECT_EQ(status_register_reads(), 0u);
    EXPECT_EQ(sdd::FifoLevel.get(sd), T - n - 1);
    // At the boundary: the status is read until level + n is below the threshold.
    Begin();
    sdd::FifoLevel.put(sd, T - n);
    chip::set_fifo_level(T + 8, 1);
    FlowControlWait(sd, n);
    EXPECT_GT(status_register_reads(), 1u);
    EXPECT_EQ(sdd::FifoLevel.get(sd), T - n - 1);
    EXPECT_EQ(chip::fifo_level(), T - n - 1);
    EXPECT_TRUE(chip::port_words().empty());
}

TEST_F(FlowControl, StatusShadowModeWaitsWhileTheMaskedLevelReachesTheThreshold) {
    // Below: level T - 1 reads as T - 16 (bits 0-3 are not part of the level); nothing is sent,
    // and the word count plays no part in this mode.
    Begin();
    chip::set_fifo_level(T - 1, 0);
    FlowControlWait(sd, 1000);
    EXPECT_EQ(tags_sent(), 0u);
    EXPECT_EQ(chip::fifo_level(), T - 1);
    // At the threshold: one tag, then the wait ends at the first level whose masked value is
    // below T, that is T - 1.
    Begin();
    chip::set_fifo_level(T + 15, 1);
    FlowControlWait(sd, 4);
    EXPECT_EQ(tags_sent(), 1u);
    EXPECT_EQ(chip::fifo_level(), T - 1);
}

TEST_F(FlowControl, MotionCompensationWaitThroughRegistersKeepsThirtyWordsSpare) {
    // MCZqUSEMMIO: wait while (status AND 0x1FFFFF) + n + 30 >= T.
    const std::uint32_t n = 16;
    Begin();
    sdd::DriverOptions.set_bits(sd, opt::MCZqUSEMMIO);
    chip::set_fifo_level(T - n - 31, 0);
    WaitForFifoSpace(n);
    EXPECT_EQ(status_register_reads(), 1u);
    Begin();
    sdd::DriverOptions.set_bits(sd, opt::MCZqUSEMMIO);
    chip::set_fifo_level(T + 8, 1);
    WaitForFifoSpace(n);
    EXPECT_EQ(chip::fifo_level(), T - n - 31);
    EXPECT_TRUE(chip::port_words().empty());
}

TEST_F(FlowControl, MotionCompensationWaitThroughTheShadowKeepsTenWordsSpare) {
    // Without MCZqUSEMMIO: a tag when the masked level reaches T, then wait while
    // (word 0 AND 0x1FFFF0) + n + 10 >= T. At T - 1 the masked level is T - 16: n = 5 stays
    // below the threshold (T - 1), n = 6 reaches it (T) and waits for the next step of 16.
    const struct {
        std::uint32_t level, drain, n;
        std::size_t tags;
        std::uint32_t stops_at;
    } cases[] = {
        {T - 1, 0, 5, 0, T - 1},       // T - 16 + 5 + 10 = T - 1: no wait
        {T - 1, 1, 6, 0, T - 17},      // T - 16 + 6 + 10 = T: waits until the level reads T - 32
        {T + 16, 1, 5, 1, T - 1},      // at the threshold: a tag, then down to T - 16
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.level << " n " << std::dec << c.n);
        Begin();
        chip::set_fifo_level(c.level, c.drain);
        WaitForFifoSpace(c.n);
        EXPECT_EQ(tags_sent(), c.tags);
        EXPECT_EQ(chip::fifo_level(), c.stops_at);
    }
}

TEST_F(FlowControl, MotionCompensationWaitWithoutAStatusShadowReadsTheStatusRegister) {
    // No shadow to read: the level comes from the status register, with the register margin.
    setup.has_status_shadow = false;
    const std::uint32_t n = 16;
    Begin();
    chip::set_fifo_level(T - n - 31, 0);
    WaitForFifoSpace(n);
    EXPECT_EQ(status_register_reads(), 1u);
    Begin();
    chip::set_fifo_level(T + 8, 1);
    WaitForFifoSpace(n);
    EXPECT_GT(status_register_reads(), 1u);
    EXPECT_EQ(chip::fifo_level(), T - n - 31);
    EXPECT_EQ(tags_sent(), 0u);  // a tag would only move a shadow that is not there
}

// A wait for more words than an empty FIFO leaves below the threshold (T - 1 with the margin of
// its kind) waits for the FIFO to empty instead of for ever. Each kind is taken on both sides of
// that boundary, and at a threshold of 16 (FIFO sizes 16 and 16), where even the overlay flip's
// 20 words and the motion-compensation margins are too many. The FIFO starts at 40 words and
// drains one word per status read; a wait that never ends runs out of the poll budget.
TEST_F(FlowControl, AWaitForMoreWordsThanTheThresholdCanFreeWaitsForAnEmptyFifo) {
    enum Kind { Flow, McRegister, McShadow };
    const struct {
        Kind kind;
        std::uint32_t fifo_size, n;
        std::uint32_t stops_at;
    } cases[] = {
        {Flow, 0x2000, T - 1, 0},           // level + n < T first at level 0
        {Flow, 0x2000, T, 0},               // never below T: waits for an empty FIFO
        {Flow, 16, 20, 0},                  // the overlay flip's 20 words, T = 16
        {McRegister, 0x2000, T - 31, 0},    // level + n + 30 < T first at level 0
        {McRegister, 0x2000, T - 30, 0},
        {McRegister, 16, 0, 0},             // 30 spare words alone pass T = 16
        {McShadow, 0x2000, T - 11, 15},     // masked level + n + 10 < T first at masked level 0
        {McShadow, 0x2000, T - 10, 15},
        {McShadow, 16, 6, 15},              // 6 + 10 = T = 16
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " size " << std::hex << c.fifo_size << " n " << c.n);
        setup.fifo_size1 = setup.fifo_size2 = c.fifo_size;
        setup.status_shadow_mode = c.kind != Flow;
        ASSERT_NE(Start(), 0u);
        ASSERT_EQ(FifoThreshold, c.fifo_size);
        if (c.kind == McRegister) sdd::DriverOptions.set_bits(sd, opt::MCZqUSEMMIO);
        chip::set_fifo_level(40, 1);
        sdd::FifoLevel.put(sd, 40);
        win32::poll_set_budget(10000);
        if (c.kind == Flow) {
            FlowControlWait(sd, c.n);
            EXPECT_EQ(sdd::FifoLevel.get(sd), 0u);
        } else {
            WaitForFifoSpace(c.n);
        }
        EXPECT_EQ(chip::fifo_level(), c.stops_at);
    }
}
