// Register access of the streams, panel and overlay code.
#include "driver/video/video_hw.h"

#include "driver/core/register_access.h"
#include "driver/ddraw/retrace.h"
#include "driver/video/video_records.h"
#include "platform/chip/mmio.h"

namespace vhw {
namespace {

std::uint32_t at(SharedDriverData* sd, std::uint32_t offset) { return sdd::RegisterBlock.get(sd) + offset; }

// Selects the register by writing its index to the index port, then reads the data port at the
// next address; the index write must come first, or the read returns whichever register was
// selected last.
std::uint8_t indexed(SharedDriverData* sd, std::uint32_t index_reg, std::uint8_t index) {
    chip::mmio_write8(at(sd, index_reg), index);
    return chip::mmio_read8(at(sd, index_reg + 1));
}
void set_indexed(SharedDriverData* sd, std::uint32_t index_reg, std::uint8_t index, std::uint8_t value) {
    chip::mmio_write8(at(sd, index_reg), index);
    chip::mmio_write8(at(sd, index_reg + 1), value);
}

constexpr std::uint8_t kProtect = 0x80;  // CR11 bit 7: the timing registers are write-protected

}  // namespace

std::uint8_t Crtc(SharedDriverData* sd, std::uint8_t index) { return indexed(sd, regblock::CrtcIndex, index); }
void SetCrtc(SharedDriverData* sd, std::uint8_t index, std::uint8_t value) {
    set_indexed(sd, regblock::CrtcIndex, index, value);
}
std::uint8_t Seq(SharedDriverData* sd, std::uint8_t index) { return indexed(sd, regblock::SeqIndex, index); }
void SetSeq(SharedDriverData* sd, std::uint8_t index, std::uint8_t value) {
    set_indexed(sd, regblock::SeqIndex, index, value);
}

// Each 16-bit write puts its low byte in the CRTC index port and its high byte in the data port,
// so one write selects and sets a register; the two writes go in this order.
void UnlockExtended(SharedDriverData* sd) {
    chip::mmio_write16(at(sd, regblock::CrtcIndex), 0x4838);
    chip::mmio_write16(at(sd, regblock::CrtcIndex), 0xA539);
}

std::uint32_t Reg(SharedDriverData* sd, std::uint32_t offset) { return chip::mmio_read32(at(sd, offset)); }
void SetReg(SharedDriverData* sd, std::uint32_t offset, std::uint32_t value) {
    chip::mmio_write32(at(sd, offset), value);
}

// Builds an 11-bit value: CR01 gives bits 0-7, CR5D bit 1 gives bit 8, and CR5F bits 2-3 give bits
// 9-10. For example, CR01=0x7F, CR5D=0x02 and CR5F=0x04 give 0x7F|0x100|0x200 = 0x37F.
std::uint32_t CrtHorizontal(SharedDriverData* sd) {
    return Crtc(sd, 0x01) | ((Crtc(sd, 0x5D) & 0x02u) << 7) | ((Crtc(sd, 0x5F) & 0x0Cu) << 7);
}

// Clears the CR11 protect bit so the timing writes take effect, then sets it again afterwards,
// even if it was clear on entry. Bit 8 goes to CR5D bit 1 and bits 9-10 go to CR5F bits 2-3; the
// other bits of those registers are kept.
void SetCrtHorizontal(SharedDriverData* sd, std::uint32_t value) {
    SetCrtc(sd, 0x11, Crtc(sd, 0x11) & ~kProtect);
    SetCrtc(sd, 0x01, static_cast<std::uint8_t>(value));
    SetCrtc(sd, 0x5D, static_cast<std::uint8_t>((Crtc(sd, 0x5D) & ~0x02u) | ((value >> 7) & 0x02)));
    SetCrtc(sd, 0x5F, static_cast<std::uint8_t>((Crtc(sd, 0x5F) & ~0x0Cu) | ((value >> 7) & 0x0C)));
    SetCrtc(sd, 0x11, Crtc(sd, 0x11) | kProtect);
}

// Same layout as the CRT value: SR61 gives bits 0-7 and SR66 bits 1-3 give bits 8-10. SR66 is read
// once.
std::uint32_t PanelHorizontal(SharedDriverData* sd) {
    const std::uint8_t sr66 = Seq(sd, 0x66);
    return Seq(sd, 0x61) | ((sr66 & 0x02u) << 7) | ((sr66 & 0x0Cu) << 7);
}

// Unlike the CRT setter, this toggles no protect bit; only SR66 bits 1-3 are replaced.
void SetPanelHorizontal(SharedDriverData* sd, std::uint32_t value) {
    SetSeq(sd, 0x61, static_cast<std::uint8_t>(value));
    SetSeq(sd, 0x66, static_cast<std::uint8_t>((Seq(sd, 0x66) & ~0x0Eu) | ((value >> 7) & 0x0E)));
}

// Busy-waits with no timeout, and returns at once if retrace is already under way.
void WaitForRetrace(SharedDriverData* sd) {
    while (!InVerticalRetrace(sd)) {
    }
}

std::uint32_t* DriverWord(std::uint32_t address) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(address));
}
// Address zero reads as 0, and a write to it is dropped.
std::uint32_t ReadDriverWord(std::uint32_t address) { return address ? *DriverWord(address) : 0; }
void WriteDriverWord(std::uint32_t address, std::uint32_t value) {
    if (address) *DriverWord(address) = value;
}

