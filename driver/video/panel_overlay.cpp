// The flat panel's settings for overlays: entered with the first overlay and left after the
// last, the overlay origin the panel's position registers give, and overlay sizes and positions
// mapped through the panel's expansion.
#include "driver/video/streams.h"
#include "driver/video/video_hw.h"
#include "driver/video/video_records.h"

namespace {

std::uint8_t* panel_of(SharedDriverData* sd) { return vhw::PanelRecord(sd); }

// Size 0 without a command-buffer record: PanelOverlayEnter then takes neither the 8-bit nor the
// deep branch, and PanelOverlayLeave leaves SR3D alone.
std::uint16_t pixel_size(SharedDriverData* sd) {
    CmdBufState* cb = vhw::CmdBuf(sd);
    return cb ? vcbs::PixelSize.get(cb) : 0;
}

// The horizontal factor SR59 selects (bits 6:4), applied to `v`.
std::uint32_t scale_horizontal(SharedDriverData* sd, std::uint32_t v) {
    // Results truncate: 0x30 turns 100 into 114, 0x40 turns 640 into 800; any other selection
    // doubles only in a 640-wide mode.
    switch (vhw::Seq(sd, 0x59) & 0x70) {
        case 0x30: return v * 8 / 7;
        case 0x40: return v * 5 / 4;
        case 0x60: return v * 3 / 2;
        case 0x70: return v * 2;
        default: return sdd::ModeWidth.get(sd) == 640 ? v * 2 : v;
    }
}

// The vertical factor SR5B selects (bits 7:4), only for SR5B of 64 or more, or below -112.
std::uint32_t scale_vertical(SharedDriverData* sd, std::uint32_t v) {
    const std::int8_t sr5b = static_cast<std::int8_t>(vhw::Seq(sd, 0x5B));
    // Read as signed, the test keeps 0x40..0x7F and 0x80..0x8F; of those only top nibbles 0x40,
    // 0x50, 0x70 and 0x80 scale, so 0x50 turns 600 into 800.
    if (!(sr5b >= 64 || sr5b < -112)) return v;
    switch (static_cast<std::uint8_t>(sr5b) & 0xF0) {
        case 0x40: return v * 5 / 4;
        case 0x50: return v * 4 / 3;
        case 0x70: return v * 3 / 2;
        case 0x80: return v * 2;
        default: return v;
    }
}

}  // namespace

void PanelOverlayEnter(SharedDriverData* sd) {
    std::uint8_t* p = panel_of(sd);
    // Only an expanding panel is entered; kOverlaySettings is set before any value is saved and is
    // what PanelOverlayLeave checks before undoing anything.
    if (!p || !vhw::PanelExpansion(sd) || !(panel::Mode.get(p) & panel::kExpandModes)) return;
    vhw::SetSeq(sd, 0x08, 0x06);
    panel::Mode.set_bits(p, panel::kOverlaySettings);
    const std::uint16_t size = pixel_size(sd);
    // Other pixel sizes, such as 24 or 0, change neither CR90, SR3D nor the primary format
    // register.
    const bool deep = size == 15 || size == 16 || size == 32;
    const std::uint8_t cr90 = vhw::Crtc(sd, 0x90);
    // CR90, CR65 and SR5D are each saved to a driver word before being changed, for
    // PanelOverlayLeave to write back.
    vhw::WriteDriverWord(sdd::SavedCr90.get(sd), cr90);
    if (size == 8) vhw::SetCrtc(sd, 0x90, cr90 | 0x40);
    if (deep) {
        vhw::SetCrtc(sd, 0x90, cr90 | 0x48);
        vhw::SetSeq(sd, 0x3D, vhw::Seq(sd, 0x3D) | 0x10);
    }
    // CR67 bits 3:2 become 01, where StreamsOn had set both.
    vhw::SetCrtc(sd, 0x67, static_cast<std::uint8_t>((vhw::Crtc(sd, 0x67) & 0xF3) | 0x04));
    const std::uint8_t cr65 = vhw::Crtc(sd, 0x65);
    vhw::WriteDriverWord(sdd::SavedCr65.get(sd), cr65);
    vhw::SetCrtc(sd, 0x65, cr65 | 0xC0);
    const std::uint8_t sr5d = vhw::Seq(sd, 0x5D);
    vhw::WriteDriverWord(sdd::SavedSr5d.get(sd), sr5d);
    // The 8-bit cast wraps: an SR5D of 0xFF becomes 0x01.
    vhw::SetSeq(sd, 0x5D, static_cast<std::uint8_t>(sr5d + 2));
    if (size == 8) vhw::SetReg(sd, 0x8180, 0);
    if (deep) vhw::SetReg(sd, 0x8180, 0x02000000);
    const std::uint32_t panel_size = panel::Size.get(p);
    vhw::SetReg(sd, 0x81F4, vhw::StreamsSize(panel_size >> 16, panel_size & 0xFFFF));
    // Puts back the horizontal end StreamsOn saved before widening it by 2; widen_display_end does
    // not widen it again while kOverlaySettings is set.
    vhw::SetCrtHorizontal(sd, vhw::ReadDriverWord(sdd::SavedCrtHorizontalEnd.get(sd)));
}

