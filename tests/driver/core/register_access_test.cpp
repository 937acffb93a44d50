/*
 * Checks the chip register helpers against the simulated chip: indexed CRTC and sequencer access,
 * guarded memory-mapped reads and writes, the video-port control registers, the video-port GUID
 * table and the memory-clock PLL words. The fixture starts the display record without DriverInit,
 * unlocks the extended registers, leaves the index ports pointing at other registers and then
 * clears the access log. Tests then judge the helpers both by final register values and by the
 * ordered list of port and MMIO accesses in that log.
 */
#include "driver/core/register_access.h"
#include "platform/chip/vga.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

using chip::VgaFile;

class Registers : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        display16::start(setup);
        sd = display16::record();
        CommandPort = sdd::CommandPort.get(sd);  // as DriverInit, which these tests skip, chooses it
        // Extended CRTC registers open for writing, as the display driver leaves them.
        chip::vga_set_reg(VgaFile::Crtc, 0x38, 0x48);
        chip::vga_set_reg(VgaFile::Crtc, 0x39, 0xA5);
        chip::vga_set_reg(VgaFile::Sequencer, 0x08, 0x06);
        _outp(0x3D4, 0x11);  // the CRTC index as someone else left it
        _outp(0x3C4, 0x02);
        chip::vga_set_reg(VgaFile::Crtc, 0x11, 0x0E);
        // Clearing here makes each test see only the accesses its own calls make.
        chip::clear_access_log();
    }
    // Keeps only MMIO writes, in the order they happened.
    std::vector<chip::Access> mmio_writes() {
        std::vector<chip::Access> out;
        for (const chip::Access& a : chip::access_log())
            if (a.kind == chip::AccessKind::MmioWrite) out.push_back(a);
        return out;
    }
};

}  // namespace

TEST_F(Registers, IndexedAccessLeavesTheIndexRegistersAsFound) {
    chip::vga_set_reg(VgaFile::Crtc, 0x67, 0xF0);
    // 0xF0 with the mask 0x30 cleared is 0xC0, and 0x05 ORed in gives 0xC5: the third argument is
    // cleared, the fourth set.
    ModifyCrtcReg(sd, 0x67, 0x30, 0x05);
    EXPECT_EQ(chip::vga_reg(VgaFile::Crtc, 0x67), 0xC5);
    EXPECT_EQ(_inp(0x3D4), 0x11);

    chip::vga_set_reg(VgaFile::Sequencer, 0x15, 0x21);
    // The same rule on the sequencer: 0x21 less 0x01 is 0x20, plus 0x40 gives 0x60.
    ModifySeqReg(sd, 0x15, 0x01, 0x40);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x15), 0x60);
    EXPECT_EQ(_inp(0x3C4), 0x02);

    WriteCrtcReg(sd, 0x5A, 0x9C);
    EXPECT_EQ(chip::vga_reg(VgaFile::Crtc, 0x5A), 0x9C);
    // The last argument is ANDed with the read value: 0x9C & 0x0F = 0x0C.
    EXPECT_EQ(ReadCrtcReg(sd, 0x5A, 0x0F), 0x0C);
    EXPECT_EQ(_inp(0x3D4), 0x11);
    EXPECT_EQ(chip::vga_reg(VgaFile::Crtc, 0x11), 0x0E);  // the selected register's data put back
}

TEST_F(Registers, GuardedWritesNeedTheMemoryMappedRegistersEnabled) {
    chip::vga_set_reg(VgaFile::Crtc, 0x58, 0x00);
    // With CRTC 0x58 bit 4 clear, the guarded write is dropped without any MMIO access.
    EXPECT_FALSE(MmioUsable(sd));
    WriteMmio(sd, 0xFF30, 0x1234);
    EXPECT_TRUE(mmio_writes().empty());

    chip::vga_set_reg(VgaFile::Crtc, 0x58, 0x10);
    EXPECT_TRUE(MmioUsable(sd));
    chip::set_reg32(0x8FFC, 0xCAFE);
    chip::clear_access_log();
    WriteMmio(sd, 0xFF33, 0x1234);  // an unaligned offset writes the aligned word
    std::vector<chip::Access> mmio;
    for (const chip::Access& a : chip::access_log())
        if (a.kind == chip::AccessKind::MmioRead || a.kind == chip::AccessKind::MmioWrite) mmio.push_back(a);
    // The aligned write, then 0x8FFC read and its value written back, then a read of the written
    // word.
    ASSERT_EQ(mmio.size(), 4u);
    EXPECT_EQ(chip::describe(mmio[0]), "wr  0FF30 <- 00001234  video-port FF30");
    EXPECT_EQ(chip::describe(mmio[1]), "rd  08FFC -> 0000CAFE  write-back register");
    EXPECT_EQ(chip::describe(mmio[2]), "wr  08FFC <- 0000CAFE  write-back register");
    EXPECT_EQ(chip::describe(mmio[3]), "rd  0FF30 -> 00001234  video-port FF30");
    // Reads are aligned too, so 0xFF31 returns the word at 0xFF30.
    EXPECT_EQ(ReadMmio(sd, 0xFF31), 0x1234u);
}

