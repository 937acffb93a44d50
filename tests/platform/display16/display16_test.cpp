#include <gtest/gtest.h>

#include <cstring>

#include "driver/core/cmdbuf_state.h"
#include "platform/chip/chip_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control_memory.h"

namespace {
class Display16 : public testing::Test {
protected:
    void SetUp() override { win32::memory_reset(); }
    void TearDown() override { display16::stop(); }
};
}  // namespace

TEST_F(Display16, PublishesTheRecordAndPreparesEveryChunkHeader) {
    display16::start();
    EXPECT_EQ(MapSL(display16::record_16_16()), display16::record());
    CmdBufState* cb = display16::cmdbuf();
    EXPECT_EQ(cbs::LockByte.get(cb), display16::lock_byte());
    EXPECT_EQ(cbs::BufferSize.get(cb), 1u << 20);
    const auto* words = reinterpret_cast<const std::uint32_t*>(display16::command_buffer());
    for (std::uint32_t n : {0u, 1u, 127u}) {
        const std::uint32_t* h = words + n * 2048;
        EXPECT_EQ(h[0], chip::kChunkMark + n);
        EXPECT_EQ(h[1], CmdWait(0));
        EXPECT_EQ(h[5], display16::kCommandBufferDevice + n * 8192);
    }
    SharedDriverData* sd = display16::record();
    EXPECT_EQ(sdd::CommandPort.get(sd), chip::command_port());
    EXPECT_EQ(sdd::StatusShadow.get(sd), chip::status_shadow());
    EXPECT_TRUE(sdd::HardwareFlags.get(sd) & hwflag::StatusShadowMode);
}

TEST_F(Display16, AnswersItsEscapes) {
    display16::Setup s;
    s.registry_path = "System\\Display\\0001";
    display16::start(s);
    std::uint16_t ask[2] = {1, 0x30};
    EXPECT_EQ(display16::escape(display16::kDriverQueryEscape, 4, ask, 4, ask), 1);
    ask[1] = 0x31;
    EXPECT_EQ(display16::escape(display16::kDriverQueryEscape, 4, ask, 4, ask), 0);
    std::uint8_t buf[130] = {0x30, 0};
    EXPECT_EQ(display16::escape(display16::kDriverQueryEscape, 130, buf, 130, buf), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf + 2), "System\\Display\\0001");
    EXPECT_EQ(display16::escape(display16::kDriverQueryEscape, 130, buf, 64, buf), 0);  // output too small

    const std::uint32_t regs[6] = {0x96010051, 1, 0x96010052, 2, 0x96010050, 3};
    EXPECT_EQ(display16::escape(display16::kCaptureRegsEscape, 24, regs, 0, nullptr), 1);
    EXPECT_EQ(display16::escape(display16::kCaptureRegsEscape, 20, regs, 0, nullptr), 0);
    ASSERT_EQ(display16::capture_escapes().size(), 1u);
    EXPECT_EQ(display16::capture_escapes()[0][5], 3u);
}
