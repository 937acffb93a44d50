// Around CRTC mode changes: the memory-clock workaround, the special VMs' register records and the
// output switch check.
#include "platform/win32/registry.h"
#include "tests/vxd/vexdrel/mode_fixture.h"
#include "vxd/vexdrel/handlers.h"

namespace {

TEST_F(ModeTest, MemoryClockIsLoweredAfterAModeChangeAndRestoredWithTheLastVm) {
    BootOnTheMemoryClockChip();
    const VMHANDLE sys = Get_Sys_VM_Handle();
    const VMHANDLE dos = vmm::create_vm();
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    set_seq(0x08, 0x06);
    set_seq(0x10, 0x12);
    set_seq(0x11, 0x34);
    Slot(GET_VDD_BANK, sys);
    Slot(ENABLE_TRAPS, sys);  // keeps the clock
    chip::vga_set_reg(chip::VgaFile::Graphics, 0x06, 0x01);
    Slot(PRE_VGA_TO_HIRES, sys);
    Slot(POST_CRTC_MODE_CHANGE, sys);
    EXPECT_EQ(seq(0x10), 0x41);
    EXPECT_EQ(seq(0x11), 0x2E);
    EXPECT_EQ(seq(0x01) & 0x20, 0);  // the screen back on
    EXPECT_EQ(CmdBufField<std::uint8_t>(0x2A), 1);
    EXPECT_EQ(ModeState.MemoryClockLowered, 1);
    vmm::send_control(&ZqMINI_DDB, Destroy_VM, dos);
    EXPECT_EQ(seq(0x10), 0x12);
    EXPECT_EQ(seq(0x11), 0x34);
    EXPECT_EQ(CmdBufField<std::uint8_t>(0x2A), 0);
    EXPECT_EQ(ModeState.MemoryClockLowered, 0);

    // With the driver's streams flag (+0x2B = 1) the streams FIFO is retimed to the clock:
    // 0x81EC low 15 bits 0x31C2 and 0x81E8 bits 13-15 clear and CR87 bit 0 clear when lowered;
    // 0x214C, 110b and bit 0 set when restored. The other bits stay.
    rec::put<std::uint8_t>(reinterpret_cast<std::uint8_t*>(display16::cmdbuf()), 0x2B, 1);
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    chip::set_reg32(0x81EC, 0xABCDFFFF);
    chip::set_reg32(0x81E8, 0x1234FFFF);
    set_crtc(0x87, 0xFF);
    Slot(PRE_VGA_TO_HIRES, sys);
    Slot(POST_CRTC_MODE_CHANGE, sys);
    EXPECT_EQ(chip::reg32(0x81EC), 0xABCDB1C2u);
    EXPECT_EQ(chip::reg32(0x81E8), 0x12341FFFu);
    EXPECT_EQ(crtc(0x87), 0xFE);
    chip::set_reg32(0x81EC, 0xABCD0000);
    chip::set_reg32(0x81E8, 0x12340000);
    set_crtc(0x87, 0x00);
    vmm::send_control(&ZqMINI_DDB, Destroy_VM, dos);
    EXPECT_EQ(chip::reg32(0x81EC), 0xABCD214Cu);
    EXPECT_EQ(chip::reg32(0x81E8), 0x1234C000u);
    EXPECT_EQ(crtc(0x87), 0x01);
    // The second cycle ends with the desktop's clock too.
    EXPECT_EQ(seq(0x10), 0x12);
    EXPECT_EQ(seq(0x11), 0x34);
    EXPECT_EQ(CmdBufField<std::uint8_t>(0x2A), 0);
}

// Whatever the order of the trap slot (13), the mode changes, the VMs' ends and the power states,
// the clock saved is the desktop's (0x12/0x34 here), never the lowered 0x41/0x2E: a mode change
// lowers the clock while a DOS VM lives, and with none alive the desktop's clock is on with +0x2A
// = 0, also after a wake that writes back registers captured while the clock was lowered.
TEST_F(ModeTest, TheLastVmsEndAlwaysGivesBackTheDesktopsMemoryClock) {
    struct Case {
        const char* what;
        const char* events;  // c: a VM created; t: slot 13; m: a mode change (slots 6 and 29, GR06
                             // bit 0 set); d: the newest VM ends; 0-3: D0-D3 (system VM); l: the
                             // desktop locks the sequencer's extended registers (SR08 = 0)
    } const cases[] = {
        {"traps first, twice", "ctmdctmd"},
        {"traps after the second lowering", "ctmdcmtd"},
        {"traps only after lowering", "cmtd"},
        {"no traps at all", "cmd"},
        {"two VMs, traps between the lowerings", "cmctmdd"},
        {"lowered again with the clock low", "ctmmtd"},
        {"a mode change with no VM", "tm"},
        {"a mode change after the last VM", "ctmdm"},
        {"D2 with the clock low, D0 after the last VM", "ctm2d0"},
        {"D2 with the clock low, D0 while the VM lives", "ctm20d"},
        {"D2 on the desktop, D0 with the clock low", "t2cm0d"},
        {"the desktop locked", "lctmd"},
        {"locked with the clock low", "ctmld"},
        {"D3 then D1 with the clock low, the last VM ends between, locked", "ctml3d10"},
        {"D3 then D1 on the desktop, locked, lowered between", "tl3cm10d"},
        {"D3 then D1 on the desktop, locked, nothing between", "tl310"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartOnTheMemoryClockDesktop();
        const VMHANDLE sys = Get_Sys_VM_Handle();
        chip::vga_set_reg(chip::VgaFile::Graphics, 0x06, 0x01);
        std::vector<VMHANDLE> vms;
        bool low = false;  // lowered while a VM lives
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'c') {
                vms.push_back(vmm::create_vm());
                vmm::send_control(&ZqMINI_DDB, Create_VM, vms.back());
            } else if (*e == 't') {
                Slot(ENABLE_TRAPS, sys);
            } else if (*e == 'm') {
                Slot(PRE_VGA_TO_HIRES, sys);
                Slot(POST_CRTC_MODE_CHANGE, sys);
            } else if (*e >= '0' && *e <= '3') {
                SlotWithArgs(SET_ADAPTER_POWER_STATE, {0, 1u << (*e - '0')});
            } else if (*e == 'l') {
                set_seq(0x08, 0x00);
            } else {
                vmm::send_control(&ZqMINI_DDB, Destroy_VM, vms.back());
                vmm::destroy_vm(vms.back());
                vms.pop_back();
            }
            low = !vms.empty() && (low || *e == 'm');
            if (low) {
                EXPECT_EQ(seq(0x10), 0x41) << "after event " << e - c.events;
                EXPECT_EQ(seq(0x11), 0x2E) << "after event " << e - c.events;
                EXPECT_EQ(CmdBufField<std::uint8_t>(0x2A), 1) << "after event " << e - c.events;
            } else {
                EXPECT_EQ(seq(0x10), 0x12) << "after event " << e - c.events;
                EXPECT_EQ(seq(0x11), 0x34) << "after event " << e - c.events;
                EXPECT_EQ(CmdBufField<std::uint8_t>(0x2A), 0) << "after event " << e - c.events;
            }
        }
    }
}

