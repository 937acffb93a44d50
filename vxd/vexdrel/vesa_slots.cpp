// The VESA slots and the small query slots.
#include "platform/win32/processor.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_internal.h"
#include "vxd/vexdrel/mode_state.h"
#include "vxd/vexdrel/vm_int.h"

namespace {
// The VBE function the VDD passes in the slot's AX.
std::uint16_t vbe_function(const VxdRegs& r) { return static_cast<std::uint16_t>(r.EAX); }
}  // namespace

void VesaSupport(VxdRegs& r) {
    // A mode set (4F02h) from a VM other than the system VM first sets mode 13h through INT 10h
    // with AX 0013h.
    if (r.EBX != Device.SystemVm && vbe_function(r) == 0x4F02) ExecVmIntAx(0x10, 0x0013);
    clear_carry(r);
}

void VesaCallPostProcessing(VxdRegs& r) {
    const std::uint16_t function = vbe_function(r);
    const bool system_vm = r.EBX == Device.SystemVm;
    // After 4F00h in the system VM, the extended CRTC registers are unlocked.
    if (function == 0x4F00 && system_vm) {
        UnlockExtendedCrtc();
    } else if (function == 0x4F02 && !system_vm) {
        // After a mode set in another VM, that VM's registers are saved and its area's misc output
        // byte is taken from the hardware.
        SaveVmRegistersOf(r.EBX);
        if (std::uint8_t* area = VmArea(r.EBX)) area[vm_area::MiscOutput] = ReadMiscOutput();
        // Before any 4F08h there is no value of SR1B to give back.
        if (Device.ChipId == 0x890400 && ModeState.VesaSr1bSaved) WriteUnlockedSequencer(0x1B, ModeState.VesaSr1b);
    } else if (function == 0x4F08 && !system_vm && Device.ChipId == 0x890400) {
        // On chip 0x890400, SR1B is recorded here, and the next 4F02h in a VM writes it back.
        ModeState.VesaSr1b = ReadSequencer(0x1B);
        ModeState.VesaSr1bSaved = 1;
    }
    clear_carry(r);
}

void SetHiresMode(VxdRegs& r) {
    ExecVmIntAx(0x10, 0x0086);
    clear_carry(r);
}

void GetChipId(VxdRegs& r) {
    r.EAX = Device.ChipId;
    clear_carry(r);
}

void GetUnitCount(VxdRegs& r) {
    r.EAX = static_cast<std::uint32_t>(Device.ChipClass & kClassTwoUnits) + 1;
    clear_carry(r);
}

void TurnVgaOff(VxdRegs& r) {
    // Turning off clears misc output bit 1 before writing 0 to port 3C3h. TurnVgaOn does the
    // reverse, in the reverse order.
    WriteMiscOutput(ReadMiscOutput() & 0xFD);
    _outp(0x3C3, 0);
    clear_carry(r);
}

void TurnVgaOn(VxdRegs& r) {
    _outp(0x3C3, 1);
    WriteMiscOutput(ReadMiscOutput() | 0x02);
    clear_carry(r);
}
