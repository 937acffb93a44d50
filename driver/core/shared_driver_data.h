// SharedDriverData: the 1172-byte record of the 16-bit display driver that the library reaches
// through DriverInit's pointer. It is packed (fields at odd offsets), so it is kept as bytes and
// every field is read and written at its offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/record.h"
#include "driver/core/hal_callback_block.h"
#include "platform/ddraw/ddrawi.h"

// As a byte array its alignment is 1, so a pointer to any address can be used; fields are reached
// only through the sdd descriptors below, never as members.
struct SharedDriverData {
    std::uint8_t bytes[0x494];
};
// 0x494 is 1172, and the last field, OverlaySaturation at 0x490, ends exactly there (checked
// below).
static_assert(sizeof(SharedDriverData) == 1172);

// Only declared here; CmdBuf points to one.
struct CmdBufState;     // the display driver's command-buffer record (cmdbuf_state.h)
struct D3DContext;      // the Direct3D context record (its leading fields: d3d_context_head.h)

namespace sdd {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// Each descriptor pairs a value type with a byte offset; its end is the offset plus the type's
// size, which the checks below rely on.
constexpr rec::Field<u32, 0x000> RecordSize{};
// The look-back count, 0..31 as ReadDriverOptions clamps it.
constexpr rec::Field<u32, 0x004> Avct{};
// The opt switch word: ReadDriverOptions writes it whole and LoadAppSettings then changes its
// Vsync and ATB bits.
constexpr rec::Field<u32, 0x008> DriverOptions{};
// Its bits are named in hwflag below.
constexpr rec::Field<u32, 0x00C> HardwareFlags{};
constexpr rec::Field<u32, 0x010> FifoLevel{};
// The base address every register helper adds its offset to; it must be set before any register
// access.
constexpr rec::Field<u32, 0x014> RegisterBlock{};
constexpr rec::Field<u32, 0x018> PacingWord{};
constexpr rec::Field<u32, 0x01C> StatusShadow{};
// Set to 4 by ReadDriverOptions, whatever QF holds.
constexpr rec::Field<u32, 0x020> FlipQueueDepth{};
// A double occupying 0x024 up to 0x02C, where Rr begins.
constexpr rec::Field<double, 0x024> RefreshPeriodTsc{};
// RR from the registry, default 1.0, stored as a float.
constexpr rec::Field<float, 0x02C> Rr{};
// FRCT, default 900.
constexpr rec::Field<u32, 0x030> Frct{};
constexpr rec::Field<u16, 0x034> NextEventTag{};
// A pointer at the unaligned offset 0x036, read as a CmdBufState pointer; the next field starts 4
// bytes later.
constexpr rec::PtrField<CmdBufState, 0x036> CmdBuf{};
// Its bits are named in appcompat below.
constexpr rec::Field<u32, 0x03A> AppCompatFlags{};
constexpr rec::Field<u32, 0x03E> AppCompatFlags2{};
constexpr rec::Field<u32, 0x042> CommandPort{};
constexpr rec::Field<u32, 0x04A> PatternArea{};
constexpr rec::Field<u32, 0x04E> LocalHeapCount{};
// DB from the registry, default 0.0, stored as a float.
constexpr rec::Field<float, 0x052> Db{};
// TM and TC each default to 64.
constexpr rec::Field<u32, 0x056> Tm{};
constexpr rec::Field<u32, 0x05A> Tc{};
constexpr rec::Field<u32, 0x05E> LastLockWindow{};
constexpr rec::Field<u32, 0x066> DetileApertureStride{};
constexpr rec::Field<u32, 0x06A> AntiAliasActive{};
constexpr rec::Field<u32, 0x06E> AntiAliasBuffer{};
constexpr rec::Field<u32, 0x072> AntiAliasAllocation{};
constexpr rec::Field<u32, 0x076> AntiAliasHeap{};
constexpr rec::Field<u32, 0x07A> DepthSurface{};
constexpr rec::Field<u32, 0x07E> DepthAllocation{};
constexpr rec::Field<float, 0x082> AntiAliasScaleX{};
constexpr rec::Field<float, 0x086> AntiAliasScaleY{};
// 2 or 4, chosen by OSX.
constexpr rec::Field<u32, 0x08A> OversampleFactor{};
constexpr rec::Field<u32, 0x08E> SurfacesTiled{};
constexpr rec::Field<u32, 0x096> FifoSize1{};
constexpr rec::Field<u32, 0x09A> FifoSize2{};
// Addresses of the display driver's own copies and records.
constexpr rec::Field<u32, 0x09E> OverlayWindowStartCopy{};
constexpr rec::Field<u32, 0x0A2> OverlayWindowSizeCopy{};
constexpr rec::Field<u32, 0x0A6> OverlayOffsetCopy{};
constexpr rec::Field<u32, 0x0B2> PanelVisibleLimit{};
constexpr rec::Field<u32, 0x0BA> PanelOrigin{};
constexpr rec::Field<u32, 0x0BE> PrimaryFlipPanelAdd{};
constexpr rec::Field<u32, 0x0C2> PrimaryFlipPanelOffset{};
constexpr rec::Field<u32, 0x0C6> OverlayFlipPanelAdd{};
constexpr rec::Field<u32, 0x0CA> OverlayBlendCopy{};
constexpr rec::Field<u32, 0x0D2> PanelRecord{};
constexpr rec::Field<u32, 0x0D6> StreamsFormatWord{};
constexpr rec::Field<u32, 0x0DA> ColorAdjustShadow{};
constexpr rec::Field<u32, 0x0DE> VideoMemoryBase{};
constexpr rec::Field<u32, 0x0E2> ModeWidth{};
constexpr rec::Field<u32, 0x0E6> ModeHeight{};
constexpr rec::Field<u32, 0x0EA> ModePitch{};
// The first four bytes of the YUVColorAdjust value, 0 when the value is absent.
constexpr rec::Field<u32, 0x0F6> YuvColorAdjust{};
constexpr rec::Field<u32, 0x0FA> CurrentOverlay{};
// The whole DDPIXELFORMAT; the four named fields after it alias parts of it, as the checks below
// prove.
constexpr rec::Field<DDPIXELFORMAT, 0x0FE> PrimaryPixelFormat{};
constexpr rec::Field<u32, 0x10A> PrimaryBitCount{};   // its dwRGBBitCount
constexpr rec::Field<u32, 0x10E> PrimaryRedMask{};
constexpr rec::Field<u32, 0x112> PrimaryGreenMask{};
constexpr rec::Field<u32, 0x116> PrimaryBlueMask{};
constexpr rec::Field<u32, 0x186> CoreCaps2{};
constexpr rec::Field<u32, 0x2AE> MaxVideoPorts{};
constexpr rec::Field<u32, 0x2B2> CurrentVideoPorts{};
constexpr rec::Field<u32, 0x2C2> ModeStamp{};
constexpr rec::Field<u32, 0x2D2> HalInfoFlags{};
constexpr rec::Field<u32, 0x2DE> D3DGlobalDriverData{};
constexpr rec::Field<u32, 0x2E2> D3DCallbacks{};
// Twenty 4-byte callback addresses from 0x2EA to 0x33A, in the slot order the checks below and
// HalSlot fix.
constexpr rec::Field<HalCallbackBlock, 0x2EA> CallbackBlock{};
// Starts exactly where the callback block ends.
constexpr rec::Field<u32, 0x33A> ParseUnknownCommand{};
constexpr rec::Field<u32, 0x33E> CurrentContext{};
constexpr rec::Field<u32, 0x342> ContextSwitched{};
constexpr rec::Field<u32, 0x346> MeasureRefreshRequest{};
constexpr rec::Field<u32, 0x34A> ChipId{};
constexpr rec::Field<u32, 0x352> SavedCrtHorizontalEnd{};
constexpr rec::Field<u32, 0x356> SavedPanelHorizontal{};
constexpr rec::Field<u32, 0x35A> SavedCr90{};
constexpr rec::Field<u32, 0x362> Palette8{};
constexpr rec::Field<u32, 0x366> BitsPerPixel{};
constexpr rec::Field<u32, 0x36A> ContextListHead{};
constexpr rec::Field<u32, 0x36E> GetDriverInfoEntry{};
// A DDKERNELCAPS at 0x372 that must end exactly at 0x37E (checked below).
constexpr rec::Field<DDKERNELCAPS, 0x372> KernelCaps{};
constexpr rec::Field<u32, 0x37E> ShownBeforeLastFlip{};
// A 64-bit value occupying 0x382 up to 0x38A.
constexpr rec::Field<std::uint64_t, 0x382> LastFlipTime{};
constexpr rec::Field<u32, 0x38A> RefreshPeriodQpc{};
// A 64-bit value occupying 0x392 up to FlipPending at 0x39A.
constexpr rec::Field<std::uint64_t, 0x392> ClearedByFlip{};
constexpr rec::Field<u32, 0x39A> FlipPending{};
constexpr rec::Field<u32, 0x3A2> DisplayStartOffset{};
constexpr rec::Field<u32, 0x3A6> McInterfaceRecord{};
constexpr rec::Field<u32, 0x3AA> McSurfaceCount{};
constexpr rec::Field<u32, 0x3AE> DisplayDriverCounter{};
constexpr rec::Field<u32, 0x3BA> McShownSize{};
constexpr rec::Field<u32, 0x3BE> McSurfaceSize{};
constexpr rec::Field<u32, 0x3C2> OverlayFlags{};
constexpr rec::Field<u8, 0x3E2> VideoPortByte3E2{};
constexpr rec::Field<u8, 0x3E3> VideoPortSubKind{};
// SetVideoPortMode reads VideoPortKind and VideoPortSubKind: kind 7 with sub-kind 8, 9 or 11
// selects mode 5.
constexpr rec::Field<u8, 0x3E4> VideoPortKind{};
constexpr rec::Field<u32, 0x3E6> VideoOriginOffset{};
constexpr rec::Field<u32, 0x3EA> LineDropTableA{};
constexpr rec::Field<u32, 0x3EE> LineDropTableB{};
constexpr rec::Field<u16, 0x3F2> VideoPortWord3F2{};
constexpr rec::Field<u16, 0x3F4> VideoPortWord3F4{};
constexpr rec::Field<u32, 0x3FA> LastVideoPortFlip{};
// A DDVIDEOPORTCAPS filling 0x3FE up to VideoPortSwitches at 0x446 (checked below).
constexpr rec::Field<DDVIDEOPORTCAPS, 0x3FE> VideoPortCaps{};
constexpr rec::Field<u32, 0x446> VideoPortSwitches{};
constexpr rec::Field<u16, 0x44C> OverlayCount{};
constexpr rec::Field<u32, 0x450> IcdShare{};
constexpr rec::Field<u32, 0x454> ForceReloadWord{};
constexpr rec::Field<u32, 0x458> TotalPhysicalMemory{};
// The raw 4-byte TFM value, 0 when absent.
constexpr rec::Field<u32, 0x45C> Tfm{};
// PS, never below 2.
constexpr rec::Field<u32, 0x460> Ps{};
constexpr rec::Field<u32, 0x464> SavedCr65{};
constexpr rec::Field<u32, 0x468> SavedSr5d{};
// Both timeouts default to 0.
constexpr rec::Field<u32, 0x46C> McTimeout3D{};
constexpr rec::Field<u32, 0x470> McTimeoutMau{};
constexpr rec::Field<u32, 0x474> CaptureThreadId{};
constexpr rec::Field<u32, 0x478> AgpHeapLinear{};
constexpr rec::Field<u32, 0x47C> AgpHeapDevice{};
constexpr rec::Field<u32, 0x480> BusmasterCaptureFlips{};
constexpr rec::Field<u32, 0x484> OverlayBrightness{};
constexpr rec::Field<u32, 0x488> OverlayContrast{};
constexpr rec::Field<u32, 0x48C> OverlayHue{};
constexpr rec::Field<u32, 0x490> OverlaySaturation{};
// Listed last but placed at 0x3F6, between VideoPortWord3F4 and LastVideoPortFlip;
// LoadVideoPortRegs copies it to register 0xFF30.
constexpr rec::Field<u32, 0x3F6> VideoPortFf30{};

// The record's size is pinned by its last field, so a field added past 0x494 fails this check.
static_assert(OverlaySaturation.end == sizeof(SharedDriverData));
// The primary pixel format's fields that the record names on their own.
static_assert(PrimaryPixelFormat.offset + offsetof(DDPIXELFORMAT, dwRGBBitCount) == PrimaryBitCount.offset);
static_assert(PrimaryPixelFormat.offset + offsetof(DDPIXELFORMAT, dwRBitMask) == PrimaryRedMask.offset);
static_assert(PrimaryPixelFormat.offset + offsetof(DDPIXELFORMAT, dwGBitMask) == PrimaryGreenMask.offset);
static_assert(PrimaryPixelFormat.offset + offsetof(DDPIXELFORMAT, dwBBitMask) == PrimaryBlueMask.offset);
// The pixel format must end before CoreCaps2 at 0x186.
static_assert(PrimaryPixelFormat.end <= CoreCaps2.offset);
// Both capability structures must end exactly at the next named field, so a change in either
// structure's size is caught at compile time.
static_assert(VideoPortCaps.end == VideoPortSwitches.offset);
static_assert(KernelCaps.end == ShownBeforeLastFlip.offset);
// The callback block: one slot per callback at its place, up to the parse-unknown-command word.
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, Blt) == 0x2EA);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, Flip) == 0x2EE);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, Lock) == 0x2F2);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, Unlock) == 0x2F6);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, GetBltStatus) == 0x2FA);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, GetFlipStatus) == 0x2FE);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, SetColorKey) == 0x302);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, UpdateOverlay) == 0x306);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, SetOverlayPosition) == 0x30A);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, DestroySurface) == 0x30E);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, AddAttachedSurface) == 0x312);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, WaitForVerticalBlank) == 0x316);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, CanCreateSurface) == 0x31A);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, CreateSurface) == 0x31E);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, GetScanLine) == 0x322);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, CreatePalette) == 0x326);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, SetPalette) == 0x32A);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, DestroyPalette) == 0x32E);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, SetEntries) == 0x332);
static_assert(CallbackBlock.offset + offsetof(HalCallbackBlock, SetExclusiveMode) == 0x336);
// The block ends at 0x33A, which agrees with the 20-slot check beside HalSlot.
static_assert(CallbackBlock.end == ParseUnknownCommand.offset);

}  // namespace sdd

