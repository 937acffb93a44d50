// The chip's VGA side as the system sees it through the port seam.
#include <gtest/gtest.h>

#include "platform/chip/access_log.h"
#include "platform/chip/vga.h"
#include "platform/win32/control.h"
#include "platform/win32/processor.h"

namespace {

using chip::VgaFile;

// Port-level fixture. Every access goes through _outp and _inp, so lock checks and logging apply.
class VgaPorts : public testing::Test {
protected:
    void SetUp() override { chip::reset(); }
    // Index first, then data; data ports act on whichever register the index port last selected.
    static void crtc_write(std::uint8_t index, std::uint8_t value) {
        _outp(0x3D4, index);
        _outp(0x3D5, value);
    }
    static std::uint8_t crtc_read(std::uint8_t index) {
        _outp(0x3D4, index);
        return _inp(0x3D5);
    }
};

TEST_F(VgaPorts, ExtendedCrtcLocks) {
    struct Case {
        std::uint8_t index;
        std::uint8_t cr38, cr39;
        bool lands;
    };
    // CR38 = 0x48 opens CR2D-CR3F and CR39 = 0xA5 opens CR40-CRFF for writes. CR2D stays read-only
    // even with both open, and CR13 is always writable.
    const Case cases[] = {
        {0x31, 0x00, 0x00, false}, {0x31, 0x48, 0x00, true},  {0x3F, 0x48, 0x00, true},
        {0x40, 0x48, 0x00, false}, {0x40, 0x48, 0xA5, true},  {0x6A, 0x00, 0xA5, true},
        {0x6A, 0x00, 0x12, false}, {0x2D, 0x48, 0xA5, false},  // identification: read-only
        {0x13, 0x00, 0x00, true},
    };
    for (const Case& c : cases) {
        chip::reset();
        crtc_write(0x38, c.cr38);
        crtc_write(0x39, c.cr39);
        const std::uint8_t before = chip::vga_reg(VgaFile::Crtc, c.index);
        // The XOR guarantees a different value, so any change means the write landed.
        crtc_write(c.index, static_cast<std::uint8_t>(before ^ 0x5A));
        EXPECT_EQ(chip::vga_reg(VgaFile::Crtc, c.index) != before, c.lands)
            << std::hex << "CR" << int(c.index) << " cr38=" << int(c.cr38) << " cr39=" << int(c.cr39);
    }
}

TEST_F(VgaPorts, ExtendedCrtcReadsAnswerZeroWhileLocked) {
    chip::vga_set_reg(VgaFile::Crtc, 0x6C, 0x01);
    chip::vga_set_reg(VgaFile::Crtc, 0x13, 0x50);
    struct Case {
        std::uint8_t index;
        std::uint8_t cr38, cr39;
        std::uint8_t reads;
    };
    // Locked reads answer 0 regardless of contents. For CR6C, CR39 values 0xA5 and 0xA0 open reads
    // but 0xA4 does not.
    const Case cases[] = {
        {0x30, 0x00, 0xA5, 0x00}, {0x30, 0x47, 0xA5, 0x00}, {0x30, 0x48, 0x00, 0xE1},  // CR38 gates CR2D-CR3F
        {0x2D, 0x00, 0x00, 0x00}, {0x2D, 0x48, 0x00, 0x8A}, {0x36, 0x48, 0x00, 0x8E},
        {0x6C, 0x48, 0x00, 0x00}, {0x6C, 0x48, 0xA4, 0x00}, {0x6C, 0x00, 0xA5, 0x01},  // CR39 gates CR40-CRFF
        {0x6C, 0x00, 0xA0, 0x01}, {0x38, 0x00, 0x00, 0x00}, {0x13, 0x00, 0x00, 0x50},  // CR38 itself, VGA: open
    };
    for (const Case& c : cases) {
        chip::vga_set_reg(VgaFile::Crtc, 0x38, c.cr38);
        chip::vga_set_reg(VgaFile::Crtc, 0x39, c.cr39);
        EXPECT_EQ(crtc_read(c.index), c.reads) << std::hex << "CR" << int(c.index) << " cr38=" << int(c.cr38)
                                               << " cr39=" << int(c.cr39);
    }
    // The log says which lock stopped an access.
    chip::vga_set_reg(VgaFile::Crtc, 0x38, 0);
    chip::clear_access_log();
    EXPECT_EQ(crtc_read(0x30), 0);
    crtc_write(0x31, 0x5A);
    // Each crtc_read or crtc_write is an index write plus a data access, so entries 1 and 3 are
    // the data accesses.
    ASSERT_EQ(chip::access_log().size(), 4u);
    EXPECT_EQ(chip::describe(chip::access_log()[1]), "in  3D5 -> 00  CR30 chip id (locked)");
    EXPECT_EQ(chip::describe(chip::access_log()[3]), "out 3D5 <- 5A  CR31 (locked)");
    chip::vga_set_reg(VgaFile::Crtc, 0x38, 0x48);
    chip::clear_access_log();
    crtc_write(0x30, 0x5A);
    // Once CR38 is open, the CR30 write is refused as read-only rather than locked.
    EXPECT_EQ(chip::describe(chip::access_log()[1]), "out 3D5 <- 5A  CR30 chip id (read-only)");
}

TEST_F(VgaPorts, SequencerAndTimingLocks) {
    _outp(0x3C4, 0x10);
    // SR10 is refused until SR8 holds 0x06; reads of SR11 work regardless.
    _outp(0x3C5, 0x77);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x10), 0);
    EXPECT_EQ(_inp(0x3C5), 0);  // reads are not locked
    chip::vga_set_reg(VgaFile::Sequencer, 0x11, 0x33);
    _outp(0x3C4, 0x11);
    EXPECT_EQ(_inp(0x3C5), 0x33);
    _outpw(0x3C4, 0x0608);  // index 8, data 6: unlock
    _outp(0x3C4, 0x10);
    _outp(0x3C5, 0x77);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x10), 0x77);

    // CR11 bit 7 protects CR0-CR7. Only bit 4 of CR7 still lands, so 0xFF stores as 0x10.
    crtc_write(0x11, 0x80);  // protect CR0-CR7
    crtc_write(0x00, 0x5F);
    crtc_write(0x07, 0xFF);
    EXPECT_EQ(chip::vga_reg(VgaFile::Crtc, 0x00), 0);
    EXPECT_EQ(chip::vga_reg(VgaFile::Crtc, 0x07), 0x10);  // only the line-compare bit
}

