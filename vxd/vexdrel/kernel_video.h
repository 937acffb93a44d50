// The kernel-mode video callbacks' records and helpers: the fields of the surface, video-port and
// transfer records that the platform's kernel-mode DirectDraw passes, as the callbacks read them.
#pragma once

#include <cstdint>

#include "common/record.h"
#include "platform/vmm/vxd_regs.h"

// Input records: +4 the first object (surface or video port data), then call-specific words.
namespace kmin {
constexpr rec::Field<std::uint32_t, 0x04> Object{};
constexpr rec::Field<std::uint32_t, 0x08> Word8{};
constexpr rec::Field<std::uint32_t, 0x0C> WordC{};
constexpr rec::Field<std::uint32_t, 0x10> Word10{};
constexpr rec::Field<std::uint32_t, 0x14> Word14{};
constexpr rec::Field<std::uint32_t, 0x18> Word18{};
}  // namespace kmin
// Output records: +4 a flag or value, +8 a second one.
namespace kmout {
constexpr rec::Field<std::uint32_t, 0x04> Value{};
constexpr rec::Field<std::uint32_t, 0x08> Second{};
}  // namespace kmout
// A surface as kernel-mode DirectDraw describes it.
namespace kmsurf {
constexpr rec::Field<std::uint32_t, 0x08> Offset{};      // the buffer as the engine addresses it
constexpr rec::Field<std::uint32_t, 0x0C> Linear{};      // the buffer as the processor addresses it
constexpr rec::Field<std::uint32_t, 0x10> Width{};
constexpr rec::Field<std::uint32_t, 0x14> Height{};
constexpr rec::Field<std::uint32_t, 0x18> Pitch{};
constexpr rec::Field<std::uint32_t, 0x1C> Flags{};       // bit 21 interleaved fields, bit 23 bob
constexpr rec::Field<std::uint32_t, 0x20> FlipAddress{};
constexpr rec::Field<std::uint32_t, 0x6C> Polarity{};    // bit 0: the odd field
constexpr std::uint32_t kInterleaved = 1u << 21;
constexpr std::uint32_t kBob = 1u << 23;
}  // namespace kmsurf
// A video port as kernel-mode DirectDraw describes it.
namespace kmport {
constexpr rec::Field<std::uint32_t, 0x0C> OriginOffset{};
constexpr rec::Field<std::uint32_t, 0x18> Stride{};      // also the field-skip value
constexpr rec::Field<std::uint32_t, 0x1C> Flags{};       // bit 21: interleaved
constexpr rec::Field<std::uint32_t, 0x28> Lines{};
constexpr rec::Field<std::uint32_t, 0x30> LineOffset{};
}  // namespace kmport
// The destination of a transfer: system memory described by its mapping and its pages.
namespace kmdest {
constexpr rec::Field<std::uint32_t, 0x0C> Linear{};      // the memory as the processor addresses it
constexpr rec::Field<std::uint32_t, 0x14> ByteCount{};   // its extent
constexpr rec::Field<std::uint32_t, 0x18> ByteOffset{};  // where it starts in its first page
constexpr std::uint32_t kPageList = 28;                  // physical page addresses, one u32 a page
}  // namespace kmdest

template <typename T = std::uint8_t>
inline T* km_pointer(std::uint32_t address) {
    return pointer_of<T>(address);
}

// The chip's interrupt event (scheduled from the interrupt).
void ChipInterruptEvent(VxdRegs& r);
// The block's CRTC register 0x32, bit 4 (the chip's interrupt output), through the block's ports.
void SetChipInterruptOutput(bool on);
// Kernel-video state back to its load-time values.
void ResetKernelVideoState();
