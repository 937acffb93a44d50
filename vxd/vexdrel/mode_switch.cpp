// The four slots around a switch between the Windows desktop (hi-res) and a VGA VM, and the
// streams processor's stop and restart around it.
#include "platform/win32/processor.h"
#include "vxd/vexdrel/chip_waits.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_internal.h"
#include "vxd/vexdrel/mode_state.h"
#include "vxd/vexdrel/register_block.h"

namespace {

// Sent to the system VM by PreHiresToVga before anything else is touched.
constexpr std::uint32_t kLeavingHires = 0x5300;
// The value SaveRestoreChipIrqMask treats as a full-screen start; there, with a saved pair, the
// video port's control goes back with bit 0 cleared.
constexpr std::uint32_t kFullScreenVmStarts = 0x4021;
// The streams registers the display driver's own layout keeps in the CRTC: CR7B, CR7C, CR7D,
// CR7F and CR80-CR87.
constexpr std::uint8_t kStreamsCrtc[12] = {0x7B, 0x7C, 0x7D, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87};
// The timing registers kept for a panel while a VGA VM runs.
constexpr std::uint8_t kPanelTiming[5] = {0x01, 0x5D, 0x12, 0x07, 0x5E};

bool two_units() { return Device.ChipClass & kClassTwoUnits; }
bool command_buffers() { return Device.ChipClass & kClassCommandBuffers; }

// CR00-CR07 take writes only while CR11 bit 7 is clear.
std::uint8_t unlock_timing() {
    const std::uint8_t cr11 = ReadCrtc(0x11);
    WriteCrtc(0x11, cr11 & 0x7F);
    return cr11;
}
void lock_timing(std::uint8_t cr11) { WriteCrtc(0x11, cr11 | 0x80); }

// Chips 0x88B000 and 0x88F000 in the driver's mode with +0x32 bit 14: black out DAC entry 0x30's
// first component and the pixel mask's low bits while the VGA VM runs.
void blank_dac_entry(const std::uint8_t* cmdbuf) {
    if ((Device.ChipId != 0x88B000 && Device.ChipId != 0x88F000) || !cmdbuf) return;
    if (!(cmdbuf_state::ModeFlags32.get(cmdbuf) & 0x4000)) return;
    const std::uint8_t cr55 = ReadCrtc(0x55);
    // CR55's low two bits are set to 01b only for the DAC writes below, then CR55 gets its old
    // value back.
    WriteCrtc(0x55, static_cast<std::uint8_t>((cr55 & 0xFC) | 0x01));
    // The word write puts 0x30 in the DAC write index at 3C8h and 0x00 in 3C9h, the entry's first
    // component.
    _outpw(0x3C8, 0x0030);
    _outp(0x3C6, static_cast<std::uint8_t>(_inp(0x3C6) & 0xFC));
    WriteCrtc(0x55, cr55);
}

// Two-unit chips: the panel outputs off, SR31's low bits cleared and, for a streams mode, the
// timing registers kept.
void panel_off_for_vga() {
    ModeState.PanelFlags |= kPanelOutputsOff;
    UpdateCrtc(0x50, 0x2F, 0);
    UpdateCrtc(0x6B, 0xBF, 0);
    UpdateSequencer(0x89, 0xEF, 0);
    // SR31 is kept as an index/value pair before its low three bits are cleared;
    // panel_on_for_hires writes it back only while kPanelOutputsOff is set.
    ModeState.SavedSr31 = IndexValue{0x31, ReadSequencer(0x31)};
    WriteSequencer(0x31, ModeState.SavedSr31.value & 0xF8);
    // 0x04 when the chip has no command buffers and any of SR55 bits 2-4 is set, else 0x0C;
    // restart_streams later writes this into CR67 bits 2-3.
    Device.StreamsModeBits = (!command_buffers() && (ReadSequencer(0x55) & 0x1C)) ? 0x04 : 0x0C;
    // The timing is kept only when CR67's streams bits already match the chosen mode, and never on
    // command-buffer chips.
    if ((ReadCrtc(0x67) & 0x0C) == Device.StreamsModeBits && !command_buffers()) {
        const std::uint8_t cr11 = unlock_timing();
        for (int i = 0; i < 5; ++i) ModeState.SavedTiming[i] = IndexValue{kPanelTiming[i], ReadCrtc(kPanelTiming[i])};
        lock_timing(cr11);
        ModeState.PanelFlags |= kPanelTimingSaved;
    }
}

// Restarts the streams processor with the state saved by StopEngineForVga.
void restart_streams(VMHANDLE vm) {
    // The VM's own CR67 copy gets the same bits, so its register area agrees with the hardware.
    UpdateCrtc(0x67, 0xF3, Device.StreamsModeBits);
    if (std::uint8_t* area = VmArea(vm))
        area[vm_area::Cr67] = static_cast<std::uint8_t>((area[vm_area::Cr67] & 0xF3) | Device.StreamsModeBits);
    // Whichever path StopEngineForVga saved by is the one restored here, since both test
    // DriverOwnsHardwareState.
    if (DriverOwnsHardwareState()) {
        UpdateCrtc(0x50, 0xFF, 0xD0);
        for (int i = 0; i < 12; ++i) WriteCrtc(kStreamsCrtc[i], ModeState.SavedStreamsCrtc[i]);
    } else {
        WriteRegisterBlock(Device.StreamsFifoRegister, ModeState.SavedStreamsFifo);
        if (command_buffers()) {
            WriteRegisterBlock(0x8208, ModeState.Saved8208);
            DelayLoop(100);
            WriteRegisterBlock(0x820C, ModeState.Saved820C);
        }
    }
    // Cleared so a later PostVgaToHires does not restart the streams again with stale values.
    Device.ChipFlags &= static_cast<std::uint8_t>(~kChipFlagStreamsSaved);
}

// Two-unit chips back on the desktop: panel outputs and SR31 back, the kept timing written back.
void panel_on_for_hires(VMHANDLE vm) {
    // SR31 goes back only if panel_off_for_vga turned the outputs off, the one place that saved
    // it.
    const bool outputs_were_off = ModeState.PanelFlags & kPanelOutputsOff;
    ModeState.PanelFlags &= static_cast<std::uint8_t>(~kPanelOutputsOff);
    if (outputs_were_off) WriteSequencer(ModeState.SavedSr31.index, ModeState.SavedSr31.value);
    if (!(ModeState.PanelFlags & kPanelTimingSaved)) return;
    ModeState.PanelFlags &= static_cast<std::uint8_t>(~kPanelTimingSaved);
    // At 16 or 24 bpp CR67's upper four bits are cleared in the hardware and in the VM's area
    // alike before the kept timing returns.
    const std::uint8_t bpp = CurrentDisplayInfo().diBpp;
    if (bpp == 16 || bpp == 24) {
        UpdateCrtc(0x67, 0x0F, 0);
        if (std::uint8_t* area = VmArea(vm)) area[vm_area::Cr67] &= 0x0F;
    }
    const std::uint8_t cr11 = unlock_timing();
    for (const IndexValue& t : ModeState.SavedTiming) WriteCrtc(t.index, t.value);
    lock_timing(cr11);
}

}  // namespace

