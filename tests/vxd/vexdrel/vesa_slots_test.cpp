// The VESA slots and the bank and VGA slots around a VM's hi-res save and restore: what the VDD
// passes in the slot's registers decides, not what the VM's client registers hold.
#include "tests/vxd/vexdrel/mode_fixture.h"
#include "vxd/vexdrel/handlers.h"

namespace {

constexpr ChipIdentity kChip890400{0xE1, 0x89, 0x04, 0x00};

std::vector<std::uint16_t> int10_in(VMHANDLE vm, std::size_t from) {
    std::vector<std::uint16_t> ax;
    for (std::size_t i = from; i < vmm::executed_ints().size(); ++i) {
        const vmm::ExecutedInt& e = vmm::executed_ints()[i];
        if (e.number == 0x10 && e.vm == vm) ax.push_back(static_cast<std::uint16_t>(e.regs.Client_EAX));
    }
    return ax;
}

TEST_F(ModeTest, VesaSupportSetsMode13hBeforeAVbeModeSetOfADosVm) {
    BootAndRegister(kVgaPathChip);
    const VMHANDLE dos = vmm::create_vm();
    vmm::set_current_vm(dos);
    struct Case {
        VMHANDLE vm;
        std::uint16_t slot_ax, client_ax;
        std::vector<std::uint16_t> ints;
    };
    const Case cases[] = {
        {dos, 0x4F02, 0x0003, {0x0013}},
        {dos, 0x0003, 0x4F02, {}},
        {dos, 0x4F01, 0x4F01, {}},
        {Get_Sys_VM_Handle(), 0x4F02, 0x4F02, {}},
    };
    for (const Case& c : cases) {
        vmm::set_current_vm(c.vm);
        vmm::client_regs(c.vm).Client_EAX = c.client_ax;
        const std::size_t before = vmm::executed_ints().size();
        VxdRegs r;
        r.EAX = c.slot_ax;
        r = Slot(VESA_SUPPORT, c.vm, r);
        EXPECT_EQ(int10_in(c.vm, before), c.ints) << std::hex << c.slot_ax;
        EXPECT_EQ(r.EFLAGS & 1, 0u);  // the VDD goes on
    }
    vmm::set_current_vm(Get_Sys_VM_Handle());
}

TEST_F(ModeTest, VesaPostProcessingKeepsTheDosVmsRegistersAndSr1b) {
    set_crtc(0x6C, 0x01);
    BootAndRegister(kChip890400);
    const VMHANDLE dos = vmm::create_vm();
    vmm::set_current_vm(dos);
    Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
    auto post = [&](std::uint16_t slot_ax, std::uint16_t client_ax) {
        vmm::client_regs(dos).Client_EAX = client_ax;
        VxdRegs r;
        r.EAX = slot_ax;
        Slot(VESA_CALL_POST_PROCESSING, dos, r);
    };
    set_seq(0x08, 0x06);
    set_seq(0x1B, 0x5A);
    post(0x4F08, 0x0000);  // SR1B kept
    set_seq(0x1B, 0x00);
    set_crtc(0x40, 0x09);
    set_crtc(0x58, 0x13);
    post(0x0000, 0x4F02);  // the client's AX is not the function: nothing
    EXPECT_EQ(Area(dos)[vm_area::Cr40], 0x00);
    EXPECT_EQ(seq(0x1B), 0x00);
    post(0x4F02, 0x4F08);
    EXPECT_EQ(Area(dos)[vm_area::Cr40], 0x09);
    EXPECT_EQ(Area(dos)[vm_area::Cr58], 0x13);
    EXPECT_EQ(Area(dos)[vm_area::MiscOutput], chip::vga_misc_output());
    EXPECT_EQ(seq(0x1B), 0x5A);
    // 4F00h from the system VM unlocks the extended registers again.
    vmm::set_current_vm(Get_Sys_VM_Handle());
    set_crtc(0x38, 0x00);
    set_crtc(0x39, 0x00);
    VxdRegs r;
    r.EAX = 0x4F00;
    Slot(VESA_CALL_POST_PROCESSING, Get_Sys_VM_Handle(), r);
    EXPECT_EQ(crtc(0x38), 0x48);
    EXPECT_EQ(crtc(0x39), 0xA5);
}

// On 0x890400 a DOS VM's VBE mode set writes SR1B back only once a 4F08h has saved it.
TEST_F(ModeTest, AVbeModeSetBeforeAny4F08hLeavesSr1bAlone) {
    set_crtc(0x6C, 0x01);
    BootAndRegister(kChip890400);
    const VMHANDLE dos = vmm::create_vm();
    vmm::set_current_vm(dos);
    Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
    set_seq(0x08, 0x06);
    set_seq(0x1B, 0x5A);
    VxdRegs r;
    r.EAX = 0x4F02;
    Slot(VESA_CALL_POST_PROCESSING, dos, r);
    EXPECT_EQ(seq(0x1B), 0x5A);
    r.EAX = 0x4F08;
    Slot(VESA_CALL_POST_PROCESSING, dos, r);
    set_seq(0x1B, 0x00);
    r.EAX = 0x4F02;
    Slot(VESA_CALL_POST_PROCESSING, dos, r);
    EXPECT_EQ(seq(0x1B), 0x5A);
    vmm::set_current_vm(Get_Sys_VM_Handle());
}

TEST_F(ModeTest, LatchBankAndHiresSaveRestoreGiveTheRegistersBack) {
    BootAndRegister(kVgaPathChip);
    const VMHANDLE dos = vmm::create_vm();
    Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
    set_crtc(0x31, 0x8C);
    set_crtc(0x6A, 0x05);
    Slot(SET_LATCH_BANK, dos);
    EXPECT_EQ(crtc(0x31), 0x8D);  // bit 0 set
    EXPECT_EQ(crtc(0x6A), ModeState.BankValue);
    Slot(RESET_LATCH_BANK, dos);
    EXPECT_EQ(crtc(0x31), 0x8C);
    EXPECT_EQ(crtc(0x6A), 0x05);

    // Slot 39 sets the registers for a hi-res save; slot 40 writes back what it found.
    const std::uint8_t values[][2] = {{0x31, 0x8C}, {0x35, 0x21}, {0x51, 0x04}, {0x40, 0x31}, {0x59, 0x12}, {0x5A, 0x34}, {0x58, 0x07}};
    for (const auto& v : values) set_crtc(v[0], v[1]);
    EXPECT_EQ(Slot(PRE_HIRES_SAVE_RESTORE, dos).EFLAGS & 1, 1u);
    EXPECT_EQ(crtc(0x31), 0x8D);
    EXPECT_EQ(crtc(0x40), 0x38);  // (0x31 & 0xFE) | 8
    EXPECT_EQ(crtc(0x59), 0x00);
    EXPECT_EQ(crtc(0x5A), 0x0A);
    EXPECT_EQ(crtc(0x58), 0x14);  // (0x07 & 0xFC) | 0x10
    EXPECT_EQ(Slot(POST_HIRES_SAVE_RESTORE, dos).EFLAGS & 1, 1u);
    for (const auto& v : values) EXPECT_EQ(crtc(v[0]), v[1]) << std::hex << int(v[0]);
}

TEST_F(ModeTest, TurnVgaOffAndOn) {
    BootAndRegister(kClass4Chip);
    const std::uint8_t misc = chip::vga_misc_output();
    Slot(TURN_VGA_OFF, Get_Sys_VM_Handle());
    EXPECT_EQ(chip::vga_misc_output(), misc & 0xFD);
    Slot(TURN_VGA_ON, Get_Sys_VM_Handle());
    EXPECT_EQ(chip::vga_misc_output(), misc | 0x02);
}

}  // namespace
