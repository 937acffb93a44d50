// Chip identification at Device_Init: the identification table, the class rules and the CR30
// write test.
#include "tests/vxd/vexdrel/vexdrel_fixture.h"

namespace {

// A row sets the chip's identity registers, CR6C, CR6D and CR36, and says whether Device_Init
// accepts the chip. The remaining fields are checked only on accepted rows, so refused rows leave
// them at their zero defaults.
struct IdCase {
    const char* what;
    ChipIdentity id;
    std::uint8_t cr6c, cr6d, cr36;
    bool accepted;
    std::uint32_t chip_id = 0;
    std::uint8_t revision = 0, chip_class = 0, flags = 0;
    std::uint32_t engine_status = 0, streams_fifo = 0, access_flags = 0;
    std::uint8_t new_bank = 0;
};

// Some rows show what the rules derive. 0x881142 reports id 0x881140 with revision 0x42. CR36 0x8D
// instead of 0x8E moves the engine status port from 0x8118 to 0x9AE8. 0x890400 is accepted only
// with CR6C 1 and CR6D 1. The early chips take the id from CR30's high nibble and the revision
// from its low nibble, so 0x93 gives 0x90, revision 3.
const IdCase kCases[] = {
    {"0x881140", {0xE1, 0x88, 0x11, 0x40}, 0, 0, 0x8E, true, 0x881140, 0x40, 2, 0x01, 0x8118, 0x81EC, 3, 0xFF},
    {"0x881140 engine port", {0xE1, 0x88, 0x11, 0x40}, 0, 0, 0x8D, true, 0x881140, 0x40, 2, 0x01, 0x9AE8, 0x81EC, 3, 0xFF},
    {"0x881100: no block", {0xE1, 0x88, 0x11, 0x00}, 0, 0, 0x8E, true, 0x881100, 0x00, 0, 0, 0x9AE8, 0, 1, 0xFF},
    {"0x881142 low byte", {0xE1, 0x88, 0x11, 0x42}, 0, 0, 0x8E, true, 0x881140, 0x42, 2, 0x01, 0x8118, 0x81EC, 3, 0xFF},
    {"0x88B000", {0xE1, 0x88, 0xB0, 0x03}, 0, 0, 0x8E, true, 0x88B000, 0x03, 0, 0, 0x8118, 0, 3, 0xFF},
    {"0x881500 two units", {0xE1, 0x88, 0x15, 0x00}, 0, 0, 0x8E, true, 0x881500, 0, 3, 0x01, 0x8118, 0x81EC, 3, 0xFF},
    {"0x890100", {0xE1, 0x89, 0x01, 0x00}, 0, 0, 0x8E, true, 0x890100, 0, 2, 0x01, 0x8118, 0x81EC, 3, 0xFF},
    {"0x890400 CR6D 1", {0xE1, 0x89, 0x04, 0x00}, 1, 1, 0x8E, true, 0x890400, 0, 0x0A, 0x01, 0x8118, 0x81EC, 3, 0xFF},
    {"0x890400 CR6C clear", {0xE1, 0x89, 0x04, 0x00}, 0, 0, 0x8E, false},
    {"0x890400 CR6D 2", {0xE1, 0x89, 0x04, 0x00}, 1, 2, 0x8E, false},
    {"0x8C0300", {0xE1, 0x8C, 0x03, 0x00}, 0, 0, 0x8E, true, 0x8C0300, 0, 5, 0x05, 0x8504, 0x8200, 3, 0xFF},
    {"0x8A2200", {0xE1, 0x8A, 0x22, 0x01}, 0, 0, 0x8E, true, 0x8A2200, 1, 4, 0x05, 0x8504, 0x8200, 3, 0xFF},
    {"0x8A0500 CR6D 1 by CR2D", {0x00, 0x8A, 0x05, 0x00}, 1, 1, 0x8E, true, 0x8A0500, 0, 0x0C, 0x05, 0x8504, 0x8200, 3, 0xFF},
    {"0x563100", {0xE1, 0x56, 0x31, 0x00}, 0, 0, 0x8E, true, 0x563100, 0, 4, 0x05, 0x8504, 0x8200, 3, 0xFF},
    {"unknown extended", {0xE1, 0x88, 0x77, 0x00}, 0, 0, 0x8E, false},
    {"early 0x90", {0x93, 0x00, 0x00, 0x00}, 0, 0, 0x8E, true, 0x90, 3, 0, 0, 0x9AE8, 0, 0, 0x00},
    {"early 0xC0", {0xC1, 0x00, 0x00, 0x00}, 0, 0, 0x8E, true, 0xC0, 1, 0, 0, 0x9AE8, 0, 0, 0xFF},
    {"early 0x70", {0x70, 0x00, 0x00, 0x00}, 0, 0, 0x8E, false},
};

TEST_F(VexdrelTest, IdentificationTable) {
    for (const IdCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Chip, VMM and driver state are all reset, so no row inherits registers or Device fields
        // from the one before.
        chip::reset();
        vmm::reset();
        DisplayMiniResetState();
        use_chip(c.id);
        set_crtc(0x6C, c.cr6c);
        set_crtc(0x6D, c.cr6d);
        set_crtc(0x36, c.cr36);
        ASSERT_EQ(boot(), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(Device.ChipId, c.chip_id);
        EXPECT_EQ(Device.ChipRevision, c.revision);
        EXPECT_EQ(Device.ChipClass, c.chip_class);
        EXPECT_EQ(Device.ChipFlags, c.flags);
        EXPECT_EQ(Device.EngineStatusRegister, c.engine_status);
        EXPECT_EQ(Device.StreamsFifoRegister, c.streams_fifo);
        EXPECT_EQ(Device.RegisterAccessFlags, c.access_flags);
        EXPECT_EQ(Device.NewBankRegister, c.new_bank);
        // Derived from flags bit 0: flags 0x05 or 0x01 give 0x0C, and flags 0 gives 0.
        EXPECT_EQ(Device.StreamsModeBits, (c.flags & 1) ? 0x0C : 0x00);
    }
}

TEST_F(VexdrelTest, DeviceInitAnswersChipIdInEax) {
    // With the fixture's default chip, Device_Init answers the identified chip id, 0x8A2200, in
    // EAX with carry clear, and records the system VM.
    const VxdRegs r = vmm::send_control(&ZqMINI_DDB, Device_Init, Get_Sys_VM_Handle());
    EXPECT_FALSE(carry(r));
    EXPECT_EQ(r.EAX, 0x8A2200u);
    EXPECT_EQ(Device.SystemVm, Get_Sys_VM_Handle());
}

TEST_F(VexdrelTest, WritableCr30IsNotOurChip) {
    // When CR30 accepts writes, the identification treats the chip as foreign and the load is
    // refused.
    chip::vga_set_read_only(chip::VgaFile::Crtc, 0x30, false);
    EXPECT_FALSE(boot());
}

TEST_F(VexdrelTest, MemoryClockWorkaroundAndScratchRegisters) {
    // On 0x890100 the workaround flag follows CR6F bit 0 and CR36 bits 2-3. The scratch pairs are
    // CR52 and CR41.
    use_chip({0xE1, 0x89, 0x01, 0x00});
    set_crtc(0x6F, 0x01);
    set_crtc(0x36, 0x04);  // bits 2-3 = 01b
    set_crtc(0x52, 0x11);
    set_crtc(0x41, 0x22);
    ASSERT_TRUE(boot());
    EXPECT_EQ(Device.MemoryClockWorkaround, 1);
    EXPECT_EQ(Device.BiosScratchIndex1, 0x52);
    EXPECT_EQ(Device.BiosScratchValue1, 0x11);
    EXPECT_EQ(Device.BiosScratchIndex2, 0x41);
    EXPECT_EQ(Device.BiosScratchValue2, 0x22);

    vmm::reset();
    DisplayMiniResetState();
    // On 0x88B000, with CR6F and CR36 left as reset, the workaround stays off. Its second scratch
    // register is CR5B instead of CR41.
    use_chip({0xE1, 0x88, 0xB0, 0x00});
    set_crtc(0x5B, 0x33);
    ASSERT_TRUE(boot());
    EXPECT_EQ(Device.MemoryClockWorkaround, 0);
    EXPECT_EQ(Device.BiosScratchIndex2, 0x5B);
    EXPECT_EQ(Device.BiosScratchValue2, 0x33);
}

TEST_F(VexdrelTest, CriticalInitUnlocksAndKeepsTheIndex) {
    // CRTC index 0x13 is selected first, so the test can check that Sys_Critical_Init writes the
    // unlock values into CR38 and CR39 and restores the index.
    _outp(0x3D4, 0x13);
    const VxdRegs r = vmm::send_control(&ZqMINI_DDB, Sys_Critical_Init, Get_Sys_VM_Handle());
    EXPECT_FALSE(carry(r));
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x38), 0x48);
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x39), 0xA5);
    EXPECT_EQ(_inp(0x3D4), 0x13);
}

TEST_F(VexdrelTest, DeviceInitLeavesTheIndexRegistersAsFound) {
    // Both the CRTC and the sequencer index are set beforehand. Device_Init on 0x890400 must
    // restore each one after its own reads.
    chip::vga_set_reg(chip::VgaFile::Sequencer, 0x04, 0x06);
    use_chip({0xE1, 0x89, 0x04, 0x00});  // 0x890400 also reads the sequencer
    set_crtc(0x6C, 0x01);
    _outp(0x3D4, 0x13);
    _outp(0x3C4, 0x02);
    ASSERT_TRUE(boot());
    EXPECT_EQ(_inp(0x3D4), 0x13);
    EXPECT_EQ(_inp(0x3C4), 0x02);
}

TEST_F(VexdrelTest, UnlistedMessagesReturnCarryClear) {
    for (std::uint32_t message : {0x02u, 0x06u, 0x24u, 0x40u}) {
        VxdRegs in;
        // Carry is set on entry, so the test shows that the control procedure clears it for
        // messages it does not handle.
        in.EFLAGS = CF_MASK;
        EXPECT_FALSE(carry(vmm::send_control(&ZqMINI_DDB, message, Get_Sys_VM_Handle(), in))) << message;
    }
}

}  // namespace
