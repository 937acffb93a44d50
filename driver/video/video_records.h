// The display driver's words that the overlay, streams and video-port code reads and writes:
// further fields of its command-buffer record, its panel record, and the overlay bandwidth block
// of the shared record.
#pragma once

#include <cstdint>

#include "common/record.h"

// CmdBufState (the display driver's command-buffer record) beyond those of cmdbuf_state.h.
namespace vcbs {
constexpr rec::Field<std::uint8_t, 0x2B> StreamsByte{};           // cleared when streams go off
constexpr rec::Field<std::uint32_t, 0x4A> SavedStreamsFifo{};     // 0x81EC while streams are on
constexpr rec::Field<std::uint16_t, 0x54> PixelSize{};            // 8, 15, 16 or 32
constexpr rec::Field<std::uint32_t, 0x6A> CursorColours{};        // four cursor colour bytes
constexpr rec::Field<std::uint16_t, 0x6E> PanX{};                 // panning offsets
constexpr rec::Field<std::uint16_t, 0x70> PanY{};
constexpr rec::Field<std::uint32_t, 0x76> OverlayWindowStart{};   // before panning
constexpr std::uint8_t kEngineUnavailable = 0x02;                 // byte +0x2C
constexpr std::uint32_t kStreamsOnBits = 0x0E;                    // word +0x46
constexpr std::uint32_t kNoOverlayShown = 0x20;                   // word +0x46
}  // namespace vcbs

// The display driver's panel record (address at SharedDriverData +0x0D2).
namespace panel {
constexpr rec::Field<std::uint32_t, 0x02> Size{};   // width << 16 | height
constexpr rec::Field<std::uint8_t, 0x06> State{};   // bit 1 in use with expansion, bit 2 centring (CR35)
constexpr rec::Field<std::uint32_t, 0x08> Mode{};   // bit 1 clip, bits 4-5 expansion, bit 12 overlay settings
constexpr std::uint8_t kExpansion = 0x02;
constexpr std::uint8_t kCentring = 0x04;
constexpr std::uint32_t kClipToPanel = 0x02;
constexpr std::uint32_t kExpandScaled = 0x10;
constexpr std::uint32_t kExpandOffset = 0x20;
constexpr std::uint32_t kExpandModes = 0x30;
constexpr std::uint32_t kOverlaySettings = 0x1000;
}  // namespace panel

// The overlay bandwidth block (SharedDriverData +0x3C2 on); the video ports test a copy of it.
namespace bwblock {
constexpr std::uint32_t kRecordOffset = 0x3C2;
constexpr rec::Field<std::uint8_t, 0x00> Facts{};        // chip facts (bits below)
constexpr rec::Field<std::uint32_t, 0x04> CapsMask{};    // bit 0: the test is done
constexpr rec::Field<std::uint32_t, 0x08> Result{};      // bit 0 fits, bit 1 program the fetch length
constexpr rec::Field<std::uint16_t, 0x10> Compared{};
constexpr rec::Field<std::uint16_t, 0x12> PortOverlayFigure{};
constexpr rec::Field<std::uint16_t, 0x14> PortInterpolateFigure{};
constexpr rec::Field<std::uint16_t, 0x16> LineBuffer{};
constexpr rec::Field<std::uint16_t, 0x1A> ComparedLimit{};
constexpr rec::Field<std::uint8_t, 0x1C> YuvSource{};
constexpr std::uint32_t kBytes = 0x1D;
constexpr std::uint8_t kTestWanted = 0x01;
constexpr std::uint8_t kEvenHeight = 0x02;
constexpr std::uint8_t kIndexKeys = 0x10;
constexpr std::uint32_t kFits = 0x01;
constexpr std::uint32_t kFetchLength = 0x02;
}  // namespace bwblock
