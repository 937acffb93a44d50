// Demonstration path "vxd", continued: a full-screen DOS VM takes the screen from the desktop and
// gives it back (the mini-VDD slots the VDD calls, the notifications to the display driver, the
// registers saved and restored), then the adapter and the monitor go through power states.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/chip/chip_control.h"
#include "platform/chip/vga.h"
#include "common/record.h"
#include "platform/display16/display16.h"
#include "platform/display16/display16_records.h"
#include "platform/vmm/control.h"
#include "tools/demo/demo.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/mode_state.h"

namespace {

std::uint8_t cr(std::uint8_t i) { return chip::vga_reg(chip::VgaFile::Crtc, i); }
std::uint8_t sr(std::uint8_t i) { return chip::vga_reg(chip::VgaFile::Sequencer, i); }

// " CR40=01 CR53=08 ..." for registers of one file.
std::string register_list(chip::VgaFile file, std::initializer_list<std::uint8_t> indices) {
    std::string s;
    char t[16];
    for (std::uint8_t i : indices) {
        std::snprintf(t, sizeof t, " %s%02X=%02X", file == chip::VgaFile::Crtc ? "CR" : "SR", i, chip::vga_reg(file, i));
        s += t;
    }
    return s;
}
std::string crtc_list(std::initializer_list<std::uint8_t> indices) { return register_list(chip::VgaFile::Crtc, indices); }
std::string seq_list(std::initializer_list<std::uint8_t> indices) { return register_list(chip::VgaFile::Sequencer, indices); }

// Calls a mini-VDD slot with the VM handle in EBX. Registers not passed in start
// value-initialised.
VxdRegs slot(std::uint32_t index, VMHANDLE vm, VxdRegs regs = VxdRegs{}) {
    regs.EBX = vm;
    return vmm::call_slot(index, regs);
}

// Index of the first entry of vmm::executed_ints not yet examined. It is shared by all calls, and
// demo_vxd_modes sets it to the current count so that earlier interrupts are skipped.
std::size_t printed_ints = 0;
void print_new_notifications() {
    const auto& ints = vmm::executed_ints();
    // Every entry is consumed, but only int 2Fh entries are printed.
    for (; printed_ints < ints.size(); ++printed_ints)
        if (ints[printed_ints].number == 0x2F)
            std::printf("    -> int 2Fh in the system VM, AX = %04Xh\n", ints[printed_ints].regs.Client_EAX & 0xFFFF);
}

}  // namespace

