// The VDD's virtualisation of a VM's accesses to the extended CRTC and sequencer registers and to
// the drawing engine's status port.
#include "platform/win32/processor.h"
#include "vxd/vexdrel/chip_waits.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_state.h"

namespace {

constexpr std::uint8_t kFirstExtended = 0x30;
constexpr std::uint32_t kBusyPolls = 0xFFFF;
constexpr std::uint32_t kShortDelay = 10;

// Reads an extended CRTC register with the locks open, leaving them as they were.
std::uint8_t read_unlocked(std::uint8_t index) {
    const std::uint8_t cr38 = ReadCrtc(0x38), cr39 = ReadCrtc(0x39);
    UnlockExtendedCrtc();
    const std::uint8_t value = ReadCrtc(index);
    WriteCrtc(0x39, cr39);
    WriteCrtc(0x38, cr38);
    return value;
}

// The VM-area byte that keeps a VM's value of an extended CRTC register written by the VM; -1 for
// registers that are not kept.
int kept_byte(std::uint8_t index) {
    switch (index) {
        case 0x40: return vm_area::Cr40;
        case 0x41: return vm_area::Cr41;
        case 0x42: return vm_area::Cr42;
        case 0x53: return Device.ChipId == 0x890400 ? -1 : vm_area::Cr53;
        case 0x58: return vm_area::Cr58;
        case 0x67: return (Device.ChipFlags & kChipFlagVmNotify) ? vm_area::Cr67 : -1;
        case 0x6D: return vm_area::Cr6D;
        case 0x6E: return vm_area::Cr6E;
        default: return -1;
    }
}

void answer(VxdRegs& r, std::uint8_t value) {
    r.EAX = (r.EAX & 0xFFFFFF00u) | value;
    set_carry(r);
}

}  // namespace

void VirtualizeCrtcIn(VxdRegs& r) {
    clear_carry(r);
    const std::uint8_t index = reg_cl(r);
    if (index < kFirstExtended) return;
    if (ModeState.ModeFlags & kModeHiresToVga) return answer(r, ReadCrtc(index));
    if (index == 0x30 || index == 0x40) return answer(r, read_unlocked(index));
    const std::uint8_t* area = VmArea(r.EBX);
    if (!area) return;
    if (index == 0x41) return answer(r, area[vm_area::Cr41]);
    if (index == 0x6D) return answer(r, area[vm_area::Cr6D]);
    if (index == 0x6E) return answer(r, area[vm_area::Cr6E]);
}

void VirtualizeCrtcOut(VxdRegs& r) {
    clear_carry(r);
    const std::uint8_t index = reg_cl(r);
    if (index < kFirstExtended) return;
    set_carry(r);
    if (Driver.DriverRegistered != 0xFF) return;  // dropped until the display driver is there
    const auto value = static_cast<std::uint8_t>(r.EAX);
    if (ModeState.ModeFlags & kModeHiresToVga) {
        UnlockExtendedCrtc();
        WriteCrtc(index, value);
        return;
    }
    clear_carry(r);
    const int byte = kept_byte(index);
    if (byte < 0) return;
    if (std::uint8_t* area = VmArea(r.EBX)) area[byte] = value;
}

void VirtualizeSequencerIn(VxdRegs& r) {
    clear_carry(r);
    if (reg_cl(r) == 0x77) answer(r, ReadSequencer(0x77));
}

void VirtualizeBlitterIn(VxdRegs& r) {
    clear_carry(r);
    const auto port = static_cast<std::uint16_t>(r.EDX);
    if (r.EBX == Device.SystemVm || (port != 0x9AE8 && port != 0x9AE9) || (r.ECX & OUTPUT)) return;
    const bool word = (r.ECX & WORD_IO) != 0;
    const std::uint32_t busy = word ? 0x0200 : 0x02;
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < kBusyPolls; ++i) {
        value = word ? _inpw(port) : _inp(port);
        if (!(value & busy)) break;
        DelayLoop(kShortDelay);
    }
    r.EAX = (r.EAX & (word ? 0xFFFF0000u : 0xFFFFFF00u)) | (value & ~busy);
    set_carry(r);
}
