// A VM's extended registers: saved when it loses the screen, restored when it gets it back, and
// the VDD's save and restore around its own hi-res accesses.
#include "vxd/vexdrel/chip_waits.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_internal.h"
#include "vxd/vexdrel/mode_state.h"
#include "vxd/vexdrel/vm_int.h"

namespace {

// Keeps each VM's extended CRTC registers across screen switches and around the VDD's own hi-res
// accesses. SaveVmRegistersOf copies CR40, CR42 and, depending on the chip, CR53, CR58 and CR67
// into the VM's area. RestoreVmRegisters first runs any pending code-page check and timing reload.
// It then writes misc output and either the VM's kept bits or, for the system VM outside a mode
// switch, the display driver's registered state. It finishes by adjusting SR7D and SR01.
// PreHiresSaveRestore saves CR31, CR35 and the banking registers and sets working values, and
// PostHiresSaveRestore writes the saved values back.
constexpr std::uint16_t kJapaneseCodePage = 932;

bool chip80() { return Device.ChipId == 0x80; }
bool keeps_cr53() { return Device.ChipId != 0x890400; }

// The Japanese DOS text mode leaves the cursor where the BIOS put it when it re-sets mode 3.
void check_code_page() {
    // INT 21h function 6601h gets the global code page, and only the value returned in DX is
    // checked.
    const Client_Reg_Struc dos = ExecVmIntAx(0x21, 0x6601);
    if (static_cast<std::uint16_t>(dos.Client_EDX) != kJapaneseCodePage) return;
    if (ReadSequencer(0x01) != 0 || ReadMiscOutput() != 0x67) return;
    // The cursor location registers are read before the mode set so they can be put back after it.
    const std::uint8_t cr0e = ReadCrtc(0x0E), cr0f = ReadCrtc(0x0F);
    // AX=4F02h with BX=3 re-sets mode 3 in the VM through the video BIOS.
    ExecVmIntAx(0x10, 0x4F02, 3);
    WriteCrtc(0x0F, cr0f);
    WriteCrtc(0x0E, cr0e);
}

// Does nothing unless ActiveOutputBit2 holds. The system VM gets the driver's registered value, if
// any. Another VM gets its saved byte, where zero means nothing was saved, and CR42 follows when
// bits 2 and 3 of that byte are both set.
void restore_misc_output(VMHANDLE vm, const std::uint8_t* source) {
    if (!ActiveOutputBit2()) return;
    if (vm == Device.SystemVm) {
        if (Driver.RegisteredMiscOutput) WriteMiscOutput(MiscOutputBits(Driver.RegisteredMiscOutput));
        return;
    }
    const std::uint8_t misc = source[vm_area::MiscOutput];
    if (!misc) return;
    WriteMiscOutput(MiscOutputBits(misc));
    if ((misc & 0x0C) == 0x0C) WriteCrtc(0x42, source[vm_area::Cr42]);
}

// A DOS VM (or any VM during a switch) gets its own bits of CR40, CR53, CR58 and the streams bits.
void restore_vm_bits(const std::uint8_t* source) {
    // The second argument is the complement of the bits taken from the source, so here only CR40
    // bits 0 and 3 come from the saved byte.
    UpdateCrtc(0x40, 0xF6, source[vm_area::Cr40] & 0x09);
    std::uint8_t value = 0, mask = 0;
    if (keeps_cr53() && Cr53ValueMask(&value, &mask))
        UpdateCrtc(0x53, static_cast<std::uint8_t>(~mask), source[vm_area::Cr53] & mask);
    UpdateCrtc(0x58, 0xEC, source[vm_area::Cr58] & 0x13);
    // The pending flag is set at DOS VM creation and consumed here, so CR67 bits 2-3 are written
    // once, after vertical retrace unless the screen is off.
    if ((Device.ChipFlags & kChipFlagVmNotify) && ModeState.PendingIntRestore) {
        ModeState.PendingIntRestore = 0;
        if (!ScreenOff()) WaitVerticalRetrace(false);
        UpdateCrtc(0x67, 0xF3, source[vm_area::Cr67] & 0x0C);
    }
}

// The system VM gets the display driver's registered state back.
void restore_desktop_bits(const std::uint8_t* source) {
    const std::uint8_t* word = EngineModeWord();
    std::uint8_t value = 0, mask = 0;
    if (!word || !Cr53ValueMask(&value, &mask)) return;  // the driver has not registered
    const std::uint16_t mode = rec::get<std::uint16_t>(word, 0);
    // An engine value of 2 is mapped to 1, so engine modes 1 and 2 write the same CR40 bits.
    std::uint8_t engine = mode & 3;
    if (engine == 2) engine = 1;
    UpdateCrtc(0x40, 0xFE, engine);
    if (keeps_cr53()) UpdateCrtc(0x53, static_cast<std::uint8_t>(~mask), value & mask);
    if (Driver.LinearWindowSizeCode && ReadCrtc(0x30) != 0xE1) UpdateCrtc(0x31, 0xFE, 0);
    WriteCrtc(0x5A, static_cast<std::uint8_t>(Driver.WindowPositionCr5A >> 8));
    WriteCrtc(0x59, static_cast<std::uint8_t>(Driver.WindowPositionCr59 >> 8));
    // For example, size code 3 with engine-mode bit 0 clear writes 13h into CR58 bits 0, 1 and 4.
    UpdateCrtc(0x58, 0xEC, static_cast<std::uint8_t>(Driver.LinearWindowSizeCode | ((mode & 1) ? 0 : 0x10)));
    if (Device.ChipFlags & kChipFlagVmNotify) {
        const std::uint8_t cr67 = ReadCrtc(0x67);
        // CR67 bits 2-3 are replaced from the area only when the register differs and StreamsOn
        // reports streams off.
        if (cr67 != source[vm_area::Cr67] && !StreamsOn(cr67)) {
            WaitVerticalRetrace(false);
            UpdateCrtc(0x67, 0xF3, source[vm_area::Cr67] & 0x0C);
        }
    }
}

// SR7D starts at 40h and becomes 50h when CR3D bit 5 is set, unless SR01 bit 0 is set with 800x600
// and panel outputs on. Bit 1 is added when SR01 bit 0 is clear, so CR3D 21h with SR01 00h gives
// 52h.
void restore_sr7d() {
    if (!DriverOwnsHardwareState() || !(ReadCrtc(0x3D) & 0x01)) return;
    const std::uint8_t sr01 = ReadSequencer(0x01);
    std::uint8_t v = 0x40;
    const DISPLAYINFO mode = CurrentDisplayInfo();
    const bool panel_800 = (sr01 & 0x01) && mode.diXRes == 800 && mode.diYRes == 600 && !(ModeState.PanelFlags & kPanelOutputsOff);
    if ((ReadCrtc(0x3D) & 0x20) && !panel_800) v = 0x50;
    if (!(sr01 & 0x01)) v |= 0x02;
    WriteUnlockedSequencer(0x7D, v);
}

// Text and TV timing sets: CR00, CR03, CR04, CR05, CR06, CR07, CR10, CR11, CR15, CR16.
constexpr std::uint8_t kTimingIndices[10] = {0x00, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x15, 0x16};
// Each row pairs element by element with kTimingIndices. The row index is 0 with CRAF bit 0 set or
// 2 without it, plus 1 for a TV standard other than 1.
constexpr std::uint8_t kTvTiming[4][10] = {
    {0x78, 0x8E, 0x5F, 0x87, 0xF2, 0x1F, 0xB0, 0x4F, 0x90, 0xF0},  // CRAF bit 0, TV standard 1
    {0x71, 0x10, 0x58, 0x8E, 0x6F, 0x2E, 0xEC, 0xCD, 0x90, 0x6E},  // CRAF bit 0, other
    {0x63, 0x82, 0x5A, 0x80, 0x0B, 0x3E, 0xD1, 0xFB, 0x95, 0x05},  // no CRAF bit 0, TV standard 1
    {0x74, 0x93, 0x59, 0x91, 0x0B, 0x3E, 0xBE, 0x89, 0x90, 0x0A},  // no CRAF bit 0, other
};
constexpr std::uint8_t kTextTiming[10] = {0x5F, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x9C, 0x8E, 0x96, 0xB9};

void write_timing(const std::uint8_t (&values)[10]) {
    for (int i = 0; i < 10; ++i) WriteCrtc(kTimingIndices[i], values[i]);
}

}  // namespace

