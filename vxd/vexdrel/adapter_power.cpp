// The adapter's power states D0-D3.
#include "platform/win32/processor.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/power_state.h"
#include "vxd/vexdrel/vm_int.h"

namespace {

namespace lp = low_power;

// Two-unit chips whose display driver owns the hardware state do their own power handling.
bool driver_handles_power() { return (Device.ChipClass & kClassTwoUnits) && DriverOwnsHardwareState(); }

// What is saved for the return to D0 is saved on the way out of D0 and kept until the wake is
// complete: a low state entered from another one, or before a wake's deferred BIOS reset has run,
// finds that state's values, not the desktop's.
bool leaving_d0() { return Power.StatesSinceD0 == 0; }

void save_word(std::uint8_t value, std::uint8_t* saved, std::uint16_t bit) {
    if (!leaving_d0()) return;
    *saved = value;
    Power.LowPower.saved |= bit;
}

// Saves a sequencer register and writes it with `keep`/`set` applied; returns the value it had.
std::uint8_t save_and_update(std::uint8_t index, std::uint8_t* saved, std::uint16_t bit, std::uint8_t keep,
                             std::uint8_t set) {
    const std::uint8_t value = ReadSequencer(index);
    save_word(value, saved, bit);
    WriteSequencer(index, static_cast<std::uint8_t>((value & keep) | set));
    return value;
}

// The desktop's whole register state, for the return to D0 through the BIOS.
void capture_desktop() {
    if (!leaving_d0() || driver_handles_power()) return;
    CaptureAdapterRegisters(&Power.SavedAdapterRegisters);
    Power.AdapterImageValid = 1;
}

// The screen off and the clocks slowed: what D1 and D2 share. `sr0d_bit` is the standby bit of
// SR0D for the state (bit 4 for D1, bit 6 for D2); `sr1b_bits` the bits set in SR1B.
void enter_low_power(std::uint8_t sr0d_bit, std::uint8_t sr1b_bits) {
    LowPowerSave& s = Power.LowPower;
    const std::uint8_t sr01 = ReadSequencer(0x01);
    if (!(sr01 & 0x20)) save_and_update(0x01, &s.sr01, lp::Sr01, 0xFF, 0x20);
    if (!(ReadSequencer(0x0D) & sr0d_bit)) save_and_update(0x0D, &s.sr0d, lp::Sr0d, 0x03, sr0d_bit);
    save_and_update(0x18, &s.sr18, lp::Sr18, 0xFF, 0x20);
    save_and_update(0x1B, &s.sr1b, lp::Sr1b, 0xFF, sr1b_bits);
}

void enter_d3() {
    capture_desktop();
    UnlockExtendedCrtc();
    if (ReadCrtc(0x70) & 0x80) {
        UpdateCrtc(0x70, 0xFF, 0x01);
        UpdateCrtc(0x70, 0xFF, 0x08);
    }
    if (!(ReadCrtc(0x6D) & 0x04)) {
        ExecVmIntAx(0x10, 0x4F14, 3, 1);
        WriteSequencer(0x08, 0x06);
        UpdateSequencer(0x31, 0xEE, 0);
    }
    Power.AdapterPowerState = kPowerD3;
    if (std::uint8_t* cmdbuf = CmdBufRecord()) cmdbuf_state::PowerDown.put(cmdbuf, 8);
}

void enter_d2() {
    Power.AdapterPowerState = kPowerD2;
    WriteSequencer(0x08, 0x06);
    if (driver_handles_power()) return;
    capture_desktop();
    enter_low_power(0x40, 0x38);
    LowPowerSave& s = Power.LowPower;
    const std::uint8_t misc = ReadMiscOutput();
    save_word(misc, &s.misc, lp::Misc);
    WriteMiscOutput(MiscOutputBits(static_cast<std::uint8_t>((misc & 0xF3) | 0x0C)));
    const std::uint8_t sr15 = save_and_update(0x15, &s.sr15, lp::Sr15, 0xFC, 0);
    save_and_update(0x12, &s.sr12, lp::Sr12, 0x00, 0x83);
    save_and_update(0x13, &s.sr13, lp::Sr13, 0x00, 0x36);
    WriteSequencer(0x15, static_cast<std::uint8_t>((sr15 & 0xFC) | 0x20));
    WriteSequencer(0x15, static_cast<std::uint8_t>(sr15 & 0xDC));
    UpdateCrtc(0x5F, 0xFC, 0);
    UpdateCrtc(0x5D, 0xFE, 0);
    save_and_update(0x0E, &s.sr0e, lp::Sr0e, 0xFF, 0x02);
    save_and_update(0x21, &s.sr21, lp::Sr21, 0xFF, 0x01);
}

void enter_d1() {
    Power.AdapterPowerState = kPowerD1;
    WriteSequencer(0x08, 0x06);
    if (driver_handles_power()) {
        UpdateSequencer(0x41, 0xFF, 0xC0);
        UpdateSequencer(0x42, 0xFF, 0x20);
        return;
    }
    capture_desktop();
    enter_low_power(0x10, 0x18);
}

// The wake is complete: the next low state leaves D0 again and saves what it finds.
void finish_wake() {
    Power.StatesSinceD0 = 0;
    Power.AdapterImageValid = 0;
    Power.LowPower = LowPowerSave{};
    Power.WakePending = 0;
}

// Runs in the system VM: the BIOS's mode 3 reinitialises the adapter; when D1 or D2 changed the
// screen's registers on the way, the desktop's register state captured on leaving D0 is written
// back over it, so the desktop's mode returns as it was. A low state asked for before this ran
// supersedes the wake: the states passed and the desktop's state stay for the next D0.
void reset_adapter_through_bios(VxdRegs&) {
    if (!Power.WakePending || Power.AdapterPowerState != kPowerD0) return;
    const bool restore = Power.AdapterImageValid && (Power.StatesSinceD0 & (kPowerD1 | kPowerD2));
    ExecVmIntAx(0x10, 0x0003);
    if (restore) RestoreAdapterRegisters(Power.SavedAdapterRegisters);
    ReapplyMemoryClock();
    finish_wake();
}

// Back from a path through D2 or D3: the reset runs in the system VM, at once or when it next runs.
void wake_through_bios() {
    Power.AdapterPowerState = kPowerD0;
    UnlockExtendedCrtc();
    if (ReadCrtc(0x70) & 0x80) {
        UpdateCrtc(0x70, 0xF7, 0);
        UpdateCrtc(0x70, 0xFE, 0);
    }
    Power.WakePending = 1;
    RunInSystemVm(reset_adapter_through_bios, 0);
}

// The display driver's own D1 standby bit (SR42 bit 5) cleared; the return through the BIOS
// needs it too, as the BIOS's mode 3 is not relied on to clear it.
void clear_driver_standby() {
    WriteSequencer(0x08, 0x06);
    UpdateSequencer(0x42, 0xDF, 0);
}

// Back from D1 alone: only what D1 saved is written back, newest first.
void wake_from_d1() {
    Power.AdapterPowerState = kPowerD0;
    if (driver_handles_power()) return clear_driver_standby();
    WriteSequencer(0x08, 0x06);
    const LowPowerSave& s = Power.LowPower;
    if (s.saved & lp::Sr1b) WriteSequencer(0x1B, s.sr1b);
    if (s.saved & lp::Sr18) WriteSequencer(0x18, s.sr18);
    if (s.saved & lp::Sr0d) WriteSequencer(0x0D, s.sr0d);
    if (s.saved & lp::Sr01) WriteSequencer(0x01, s.sr01);
}

// Back to D0 from wherever the low states led: D1 alone writes back its saved words; a path through
// D2 or D3 needs the BIOS, after which the desktop's state captured on leaving D0 goes back when
// D1 or D2 changed the screen's registers on the way (D3 alone leaves the BIOS's mode).
void wake() {
    const std::uint32_t passed = Power.StatesSinceD0;
    if (passed & (kPowerD2 | kPowerD3)) {
        if ((passed & kPowerD1) && driver_handles_power()) clear_driver_standby();
        wake_through_bios();
    } else {
        wake_from_d1();
        finish_wake();
    }
}

}  // namespace

void SetAdapterPowerState(VxdRegs& r) {
    _outp(0x80, 0x50);
    const std::uint32_t state = stack_arg(r, 1);
    const std::uint32_t from = Power.AdapterPowerState;
    if (state != from) {
        if (state & kPowerD3) enter_d3();
        else if (state & kPowerD2) enter_d2();
        else if (state & kPowerD1) enter_d1();
        else if ((state & kPowerD0) && Power.StatesSinceD0) wake();
        Power.StatesSinceD0 |= Power.AdapterPowerState & ~kPowerD0;
    }
    _outp(0x80, 0x51);
    r.EAX = 1;
    clear_carry(r);
}

void GetAdapterPowerCaps(VxdRegs& r) {
    r.EAX = kPowerD0 | kPowerD3;
    clear_carry(r);
}
