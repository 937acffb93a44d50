// Placeholders for the routines of handlers.h that the device frame plugs in before they are
// built. A placeholder slot or trap handler declines the call (carry clear: not taken) so the VDD
// does its own work; a placeholder interrupt hook passes the interrupt on (carry set); the bus
// handlers and services answer "not implemented";
// the other placeholders do nothing harmful.
#include "vxd/vexdrel/handlers.h"

namespace {
constexpr std::uint32_t kStatusNotImplemented = 0xC0000002u;
}

// Declines a slot call or port trap: carry clear tells the VDD that the mini-VDD did not take it.
#define DECLINE(name) \
    void name(VxdRegs& r) { clear_carry(r); }
// Declines a bus or service call with the kernel-style status code in EAX.
#define NOT_IMPLEMENTED(name)           \
    void name(VxdRegs& r) {             \
        r.EAX = kStatusNotImplemented;  \
        clear_carry(r);                 \
    }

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
NOT_IMPLEMENTED(I2cOpenHandler)
NOT_IMPLEMENTED(I2cAccessHandler)
NOT_IMPLEMENTED(InterfaceOpenHandler)
NOT_IMPLEMENTED(InterfaceAccessHandler)
NOT_IMPLEMENTED(ServiceInterfaceOpen)
NOT_IMPLEMENTED(ServiceInterfaceAccess)

// Placeholder until the video BIOS hook is built: every interrupt 10h goes on down the chain.
void VbeDdcHook(VxdRegs& r) { set_carry(r); }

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
// Placeholder until the panel size is read from the chip: no flat panel.
std::uint32_t GetPanelSize() { return 0; }
