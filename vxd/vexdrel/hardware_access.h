// The register window of the I2C and VIP buses: the chip's memory-mapped registers either through
// the register block (when the display driver has it on) or through the legacy window in the VGA
// graphics memory, which Vexdrel turns on itself and off again. Entering and leaving nest: the
// I2C bus and the VIP bus share one count, and only the last leave restores CR40 and CR53.
#pragma once

#include <cstdint>

// Addresses of the registers the buses use, filled by the first EnterHardwareAccess.
struct BusWindow {
    std::uint32_t SerialPort;
    std::uint32_t SequencerIndex, SequencerData;
    std::uint32_t CrtcIndex, CrtcData;
    std::uint32_t VipControl, VipFifoStatus, VipStatus, VipAddress, VipData, VipFifoData, VipTiming;
};

struct HardwareAccessState {
    std::uint8_t SavedCr40;
    std::uint8_t SavedCr53;
    std::uint8_t MmioWasOn;  // the register block was on already: nothing to restore
    std::uint32_t Depth;     // entries not yet left
};

extern BusWindow Window;
extern HardwareAccessState HwAccess;

void EnterHardwareAccess();
void LeaveHardwareAccess();

// Registers of the window (32-bit), and the sequencer and CRTC through the window's index and
// data ports (the index register as it was found).
std::uint32_t WindowRead(std::uint32_t address);
void WindowWrite(std::uint32_t address, std::uint32_t value);
void WindowWrite16(std::uint32_t address, std::uint16_t value);
void WindowWrite8(std::uint32_t address, std::uint8_t value);
std::uint8_t WindowReadIndexed(std::uint32_t index_port, std::uint8_t index);
void WindowWriteIndexed(std::uint32_t index_port, std::uint8_t index, std::uint8_t value);