TEST_F(Registers, VideoPortHelpers) {
    chip::set_reg32(0xFF00, 0x4011);
    DisableVideoPort(sd);
    // Disabling clears only bit 0 of the control register at 0xFF00.
    EXPECT_EQ(chip::reg32(0xFF00), 0x4010u);
    chip::clear_access_log();
    PulseVideoPortReset(sd);
    const auto writes = mmio_writes();
    std::vector<std::uint32_t> control;
    for (const auto& w : writes)
        if (w.address == 0xFF00) control.push_back(w.value);
    // The pulse writes control with bit 4 set and then with it cleared.
    EXPECT_EQ(control, (std::vector<std::uint32_t>{0x4010, 0x4000}));
    ResetVideoPortRegs(sd);
    EXPECT_EQ(chip::reg32(0xFF30), 0xFFFFFFFFu);
    EXPECT_EQ(chip::reg32(0xFF2C), 0xFFFFFFFFu);
    EXPECT_EQ(chip::reg32(0xFF00), 0x0000u);
    sdd::VideoPortFf30.put(sd, 0x77);
    // Loading copies the record's saved value to 0xFF30 and zeroes 0xFF2C.
    LoadVideoPortRegs(sd);
    EXPECT_EQ(chip::reg32(0xFF30), 0x77u);
    EXPECT_EQ(chip::reg32(0xFF2C), 0u);

    const struct {
        std::uint8_t kind, sub;
        std::uint32_t mode;
    } modes[] = {{0, 8, 9}, {7, 8, 5}, {7, 9, 5}, {7, 11, 5}, {7, 10, 3}};
    for (const auto& m : modes) {
        sd->bytes[0x3E4] = m.kind;  // video-port kind
        sd->bytes[0x3E3] = m.sub;   // its sub-kind
        SetVideoPortMode(sd);
        EXPECT_EQ(chip::reg32(0xFF00), m.mode);
    }
}

TEST_F(Registers, FindVideoPortTypeMatchesWholeGuids) {
    for (int i = 0; i < 12; ++i) EXPECT_EQ(FindVideoPortType(VideoPortConnectionType(i)), i);
    GUID other = *VideoPortConnectionType(9);
    // A difference in the last byte alone must make the lookup fail with -1.
    other.Data4[7] ^= 1;
    EXPECT_EQ(FindVideoPortType(&other), -1);
    EXPECT_EQ(VideoPortConnectionType(12), nullptr);
    EXPECT_EQ(VideoPortConnectionType(8)->Data1, 0xFCA326A0u);
}

TEST_F(Registers, SetMemoryClockSavesOnceAndWritesThePllWordsUnlocked) {
    GlobalDriverData = sd;  // WaitForEngineIdle's record
    chip::vga_set_reg(VgaFile::Sequencer, 0x10, 0x11);
    chip::vga_set_reg(VgaFile::Sequencer, 0x11, 0x22);
    chip::vga_set_reg(VgaFile::Sequencer, 0x32, 0x33);
    chip::vga_set_reg(VgaFile::Sequencer, 0x33, 0x44);
    chip::vga_set_reg(VgaFile::Sequencer, 0x15, 0x01);
    chip::vga_set_reg(VgaFile::Sequencer, 0x08, 0x00);
    // Each word is split low byte first: 0xA1B2 puts 0xB2 in SR10 and 0xA1 in SR11, and the old
    // pair is saved the same way, 0x11 and 0x22 as 0x2211.
    SetMemoryClock(0xA1B2, 0xC3D4);
    EXPECT_EQ(Pacing.saved_sr10_11, 0x2211u);
    EXPECT_EQ(Pacing.saved_sr32_33, 0x4433u);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x10), 0xB2);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x11), 0xA1);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x32), 0xD4);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x33), 0xC3);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x15), 0x01);  // bit 5 set, then cleared
    bool pulsed = false;
    // Only the log shows the pulse, the write of 0x21 (SR15's 0x01 plus bit 5), since the register
    // ends cleared.
    for (const chip::Access& a : chip::access_log())
        pulsed |= a.kind == chip::AccessKind::PortWrite && a.address == 0x3C5 && a.value == 0x21;
    EXPECT_TRUE(pulsed);
    EXPECT_EQ(chip::vga_reg(VgaFile::Sequencer, 0x08), 0x00);  // locked again
    // A second call with other values must leave both saved words alone.
    SetMemoryClock(0, 0);
    EXPECT_EQ(Pacing.saved_sr10_11, 0x2211u);  // saved on the first call only
}
