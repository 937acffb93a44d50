// Trapping of the drawing engine's ports while a VGA VM owns the screen, and the two port
// handlers Vexdrel installs: Misc Output (3C2h) and the advanced-function control (4AE8h/4AE9h).
#include "platform/vmm/vdd.h"
#include "platform/win32/processor.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_internal.h"
#include "vxd/vexdrel/mode_state.h"

namespace {

constexpr std::uint16_t kEnginePorts[] = {0x9AE8, 0x9AE9, 0xE2E8, 0xBEE8, 0x96E8, 0x86E8, 0x82E8, 0x8EE8, 0x8AE8,
                                          0xB6E8, 0xBAE8, 0xAAE8, 0xAEE8, 0xA2E8, 0xA6E8, 0x92E8, 0xB2E8};
constexpr std::uint16_t kControlPorts[] = {0x4AE8, 0x4AE9};

// The initialisation installs the 4AE8h/4AE9h handler only for chips without command buffers on
// the VGA path.
bool control_handlers_installed() {
    return DeviceHooksLive() && !Device.NonVgaAdapter && Device.ChipId != 0x890400 &&
           !(Device.ChipClass & kClassCommandBuffers);
}

}  // namespace

void SetEnginePortTrapping(bool enable) {
    if (!ModeState.VddBankActive || (Device.ChipClass & kClassCommandBuffers)) return;
    for (std::uint16_t port : kEnginePorts) {
        if (enable) Enable_Global_Trapping(port);
        else Disable_Global_Trapping(port);
    }
}

void SetControlPortTrapping(bool enable) {
    if (!control_handlers_installed()) return;
    for (std::uint16_t port : kControlPorts) {
        if (enable) Enable_Global_Trapping(port);
        else Disable_Global_Trapping(port);
    }
}

void EnableEngineTraps(VxdRegs& r) {
    UnlockExtendedCrtc();
    if (!(Device.ChipClass & kClassCommandBuffers)) {
        if (ModeState.VddBankActive && Device.MemoryClockWorkaround && !ModeState.ClockSaved) SaveDesktopMemoryClock();
        SetEnginePortTrapping(true);
    }
    SetControlPortTrapping(true);
    clear_carry(r);
}

void DisableEngineTraps(VxdRegs& r) {
    UnlockExtendedCrtc();
    SetEnginePortTrapping(false);
    clear_carry(r);
}

void MiscOutputTrapHandler(VxdRegs& r) {
    if (r.ECX & OUTPUT)
        if (std::uint8_t* area = VmArea(r.EBX)) area[vm_area::MiscOutput] = static_cast<std::uint8_t>(r.EAX);
    // The VDD's handler gets the access with the flags it came with.
    if (Device.OldMiscOutputHandler) Device.OldMiscOutputHandler(r);
}

void EnginePortTrapHandler(VxdRegs& r) {
    if (!(r.ECX & OUTPUT)) return;  // the ports are written, never read
    if (VDD_Get_VM_Info() == Device.SystemVm && r.EBX != Device.SystemVm) return;
    const auto port = static_cast<std::uint16_t>(r.EDX);
    if (r.ECX & WORD_IO) _outpw(port, static_cast<std::uint16_t>(r.EAX));
    else _outp(port, static_cast<std::uint8_t>(r.EAX));
}
