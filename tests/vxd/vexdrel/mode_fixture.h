// Vexdrel booted beside the 16-bit display driver, for the mode, register and power handlers:
// slot calls for a VM, the VM's register area, the chip's registers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/chip/chip_control.h"
#include "platform/chip/vga_snapshot.h"
#include "tests/vxd/vexdrel/registration_fixture.h"
#include "vxd/vexdrel/mode_state.h"

class ModeTest : public RegistrationTest {
protected:
    // Boots on `chip` (a Windows 98 VMM) without registering the display driver.
    void Boot(const ChipIdentity& chip = kClass4Chip) {
        use_chip(chip);
        ASSERT_TRUE(boot());
    }
    // Boots and registers the display driver.
    void BootAndRegister(const ChipIdentity& chip = kClass4Chip,
                         const display16::Registration& registration = display16::Registration{}) {
        Boot(chip);
        Register(registration);
    }
    // Boots chip 0x890100 with the memory-clock workaround (CR6F bit 0, CR36 bits 2-3 = 01b) and
    // registers the display driver.
    void BootOnTheMemoryClockChip() {
        use_chip({0xE1, 0x89, 0x01, 0x00});
        set_crtc(0x6C, 0x01);
        set_crtc(0x6F, 0x01);
        set_crtc(0x36, 0x04);
        BootAndRegister({0xE1, 0x89, 0x01, 0x00});
        ASSERT_EQ(Device.MemoryClockWorkaround, 1);
    }
    // Starts afresh on chip 0x890100 with the desktop's memory clock SR10/SR11 = 0x12/0x34, the
    // sequencer unlocked and the VDD's bank taken.
    void RestartOnTheMemoryClockDesktop() {
        TearDown();
        SetUp();
        BootOnTheMemoryClockChip();
        Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
        set_seq(0x08, 0x06);
        set_seq(0x10, 0x12);
        set_seq(0x11, 0x34);
    }
    // Starts afresh on the class 4 chip (with CR36 = `cr36` at start when it is 0-255) with the
    // display driver registered with `word` as its engine mode word, and the VDD's bank taken.
    void RestartWithEngineModeWord(std::uint16_t word, int cr36 = -1) {
        TearDown();
        SetUp();
        if (cr36 >= 0) set_crtc(0x36, static_cast<std::uint8_t>(cr36));
        display16::Registration registration;
        registration.engine_mode_word = word;
        BootAndRegister(kClass4Chip, registration);
        Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
    }
    static VxdRegs Slot(std::uint32_t slot, VMHANDLE vm, VxdRegs regs = VxdRegs{}) {
        regs.EBX = vm;
        return vmm::call_slot(slot, regs);
    }
    static VxdRegs SlotWithArgs(std::uint32_t slot, std::vector<std::uint32_t> args) {
        VxdRegs regs;
        regs.EBX = Get_Sys_VM_Handle();
        return vmm::call_slot_with_args(slot, regs, std::move(args));
    }
    static std::uint8_t* Area(VMHANDLE vm) { return vmm::control_block_bytes(vm) + Device.VmCbOffset; }
    static std::uint8_t crtc(std::uint8_t index) { return chip::vga_reg(chip::VgaFile::Crtc, index); }
    static std::uint8_t seq(std::uint8_t index) { return chip::vga_reg(chip::VgaFile::Sequencer, index); }
    static void set_seq(std::uint8_t index, std::uint8_t value) { chip::vga_set_reg(chip::VgaFile::Sequencer, index, value); }
    // The writes that reached a register (not stopped by a lock) since the log was cleared.
    static std::size_t register_writes() {
        std::size_t n = 0;
        for (const chip::Access& a : chip::access_log())
            n += a.kind == chip::AccessKind::PortWrite && a.reach.indexed && a.reach.blocked == chip::Blocked::No;
        return n;
    }
    // AX of every interrupt 2Fh executed in the system VM, in order.
    static std::vector<std::uint16_t> Int2fInSystemVm() {
        std::vector<std::uint16_t> ax;
        for (const vmm::ExecutedInt& i : vmm::executed_ints())
            if (i.number == 0x2F && i.vm == Get_Sys_VM_Handle()) ax.push_back(static_cast<std::uint16_t>(i.regs.Client_EAX));
        return ax;
    }
};
