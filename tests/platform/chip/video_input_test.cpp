// The video input port's registers on the virtual clock: the field and line events of the
// interrupt status and their acknowledgement, the vertical sync bit, the capture address taken at
// the next field, the line counter.
#include <gtest/gtest.h>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/win32/control.h"

namespace {

class VideoInput : public testing::Test {
protected:
    void SetUp() override { chip::reset(); }
    static std::uint32_t Read(std::uint32_t offset) { return chip::mmio_read32(chip::register_block() + offset); }
    static void Write(std::uint32_t offset, std::uint32_t v) { chip::mmio_write32(chip::register_block() + offset, v); }
};

TEST_F(VideoInput, StatusEventsAndTheirAcknowledgement) {
    const chip::VideoInputTiming t;
    win32::clock_advance_us(t.field_us + 100);  // a field and many lines since the start
    std::uint32_t s = Read(0xFF08);
    EXPECT_EQ(s & 0x06u, 0x06u);
    EXPECT_NE(s & 0x80000000u, 0u) << "in the field's vertical sync";
    Write(0xFF08, 0x04 | 0x00070000);
    EXPECT_EQ(Read(0xFF08) & 0x00070006u, 0x00070002u) << "the field event acknowledged, the enables stored";
    win32::clock_advance_us(t.sync_us);
    EXPECT_EQ(Read(0xFF08) & 0x80000000u, 0u) << "past the sync";
    win32::clock_advance_us(t.field_us);
    EXPECT_NE(Read(0xFF08) & 0x04u, 0u) << "the next field";
    chip::set_video_input(false);
    Write(0xFF08, 0x06);
    win32::clock_advance_us(2 * t.field_us);
    EXPECT_EQ(Read(0xFF08) & 0x80000006u, 0u) << "no signal, no events";
}

TEST_F(VideoInput, CaptureAddressTakenAtTheNextField) {
    const chip::VideoInputTiming t;
    Write(0xFF0C, 0x1000);
    win32::clock_advance_us(t.field_us);
    EXPECT_EQ(Read(0xFF0C), 0x1000u);
    Write(0xFF0C, 0x2000);
    EXPECT_EQ(Read(0xFF0C), 0x1000u) << "not yet taken";
    EXPECT_FALSE(chip::video_capture_address_taken());
    win32::clock_advance_us(t.field_us);
    EXPECT_TRUE(chip::video_capture_address_taken());
    EXPECT_EQ(Read(0xFF0C), 0x2000u);
}

TEST_F(VideoInput, LineCounterMovesWithASignal) {
    const std::uint32_t first = Read(0xFF40);
    std::uint32_t now = first;
    for (int i = 0; i < 200 && now == first; ++i) now = Read(0xFF40);
    EXPECT_NE(now, first) << "a line every 64 us, a read every 1 us";
    chip::set_video_input(false);
    const std::uint32_t still = Read(0xFF40);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(Read(0xFF40), still);
}

}  // namespace
