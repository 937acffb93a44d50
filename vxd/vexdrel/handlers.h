// Vexdrel's routines that the device frame plugs into the platform (mini-VDD slots, port traps,
// interrupt and broadcast hooks, services) or calls during initialisation and the VM messages.
#pragma once

#include <cstdint>

#include "platform/vmm/vmm.h"

// ---- Mini-VDD slot handlers: display driver registration ----
void RegisterDisplayDriverHandler(VxdRegs& r);
// ---- Mini-VDD slot handlers: state and mode handling ----
void GetVddBank(VxdRegs& r);
void SetVddBank(VxdRegs& r);
void ResetBank(VxdRegs& r);
void PreHiresToVga(VxdRegs& r);
void PostHiresToVga(VxdRegs& r);
void PreVgaToHires(VxdRegs& r);
void PostVgaToHires(VxdRegs& r);
void SaveVmRegisters(VxdRegs& r);
void RestoreVmRegisters(VxdRegs& r);
void AccessVgaMemoryMode(VxdRegs& r);
void AccessLinearMemoryMode(VxdRegs& r);
void EnableEngineTraps(VxdRegs& r);
void DisableEngineTraps(VxdRegs& r);
void MakeHardwareNotBusy(VxdRegs& r);
void VirtualizeCrtcIn(VxdRegs& r);
void VirtualizeCrtcOut(VxdRegs& r);
void VirtualizeSequencerIn(VxdRegs& r);
void SetLatchBank(VxdRegs& r);
void ResetLatchBank(VxdRegs& r);
void GetCurrentBank(VxdRegs& r);
void SetBank(VxdRegs& r);
void GetTotalVramSize(VxdRegs& r);
void GetBankSize(VxdRegs& r);
void SetHiresMode(VxdRegs& r);
void PreHiresSaveRestore(VxdRegs& r);
void PostHiresSaveRestore(VxdRegs& r);
void VesaSupport(VxdRegs& r);
void GetChipId(VxdRegs& r);
void VirtualizeBlitterIn(VxdRegs& r);
void VesaCallPostProcessing(VxdRegs& r);
void GetUnitCount(VxdRegs& r);
void TurnVgaOff(VxdRegs& r);
void TurnVgaOn(VxdRegs& r);
void MiscOutputTrapHandler(VxdRegs& r);  // port 3C2h trap
void EnginePortTrapHandler(VxdRegs& r);  // ports 4AE8h and 4AE9h traps
std::uint32_t GetVramSize();
// Physical address of a linear address through its page-table entry; false when the entry
// cannot be read.
bool LinearToPhysical(std::uint32_t linear, std::uint32_t* physical);
void RestoreMemoryClock();
// After the BIOS reinitialised the adapter (or its registers were written back from an earlier
// capture): the memory clock as the workaround holds it now, lowered or the desktop's, where the
// chip was left with another.
void ReapplyMemoryClock();
// ---- Mini-VDD slot handlers: mode changes, power states, broadcast ----
void DisplayDriverDisabling(VxdRegs& r);
void PostModeChange(VxdRegs& r);
void SaveMessageModeState(VxdRegs& r);
void SaveForcedPlanarState(VxdRegs& r);
void SetAdapterPowerState(VxdRegs& r);
void GetAdapterPowerCaps(VxdRegs& r);
void SetMonitorPowerState(VxdRegs& r);
void GetMonitorPowerCaps(VxdRegs& r);
std::uint32_t SystemBroadcastHook(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam,
                                  std::uint32_t reference);
// Follows a change of the active outputs (CR6B) into the display state record and tells the
// system when a panel or CRT output came on.
void CheckOutputSwitch();
// Presets the message-mode register state with a Misc Output value, as SaveMessageModeState does.
void PresetMessageModeState(std::uint8_t misc_output);
// ---- Refresh rates and the video BIOS hooks ----
void PreModeChangeRefresh(VxdRegs& r);
void VbeDdcHook(VxdRegs& r);  // V86 interrupt 10h chain
// The flat panel's size: height << 16 | width (computed once and cached).
std::uint32_t GetPanelSize();
// ---- I2C bus ----
void I2cOpenHandler(VxdRegs& r);
void I2cAccessHandler(VxdRegs& r);
// ---- Video interface port bus ----
void InterfaceOpenHandler(VxdRegs& r);
void InterfaceAccessHandler(VxdRegs& r);
void ServiceInterfaceOpen(VxdRegs& r);
void ServiceInterfaceAccess(VxdRegs& r);
void VipEnumerateDevices(std::uint32_t devnode);
// ---- Kernel-mode video and the interrupt ----
void SaveRestoreChipIrqMask(std::uint32_t notification);
// The VPICD's hardware-interrupt procedure of the chip's IRQ (carry set: not the chip's).
void ChipInterruptHandler(VxdRegs& r);
// Gives the chip's interrupt registers back after the DOS VMs: the video port's control as saved,
// the interrupt status register as saved but with the sources the clients have enabled now.
void RestoreChipIrqMask();
// The last notified DOS VM is back on the desktop, or every DOS VM has ended: the display driver is
// told (4023h) when VMs were counted, the count starts again and the interrupt sources come back.
void LastDosVmLeft();
// The VPICD's hardware-interrupt procedure of the chip's IRQ (carry set: not the chip's).
void ChipInterruptHandler(VxdRegs& r);
// The kernel-mode video callbacks (ESI = the platform's input record, EDI = the output record;
// EAX = 0 on success).
void KmGetIrqInfo(VxdRegs& r);
void KmIsOurIrq(VxdRegs& r);
void KmEnableIrq(VxdRegs& r);
void KmSkipNextField(VxdRegs& r);
void KmBobNextField(VxdRegs& r);
void KmSetState(VxdRegs& r);
void KmLock(VxdRegs& r);
void KmFlipOverlay(VxdRegs& r);
void KmFlipVideoPort(VxdRegs& r);
void KmGetPolarity(VxdRegs& r);
void KmGetCurrentAutoflip(VxdRegs& r);
void KmGetPreviousAutoflip(VxdRegs& r);
void KmTransfer(VxdRegs& r);
void KmGetTransferStatus(VxdRegs& r);
// ---- Command and DMA buffers ----
void AllocateCommandBuffer();
void AllocateDmaBuffer();
// ---- Device I/O controls ----
void DisplayMiniIoctl(VxdRegs& r);
