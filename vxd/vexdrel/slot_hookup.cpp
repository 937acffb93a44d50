// The mini-VDD handler table.
#include "vxd/vexdrel/slot_hookup.h"

#include "platform/vmm/vdd.h"
#include "vxd/vexdrel/handlers.h"

namespace {
// Slot 46 is entered with the direction flag cleared.
void SaveForcedPlanarStateEntry(VxdRegs& r) {
    // DF is cleared in the register set before it reaches SaveForcedPlanarState.
    r.EFLAGS &= ~DF_MASK;
    SaveForcedPlanarState(r);
}
}  // namespace

// Each entry pairs a VDD slot with its handler and the condition under which it is hooked, as
// tested by SlotApplies. GET_CURRENT_BANK_WRITE and GET_CURRENT_BANK_READ share GetCurrentBank.
// PRE_CRTC_MODE_CHANGE goes to PreModeChangeRefresh, which picks the refresh rate for the next
// mode set.
const SlotHandler kSlotHandlers[] = {
    {REGISTER_DISPLAY_DRIVER, RegisterDisplayDriverHandler, SlotCondition::Always},
    {GET_VDD_BANK, GetVddBank, SlotCondition::VgaPath},
    {SET_VDD_BANK, SetVddBank, SlotCondition::VgaPath},
    {RESET_BANK, ResetBank, SlotCondition::VgaPath},
    {PRE_HIRES_TO_VGA, PreHiresToVga, SlotCondition::VgaPath},
    {POST_HIRES_TO_VGA, PostHiresToVga, SlotCondition::VgaPath},
    {PRE_VGA_TO_HIRES, PreVgaToHires, SlotCondition::VgaPath},
    {POST_VGA_TO_HIRES, PostVgaToHires, SlotCondition::VgaPath},
    {SAVE_REGISTERS, SaveVmRegisters, SlotCondition::VgaPath},
    {RESTORE_REGISTERS, RestoreVmRegisters, SlotCondition::VgaPath},
    {ACCESS_VGA_MEMORY_MODE, AccessVgaMemoryMode, SlotCondition::VgaPath},
    {ACCESS_LINEAR_MEMORY_MODE, AccessLinearMemoryMode, SlotCondition::VgaPath},
    {ENABLE_TRAPS, EnableEngineTraps, SlotCondition::VgaPath},
    {DISABLE_TRAPS, DisableEngineTraps, SlotCondition::VgaPath},
    {MAKE_HARDWARE_NOT_BUSY, MakeHardwareNotBusy, SlotCondition::Always},
    {VIRTUALIZE_CRTC_IN, VirtualizeCrtcIn, SlotCondition::VgaPath},
    {VIRTUALIZE_CRTC_OUT, VirtualizeCrtcOut, SlotCondition::VgaPath},
    {VIRTUALIZE_SEQUENCER_IN, VirtualizeSequencerIn, SlotCondition::VgaPath},
    {SET_LATCH_BANK, SetLatchBank, SlotCondition::VgaPath},
    {RESET_LATCH_BANK, ResetLatchBank, SlotCondition::VgaPath},
    {DISPLAY_DRIVER_DISABLING, DisplayDriverDisabling, SlotCondition::Always},
    {PRE_CRTC_MODE_CHANGE, PreModeChangeRefresh, SlotCondition::Always},
    {POST_CRTC_MODE_CHANGE, PostModeChange, SlotCondition::Always},
    {GET_CURRENT_BANK_WRITE, GetCurrentBank, SlotCondition::VgaPath},
    {GET_CURRENT_BANK_READ, GetCurrentBank, SlotCondition::VgaPath},
    {SET_BANK, SetBank, SlotCondition::VgaPath},
    {GET_TOTAL_VRAM_SIZE, GetTotalVramSize, SlotCondition::Always},
    {GET_BANK_SIZE, GetBankSize, SlotCondition::VgaPath},
    {SET_HIRES_MODE, SetHiresMode, SlotCondition::OnlyChip80},
    {PRE_HIRES_SAVE_RESTORE, PreHiresSaveRestore, SlotCondition::VgaPath},
    {POST_HIRES_SAVE_RESTORE, PostHiresSaveRestore, SlotCondition::VgaPath},
    {VESA_SUPPORT, VesaSupport, SlotCondition::Always},
    {GET_CHIP_ID, GetChipId, SlotCondition::VgaPath},
    {VIRTUALIZE_BLTER_IN, VirtualizeBlitterIn, SlotCondition::VgaPath},
    {SAVE_MESSAGE_MODE_STATE, SaveMessageModeState, SlotCondition::VgaPath},
    {SAVE_FORCED_PLANAR_STATE, SaveForcedPlanarStateEntry, SlotCondition::VgaPath},
    {VESA_CALL_POST_PROCESSING, VesaCallPostProcessing, SlotCondition::Always},
    {GET_NUM_UNITS, GetUnitCount, SlotCondition::Always},
    {TURN_VGA_OFF, TurnVgaOff, SlotCondition::TurnVga},
    {TURN_VGA_ON, TurnVgaOn, SlotCondition::TurnVga},
    {SET_ADAPTER_POWER_STATE, SetAdapterPowerState, SlotCondition::PowerSlots},
    {GET_ADAPTER_POWER_STATE_CAPS, GetAdapterPowerCaps, SlotCondition::PowerSlots},
    {SET_MONITOR_POWER_STATE, SetMonitorPowerState, SlotCondition::PowerSlots},
    {GET_MONITOR_POWER_STATE_CAPS, GetMonitorPowerCaps, SlotCondition::PowerSlots},
    {I2C_OPEN, I2cOpenHandler, SlotCondition::VgaNewerVmm},
    {I2C_ACCESS, I2cAccessHandler, SlotCondition::VgaNewerVmm},
    {INTERFACE_OPEN, InterfaceOpenHandler, SlotCondition::VgaNewerVmm},
    {INTERFACE_ACCESS, InterfaceAccessHandler, SlotCondition::VgaNewerVmm},
};
// The count comes from sizeof, so an entry added to the table needs no other change here.
const std::uint32_t kSlotHandlerCount = sizeof kSlotHandlers / sizeof kSlotHandlers[0];

bool SlotApplies(SlotCondition condition, bool non_vga, std::uint32_t chip_id, std::uint8_t revision,
                 std::uint32_t vmm_version) {
    // Only the low byte of vmm_version is tested: 0x0404 passes and 0x0403 does not.
    const bool newer_minor = (vmm_version & 0xFF) > 3;
    switch (condition) {
        case SlotCondition::Always: return true;
        // Every condition except Always and PowerSlots requires the VGA path, so a non-VGA adapter
        // gets only those two kinds of slots.
        case SlotCondition::VgaPath: return !non_vga;
        case SlotCondition::OnlyChip80: return !non_vga && chip_id == 0x80;
        // TurnVga compares the whole version, so 0x0404 passes and 0x0403 does not. The chip must
        // also be 0x8A2200 at revision 0 or 1.
        case SlotCondition::TurnVga: return !non_vga && vmm_version > 0x0403 && chip_id == 0x8A2200 && revision < 2;
        // The power slots ignore the adapter path and the chip. With a minor version of 3 or less,
        // none of the four power entries is hooked.
        case SlotCondition::PowerSlots: return newer_minor;
        case SlotCondition::VgaNewerVmm: return !non_vga && newer_minor;
    }
    // This is reached only for a value outside the enumeration, which then applies to no slot.
    return false;
}
