// The memory-clock workaround of chip 0x890100: a lower memory clock while DOS VMs may run, the
// saved clock when the last one ends.
#include "vxd/vexdrel/chip_waits.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_internal.h"
#include "vxd/vexdrel/mode_state.h"
#include "vxd/vexdrel/register_block.h"

namespace {

constexpr std::uint8_t kLowSr10 = 0x41, kLowSr11 = 0x2E;

// Programs the memory clock with the screen off (a clock never saved is left as it is); `low`
// also marks it in the driver's record and, when the driver asks for it, retimes the streams
// FIFO to match.
void program_clock(bool write_clock, std::uint8_t sr10, std::uint8_t sr11, bool low) {
    UpdateCrtc(0x88, 0xFF, 0x40);
    UpdateSequencer(0x01, 0xFF, 0x20);
    if (write_clock) {
        // SR10 and SR11 take writes only while the extended registers are unlocked (SR08 = 6),
        // which the desktop, or registers written back after a wake, may have undone.
        WriteUnlockedSequencer(0x10, sr10);
        WriteUnlockedSequencer(0x11, sr11);
    }
    UpdateCrtc(0x88, 0xBF, 0);
    UpdateSequencer(0x01, 0xD0, 0);
    std::uint8_t* cmdbuf = CmdBufRecord();
    if (!cmdbuf) return;
    cmdbuf_state::MemoryClockLow.put(cmdbuf, low ? 1 : 0);
    if (cmdbuf_state::MemoryClockStreams.get(cmdbuf) != 1) return;
    WaitVerticalRetrace(false);
    const std::uint16_t fifo = ReadRegisterBlock16(0x81EC);
    WriteRegisterBlock16(0x81EC, static_cast<std::uint16_t>((fifo & 0x8000) | (low ? 0x31C2 : 0x214C)));
    const std::uint16_t timing = ReadRegisterBlock16(0x81E8);
    WriteRegisterBlock16(0x81E8, static_cast<std::uint16_t>((timing & 0x1FFF) | (low ? 0 : 0xC000)));
    UpdateCrtc(0x87, 0xFE, low ? 0 : 1);
}

}  // namespace

void SaveDesktopMemoryClock() {
    // A lowered clock is not the desktop's.
    if (ModeState.MemoryClockLowered) return;
    ModeState.SavedSr10 = ReadSequencer(0x10);
    ModeState.SavedSr11 = ReadSequencer(0x11);
    ModeState.ClockSaved = 1;
}

void LowerMemoryClock() {
    // The clock about to be lowered is the desktop's unless it is lowered already: kept for the
    // last VM's end whatever came before.
    SaveDesktopMemoryClock();
    program_clock(true, kLowSr10, kLowSr11, true);
}

void RestoreMemoryClock() { program_clock(ModeState.ClockSaved != 0, ModeState.SavedSr10, ModeState.SavedSr11, false); }

void ReapplyMemoryClock() {
    if (!Device.MemoryClockWorkaround) return;
    const bool lowered = ModeState.MemoryClockLowered != 0;
    if (!lowered && !ModeState.ClockSaved) return;
    // Programming also rewrites SR01's low bits and the streams timing: only a clock other than the
    // one held is programmed again.
    const std::uint8_t sr10 = lowered ? kLowSr10 : ModeState.SavedSr10;
    const std::uint8_t sr11 = lowered ? kLowSr11 : ModeState.SavedSr11;
    if (ReadSequencer(0x10) == sr10 && ReadSequencer(0x11) == sr11) return;
    program_clock(true, sr10, sr11, lowered);
}
