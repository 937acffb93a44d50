// Register access helpers: everything goes through the chip's register block (address at
// SharedDriverData +0x014), the VGA sequencer and CRTC through their memory-mapped mirrors.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/win32/guid.h"

// Register-block offsets.
namespace regblock {
constexpr std::uint32_t SeqIndex = 0x83C4, SeqData = 0x83C5;
constexpr std::uint32_t CrtcIndex = 0x83D4, CrtcData = 0x83D5;
constexpr std::uint32_t InputStatus1 = 0x83DA;
constexpr std::uint32_t WriteFlush = 0x8FFC;
constexpr std::uint32_t VideoPortControl = 0xFF00;
constexpr std::uint32_t VideoPortFf2c = 0xFF2C;
constexpr std::uint32_t VideoPortFf30 = 0xFF30;
constexpr std::uint32_t ScanLine = 0x48C08;
constexpr std::uint32_t EngineStatus = 0x48C60;
constexpr std::uint32_t EventTag = 0x48C64;
}  // namespace regblock

void ModifySeqReg(SharedDriverData* sd, std::uint8_t index, std::uint8_t clear_mask, std::uint8_t set_bits);
void ModifyCrtcReg(SharedDriverData* sd, std::uint8_t index, std::uint8_t clear_mask, std::uint8_t set_bits);
std::uint8_t ReadCrtcReg(SharedDriverData* sd, std::uint8_t index, std::uint8_t mask);
void WriteCrtcReg(SharedDriverData* sd, std::uint8_t index, std::uint8_t value);
bool MmioUsable(SharedDriverData* sd);
void WriteMmio(SharedDriverData* sd, std::uint32_t offset, std::uint32_t value);
std::uint32_t ReadMmio(SharedDriverData* sd, std::uint32_t offset);
std::uint32_t ReadMmioSync(SharedDriverData* sd, std::uint32_t offset);
// A byte of the register block (the input status mirror).
std::uint8_t ReadMmio8(SharedDriverData* sd, std::uint32_t offset);
void SetVideoPortMode(SharedDriverData* sd);
void DisableVideoPort(SharedDriverData* sd);
void PulseVideoPortReset(SharedDriverData* sd);
void ResetVideoPortRegs(SharedDriverData* sd);
void LoadVideoPortRegs(SharedDriverData* sd);
int FindVideoPortType(const GUID* guid);
// The connection type with this index (0 to 11), null for any other index.
const GUID* VideoPortConnectionType(int index);
void SpinDelay(std::uint32_t n);
std::uint32_t ReturnZero();
