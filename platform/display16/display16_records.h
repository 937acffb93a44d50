// The 16-bit display driver's two records as the display driver lays them out: the shared record
// (1172 bytes, packed, fields at odd offsets) whose 16:16 address it publishes, and its
// command-buffer record. The driver library reads the same bytes through its own description of
// them; neither side takes its offsets from the other, so a wrong offset on either side shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/record.h"

namespace display16 {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

namespace shared_record {

constexpr std::size_t kBytes = 0x494;

// Set by the display driver before the library's DriverInit.
constexpr rec::Field<u32, 0x00C> HardwareFlags{};
constexpr rec::Field<u32, 0x014> RegisterBlockAddress{};
constexpr rec::Field<u32, 0x01C> StatusShadowAddress{};
constexpr rec::Field<u32, 0x036> CmdBufRecordAddress{};
constexpr rec::Field<u32, 0x042> CommandPortAddress{};
constexpr rec::Field<u32, 0x04A> PatternAreaAddress{};
constexpr rec::Field<u32, 0x04E> LocalHeapCount{};
constexpr rec::Field<u32, 0x066> DetileAperturePitch{};
constexpr rec::Field<u32, 0x08E> SurfacesTiled{};
constexpr rec::Field<u32, 0x096> FirstFifoSize{};
constexpr rec::Field<u32, 0x09A> SecondFifoSize{};
constexpr rec::Field<u32, 0x09E> OverlayWindowStartCopyAddress{};
constexpr rec::Field<u32, 0x0A2> OverlayWindowSizeCopyAddress{};
constexpr rec::Field<u32, 0x0A6> OverlayOffsetCopyAddress{};
constexpr rec::Field<u32, 0x0B2> PanelVisibleLimitAddress{};
constexpr rec::Field<u32, 0x0BA> PanelOriginAddress{};
constexpr rec::Field<u32, 0x0BE> PrimaryFlipPanelAddendAddress{};
constexpr rec::Field<u32, 0x0C2> PrimaryFlipPanelOffsetAddress{};
constexpr rec::Field<u32, 0x0C6> OverlayFlipPanelAddendAddress{};
constexpr rec::Field<u32, 0x0CA> OverlayBlendCopyAddress{};
constexpr rec::Field<u32, 0x0D2> PanelRecordAddress{};
constexpr rec::Field<u32, 0x0D6> StreamsFormatWordAddress{};
constexpr rec::Field<u32, 0x0DA> ColourAdjustShadowAddress{};
constexpr rec::Field<u32, 0x0DE> VideoMemoryAddress{};
constexpr rec::Field<u32, 0x0E2> ModeWidth{};
constexpr rec::Field<u32, 0x0E6> ModeHeight{};
constexpr rec::Field<u32, 0x0EA> ModePitch{};
// The primary surface's pixel format (the platform's 32-byte DDPIXELFORMAT).
constexpr std::size_t PrimaryPixelFormat = 0x0FE;
constexpr rec::Field<u32, 0x0FE> PrimaryFormatSize{};
constexpr rec::Field<u32, 0x102> PrimaryFormatFlags{};
constexpr rec::Field<u32, 0x10A> PrimaryBitCount{};
constexpr rec::Field<u32, 0x10E> PrimaryRedMask{};
constexpr rec::Field<u32, 0x112> PrimaryGreenMask{};
constexpr rec::Field<u32, 0x116> PrimaryBlueMask{};
constexpr rec::Field<u32, 0x186> CoreCaps2{};
constexpr rec::Field<u32, 0x2C2> ModeStamp{};
constexpr rec::Field<u32, 0x2D2> HalInfoFlags{};
constexpr rec::Field<u32, 0x34A> ChipId{};
constexpr rec::Field<u32, 0x352> SavedCrtHorizontalEndAddress{};
constexpr rec::Field<u32, 0x356> SavedPanelHorizontalAddress{};
constexpr rec::Field<u32, 0x35A> SavedCr90Address{};
constexpr rec::Field<u32, 0x362> PaletteAddress{};
constexpr rec::Field<u32, 0x366> BitsPerPixel{};
constexpr rec::Field<u32, 0x3C2> OverlayFlags{};
constexpr rec::Field<u32, 0x450> IcdShareAddress{};
constexpr rec::Field<u32, 0x454> ForceReloadAddress{};
constexpr rec::Field<u32, 0x464> SavedCr65Address{};
constexpr rec::Field<u32, 0x468> SavedSr5dAddress{};
constexpr rec::Field<u32, 0x480> BusmasterCaptureFlips{};

// Written by the library; the display driver copies them into what it hands to DirectDraw.
constexpr rec::Field<u32, 0x000> RecordSize{};
constexpr rec::Field<u32, 0x2DE> D3DDriverDataAddress{};
constexpr rec::Field<u32, 0x2E2> D3DCallbacksAddress{};
constexpr std::size_t HalCallbacks = 0x2EA;  // 20 u32 callback addresses
constexpr rec::Field<u32, 0x36E> GetDriverInfoAddress{};

static_assert(BusmasterCaptureFlips.end <= kBytes);
static_assert(PrimaryBlueMask.end <= PrimaryPixelFormat + 32);

}  // namespace shared_record

namespace cmdbuf_record {

constexpr std::size_t kBytes = 0x80;

constexpr rec::Field<u32, 0x00> LockByteAddress{};
constexpr rec::Field<u32, 0x04> PayloadBytes{};
constexpr rec::Field<u32, 0x08> PayloadWords{};
constexpr rec::Field<u32, 0x0C> BufferBytes{};    // written at registration (Vexdrel's part)
constexpr rec::Field<u32, 0x10> BufferAddress{};  // written at registration
constexpr rec::Field<u32, 0x14> CurrentChunkAddress{};
constexpr rec::Field<u32, 0x18> PendingStartAddress{};
constexpr rec::Field<u32, 0x1C> WriteAddress{};
constexpr rec::Field<u32, 0x20> PayloadStartAddress{};
constexpr rec::Field<u16, 0x24> BufferSelector{};  // written at registration
constexpr rec::Field<u8, 0x2C> AccessFlags{};      // bit 0: VGA-memory access, bit 1: engine unavailable
constexpr rec::Field<u8, 0x2D> WriteCombining{};   // bit 0: the second write-combining range wanted
constexpr rec::Field<u32, 0x46> DriverFlags{};
constexpr rec::Field<u32, 0x4E> DataPage{};        // 16:16 pointer to a data page; its physical address after registration
constexpr rec::Field<u16, 0x52> ScreenSelectorA{}; // selectors of two windows of screen memory
constexpr rec::Field<u16, 0x56> ScreenSelectorB{};
constexpr rec::Field<u32, 0x5A> EngineOwnerAddress{};
constexpr rec::Field<u32, 0x5E> FifoLimitAddress{};
constexpr rec::Field<u32, 0x62> FifoStatusAddress{};
constexpr rec::Field<u8, 0x67> VblankStartWait{};

constexpr u8 kEngineUnavailable = 0x02;

static_assert(VblankStartWait.end <= kBytes);

}  // namespace cmdbuf_record

// The driver's second record, which it registers with Vexdrel beside the command-buffer record.
namespace display_state_record {

constexpr std::size_t kBytes = 0x100;
constexpr rec::Field<u8, 0x06> ActiveOutput{};
constexpr rec::Field<u8, 0xD8> HardwareState{};
constexpr u8 kHardwareOwned = 0x20;

}  // namespace display_state_record

// The data segment the registration names by one selector (DS): both records and the two
// words passed by offset.
namespace data_segment {

constexpr std::size_t kBytes = 0x1000;
constexpr u16 kCmdBufState = 0x000;
constexpr u16 kDisplayState = 0x100;
constexpr u16 kEngineModeWord = 0x200;
constexpr u16 kCr53ValueMask = 0x204;  // the CR53 value, then the mask of its bits
constexpr u16 kEngineOwner = 0x210;    // the words the kernel-mode transfer uses
constexpr u16 kFifoLimit = 0x214;
constexpr u16 kFifoStatus = 0x218;

static_assert(kCmdBufState + cmdbuf_record::kBytes <= kDisplayState);

}  // namespace data_segment

// The header Vexdrel writes at the start of every 4 KB page of the command buffer it hands over.
namespace page_header {

constexpr rec::Field<u32, 0> Physical{};     // the page's address as the engine sees it
constexpr rec::Field<u32, 4> BufferBytes{};
constexpr rec::Field<u32, 8> MemoryType{};   // 1 = system pages, 3 = AGP memory

}  // namespace page_header

}  // namespace display16
