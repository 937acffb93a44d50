// State of the mode and register handlers (also touched by the VM messages), and the per-VM
// register area in every VM's control block.
#pragma once

#include <cstdint>

#include "platform/vmm/vmm.h"

// ModeFlags bits.
constexpr std::uint8_t kModeVgaToHires = 0x01;  // a VGA-to-hi-res switch is in progress
constexpr std::uint8_t kModeHiresToVga = 0x02;  // a hi-res-to-VGA switch is done
// PanelFlags bits.
constexpr std::uint8_t kPanelTimingSaved = 0x04;
constexpr std::uint8_t kPanelOutputsOff = 0x08;

// A bank register set saved by SET_VDD_BANK or SET_LATCH_BANK.
struct SavedBank {
    std::uint8_t saved;  // nonzero: the registers below hold what the slot found
    std::uint8_t cr31, cr6a, cr35, cr51;
};

// An index/value word of a CRTC or sequencer register.
struct IndexValue {
    std::uint8_t index, value;
};

struct ModeHandlerState {
    std::uint8_t PendingIntRestore;   // set by Create_VM, consumed by RestoreVmRegisters
    std::uint32_t SavedStreamsFifo;   // the streams FIFO register saved for a DOS VM
    std::uint8_t MemoryClockLowered;  // the lowered memory clock is active
    std::uint8_t ClockSaved;          // the memory clock registers were saved

    std::uint8_t ModeFlags;
    std::uint8_t VddBankActive;       // 0xFF once GET_VDD_BANK has run
    std::uint8_t BankStateValid;      // 0xFF with it; 0 while the display driver is disabled
    std::uint8_t BankValue;           // the VDD's bank: the CR6A value on new-bank chips
    std::uint8_t BankMask;            // 0x3F or 0xFF
    std::uint8_t Cr35Shadow;          // other chips: CR35 and CR51 holding the VDD's bank
    std::uint8_t Cr51Shadow;
    SavedBank VddBankSave;            // SET_VDD_BANK / RESET_BANK
    SavedBank LatchBankSave;          // SET_LATCH_BANK / RESET_LATCH_BANK
    std::uint8_t SavedStreamsCrtc[12];  // CR7B, CR7C, CR7D, CR7F, CR80-CR87
    std::uint32_t Saved8208;          // register-block words of the class bit 2 chips
    std::uint32_t Saved820C;
    IndexValue SavedTiming[5];        // CR01, CR5D, CR12, CR07, CR5E
    std::uint8_t SavedDriverByte;
    std::uint8_t DriverByteSaved;
    std::uint8_t SavedSr10, SavedSr11;
    std::uint8_t Gr06Snapshot;        // GR06 bit 0 as PRE_VGA_TO_HIRES found it
    std::uint8_t TimingReloadPending;
    std::uint8_t CodePageCheckPending;
    std::uint8_t PanelFlags;
    IndexValue SavedSr31;
    std::uint8_t VesaSr1b;            // SR1B as the last VBE 4F08h left it (chip 0x890400)
    std::uint8_t VesaSr1bSaved;       // a 4F08h has saved it
};

extern ModeHandlerState ModeState;

// Vexdrel's 20-byte area in every VM's control block (and the two records of the VDD's special
// VMs): byte offsets of the registers it keeps.
namespace vm_area {
constexpr std::uint32_t kBytes = 20;
constexpr std::uint8_t Cr31 = 0, Cr35 = 1, Cr40 = 2, Cr41 = 3, Cr42 = 4, Cr51 = 5, Cr53 = 6, Cr58 = 7, Cr59 = 8,
                       Cr5A = 9, Cr67 = 10, Cr6A = 11, Cr6D = 12, Cr6E = 13, MiscOutput = 16;
}  // namespace vm_area

// The special VMs' register records.
extern std::uint8_t MessageModeRecord[vm_area::kBytes];
extern std::uint8_t ForcedPlanarRecord[vm_area::kBytes];

// The VM's area; null for no VM or before the area was allocated.
std::uint8_t* VmArea(VMHANDLE vm);
// Where RESTORE_REGISTERS takes a VM's registers from: the message-mode record for the VDD's
// second special VM, the forced-planar record for the first, else the VM's area.
std::uint8_t* VmRegisterSource(VMHANDLE vm);
