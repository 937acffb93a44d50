// A full-screen DOS VM taking the screen from the desktop and giving it back: the notifications
// to the display driver, the streams processor's stop and restart, and a VM's registers saved and
// restored exactly.
#include "tests/vxd/vexdrel/mode_fixture.h"

namespace {

constexpr std::uint32_t kFifo = 0x8200;  // the streams FIFO register of class 4 chips

TEST_F(ModeTest, DesktopToDosVmAndBack) {
    BootAndRegister();
    const VMHANDLE sys = Get_Sys_VM_Handle();
    Slot(GET_VDD_BANK, sys);
    set_crtc(0x67, 0x0C);  // streams on
    chip::set_reg32(kFifo, 0x12345678);
    chip::set_reg32(0x8208, 0xAAAA5555);
    chip::set_reg32(0x820C, 0x0F0F0F0F);

    const VMHANDLE dos = vmm::create_vm();
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    vmm::send_control(&ZqMINI_DDB, VM_Init, dos);  // full screen
    // The desktop hands the screen over.
    Slot(PRE_HIRES_TO_VGA, sys);
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x26) & 1, 1u);
    EXPECT_EQ(rec::get<std::uint16_t>(display16::display_state() - 0x100, 0x200), 0);  // engine mode word reset
    EXPECT_EQ(ModeState.ModeFlags, kModeHiresToVga);
    EXPECT_EQ(crtc(0x67) & 0x0C, 0);  // streams stopped
    // FIFO value & 0xFFF78000, then & 0xFFFE0000 | 0xC000 on the class 4/5 layout.
    EXPECT_EQ(chip::reg32(kFifo), 0x1234C000u);
    EXPECT_EQ(Device.ChipFlags & kChipFlagStreamsSaved, kChipFlagStreamsSaved);
    Slot(POST_HIRES_TO_VGA, dos);
    EXPECT_EQ(ModeState.ModeFlags, 0);
    Slot(RESTORE_REGISTERS, dos);
    EXPECT_EQ(seq(0x01) & 0x20, 0);  // screen on

    // And takes it back.
    Slot(PRE_VGA_TO_HIRES, sys);
    EXPECT_EQ(ModeState.ModeFlags, kModeVgaToHires);
    EXPECT_EQ(chip::vga_misc_output() & 1, 1);
    chip::set_reg32(0x8208, 0);
    chip::set_reg32(0x820C, 0);
    Slot(POST_VGA_TO_HIRES, sys);
    EXPECT_EQ(crtc(0x67) & 0x0C, 0x0C);
    EXPECT_EQ(chip::reg32(kFifo), 0x12345678u);
    EXPECT_EQ(chip::reg32(0x8208), 0xAAAA5555u);
    EXPECT_EQ(chip::reg32(0x820C), 0x0F0F0F0Fu);
    EXPECT_EQ(Device.ChipFlags & kChipFlagStreamsSaved, 0);
    Slot(ACCESS_LINEAR_MEMORY_MODE, sys);
    Slot(RESTORE_REGISTERS, sys);
    // The desktop's registered state: engine on (mode word bits 0-1 = 0 now), CR53 value under its
    // mask, the linear window at E8000000h with size code 3 and its enable bit.
    EXPECT_EQ(crtc(0x53) & 0x08, 0x08);
    EXPECT_EQ(crtc(0x59), 0xE8);
    EXPECT_EQ(crtc(0x5A), 0x00);
    EXPECT_EQ(crtc(0x58) & 0x13, 0x13);
    EXPECT_EQ(CmdBufField<std::uint8_t>(0x2C) & 1, 0);

    // Create_VM, the full-screen VM_Init, leaving hi-res, the streams stop.
    EXPECT_EQ(Int2fInSystemVm(), (std::vector<std::uint16_t>{0x4022, 0x4021, 0x5300, 0x4021}));
}

