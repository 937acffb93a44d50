// Register access of the streams, panel and overlay code: the VGA sequencer and CRTC through the
// register block's index and data mirrors (the sequences assume no other writer of the index
// registers), the streams processor's 32-bit registers, the horizontal display end of the CRT and
// of the panel, and the display driver's words and panel record.
#pragma once

#include <cstdint>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/shared_driver_data.h"

namespace vhw {

std::uint8_t Crtc(SharedDriverData* sd, std::uint8_t index);
void SetCrtc(SharedDriverData* sd, std::uint8_t index, std::uint8_t value);
std::uint8_t Seq(SharedDriverData* sd, std::uint8_t index);
void SetSeq(SharedDriverData* sd, std::uint8_t index, std::uint8_t value);
// CR38 = 0x48 and CR39 = 0xA5, each as one 16-bit write to the CRTC index mirror.
void UnlockExtended(SharedDriverData* sd);

std::uint32_t Reg(SharedDriverData* sd, std::uint32_t offset);
void SetReg(SharedDriverData* sd, std::uint32_t offset, std::uint32_t value);

// The 11-bit horizontal value: CR01 bits 0-7, CR5D bit 1 bit 8, CR5F bits 2-3 bits 9-10 (CR11
// bit 7 cleared while they are written); the panel's in SR61 and SR66 the same way.
std::uint32_t CrtHorizontal(SharedDriverData* sd);
void SetCrtHorizontal(SharedDriverData* sd, std::uint32_t value);
std::uint32_t PanelHorizontal(SharedDriverData* sd);
void SetPanelHorizontal(SharedDriverData* sd, std::uint32_t value);

// Waits until the display is in vertical retrace.
void WaitForRetrace(SharedDriverData* sd);

// A display driver word whose address the record holds (null when it holds none).
std::uint32_t* DriverWord(std::uint32_t address);
std::uint32_t ReadDriverWord(std::uint32_t address);
void WriteDriverWord(std::uint32_t address, std::uint32_t value);

// The panel record (null when the display driver has none) and its fields, 0 without one.
std::uint8_t* PanelRecord(SharedDriverData* sd);
std::uint8_t PanelState(SharedDriverData* sd);
std::uint32_t PanelMode(SharedDriverData* sd);
std::uint32_t PanelWidth(SharedDriverData* sd);
std::uint32_t PanelSize(SharedDriverData* sd);
bool PanelExpansion(SharedDriverData* sd);  // the panel is in use with expansion (+6 bit 1)
// Motion-compensated pictures go through the panel-expansion buffer: HardwareFlags bit 26 with
// both expansion bits of the panel mode.
bool McPanelExpansion(SharedDriverData* sd);

// The primary stream format of the display's depth and masks: 0 at 8 bits, 0x03000000 for 555,
// 0x05000000 for 565, 0x06000000 for 24-bit and 0x07000000 for 32-bit 888; false for any other.
bool PrimaryStreamFormat(SharedDriverData* sd, std::uint32_t* format);

// A size as the streams registers take it: ((width - 1) & 0x7FF) << 16 | (height & 0x7FF).
constexpr std::uint32_t StreamsSize(std::uint32_t width, std::uint32_t height) {
    return (((width - 1) & 0x7FF) << 16) | (height & 0x7FF);
}

CmdBufState* CmdBuf(SharedDriverData* sd);

}  // namespace vhw
