// Virtualised accesses of a VM to the extended CRTC and sequencer registers and to the engine's
// status port, and the two port handlers.
#include "platform/chip/engine_ports.h"
#include "tests/vxd/vexdrel/mode_fixture.h"

namespace {

VxdRegs crtc_out(VMHANDLE vm, std::uint8_t index, std::uint8_t value) {
    VxdRegs r;
    r.ECX = index;
    r.EAX = value;
    r.EBX = vm;
    return vmm::call_slot(VIRTUALIZE_CRTC_OUT, r);
}

TEST_F(ModeTest, CrtcOutIsDroppedUntilTheDriverRegisteredThenKeptForTheVm) {
    Boot(kVgaPathChip);
    const VMHANDLE dos = vmm::create_vm();
    chip::clear_access_log();
    // Index 0x41 before registration: handled (carry set), nothing written or kept.
    EXPECT_TRUE(carry(crtc_out(dos, 0x41, 0x5A)));
    EXPECT_EQ(Area(dos)[vm_area::Cr41], 0);
    EXPECT_EQ(register_writes(), 0u);
    // Below 0x30 the VDD always does the work.
    EXPECT_FALSE(carry(crtc_out(dos, 0x20, 0x11)));

    Register();
    // After registration: kept in byte 3 and passed on to the VDD (carry clear).
    EXPECT_FALSE(carry(crtc_out(dos, 0x41, 0x5A)));
    EXPECT_EQ(Area(dos)[vm_area::Cr41], 0x5A);
    EXPECT_FALSE(carry(crtc_out(dos, 0x20, 0x11)));
    // The kept registers and their bytes.
    const std::pair<std::uint8_t, std::uint8_t> kept[] = {{0x40, 2}, {0x42, 4}, {0x53, 6}, {0x58, 7}, {0x67, 10},
                                                          {0x6D, 12}, {0x6E, 13}};
    for (auto [index, byte] : kept) {
        crtc_out(dos, index, static_cast<std::uint8_t>(0x80 | byte));
        EXPECT_EQ(Area(dos)[byte], 0x80 | byte) << std::hex << int(index);
    }
    // CR41 is answered from the area; CR40 from the chip.
    set_crtc(0x40, 0x21);
    VxdRegs in;
    in.ECX = 0x41;
    in = Slot(VIRTUALIZE_CRTC_IN, dos, in);
    EXPECT_TRUE(carry(in));
    EXPECT_EQ(in.EAX & 0xFF, 0x5Au);
    in.ECX = 0x40;
    in = Slot(VIRTUALIZE_CRTC_IN, dos, in);
    EXPECT_EQ(in.EAX & 0xFF, 0x21u);
    in.ECX = 0x50;  // not virtualised
    EXPECT_FALSE(carry(Slot(VIRTUALIZE_CRTC_IN, dos, in)));

    // During a switch to VGA the write goes to the chip.
    ModeState.ModeFlags = kModeHiresToVga;
    EXPECT_TRUE(carry(crtc_out(dos, 0x6E, 0x33)));
    EXPECT_EQ(crtc(0x6E), 0x33);
}

TEST_F(ModeTest, SequencerInAnswersOnlySr77) {
    Boot(kVgaPathChip);
    set_seq(0x77, 0x9C);
    VxdRegs r;
    r.ECX = 0x77;
    r = Slot(VIRTUALIZE_SEQUENCER_IN, vmm::create_vm(), r);
    EXPECT_TRUE(carry(r));
    EXPECT_EQ(r.EAX & 0xFF, 0x9Cu);
    r.ECX = 0x76;
    EXPECT_FALSE(carry(Slot(VIRTUALIZE_SEQUENCER_IN, vmm::create_vm(), r)));
}

TEST_F(ModeTest, BlitterStatusReadWaitsBoundedAndAnswersNotBusy) {
    Boot(kVgaPathChip);
    const VMHANDLE dos = vmm::create_vm();
    VxdRegs r;
    r.EDX = 0x9AE8;
    r.ECX = WORD_INPUT;
    chip::engine_port_busy(3);
    r = Slot(VIRTUALIZE_BLTER_IN, dos, r);
    EXPECT_TRUE(carry(r));
    EXPECT_EQ(r.EAX & 0xFFFF, 0u);
    EXPECT_EQ(chip::engine_port_reads(), 4u);
    // An engine that stays busy: 0xFFFF polls, then the value without the busy bit.
    chip::engine_port_busy(chip::kAlwaysBusy);
    r.EDX = 0x9AE9;
    r.ECX = BYTE_INPUT;
    r = Slot(VIRTUALIZE_BLTER_IN, dos, r);
    EXPECT_TRUE(carry(r));
    EXPECT_EQ(r.EAX & 0x02, 0u);
    EXPECT_EQ(chip::engine_port_reads(), 4u + 0xFFFF);
    // The system VM reads the port itself.
    EXPECT_FALSE(carry(Slot(VIRTUALIZE_BLTER_IN, Get_Sys_VM_Handle(), r)));
}

TEST_F(ModeTest, PortHandlersKeepMiscOutputAndDropOtherVmsControlWrites) {
    Boot(kVgaPathChip);
    const VMHANDLE dos = vmm::create_vm();
    VxdRegs r;
    r.EBX = dos;
    r.ECX = BYTE_OUTPUT;
    r.EDX = 0x3C2;
    r.EAX = 0x63;
    vmm::vga_port_handler(0x3C2)(r);
    EXPECT_EQ(Area(dos)[vm_area::MiscOutput], 0x63);

    // 4AE8h from a DOS VM while the desktop owns the display: dropped; from the system VM: written.
    std::uint32_t value = 0x1234;
    ASSERT_TRUE(vmm::io_handler_installed(0x4AE8));
    Enable_Global_Trapping(0x4AE8);
    EXPECT_TRUE(vmm::trap_port(dos, 0x4AE8, WORD_OUTPUT, &value));
    EXPECT_EQ(chip::advanced_function_control(), 0u);
    EXPECT_TRUE(vmm::trap_port(Get_Sys_VM_Handle(), 0x4AE8, WORD_OUTPUT, &value));
    EXPECT_EQ(chip::advanced_function_control(), 0x1234u);
    vmm::set_display_owner(dos);
    value = 0x07;
    EXPECT_TRUE(vmm::trap_port(dos, 0x4AE8, BYTE_OUTPUT, &value));
    EXPECT_EQ(chip::advanced_function_control(), 0x1207u);
}

}  // namespace