// Leaving hi-res sets the display driver's engine mode word to 0 unless it is 2, and stops the
// streams FIFO: value & 0xFFF78000, then & 0xFFFE0000 | 0xC000 on the class 4/5 layout, and bit 19
// set when CR36 bits 0-1 were 01b at start.
TEST_F(ModeTest, LeavingHiresSetsTheEngineModeWordAndStopsTheFifo) {
    const struct {
        std::uint16_t word, word_after;
        std::uint8_t cr36;
    } cases[] = {{1, 0, 0x00}, {2, 2, 0x01}, {3, 0, 0x02}, {0, 0, 0x03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        RestartWithEngineModeWord(c.word, c.cr36);
        const VMHANDLE sys = Get_Sys_VM_Handle();
        set_crtc(0x67, 0x0C);
        chip::set_reg32(kFifo, 0xFFFFFFFF);
        Slot(PRE_HIRES_TO_VGA, sys);
        EXPECT_EQ(rec::get<std::uint16_t>(display16::display_state() - 0x100, 0x200), c.word_after);
        const std::uint32_t stopped = ((0xFFFFFFFFu & 0xFFF78000u) & 0xFFFE0000u) | 0xC000u;
        EXPECT_EQ(chip::reg32(kFifo), (c.cr36 & 3) == 1 ? stopped | 0x80000u : stopped);
    }
}

// Slot 11 puts VGA memory on the VGA window: +0x2C bit 0 set, CR58 bits 0, 1 and 4 cleared.
TEST_F(ModeTest, Slot11ClearsTheLinearWindowBitsOfCr58) {
    BootAndRegister();
    Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
    for (std::uint8_t cr58 : {0xFF, 0x13}) {
        set_crtc(0x58, cr58);
        Slot(ACCESS_VGA_MEMORY_MODE, Get_Sys_VM_Handle());
        EXPECT_EQ(crtc(0x58), cr58 & 0xEC) << std::hex << int(cr58);
        EXPECT_EQ(CmdBufField<std::uint8_t>(0x2C) & 1, 1);
    }
}

TEST_F(ModeTest, NotificationOfTheLastDosVmAndDriverDisabling) {
    BootAndRegister();
    const VMHANDLE sys = Get_Sys_VM_Handle();
    Slot(GET_VDD_BANK, sys);
    vmm::send_control(&ZqMINI_DDB, Create_VM, vmm::create_vm());  // a windowed VM: no VM_Init notification
    Slot(ACCESS_LINEAR_MEMORY_MODE, sys);
    EXPECT_EQ(Device.VmNotifyCount, 0);
    Slot(DISPLAY_DRIVER_DISABLING, sys);
    EXPECT_EQ(ModeState.BankStateValid, 0);
    EXPECT_EQ(Int2fInSystemVm(), (std::vector<std::uint16_t>{0x4022, 0x4023, 0x5301}));
}

// Two-unit chips: for a VGA VM the panel outputs go off (CR50 &= 0x2F, CR6B &= 0xBF, SR89 &= 0xEF)
// and SR31 loses bits 0-2; SR31 comes back with the desktop. A class 3 chip in a streams mode also
// keeps CR01, CR5D, CR12, CR07, CR5E and, at 16 bits per pixel, clears CR67 bits 4-7 on return.
TEST_F(ModeTest, TwoUnitChipsTurnThePanelOffForAVgaVmAndBack) {
    struct Case {
        const char* what;
        ChipIdentity chip;
        std::uint8_t sr55, cr67_after;
        bool timing_kept;
    };
    const Case cases[] = {
        {"8C0100 (class 5)", {0xE1, 0x8C, 0x01, 0x00}, 0x1C, 0x0C, false},
        {"881200 (class 3), SR55 bit 4", {0xE1, 0x88, 0x12, 0x00}, 0x10, 0x04, true},
        {"881200 (class 3), no SR55 bit 2-4", {0xE1, 0x88, 0x12, 0x00}, 0xE3, 0x0C, true},
    };
    const std::uint8_t timing[][2] = {{0x01, 0x4F}, {0x5D, 0x11}, {0x12, 0x57}, {0x07, 0x1F}, {0x5E, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayMiniResetState();
        vmm::reset();
        BootAndRegister(c.chip);
        const VMHANDLE sys = Get_Sys_VM_Handle();
        Slot(GET_VDD_BANK, sys);
        set_crtc(0x50, 0xFF);
        set_crtc(0x6B, 0xFF);
        set_crtc(0x67, static_cast<std::uint8_t>(0xF0 | c.cr67_after));  // the streams mode the chip's choice gives
        set_crtc(0x11, 0x8E);
        for (const auto& t : timing) set_crtc(t[0], t[1]);
        set_seq(0x08, 0x06);
        set_seq(0x89, 0xFF);
        set_seq(0x31, 0x3F);
        set_seq(0x55, c.sr55);
        Slot(PRE_HIRES_TO_VGA, sys);
        EXPECT_EQ(crtc(0x50), 0x2F);
        EXPECT_EQ(crtc(0x6B), 0xBF);
        EXPECT_EQ(seq(0x89), 0xEF);
        EXPECT_EQ(seq(0x31), 0x38);
        EXPECT_EQ(Device.StreamsModeBits, c.cr67_after);
        // The VGA VM's own timing and SR31.
        set_seq(0x31, 0x00);
        for (const auto& t : timing) set_crtc(t[0], 0x00);
        Slot(PRE_VGA_TO_HIRES, sys);
        Slot(POST_VGA_TO_HIRES, sys);
        EXPECT_EQ(seq(0x31), 0x3F);
        for (const auto& t : timing) EXPECT_EQ(crtc(t[0]), c.timing_kept ? t[1] : 0x00) << std::hex << int(t[0]);
        EXPECT_EQ(crtc(0x67), c.timing_kept ? c.cr67_after : 0xF0 | c.cr67_after);
        EXPECT_EQ(crtc(0x11) & 0x80, 0x80);  // CR00-CR07 protected again
    }
}

TEST_F(ModeTest, DosVmRegistersComeBackExactly) {
    BootAndRegister();
    const VMHANDLE sys = Get_Sys_VM_Handle();
    Slot(GET_VDD_BANK, sys);
    const VMHANDLE dos = vmm::create_vm();
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    display16::display_state()[6] = 0x04;  // the output whose Misc Output Vexdrel keeps
    // The DOS VM's own register state.
    set_crtc(0x40, 0x08);
    set_crtc(0x42, 0x05);
    set_crtc(0x53, 0x00);
    set_crtc(0x58, 0x02);
    set_crtc(0x67, 0x04);
    set_seq(0x01, 0x01);
    _outp(0x3C2, 0xEF);
    VxdRegs misc;
    misc.EBX = dos;
    misc.ECX = BYTE_OUTPUT;
    misc.EAX = 0xEF;
    vmm::vga_port_handler(0x3C2)(misc);
    const chip::VgaSnapshot before = chip::vga_snapshot();

    Slot(SAVE_REGISTERS, dos);
    // The desktop uses the registers meanwhile.
    set_crtc(0x40, 0x01);
    set_crtc(0x42, 0x00);
    set_crtc(0x53, 0x08);
    set_crtc(0x58, 0x13);
    set_crtc(0x67, 0x0C);
    set_seq(0x01, 0x20);
    _outp(0x3C2, 0x67);
    Slot(RESTORE_REGISTERS, dos);

    EXPECT_EQ(chip::vga_differences(before, chip::vga_snapshot()), std::vector<std::string>{});
    EXPECT_EQ(ModeState.PendingIntRestore, 0);
}

}  // namespace
