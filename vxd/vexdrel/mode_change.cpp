// The slots around a CRTC mode change and the display driver's disabling, and the register state
// of the VDD's two special VMs.
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_internal.h"
#include "vxd/vexdrel/mode_state.h"

namespace {

constexpr std::uint32_t kDriverDisabling = 0x5301;
constexpr std::uint32_t kBiosVideoMode = 0x449;

// The registers a special VM's record clears.
void clear_special_record(std::uint8_t* record) {
    record[vm_area::Cr40] = 0;
    record[vm_area::Cr58] = 0;
    if (Device.ChipId != 0x890400) record[vm_area::Cr53] = 0;
    if (Device.ChipFlags & kChipFlagVmNotify) record[vm_area::Cr67] = 0;
}

}  // namespace

void DisplayDriverDisabling(VxdRegs& r) {
    UnlockExtendedCrtc();
    NotifySystemVm(kDriverDisabling);
    ModeState.BankStateValid = 0;
    if (!(Device.ChipClass & kClassCommandBuffers)) {
        SetEnginePortTrapping(false);
        SetControlPortTrapping(false);
    }
    StopEngineForVga();
    clear_carry(r);
}

void PostModeChange(VxdRegs& r) {
    clear_carry(r);
    UnlockExtendedCrtc();
    if ((Device.ChipClass & kClassTwoUnits) || DriverOwnsHardwareState()) return;
    // The clock is lowered for DOS VMs: with none alive a mode change is the desktop's own.
    if (Device.MemoryClockWorkaround && Device.VmCount > 0 && (ModeState.Gr06Snapshot || ModeState.MemoryClockLowered)) {
        LowerMemoryClock();
        ModeState.MemoryClockLowered = 1;
    }
    UnlockExtendedCrtcWith(0xA0);
    if (Device.Pci0486Present) UpdateCrtc(0x66, 0xF7, 0);
}

void PresetMessageModeState(std::uint8_t misc_output) {
    MessageModeRecord[vm_area::MiscOutput] = misc_output;
    clear_special_record(MessageModeRecord);
    Driver.DriverRegistered = 0xFF;
}

void SaveMessageModeState(VxdRegs& r) {
    const VMHANDLE vm = Get_Cur_VM_Handle();
    const auto* block = reinterpret_cast<const VmControlBlock*>(static_cast<std::uintptr_t>(vm));
    const std::uint8_t mode = block->CB_High_Linear ? pointer_of<std::uint8_t>(block->CB_High_Linear)[kBiosVideoMode] : 3;
    PresetMessageModeState(mode <= 3 ? 0x67 : 0x63);
    clear_carry(r);
}

void SaveForcedPlanarState(VxdRegs& r) {
    clear_special_record(ForcedPlanarRecord);
    clear_carry(r);
}