void StopEngineForVga() {
    // Only chips with kChipFlagVmNotify and streams on (CR67 bit 2) are stopped;
    // kChipFlagStreamsSaved then tells PostVgaToHires to restart them.
    if (!(Device.ChipFlags & kChipFlagVmNotify) || !StreamsOn(ReadCrtc(0x67))) return;
    Device.ChipFlags |= kChipFlagStreamsSaved;
    NotifySystemVm(kFullScreenVmStarts);
    if (DriverOwnsHardwareState()) {
        for (int i = 0; i < 12; ++i) ModeState.SavedStreamsCrtc[i] = ReadCrtc(kStreamsCrtc[i]);
    } else {
        const std::uint32_t fifo = ReadRegisterBlock(Device.StreamsFifoRegister);
        ModeState.SavedStreamsFifo = fifo;
        if (command_buffers()) {
            ModeState.Saved8208 = ReadRegisterBlock(0x8208);
            ModeState.Saved820C = ReadRegisterBlock(0x820C);
        }
        // Clears bits 0-14 and bit 19 of the FIFO word, then sets the stop value: for example
        // 0x00081234 becomes 0, then 0x3000, or 0x83000 when Cr36LowBits is 1; the class-45 layout
        // also clears bits 15-16 and sets 0xC000.
        std::uint32_t stopped = fifo & 0xFFF78000u;
        stopped = (Device.ChipFlags & kChipFlagClass45Layout) ? ((stopped & 0xFFFE0000u) | 0xC000) : (stopped | 0x3000);
        if (Device.Cr36LowBits == 1) stopped |= 0x80000;
        WriteRegisterBlock(Device.StreamsFifoRegister, stopped);
    }
    if (!ScreenOff()) WaitVerticalRetrace(true);
    // Clearing CR67 bits 2-3 turns streams off as StreamsOn reads it.
    UpdateCrtc(0x67, 0xF3, 0);
}

