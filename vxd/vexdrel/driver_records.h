// The 16-bit display driver's records as Vexdrel reads and writes them: the command-buffer record
// (CmdBufState) and the display state record. The offsets are part of the display driver's
// format; Vexdrel describes them here in its own terms.
#pragma once

#include <cstdint>

#include "common/record.h"

namespace cmdbuf_state {

constexpr rec::Field<std::uint32_t, 0x00> LockByteAddress{};
constexpr rec::Field<std::uint32_t, 0x0C> BufferBytes{};     // written at registration
constexpr rec::Field<std::uint32_t, 0x10> BufferLinear{};    // written at registration (0: none)
constexpr rec::Field<std::uint16_t, 0x24> BufferSelector{};  // written at registration (0: none)
constexpr rec::Field<std::uint32_t, 0x26> VgaHandover{};      // bit 0: the desktop gave the screen to a VGA VM
constexpr rec::Field<std::uint8_t, 0x2A> MemoryClockLow{};    // 1 while the memory clock is lowered
constexpr rec::Field<std::uint8_t, 0x2B> MemoryClockStreams{};  // 1: reprogram the streams timing too
constexpr rec::Field<std::uint8_t, 0x2C> AccessMode{};        // bit 0: VGA memory access mode
constexpr rec::Field<std::uint8_t, 0x2D> WriteCombiningFlags{};
constexpr std::uint8_t kSecondWriteCombiningRange = 0x01;
// On entry a 16:16 pointer whose selector names a page of the driver's data; Vexdrel locks the
// page and puts its physical address in its place.
constexpr rec::Field<std::uint16_t, 0x32> ModeFlags32{};     // bit 14 read by the switch to VGA
constexpr rec::Field<std::uint32_t, 0x3E> SavedByteAddress{}; // a byte zeroed while a VGA VM runs
constexpr rec::Field<std::uint16_t, 0x42> ModeWidth{};
constexpr rec::Field<std::uint16_t, 0x44> ModeHeight{};
constexpr rec::Field<std::uint32_t, 0x4E> DataPage{};
constexpr rec::Field<std::uint16_t, 0x52> Selector52{};      // gates the write-combining device path
constexpr rec::Field<std::uint16_t, 0x56> Selector56{};      // base of the second write-combining range
constexpr rec::Field<std::uint32_t, 0x5A> EngineOwnerAddress{};
constexpr rec::Field<std::uint32_t, 0x5E> FifoLimitAddress{};
constexpr rec::Field<std::uint32_t, 0x62> FifoStatusAddress{};
constexpr rec::Field<std::uint8_t, 0x66> PowerDown{};         // 8 when the adapter entered D3
constexpr rec::Field<std::uint16_t, 0x68> TvStandard{};       // 1: the first TV timing of each pair
}  // namespace cmdbuf_state

// The display state record.
namespace display_state {
constexpr rec::Field<std::uint8_t, 0x06> ActiveOutputs{};
constexpr rec::Field<std::uint8_t, 0x07> OutputFlags{};       // bit 0: an output switch is pending
constexpr rec::Field<std::uint32_t, 0x08> StateFlags{};       // bit 21: no automatic output switch
constexpr rec::Field<std::uint8_t, 0xD8> HardwareState{};     // bit 5: the driver owns the hardware state
}  // namespace display_state
