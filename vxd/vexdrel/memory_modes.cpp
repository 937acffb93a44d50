// How a VM reaches video memory (through the VGA window or the linear window), and waiting for the
// drawing engine on the VDD's behalf.
#include "vxd/vexdrel/chip_waits.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_state.h"

namespace {

bool early_chip() { return Device.ChipId <= 0xD0; }

void set_access_mode(bool vga) {
    if (std::uint8_t* cmdbuf = CmdBufRecord()) {
        if (vga) cmdbuf_state::AccessMode.set_bits(cmdbuf, 1);
        else cmdbuf_state::AccessMode.clear_bits(cmdbuf, 1);
    }
}

void write_registered_window() {
    WriteCrtc(0x5A, static_cast<std::uint8_t>(Driver.WindowPositionCr5A >> 8));
    WriteCrtc(0x59, static_cast<std::uint8_t>(Driver.WindowPositionCr59 >> 8));
}

}  // namespace

void AccessVgaMemoryMode(VxdRegs& r) {
    UnlockExtendedCrtc();
    if (Device.ChipId != 0x80 && ModeState.VddBankActive) {
        set_access_mode(true);
        if (early_chip()) {
            WriteCrtc(0x5A, 0x0A);
            WriteCrtc(0x59, 0x00);
        }
        UpdateCrtc(0x58, 0xEC, 0);
        if (DriverOwnsHardwareState()) {
            UpdateCrtc(0x76, 0xFE, 0);
            WriteUnlockedSequencer(0x15, ReadSequencer(0x15) & 0x7F);
        }
    }
    clear_carry(r);
}

void AccessLinearMemoryMode(VxdRegs& r) {
    UnlockExtendedCrtc();
    if (Device.ChipId != 0x80 && ModeState.VddBankActive && !Driver.SkipWriteCombining) {
        if (ReadCrtc(0x30) != 0xE1) UpdateCrtc(0x31, 0xFE, 0);
        if (early_chip() && Driver.DriverRegistered) write_registered_window();
        UpdateCrtc(0x58, 0xFC, static_cast<std::uint8_t>(Driver.LinearWindowSizeCode | 0x10));
        if (DriverOwnsHardwareState()) {
            UpdateCrtc(0x76, 0xFF, 0x01);
            WriteUnlockedSequencer(0x15, ReadSequencer(0x15) | 0x80);
        }
    }
    // Counting the DOS VMs back and giving the interrupt sources back do not depend on write
    // combining.
    if (Device.ChipId != 0x80 && ModeState.VddBankActive && Device.VmNotifyCount >= 1) {
        if (Device.VmNotifyCount == 1) LastDosVmLeft();
        else --Device.VmNotifyCount;
    }
    set_access_mode(false);
    clear_carry(r);
}

void MakeHardwareNotBusy(VxdRegs& r) {
    clear_carry(r);
    // Pallix or the display driver is writing commands: leave the engine and its registers alone.
    if (LockByte() != 0) return;
    if (r.EBX != Device.SystemVm || !ModeState.VddBankActive) return;
    UnlockExtendedCrtc();
    const std::uint8_t cr40 = ReadCrtc(0x40);
    if (!(cr40 & 0x01)) return;
    if (Device.ChipId != 0x80 && ((cr40 & 0x08) || (ReadCrtc(0x58) & 0x10))) return;
    const bool move_window = Driver.DriverRegistered && (Driver.WindowPositionCr59 >> 8 != 0x00 || Driver.WindowPositionCr5A >> 8 != 0x0A);
    std::uint8_t cr59 = 0, cr5a = 0;
    if (move_window) {
        cr59 = ReadCrtc(0x59);
        cr5a = ReadCrtc(0x5A);
        write_registered_window();
    }
    EngineIdleWait();
    if (move_window) {
        WriteCrtc(0x59, cr59);
        WriteCrtc(0x5A, cr5a);
    }
}