std::uint8_t* PanelRecord(SharedDriverData* sd) {
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(sdd::PanelRecord.get(sd)));
}
// Each panel accessor returns 0 when no panel record is set.
std::uint8_t PanelState(SharedDriverData* sd) {
    const std::uint8_t* p = PanelRecord(sd);
    return p ? panel::State.get(p) : 0;
}
std::uint32_t PanelMode(SharedDriverData* sd) {
    const std::uint8_t* p = PanelRecord(sd);
    return p ? panel::Mode.get(p) : 0;
}
std::uint32_t PanelSize(SharedDriverData* sd) {
    const std::uint8_t* p = PanelRecord(sd);
    return p ? panel::Size.get(p) : 0;
}
// Takes the upper 16 bits of the size, so 0x04000300 gives 0x400.
std::uint32_t PanelWidth(SharedDriverData* sd) { return PanelSize(sd) >> 16; }
bool PanelExpansion(SharedDriverData* sd) { return (PanelState(sd) & panel::kExpansion) != 0; }
// Needs the hardware flag and every bit of kExpandModes set in the mode.
bool McPanelExpansion(SharedDriverData* sd) {
    return (sdd::HardwareFlags.get(sd) & hwflag::PanelExpansionOverlay) &&
           (PanelMode(sd) & panel::kExpandModes) == panel::kExpandModes;
}

// Returns false for unmatched depths or masks. Depth 8 gives 0 without checking masks. For depths
// 24 and 32 the format is written even when the masks are not 8:8:8 and false is returned.
bool PrimaryStreamFormat(SharedDriverData* sd, std::uint32_t* format) {
    const std::uint32_t r = sdd::PrimaryRedMask.get(sd), g = sdd::PrimaryGreenMask.get(sd),
                        b = sdd::PrimaryBlueMask.get(sd);
    const bool rgb888 = r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
    switch (sdd::PrimaryBitCount.get(sd)) {
        case 8: *format = 0; return true;
        case 16:
            if (r == 0x7C00 && g == 0x3E0 && b == 0x1F) *format = 0x03000000;
            else if (r == 0xF800 && g == 0x7E0 && b == 0x1F) *format = 0x05000000;
            else return false;
            return true;
        case 24: *format = 0x06000000; return rgb888;
        case 32: *format = 0x07000000; return rgb888;
        default: return false;
    }
}

CmdBufState* CmdBuf(SharedDriverData* sd) { return sdd::CmdBuf.get(sd); }

}  // namespace vhw