// HardwareFlags bits (SharedDriverData +0x00C).
namespace hwflag {
// Single-bit masks of HardwareFlags; bits not listed, such as 0, 3 and 6, have no name here.
constexpr std::uint32_t SplitTiledFills = 1u << 1;
constexpr std::uint32_t StreamsByDisplayDriver = 1u << 2;
constexpr std::uint32_t StatusShadowMode = 1u << 4;
constexpr std::uint32_t SecondHeapDisplayBuffers = 1u << 5;
constexpr std::uint32_t Direct3DActive = 1u << 7;
constexpr std::uint32_t NonLocalVideoMemory = 1u << 9;
constexpr std::uint32_t HasMmx = 1u << 15;
constexpr std::uint32_t FlipSyncOwed = 1u << 16;
constexpr std::uint32_t NoVsyncFlipPhase = 1u << 17;
constexpr std::uint32_t ClearedByContextDestroy = 1u << 20;
constexpr std::uint32_t RunAheadLimiter = 1u << 21;
constexpr std::uint32_t BusmasterCapture = 1u << 23;
constexpr std::uint32_t PanelExpansionOverlay = 1u << 26;
}  // namespace hwflag

// AppCompatFlags bits (SharedDriverData +0x03A): per-application rules and run-time bits.
namespace appcompat {
// Single-bit masks of AppCompatFlags, except the last two, which are multi-bit masks.
constexpr std::uint32_t OverlayUnlockThroughEngine = 0x00000002;
constexpr std::uint32_t AntiAliasFlipped = 0x00000004;
constexpr std::uint32_t AntiAliasTargetTouched = 0x00000020;
constexpr std::uint32_t SceneSinceFlip = 0x00000040;
constexpr std::uint32_t NoSceneMark = 0x00000080;
constexpr std::uint32_t ReloadTextureOnUnlock = 0x00000200;
constexpr std::uint32_t BltWaitsIdleOnVisible3D = 0x00002000;
constexpr std::uint32_t FlippedSinceSceneEnd = 0x00080000;
constexpr std::uint32_t IdleAfterFlip = 0x00400000;
constexpr std::uint32_t CaptureApplication = 0x01000000;
constexpr std::uint32_t BusmasterCaptureOverlay = 0x04000000;
constexpr std::uint32_t ColourFilled3DTarget = 0x08000000;
constexpr std::uint32_t NoPacing = 0x10000000;
// 0x830 combines bits 4, 5 and 11; only bit 5 (0x20, AntiAliasTargetTouched) has a name here.
constexpr std::uint32_t KeptByContextCreate = 0x00000830;
// Taken as a mask of bits kept, its complement 0x129483FC is the set dropped: NoPacing,
// AntiAliasFlipped, SceneSinceFlip and ReloadTextureOnUnlock are dropped, while CaptureApplication
// and IdleAfterFlip are kept.
constexpr std::uint32_t KeptByContextDestroy = 0xED6B7C03;
}  // namespace appcompat

// IcdShareRecord: three u32 words shared with an OpenGL driver outside the system.
struct IcdShareRecord {
    std::uint32_t busy;          // bit 0: Blt owns the engine
    std::uint32_t reload;        // set to -1 to make the other driver reload its state
    std::uint32_t context_count; // Direct3D contexts
};
// The 12-byte size is checked because both drivers read the same three words at fixed places.
static_assert(sizeof(IcdShareRecord) == 12);