int demo_vxd_modes() {
    const VMHANDLE sys = Get_Sys_VM_Handle();
    printed_ints = vmm::executed_ints().size();
    std::printf("A full-screen DOS VM takes the screen from the desktop and gives it back:\n");
    VxdRegs bank;
    bank.ECX = 0;
    // Goes in with ECX = 0; the print takes EAX as the bank and ECX as the reserved byte count.
    // VramSize >> 20 gives megabytes, so 800000h prints 8.
    bank = slot(GET_VDD_BANK, sys, bank);
    std::printf("  GET_VDD_BANK: the VDD's bank %02Xh (the last 64 KB of %u MB), %u bytes reserved\n", bank.EAX,
                Device.VramSize >> 20, bank.ECX);
    // The desktop draws with the engine and shows an overlay: streams on, FIFO and stream
    // registers programmed.
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, 0x01);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x67, 0x0C);
    chip::set_reg32(Device.StreamsFifoRegister, 0x00214C0F);
    chip::set_reg32(0x8208, 0x00000700);
    chip::set_reg32(0x820C, 0x00001000);
    // The DOS VM is created after the desktop's overlay registers are set, so PRE_HIRES_TO_VGA has
    // streams state to save.
    const VMHANDLE dos = vmm::create_vm();
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    vmm::send_control(&ZqMINI_DDB, VM_Init, dos);
    std::printf("  Create_VM and VM_Init (full screen) of the DOS VM:\n");
    print_new_notifications();
    std::printf("  desktop registers:%s, streams FIFO %08Xh\n", crtc_list({0x40, 0x53, 0x58, 0x59, 0x5A, 0x67}).c_str(),
                chip::reg32(Device.StreamsFifoRegister));

    // The switch is split across VMs: PRE_HIRES_TO_VGA goes to the system VM, and the POST,
    // RESTORE and VGA-access calls go to the DOS VM.
    slot(PRE_HIRES_TO_VGA, sys);
    std::printf("  PRE_HIRES_TO_VGA: streams saved (FIFO %08Xh, 8208h %08Xh, 820Ch %08Xh), FIFO now %08Xh, CR67=%02X\n",
                ModeState.SavedStreamsFifo, ModeState.Saved8208, ModeState.Saved820C,
                chip::reg32(Device.StreamsFifoRegister), cr(0x67));
    print_new_notifications();
    slot(POST_HIRES_TO_VGA, dos);
    slot(RESTORE_REGISTERS, dos);
    // The DOS program switches the engine off and uses the VGA window.
    slot(ACCESS_VGA_MEMORY_MODE, dos);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, 0x08);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x42, 0x05);
    std::printf("  the DOS VM runs:%s\n", crtc_list({0x40, 0x42, 0x53, 0x58}).c_str());
    // The DOS program's CR40 and CR58 are kept for comparison after the later RESTORE_REGISTERS
    // for the DOS VM.
    const std::uint8_t dos_cr40 = cr(0x40), dos_cr58 = cr(0x58);

    slot(SAVE_REGISTERS, dos);
    // The VM's save area lies at Device.VmCbOffset within its control block, and vm_area gives
    // each saved register's offset.
    const std::uint8_t* area = vmm::control_block_bytes(dos) + Device.VmCbOffset;
    std::printf("  SAVE_REGISTERS for the DOS VM: its area holds CR40=%02X CR42=%02X CR53=%02X CR58=%02X\n",
                area[vm_area::Cr40], area[vm_area::Cr42], area[vm_area::Cr53], area[vm_area::Cr58]);
    slot(PRE_VGA_TO_HIRES, sys);
    slot(POST_VGA_TO_HIRES, sys);
    std::printf("  POST_VGA_TO_HIRES: streams back: FIFO %08Xh, 8208h %08Xh, 820Ch %08Xh, CR67=%02X\n",
                chip::reg32(Device.StreamsFifoRegister), chip::reg32(0x8208), chip::reg32(0x820C), cr(0x67));
    slot(ACCESS_LINEAR_MEMORY_MODE, sys);
    // The display driver resumes drawing: its engine mode word (reset when the VGA VM took over) is 1.
    namespace ds = display16::data_segment;
    // Subtracting kDisplayState from display_state() gives the base of the driver's data segment,
    // where kEngineModeWord is written.
    rec::put<std::uint16_t>(display16::display_state() - ds::kDisplayState, ds::kEngineModeWord, 1);
    slot(RESTORE_REGISTERS, sys);
    std::printf("  RESTORE_REGISTERS for the desktop:%s\n", crtc_list({0x40, 0x53, 0x58, 0x59, 0x5A, 0x67}).c_str());
    slot(RESTORE_REGISTERS, dos);
    // Only CR40 bits 0 and 3 (mask 09h) and CR58 bits 0, 1 and 4 (mask 13h) are compared. With
    // CR40 = 08h from the DOS program, the restored CR40 must have bit 3 set and bit 0 clear.
    const bool back = (cr(0x40) & 0x09) == (dos_cr40 & 0x09) && (cr(0x58) & 0x13) == (dos_cr58 & 0x13);
    std::printf("  RESTORE_REGISTERS for the DOS VM again:%s (the VM's engine and window bits %s)\n",
                crtc_list({0x40, 0x42, 0x53, 0x58}).c_str(), back ? "are back exactly" : "DIFFER");

    std::printf("The adapter goes to power state D1 and back to D0 (slot 52):\n");
    // SR01 is set to 01h so the final check can tell whether the return to D0 restores it.
    chip::vga_set_reg(chip::VgaFile::Sequencer, 0x01, 0x01);
    std::printf("  before:%s\n", seq_list({0x01, 0x0D, 0x18, 0x1B}).c_str());
    // Each array is reached through ESP as the slot's stack parameters. The second dword selects
    // the state: 2 for D1 and 1 for D0.
    std::uint32_t d1[] = {0, 2}, d0[] = {0, 1};
    VxdRegs power;
    power.EBX = sys;
    power.ESP = linear_of(d1);
    vmm::call_slot(SET_ADAPTER_POWER_STATE, power);
    std::printf("  in D1:  %s (screen off, clocks slowed; port 80h last %02Xh)\n", seq_list({0x01, 0x0D, 0x18, 0x1B}).c_str(),
                chip::vga_port80());
    power.ESP = linear_of(d0);
    vmm::call_slot(SET_ADAPTER_POWER_STATE, power);
    std::printf("  back in D0:%s\n", seq_list({0x01, 0x0D, 0x18, 0x1B}).c_str());
    std::uint32_t monitor[] = {0, 4};
    power.ESP = linear_of(monitor);
    vmm::call_slot(SET_MONITOR_POWER_STATE, power);
    // Prints the last recorded VBE power state, or FFh when none was recorded.
    std::printf("  the monitor to D2 (slot 54): VBE power management state %u (suspend)\n",
                vmm::dpms_states().empty() ? 0xFFu : vmm::dpms_states().back());
    // Passes only when the DOS VM's bits came back and SR01 is 01h again after D0.
    return back && sr(0x01) == 0x01 ? 0 : 1;
}