void ReloadCrtcTiming(VMHANDLE vm) {
    // The flag is cleared before any write, so the reload runs once per request and never for the
    // system VM.
    if (vm == Device.SystemVm || !ModeState.TimingReloadPending) return;
    ModeState.TimingReloadPending = 0;
    if (ReadCrtc(0x6D) & 0x04) {
        const std::uint8_t* cmdbuf = CmdBufRecord();
        // Without a command-buffer record, the TV standard counts as not 1.
        const bool standard1 = cmdbuf && cmdbuf_state::TvStandard.get(cmdbuf) == 1;
        const int set = ((ReadCrtc(0xAF) & 0x01) ? 0 : 2) + (standard1 ? 0 : 1);
        // A CR11 value with bit 7 clear lifts the VGA write protection of CR00-CR07 before they
        // are loaded.
        WriteCrtc(0x11, 0x4D);
        write_timing(kTvTiming[set]);
    } else if (ReadMiscOutput() == 0x67) {
        WriteCrtc(0x11, 0x4D);
        write_timing(kTextTiming);
        WriteCrtc(0x3B, 0x5C);
    }
}

void SaveVmRegistersOf(VMHANDLE vm) {
    UnlockExtendedCrtcWith(Device.ChipId == 0x883D00 ? 0xA5 : 0xA0);
    std::uint8_t* area = VmArea(vm);
    // Nothing is saved unless the VDD bank is active and the VM has an area. On chip 80h, only
    // CR40 and CR42 are kept.
    if (!ModeState.VddBankActive || !area) return;
    area[vm_area::Cr40] = ReadCrtc(0x40);
    area[vm_area::Cr42] = ReadCrtc(0x42);
    if (chip80()) return;
    if (keeps_cr53()) area[vm_area::Cr53] = ReadCrtc(0x53);
    area[vm_area::Cr58] = ReadCrtc(0x58);
    if (Device.ChipFlags & kChipFlagVmNotify) area[vm_area::Cr67] = ReadCrtc(0x67);
}