TEST_F(VgaPorts, IdentificationAndWriteTest) {
    // CR30 becomes 0xE1 and read-only. Writes are dropped until vga_set_read_only clears the flag.
    chip::vga_set_identity(0xE1, 0x88, 0x11, 0x40);
    crtc_write(0x38, 0x48);
    EXPECT_EQ(crtc_read(0x30), 0xE1);
    crtc_write(0x30, 0xE2);
    EXPECT_EQ(crtc_read(0x30), 0xE1);
    chip::vga_set_read_only(VgaFile::Crtc, 0x30, false);
    crtc_write(0x30, 0xE2);
    EXPECT_EQ(crtc_read(0x30), 0xE2);
}

TEST_F(VgaPorts, MiscOutputMovesCrtcPorts) {
    // 0x66 has bit 0 clear, so the CRTC answers at 3B4/3B5 and the 3D4/3D5 pair is ignored. 3CC
    // reads the value back.
    _outp(0x3C2, 0x66);  // monochrome addressing
    EXPECT_EQ(_inp(0x3CC), 0x66);
    _outp(0x3B4, 0x13);
    _outp(0x3B5, 0x50);
    EXPECT_EQ(chip::vga_reg(VgaFile::Crtc, 0x13), 0x50);
    _outp(0x3D4, 0x13);
    _outp(0x3D5, 0x22);  // not decoded in mono mode
    EXPECT_EQ(chip::vga_reg(VgaFile::Crtc, 0x13), 0x50);
}

TEST_F(VgaPorts, AttributeFlipFlopAndDac) {
    // Reading 3DA resets the flip-flop, so the next 3C0 write is an index and the one after it is
    // data.
    _inp(0x3DA);  // reset the flip-flop
    _outp(0x3C0, 0x10);
    _outp(0x3C0, 0x41);
    EXPECT_EQ(chip::vga_reg(VgaFile::Attribute, 0x10), 0x41);
    _outp(0x3C0, 0x11);  // index again after data
    EXPECT_EQ(_inp(0x3C1), 0);
    // Write index 5, then three components: component 2 is 3. A read index of 5 returns the first
    // component, 1.
    _outp(0x3C8, 5);
    for (std::uint8_t v : {1, 2, 3}) _outp(0x3C9, v);
    EXPECT_EQ(chip::vga_dac(5, 2), 3);
    _outp(0x3C7, 5);
    EXPECT_EQ(_inp(0x3C9), 1);
}

TEST_F(VgaPorts, RetraceComesWhilePolling) {
    int polls = 0;
    while ((_inp(0x3DA) & 0x08) == 0) ++polls;
    EXPECT_GT(polls, 0);
    EXPECT_TRUE(chip::vga_in_vertical_retrace());
    EXPECT_GE(chip::vga_scan_line(), 490u);
    while (_inp(0x3DA) & 0x08) {
    }
    EXPECT_FALSE(chip::vga_in_vertical_retrace());
}

TEST_F(VgaPorts, EveryAccessIsLoggedInOrder) {
    chip::clear_access_log();
    // Index 0x38 and data 0x48 in one store, so the later read of 3D5 returns CR38.
    _outpw(0x3D4, 0x4838);
    _outp(0x80, 0x12);
    (void)_inp(0x3D5);
    const auto& log = chip::access_log();
    ASSERT_EQ(log.size(), 3u);
    // Names come from the port and register tables; a word written to an index port names the
    // register it reaches.
    EXPECT_EQ(chip::describe(log[0]), "out 3D4 <- 4838  CR38 register lock");
    EXPECT_EQ(chip::describe(log[1]), "out 080 <- 12  POST code");
    EXPECT_EQ(chip::describe(log[2]), "in  3D5 -> 48  CR38 register lock");
    EXPECT_EQ(chip::vga_port80(), 0x12);
}

}  // namespace
