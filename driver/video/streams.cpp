// The streams processor switched on for the first overlay and off after the last one, and the
// hardware cursor's colours around it.
#include "driver/video/streams.h"

#include "driver/core/frame_pacing.h"
#include "driver/core/register_access.h"
#include "driver/video/video_hw.h"
#include "driver/video/video_records.h"

namespace {

constexpr std::uint8_t kStreamsOn = 0x0C;       // CR67 bits 2-3
// StreamsOn and StreamsOff pass it to ModifySeqReg in opposite argument positions, only at 8 bits
// per pixel with CR6D bit 2 set.
constexpr std::uint8_t kSr35Bit6 = 0x40;
constexpr std::uint8_t kCr6dBit2 = 0x04;
constexpr std::uint32_t kYuvOverlay = 0x02;     // streams format word bit 1
constexpr std::uint32_t kColourAdjustInUse = 0xFF1F9FFF;
constexpr std::uint32_t kColourAdjustEnables = 0x80008000;
// Equal to OverlayWindowStart at (0, 0): x + 1, or x + 6 at 8 bits per pixel without the panel, in
// the high half and y + 1 in the low.
constexpr std::uint32_t kPrimaryStart = 0x10001, kPrimaryStart8 = 0x60001;
// The same parked window hide writes to 0x81FC.
constexpr std::uint32_t kSecondaryStartParked = 0x90002;
constexpr std::uint32_t kPrimaryOnly = 0x01000000;

bool engine_unavailable(SharedDriverData* sd) {
    CmdBufState* cb = vhw::CmdBuf(sd);
    // No command-buffer record counts as available.
    return cb && (cbs::AccessFlags.get(cb) & vcbs::kEngineUnavailable);
}

bool streams_outside(SharedDriverData* sd) {
    // When the display driver runs the streams processor, StreamsOn and StreamsOff skip CR67 and
    // the stream registers but still keep their bookkeeping and horizontal ends.
    return (sdd::HardwareFlags.get(sd) & hwflag::StreamsByDisplayDriver) != 0;
}

bool panel_matches_display(SharedDriverData* sd) {
    return vhw::PanelExpansion(sd) && sdd::ModeWidth.get(sd) == vhw::PanelWidth(sd);
}

// The primary stream: format, address, stride, start, size, the parked secondary stream.
void program_primary_stream(SharedDriverData* sd) {
    const std::uint32_t depth = sdd::PrimaryBitCount.get(sd);
    // The cursor is forced white at 8 or 16 bits per pixel even when no primary format follows;
    // StreamsOff restores it for the same depths.
    if (depth == 8 || depth == 16) ForceCursorColors(sd);
    std::uint32_t format;
    if (!vhw::PrimaryStreamFormat(sd, &format)) return;
    vhw::SetReg(sd, 0x8180, format);
    vhw::SetReg(sd, 0x81C0, 0);
    if (sdd::SurfacesTiled.get(sd) != 1) vhw::SetReg(sd, 0x81C8, sdd::ModePitch.get(sd));
    vhw::SetReg(sd, 0x81F0, depth == 8 && !vhw::PanelExpansion(sd) ? kPrimaryStart8 : kPrimaryStart);
    vhw::SetReg(sd, 0x81F4, vhw::StreamsSize(sdd::ModeWidth.get(sd), sdd::ModeHeight.get(sd)));
    vhw::SetReg(sd, 0x81FC, kSecondaryStartParked);
    vhw::SetReg(sd, 0x81A0, kPrimaryOnly);
    vhw::SetReg(sd, 0x81DC, 0);
}

// The display driver's saved CR90 loses its bits above bit 7; with panel expansion CR90 takes it.
void tidy_saved_cr90(SharedDriverData* sd) {
    const std::uint32_t address = sdd::SavedCr90.get(sd);
    const std::uint32_t saved = vhw::ReadDriverWord(address);
    // Example: a saved 0x1C5 becomes 0xC5, and with panel expansion CR90 gets 0xC5 too.
    if (!(saved & ~0xFFu)) return;
    vhw::WriteDriverWord(address, saved & 0xFF);
    if (vhw::PanelExpansion(sd)) vhw::SetCrtc(sd, 0x90, static_cast<std::uint8_t>(saved));
}

void write_cursor_colours(SharedDriverData* sd, std::uint32_t bytes) {
    const std::uint8_t saved = vhw::Crtc(sd, 0x39);
    // CR39 is restored afterwards; bytes go out low byte first, so 0x11223344 writes 0x44, 0x33,
    // 0x22, 0x11.
    vhw::SetCrtc(sd, 0x39, 0xA0);
    (void)vhw::Crtc(sd, 0x45);  // selecting CR45 starts the colour bytes over
    for (int i = 0; i < 4; ++i) vhw::SetCrtc(sd, 0x4A, static_cast<std::uint8_t>(bytes >> (8 * i)));
    vhw::SetCrtc(sd, 0x39, saved);
}

}  // namespace

void ForceCursorColors(SharedDriverData* sd) { write_cursor_colours(sd, 0xFFFFFFFF); }

void RestoreCursorColors(SharedDriverData* sd) {
    CmdBufState* cb = vhw::CmdBuf(sd);
    // Without a command-buffer record the colours become zero.
    write_cursor_colours(sd, cb ? vcbs::CursorColours.get(cb) : 0);
}