void PreHiresToVga(VxdRegs& r) {
    UnlockExtendedCrtc();
    NotifySystemVm(kLeavingHires);
    std::uint8_t* cmdbuf = CmdBufRecord();
    if (cmdbuf) cmdbuf_state::VgaHandover.set_bits(cmdbuf, 1);
    ModeState.ModeFlags |= kModeHiresToVga;
    if (std::uint8_t* word = EngineModeWord()) {
        // A mode word of 2 is left; any other value becomes 0.
        if (rec::get<std::uint16_t>(word, 0) != 2) rec::put<std::uint16_t>(word, 0, 0);
        // CR40 bit 3 is cleared and bit 0 set before waiting for the engine to go idle.
        UpdateCrtc(0x40, 0xF7, 0x01);
        EngineIdleWait();
        if (!command_buffers()) SetControlPortTrapping(false);
        blank_dac_entry(cmdbuf);
        if (two_units()) panel_off_for_vga();
    }
    // Runs even without an engine mode word, so the streams are stopped on every switch to VGA.
    StopEngineForVga();
    clear_carry(r);
}

void PostHiresToVga(VxdRegs& r) {
    UnlockExtendedCrtc();
    ModeState.CodePageCheckPending = 1;
    ModeState.TimingReloadPending = 1;
    if (ModeState.VddBankActive) {
        const std::uint8_t* cmdbuf = CmdBufRecord();
        if (!(Device.ChipClass & (kClassTwoUnits | kClassCommandBuffers)) && cmdbuf) {
            // A zero address means no byte to keep; otherwise the driver's byte is saved and
            // zeroed until PreVgaToHires writes it back.
            if (const std::uint32_t at = cmdbuf_state::SavedByteAddress.get(cmdbuf)) {
                ModeState.SavedDriverByte = *pointer_of<std::uint8_t>(at);
                ModeState.DriverByteSaved = 1;
                *pointer_of<std::uint8_t>(at) = 0;
            }
        }
        const std::uint8_t sr01 = ReadSequencer(0x01);
        const std::uint8_t misc = ReadMiscOutput();
        // With SR01 bit 0 set and Misc bit 3 clear, bits 2-3 are cleared (0x67 becomes 0x63); with
        // SR01 bit 0 clear, bit 2 is set; otherwise Misc is left as it is.
        if ((sr01 & 0x01) && !(misc & 0x08)) WriteMiscOutput(MiscOutputBits(misc & 0xF3));
        else if (!(sr01 & 0x01)) WriteMiscOutput(MiscOutputBits(misc | 0x04));
        if (!command_buffers()) SetControlPortTrapping(true);
        ModeState.ModeFlags = 0;
        // Every VM's registers are saved here except those of the VDD's second special VM.
        if (r.EBX != Device.SpecialVm2) SaveVmRegistersOf(r.EBX);
    }
    clear_carry(r);
}

void PreVgaToHires(VxdRegs& r) {
    UnlockExtendedCrtc();
    if (ModeState.VddBankActive && !(Device.ChipClass & (kClassTwoUnits | kClassCommandBuffers)) &&
        ModeState.DriverByteSaved) {
        if (const std::uint8_t* cmdbuf = CmdBufRecord())
            if (const std::uint32_t at = cmdbuf_state::SavedByteAddress.get(cmdbuf))
                *pointer_of<std::uint8_t>(at) = ModeState.SavedDriverByte;
        ModeState.DriverByteSaved = 0;
    }
    // PostModeChange uses this bit to decide whether to lower the memory clock while DOS VMs
    // exist.
    if (Device.MemoryClockWorkaround) ModeState.Gr06Snapshot = ReadGraphics(0x06) & 0x01;
    WriteMiscOutput(ReadMiscOutput() | 0x01);
    ModeState.ModeFlags |= kModeVgaToHires;
    clear_carry(r);
}

void PostVgaToHires(VxdRegs& r) {
    UnlockExtendedCrtc();
    ModeState.ModeFlags = 0;
    // Restarts only what StopEngineForVga saved, flagged by kChipFlagStreamsSaved.
    if (Device.ChipFlags & kChipFlagStreamsSaved) restart_streams(r.EBX);
    if (two_units()) panel_on_for_hires(r.EBX);
    clear_carry(r);
}
