// Entering and leaving the buses' register window.
#include "vxd/vexdrel/hardware_access.h"

#include "platform/chip/mmio.h"
#include "platform/win32/processor.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"

// Filled by fill_window on each outermost entry and read by the I2C and VIP code.
BusWindow Window;
HardwareAccessState HwAccess;

namespace {

constexpr std::uint8_t kCr40LegacyEnable = 0x01;
constexpr std::uint8_t kCr53LegacyWindow = 0x10;
constexpr std::uint8_t kCr53RegisterBlockOn = 0x08;

// The offsets are the same for both bases: only the base chosen by EnterHardwareAccess differs.
void fill_window(std::uint32_t base) {
    Window.SerialPort = base + 0xFF20;
    Window.SequencerIndex = base + 0x83C4;
    Window.SequencerData = base + 0x83C5;
    Window.CrtcIndex = base + 0x83D4;
    Window.CrtcData = base + 0x83D5;
    Window.VipControl = base + 0xFF00;
    Window.VipFifoStatus = base + 0xFF04;
    Window.VipStatus = base + 0xFF08;
    Window.VipAddress = base + 0xFF14;
    Window.VipData = base + 0xFF18;
    Window.VipFifoData = base + 0xFF40;
    Window.VipTiming = base + 0xFFA0;
}

}  // namespace

void EnterHardwareAccess() {
    // Only the outermost entry programs the chip. Nested entries just count, and the window built
    // by the first stays in use.
    if (HwAccess.Depth++ > 0) return;  // the window is on already
    // The sequencer index the interrupted code left is put back, so its next 3C5h access still
    // reaches its own register.
    const std::uint8_t seq_index = _inp(0x3C4);
    _outp(0x3C4, 0x08);
    _outp(0x3C5, 0x06);
    _outp(0x3C4, seq_index);
    // The CRTC extended registers must be unlocked before CR40 and CR53 are read or written.
    UnlockExtendedCrtc();
    HwAccess.SavedCr40 = ReadCrtc(0x40);
    HwAccess.SavedCr53 = ReadCrtc(0x53);
    // The register block counts as on only when the display driver has an MMIO base and CR53 bit 3
    // is set. Otherwise the legacy window is turned on through CR40 bit 0 and CR53 bit 4.
    HwAccess.MmioWasOn = Driver.MmioBase != 0 && (HwAccess.SavedCr53 & kCr53RegisterBlockOn) ? 1 : 0;
    if (!HwAccess.MmioWasOn) {
        WriteCrtc(0x40, HwAccess.SavedCr40 | kCr40LegacyEnable);
        WriteCrtc(0x53, HwAccess.SavedCr53 | kCr53LegacyWindow);
    }
    fill_window(HwAccess.MmioWasOn ? Driver.MmioBase : Device.VgaGraphicsWindow);
}

void LeaveHardwareAccess() {
    // A leave at depth 0 does nothing, and only the leave that brings the count to 0 restores
    // anything. Nothing is restored when the register block was found on.
    if (HwAccess.Depth == 0 || --HwAccess.Depth > 0) return;
    if (!HwAccess.MmioWasOn) {
        // Only the two bits the entry turned on go back: whatever else the display driver set in
        // these registers meanwhile stays.
        UnlockExtendedCrtc();
        // If the saved CR40 had bit 0 clear, that bit is cleared again; if it was set, it stays
        // set. The other bits are taken as they read now.
        WriteCrtc(0x40, static_cast<std::uint8_t>((ReadCrtc(0x40) & ~kCr40LegacyEnable) |
                                                  (HwAccess.SavedCr40 & kCr40LegacyEnable)));
        WriteCrtc(0x53, static_cast<std::uint8_t>((ReadCrtc(0x53) & ~kCr53LegacyWindow) |
                                                  (HwAccess.SavedCr53 & kCr53LegacyWindow)));
    }
}

std::uint32_t WindowRead(std::uint32_t address) { return chip::mmio_read32(address); }
void WindowWrite(std::uint32_t address, std::uint32_t value) { chip::mmio_write32(address, value); }
void WindowWrite16(std::uint32_t address, std::uint16_t value) { chip::mmio_write16(address, value); }
void WindowWrite8(std::uint32_t address, std::uint8_t value) { chip::mmio_write8(address, value); }

std::uint8_t WindowReadIndexed(std::uint32_t index_port, std::uint8_t index) {
    // The index register is saved and written back after the data access, so the index found there
    // is kept.
    const std::uint8_t saved = chip::mmio_read8(index_port);
    chip::mmio_write8(index_port, index);
    const std::uint8_t value = chip::mmio_read8(index_port + 1);
    chip::mmio_write8(index_port, saved);
    return value;
}

void WindowWriteIndexed(std::uint32_t index_port, std::uint8_t index, std::uint8_t value) {
    const std::uint8_t saved = chip::mmio_read8(index_port);
    chip::mmio_write8(index_port, index);
    chip::mmio_write8(index_port + 1, value);
    chip::mmio_write8(index_port, saved);
}