void StreamsOn(SharedDriverData* sd) {
    CmdBufState* cb = vhw::CmdBuf(sd);
    const bool depth8 = sdd::PrimaryBitCount.get(sd) == 8;
    if (depth8 && (vhw::Crtc(sd, 0x6D) & kCr6dBit2)) ModifySeqReg(sd, 0x35, kSr35Bit6, 0);
    vhw::UnlockExtended(sd);
    tidy_saved_cr90(sd);
    if (!streams_outside(sd)) {
        // Returning here (already on, or engine unavailable) also skips the FIFO save, the flags
        // and the widening below; otherwise the engine is idled and the retrace awaited before
        // CR67 changes.
        if ((vhw::Crtc(sd, 0x67) & 0x04) || engine_unavailable(sd)) return;
        WaitForEngineIdle();
        vhw::WaitForRetrace(sd);
        vhw::SetCrtc(sd, 0x67, vhw::Crtc(sd, 0x67) | kStreamsOn);
        program_primary_stream(sd);
    }
    if (cb) {
        // Saved before any overlay programs 0x81EC, for StreamsOff to put back.
        vcbs::SavedStreamsFifo.put(cb, vhw::Reg(sd, 0x81EC));
        cbs::DriverFlags.set_bits(cb, vcbs::kStreamsOnBits);
    }
    const bool centring = (vhw::PanelState(sd) & panel::kCentring) != 0;
    if (centring) vhw::SetCrtc(sd, 0x35, 0);
    const std::uint32_t horizontal = vhw::CrtHorizontal(sd);
    // widen_display_end compares the current end with this saved one to tell whether the display
    // driver put it back.
    vhw::WriteDriverWord(sdd::SavedCrtHorizontalEnd.get(sd), horizontal);
    vhw::SetCrtHorizontal(sd, horizontal + 2);
    if (panel_matches_display(sd)) {
        vhw::SetSeq(sd, 0x08, 0x06);
        const std::uint32_t panel_horizontal = vhw::PanelHorizontal(sd);
        vhw::WriteDriverWord(sdd::SavedPanelHorizontal.get(sd), panel_horizontal);
        vhw::SetPanelHorizontal(sd, panel_horizontal + 2);
    }
    if (centring) vhw::SetCrtc(sd, 0x35, vhw::Crtc(sd, 0x35) & 0xF0);
}

void StreamsOff(SharedDriverData* sd) {
    CmdBufState* cb = vhw::CmdBuf(sd);
    if (cb) vcbs::StreamsByte.put(cb, 0);
    const std::uint32_t depth = sdd::PrimaryBitCount.get(sd);
    if (depth == 8 && (vhw::Crtc(sd, 0x6D) & kCr6dBit2)) ModifySeqReg(sd, 0x35, 0, kSr35Bit6);

    std::uint32_t* format_word = vhw::DriverWord(sdd::StreamsFormatWord.get(sd));
    std::uint32_t* shadow = vhw::DriverWord(sdd::ColorAdjustShadow.get(sd));
    // Acts only when the format word has kYuvOverlay and the shadow any in-use bit; bits 31 and 15
    // of the shadow are cleared, and 0x819C rewritten only if it has either enable bit.
    if (format_word && shadow && (*format_word & kYuvOverlay) && (*shadow & kColourAdjustInUse)) {
        *format_word &= ~kYuvOverlay;
        *shadow &= 0x7FFF7FFF;
        if (vhw::Reg(sd, 0x819C) & kColourAdjustEnables) vhw::SetReg(sd, 0x819C, *shadow);
    }
    // Cleared before the engine test, so even an unavailable engine leaves no overlay recorded.
    sdd::CurrentOverlay.put(sd, 0);

    // An unavailable engine also leaves the widened horizontal ends in place.
    if (engine_unavailable(sd)) return;
    if (!streams_outside(sd)) {
        // Both CR67 bits must be set; PanelOverlayLeave, called before, sets both again after
        // PanelOverlayEnter cleared bit 3.
        if ((vhw::Crtc(sd, 0x67) & kStreamsOn) != kStreamsOn) return;
        WaitForEngineIdle();
        vhw::WaitForRetrace(sd);
        // The FIFO value StreamsOn saved, 0 without a command-buffer record.
        vhw::SetReg(sd, 0x81EC, cb ? vcbs::SavedStreamsFifo.get(cb) : 0);
        vhw::SetReg(sd, 0x8180, 0);
        // Clears stream-control bits 18:16, as hide does.
        vhw::SetReg(sd, 0x8190, vhw::Reg(sd, 0x8190) & 0xFFF8FFFF);
        vhw::SetCrtc(sd, 0x67, vhw::Crtc(sd, 0x67) & 0xF3);
        if (depth == 8 || depth == 16) RestoreCursorColors(sd);
    }
    if (cb) cbs::DriverFlags.clear_bits(cb, vcbs::kStreamsOnBits);
    vhw::SetCrtHorizontal(sd, vhw::ReadDriverWord(sdd::SavedCrtHorizontalEnd.get(sd)));
    if (panel_matches_display(sd)) {
        vhw::SetSeq(sd, 0x08, 0x06);
        vhw::SetPanelHorizontal(sd, vhw::ReadDriverWord(sdd::SavedPanelHorizontal.get(sd)));
    }
    // Clears CR92 bit 7, which program_fetch_length sets.
    vhw::SetCrtc(sd, 0x92, vhw::Crtc(sd, 0x92) & 0x7F);
}
