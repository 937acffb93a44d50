// Vexdrel's device frame: its descriptor block, control procedure, initialisation and VM messages.
#pragma once

#include <cstdint>

#include "platform/vmm/ddb.h"
#include "platform/vmm/vmm.h"

extern const VxD_Desc_Block ZqMINI_DDB;

void DisplayMiniControl(VxdRegs& r);
void DisplayMiniDeviceInit(VxdRegs& r);
void DisplayMiniSystemExit(VxdRegs& r);
void DisplayMiniCreateVm(VxdRegs& r);
void DisplayMiniVmInit(VxdRegs& r);
void DisplayMiniDestroyVm(VxdRegs& r);

// Whether a completed initialisation has hooks installed (slots, ports, interrupt, broadcast).
bool DeviceHooksLive();

// Runs `callback` in the system VM (EBX = the VM, EDX = `reference`): at once when the system VM
// is current, else as a restricted event in it.
void RunInSystemVm(VxdProc callback, std::uint32_t reference);
// Tells the display driver in the system VM through interrupt 2Fh (AX value in EDX): at once
// when the system VM is current, else as a restricted event in it.
void NotifySystemVm(std::uint32_t ax);
// Event callback: runs interrupt 2Fh in the current VM with AX from EDX.
void ExecInt2fInSystemVm(VxdRegs& r);

// Forgets the initialisation's hooks (part of DisplayMiniResetState).
void ResetInitHooks();
// Puts every global of the device back to its value in a freshly loaded image.
void DisplayMiniResetState();
