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
constexpr rec::Field<std::uint8_t, 0x2D> WriteCombiningFlags{};
constexpr std::uint8_t kSecondWriteCombiningRange = 0x01;
// On entry a 16:16 pointer whose selector names a page of the driver's data; Vexdrel locks the
// page and puts its physical address in its place.
constexpr rec::Field<std::uint32_t, 0x4E> DataPage{};
constexpr rec::Field<std::uint16_t, 0x52> Selector52{};      // gates the write-combining device path
constexpr rec::Field<std::uint16_t, 0x56> Selector56{};      // base of the second write-combining range
constexpr rec::Field<std::uint32_t, 0x5A> EngineOwnerAddress{};
constexpr rec::Field<std::uint32_t, 0x5E> FifoLimitAddress{};
constexpr rec::Field<std::uint32_t, 0x62> FifoStatusAddress{};
}  // namespace cmdbuf_state