void SaveVmRegisters(VxdRegs& r) {
    SaveVmRegistersOf(r.EBX);
    clear_carry(r);
}

void RestoreVmRegisters(VxdRegs& r) {
    UnlockExtendedCrtc();
    const VMHANDLE vm = r.EBX;
    // The code-page check runs once per pending flag, before the timing reload and the register
    // restore.
    if (ModeState.CodePageCheckPending) {
        ModeState.CodePageCheckPending = 0;
        check_code_page();
    }
    ReloadCrtcTiming(vm);
    // The two special VMs read from their fixed records instead of a VM area.
    const std::uint8_t* source = VmRegisterSource(vm);
    if (ModeState.BankStateValid && ModeState.VddBankActive && source) {
        restore_misc_output(vm, source);
        if (!chip80()) {
            // During a VGA/hi-res switch, the system VM is restored like a DOS VM rather than from
            // the driver's state.
            if (vm != Device.SystemVm || (ModeState.ModeFlags & (kModeVgaToHires | kModeHiresToVga)))
                restore_vm_bits(source);
            else
                restore_desktop_bits(source);
        }
    }
    restore_sr7d();
    // SR01 bit 0 is set when ActiveOutputBit2 holds, then bit 5 is cleared in every case, turning
    // the screen back on.
    if (ActiveOutputBit2()) UpdateSequencer(0x01, 0xFF, 0x01);
    UpdateSequencer(0x01, 0xDF, 0);
    clear_carry(r);
}

// Each register is saved before its working value is written. CR31 bit 0 is set, CR40 bit 0 is
// cleared and bit 3 set, and CR53 loses the Cr53ValueMask bits. CR59/CR5A become 00h/0Ah, and CR58
// loses bits 0-1 and gains bit 4. Carry is set on return.
void PreHiresSaveRestore(VxdRegs& r) {
    UnlockExtendedCrtc();
    if (std::uint8_t* area = VmArea(r.EBX)) {
        area[vm_area::Cr31] = ReadCrtc(0x31);
        WriteCrtc(0x31, area[vm_area::Cr31] | 1);
        area[vm_area::Cr35] = ReadCrtc(0x35);
        if (!chip80()) {
            area[vm_area::Cr51] = ReadCrtc(0x51);
            WriteCrtc(0x51, area[vm_area::Cr51]);
            area[vm_area::Cr40] = ReadCrtc(0x40);
            WriteCrtc(0x40, static_cast<std::uint8_t>((area[vm_area::Cr40] & 0xFE) | 0x08));
            std::uint8_t value = 0, mask = 0;
            if (keeps_cr53()) {
                area[vm_area::Cr53] = ReadCrtc(0x53);
                if (Cr53ValueMask(&value, &mask)) WriteCrtc(0x53, static_cast<std::uint8_t>(area[vm_area::Cr53] & ~mask));
            }
            area[vm_area::Cr59] = ReadCrtc(0x59);
            WriteCrtc(0x59, 0x00);
            area[vm_area::Cr5A] = ReadCrtc(0x5A);
            WriteCrtc(0x5A, 0x0A);
            area[vm_area::Cr58] = ReadCrtc(0x58);
            WriteCrtc(0x58, static_cast<std::uint8_t>((area[vm_area::Cr58] & 0xFC) | 0x10));
        }
    }
    set_carry(r);
}

// Writes back the values the pre-access handler saved, with CR6A written from the area only on
// chips with the new bank register. Carry is set on return.
void PostHiresSaveRestore(VxdRegs& r) {
    UnlockExtendedCrtc();
    if (const std::uint8_t* area = VmArea(r.EBX)) {
        WriteCrtc(0x31, area[vm_area::Cr31]);
        WriteCrtc(0x35, area[vm_area::Cr35]);
        if (!chip80()) {
            WriteCrtc(0x51, area[vm_area::Cr51]);
            if (Device.NewBankRegister) WriteCrtc(0x6A, area[vm_area::Cr6A]);
            WriteCrtc(0x40, area[vm_area::Cr40]);
            if (keeps_cr53()) WriteCrtc(0x53, area[vm_area::Cr53]);
            WriteCrtc(0x59, area[vm_area::Cr59]);
            WriteCrtc(0x5A, area[vm_area::Cr5A]);
            WriteCrtc(0x58, area[vm_area::Cr58]);
        }
    }
    set_carry(r);
}