// A wake through the BIOS programs the memory clock again only where the reset, or the registers
// written back, left another clock than the one the workaround holds (the desktop's 0x12/0x34, or
// the lowered 0x41/0x2E while a DOS VM lives): each programming also rewrites SR01's low bits
// (& 0xD0), CR87 bit 0 and, with the driver's streams flag (+0x2B = 1), 0x81EC and 0x81E8, which
// otherwise keep what the adapter had. `sr10`/`sr11`: written while in the low state (0 = left).
TEST_F(ModeTest, AWakeProgramsTheMemoryClockOnlyWhereTheResetLeftAnother) {
    struct Case {
        const char* what;
        bool lowered;
        std::uint32_t state;  // 4 = D2 (the registers captured are written back), 8 = D3
        std::uint8_t sr10, sr11;
        bool programmed;
    } const cases[] = {
        {"desktop, D2: the captured clock comes back", false, 4, 0, 0, false},
        {"desktop, D3: the clock left as it was", false, 8, 0, 0, false},
        {"desktop, D3: SR10 lost", false, 8, 0x55, 0, true},
        {"desktop, D3: SR11 lost", false, 8, 0, 0x55, true},
        {"lowered, D2: the captured clock comes back", true, 4, 0, 0, false},
        {"lowered, D3: the clock left as it was", true, 8, 0, 0, false},
        {"lowered, D3: SR10 reset to the desktop's", true, 8, 0x12, 0, true},
        {"lowered, D3: SR11 reset to the desktop's", true, 8, 0, 0x34, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartOnTheMemoryClockDesktop();
        const VMHANDLE sys = Get_Sys_VM_Handle();
        set_crtc(0x70, 0x80);
        rec::put<std::uint8_t>(reinterpret_cast<std::uint8_t*>(display16::cmdbuf()), 0x2B, 1);
        Slot(ENABLE_TRAPS, sys);  // keeps the desktop's clock
        const VMHANDLE dos = vmm::create_vm();
        vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
        if (c.lowered) {
            chip::vga_set_reg(chip::VgaFile::Graphics, 0x06, 0x01);
            Slot(PRE_VGA_TO_HIRES, sys);
            Slot(POST_CRTC_MODE_CHANGE, sys);
            ASSERT_EQ(seq(0x10), 0x41);
        }
        // What a programming would change, set to values it never writes.
        set_seq(0x01, 0x01);
        const std::uint8_t cr87 = c.lowered ? 0x01 : 0x00;
        set_crtc(0x87, cr87);
        chip::set_reg32(0x81EC, 0xABCD1111);
        chip::set_reg32(0x81E8, 0x12340000);
        SlotWithArgs(SET_ADAPTER_POWER_STATE, {0, c.state});
        if (c.sr10) set_seq(0x10, c.sr10);
        if (c.sr11) set_seq(0x11, c.sr11);
        SlotWithArgs(SET_ADAPTER_POWER_STATE, {0, 1});
        vmm::run_events();
        EXPECT_EQ(seq(0x10), c.lowered ? 0x41 : 0x12);
        EXPECT_EQ(seq(0x11), c.lowered ? 0x2E : 0x34);
        EXPECT_EQ(CmdBufField<std::uint8_t>(0x2A), c.lowered ? 1 : 0);
        if (c.programmed) {
            EXPECT_EQ(seq(0x01), 0x00);
            EXPECT_EQ(crtc(0x87), cr87 ^ 1);
            EXPECT_EQ(chip::reg32(0x81EC), c.lowered ? 0xABCD31C2u : 0xABCD214Cu);
            EXPECT_EQ(chip::reg32(0x81E8), c.lowered ? 0x12340000u : 0x1234C000u);
        } else {
            EXPECT_EQ(seq(0x01), 0x01);
            EXPECT_EQ(crtc(0x87), cr87);
            EXPECT_EQ(chip::reg32(0x81EC), 0xABCD1111u);
            EXPECT_EQ(chip::reg32(0x81E8), 0x12340000u);
        }
        vmm::send_control(&ZqMINI_DDB, Destroy_VM, dos);
        vmm::destroy_vm(dos);
    }
}

TEST_F(ModeTest, SpecialVmsRestoreFromTheirRecords) {
    const VMHANDLE planar = vmm::create_vm(), message = vmm::create_vm();
    vmm::set_special_vms(planar, message);
    BootAndRegister(kVgaPathChip);
    Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
    vmm::vm_memory(message)[0x449] = 0x12;  // graphics mode 12h
    vmm::set_current_vm(message);
    Slot(SAVE_MESSAGE_MODE_STATE, message);
    EXPECT_EQ(MessageModeRecord[vm_area::MiscOutput], 0x63);
    vmm::vm_memory(message)[0x449] = 0x03;
    Slot(SAVE_MESSAGE_MODE_STATE, message);
    EXPECT_EQ(MessageModeRecord[vm_area::MiscOutput], 0x67);
    EXPECT_EQ(Driver.DriverRegistered, 0xFF);
    Slot(SAVE_FORCED_PLANAR_STATE, planar);
    // Restoring the message-mode VM takes CR40's bits 0 and 3 and CR58's bits from its record (0).
    set_crtc(0x40, 0x09);
    set_crtc(0x58, 0x13);
    Area(message)[vm_area::Cr40] = 0x09;  // the VM's own area is not used
    Slot(RESTORE_REGISTERS, message);
    EXPECT_EQ(crtc(0x40), 0x00);
    EXPECT_EQ(crtc(0x58), 0x00);
}

TEST_F(ModeTest, OutputSwitch) {
    BootAndRegister(kVgaPathChip);
    // A 1024 x 768 panel.
    set_seq(0x61, 0x7F);
    set_seq(0x66, 0x00);
    set_seq(0x69, 0xFF);
    set_seq(0x6E, 0x20);
    EXPECT_EQ(GetPanelSize(), 768u << 16 | 1024u);
    vmm::display_info().diXRes = 1024;
    std::uint8_t* state = display16::display_state();
    const struct {
        std::uint8_t cr6b;
        bool forbidden;
        std::uint8_t stored;
        bool broadcast;
    } cases[] = {
        {0x02, false, 0x02, true},  {0x05, false, 0x05, false}, {0x07, false, 0x00, false},
        {0x40, false, 0x00, false}, {0x03, true, 0x03, false},
    };
    for (const auto& c : cases) {
        state[6] = 0;
        state[7] = 0;
        rec::put<std::uint32_t>(state, 8, c.forbidden ? 1u << 21 : 0);
        set_crtc(0x6B, c.cr6b);
        const std::size_t before = vmm::broadcast_messages().size();
        CheckOutputSwitch();
        EXPECT_EQ(state[6], c.stored) << int(c.cr6b);
        EXPECT_EQ(state[7], c.broadcast ? 1 : 0) << int(c.cr6b);
        ASSERT_EQ(vmm::broadcast_messages().size(), before + (c.broadcast ? 1 : 0));
        if (c.broadcast) {
            EXPECT_EQ(vmm::broadcast_messages().back().message, 0x219u);
            EXPECT_EQ(vmm::broadcast_messages().back().wparam, 0x1Bu);
        }
    }
    // A mode narrower than the panel: stored, not announced.
    vmm::display_info().diXRes = 800;
    state[6] = 0;
    set_crtc(0x6B, 0x01);
    CheckOutputSwitch();
    EXPECT_EQ(state[6], 0x01);
    EXPECT_EQ(state[7], 0);
}

}  // namespace