void PanelOverlayLeave(SharedDriverData* sd) {
    std::uint8_t* p = panel_of(sd);
    if (!p || !(panel::Mode.get(p) & panel::kOverlaySettings)) return;
    panel::Mode.clear_bits(p, panel::kOverlaySettings);
    vhw::SetSeq(sd, 0x08, 0x06);
    // Both CR67 bits come back as StreamsOn set them, so StreamsOff's test for both bits passes.
    vhw::SetCrtc(sd, 0x67, vhw::Crtc(sd, 0x67) | 0x0C);
    vhw::SetCrtc(sd, 0x65, static_cast<std::uint8_t>(vhw::ReadDriverWord(sdd::SavedCr65.get(sd))));
    vhw::SetCrtc(sd, 0x90, static_cast<std::uint8_t>(vhw::ReadDriverWord(sdd::SavedCr90.get(sd))));
    vhw::SetSeq(sd, 0x5D, static_cast<std::uint8_t>(vhw::ReadDriverWord(sdd::SavedSr5d.get(sd))));
    vhw::SetReg(sd, 0x81F4, vhw::StreamsSize(sdd::ModeWidth.get(sd), sdd::ModeHeight.get(sd)));
    if (pixel_size(sd) > 8) vhw::SetSeq(sd, 0x3D, vhw::Seq(sd, 0x3D) & 0xEF);
    std::uint32_t format;
    // The primary format is rewritten only when PrimaryStreamFormat yields one.
    if (vhw::PrimaryStreamFormat(sd, &format)) vhw::SetReg(sd, 0x8180, format);
}

void PanelOverlayOrigin(SharedDriverData* sd) {
    std::uint8_t* p = panel_of(sd);
    if (!p || !(panel::Mode.get(p) & panel::kExpandScaled)) return;
    const std::uint32_t sr58 = vhw::Seq(sd, 0x58);
    const std::uint32_t sr5a = vhw::Seq(sd, 0x5A);
    const std::uint32_t address = sdd::PanelOrigin.get(sd);
    if (!(panel::Mode.get(p) & panel::kOverlaySettings)) {
        // Without overlay settings x is (SR58 / 2) * 8 and y is SR5A: SR58 10 and SR5A 4 give
        // 0x00280004, the word PanelAdjustPosition adds.
        vhw::WriteDriverWord(address, ((sr58 >> 1) << 19) | sr5a);
        return;
    }
    switch (vhw::Seq(sd, 0x59) & 0x70) {
        // With overlay settings x is SR58 * 2 + 2 for 0x40, SR58 * 4 for 0x60, and (SR58 / 2) * 8
        // + 2 with y = SR5A + 1 for other factors in a 640-wide mode; other widths leave the word
        // unchanged.
        case 0x40: vhw::WriteDriverWord(address, ((sr58 * 2 + 2) << 16) | sr5a); break;
        case 0x60: vhw::WriteDriverWord(address, (sr58 << 18) | sr5a); break;
        default:
            if (sdd::ModeWidth.get(sd) == 640) vhw::WriteDriverWord(address, (((sr58 >> 1) * 8 + 2) << 16) | (sr5a + 1));
            break;
    }
}

void PanelScaleSize(SharedDriverData* sd, std::uint32_t* width, std::uint32_t* height) {
    // Tests the mode PanelMode returns, not the panel record: 320 x 240 under SR59 0x40 and SR5B
    // 0x50 becomes 400 x 320.
    if (!(vhw::PanelMode(sd) & panel::kExpandScaled)) return;
    *width = scale_horizontal(sd, *width);
    *height = scale_vertical(sd, *height);
}

std::uint32_t PanelAdjustPosition(SharedDriverData* sd, std::uint32_t packed) {
    const std::uint32_t mode = vhw::PanelMode(sd);
    std::uint32_t x = packed >> 16, y = packed & 0xFFFF;
    // Example: (101, 51) under SR59 0x70 with SR5B below 64 becomes (202, 51); origin 0x00280004
    // then moves it to (242, 55), each half wrapping at 16 bits.
    if (mode & panel::kExpandScaled) {
        x = scale_horizontal(sd, x) & 0xFFFF;
        y = scale_vertical(sd, y) & 0xFFFF;
    }
    if (mode & panel::kExpandModes) {
        const std::uint32_t origin = vhw::ReadDriverWord(sdd::PanelOrigin.get(sd));
        y = (y + (origin & 0xFFFF)) & 0xFFFF;
        x = (x + (origin >> 16)) & 0xFFFF;
    }
    return (x << 16) | y;
}
