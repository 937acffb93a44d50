// Placeholders for the routines of handlers.h that the device frame plugs in before they are
// built. A placeholder slot or trap handler declines the call (carry set) so the VDD does its own
// work; the other placeholders do nothing harmful.
#include "vxd/vexdrel/handlers.h"

// Declines a call: the VDD (or the caller) handles it itself.
#define DECLINE(name) \
    void name(VxdRegs& r) { set_carry(r); }

DECLINE(RegisterDisplayDriverHandler)
DECLINE(GetVddBank)
DECLINE(SetVddBank)
DECLINE(ResetBank)
DECLINE(PreHiresToVga)
DECLINE(PostHiresToVga)
DECLINE(PreVgaToHires)
DECLINE(PostVgaToHires)
DECLINE(SaveVmRegisters)
DECLINE(RestoreVmRegisters)
DECLINE(AccessVgaMemoryMode)
DECLINE(AccessLinearMemoryMode)
DECLINE(EnableEngineTraps)
DECLINE(DisableEngineTraps)
DECLINE(MakeHardwareNotBusy)
DECLINE(VirtualizeCrtcIn)
DECLINE(VirtualizeCrtcOut)
DECLINE(VirtualizeSequencerIn)
DECLINE(SetLatchBank)
DECLINE(ResetLatchBank)
DECLINE(GetCurrentBank)
DECLINE(SetBank)
DECLINE(GetTotalVramSize)
DECLINE(GetBankSize)
DECLINE(SetHiresMode)
DECLINE(PreHiresSaveRestore)
DECLINE(PostHiresSaveRestore)
DECLINE(VesaSupport)
DECLINE(GetChipId)
DECLINE(VirtualizeBlitterIn)
DECLINE(VesaCallPostProcessing)
DECLINE(GetUnitCount)
DECLINE(TurnVgaOff)
DECLINE(TurnVgaOn)
DECLINE(MiscOutputTrapHandler)
DECLINE(EnginePortTrapHandler)
DECLINE(DisplayDriverDisabling)
DECLINE(PostModeChange)
DECLINE(SaveMessageModeState)
DECLINE(SaveForcedPlanarState)
DECLINE(SetAdapterPowerState)
DECLINE(GetAdapterPowerCaps)
DECLINE(SetMonitorPowerState)
DECLINE(GetMonitorPowerCaps)
DECLINE(PreModeChangeRefresh)
DECLINE(VbeDdcHook)
DECLINE(I2cOpenHandler)
DECLINE(I2cAccessHandler)
DECLINE(InterfaceOpenHandler)
DECLINE(InterfaceAccessHandler)
DECLINE(ServiceInterfaceOpen)
DECLINE(ServiceInterfaceAccess)

// Placeholder until the device I/O controls are built: every code is unsupported.
void DisplayMiniIoctl(VxdRegs& r) {
    r.EAX = 50;  // ERROR_NOT_SUPPORTED
    set_carry(r);
}

// Placeholder until the memory size detection is built: no video memory known.
std::uint32_t GetVramSize() { return 0; }
// Placeholder until the memory-clock workaround is built.
void RestoreMemoryClock() {}
// Placeholder until the broadcast hook is built: every broadcast is granted.
std::uint32_t SystemBroadcastHook(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return 1; }
// Placeholder until the message-mode state handling is built.
void PresetMessageModeState(std::uint8_t) {}
// Placeholder until the video interface port bus is built: no devices.
void VipEnumerateDevices(std::uint32_t) {}
// Placeholder until the chip interrupt handling is built.
void SaveRestoreChipIrqMask(std::uint32_t) {}
// Placeholders until the command and DMA buffers are built: no buffers.
void AllocateCommandBuffer() {}
void AllocateDmaBuffer() {}
