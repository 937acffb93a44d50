// The overlay's small callbacks (colour key, position, the kernel's surface query) and the
// overlay bandwidth test.
#include "driver/core/core_callbacks.h"
#include "driver/ddraw/surface.h"
#include "driver/video/motion_comp.h"
#include "driver/video/overlay.h"
#include "driver/video/streams.h"
#include "driver/video/video_callbacks.h"
#include "driver/video/video_hw.h"
#include "driver/video/video_records.h"

namespace {
// The blend word SetColorKey writes to 0x81A0 and to the display driver's copy: the destination
// form for DDCKEY_DESTOVERLAY, the source form for DDCKEY_SRCOVERLAY.
constexpr std::uint32_t kDestKeyBlend = 0x05000000, kSourceKeyBlend = 0x06000000;
// SetColorKeyForm leaves this bit out, so SetColorKey ORs it into the value register itself.
constexpr std::uint32_t kKeyEnable = 0x10000000;
constexpr std::uint32_t kNoSourceWidth = 320;  // the width the bandwidth test assumes for 0
}  // namespace

// StreamsOn sets CR67 bits 2 and 3 together and StreamsOff clears both; only bit 2 is tested, so
// the CR67 PanelOverlayEnter leaves (bit 3 cleared) still counts as on.
bool StreamsProcessorOn(SharedDriverData* sd) { return (vhw::Crtc(sd, 0x67) & 0x04) != 0; }

std::uint32_t OverlayWindowStart(SharedDriverData* sd, std::int32_t x, std::int32_t y) {
    // Example at 16 bits per pixel: (100, 50) gives top 51 and left 101, so 0x00650033; at 8 bits
    // without the panel the left is 106 and the word 0x006A0033.
    const bool shifted = sdd::PrimaryBitCount.get(sd) == 8 && !vhw::PanelExpansion(sd);
    // Added in 32 bits that wrap (the caller may give any position): only 11 bits are kept.
    const std::uint32_t left = static_cast<std::uint32_t>(x) + (shifted ? 6u : 1u);
    const std::uint32_t top = static_cast<std::uint32_t>(y) + 1u;
    return (top & 0x7FF) | ((left << 16) & 0x7FF0000);
}

std::uint32_t OverlayScreenPosition(SharedDriverData* sd, std::uint32_t start) {
    CmdBufState* cb = vhw::CmdBuf(sd);
    if (cb) {
        // Each half is panned and masked on its own, so a carry out of y never spills into x;
        // without a command-buffer record the position is only mapped through the panel.
        const std::uint32_t x = ((start >> 16) + vcbs::PanX.get(cb)) & 0xFFFF;
        const std::uint32_t y = ((start & 0xFFFF) + vcbs::PanY.get(cb)) & 0xFFFF;
        start = (x << 16) | y;
    }
    return PanelAdjustPosition(sd, start);
}

void CheckOverlayBandwidth(std::uint8_t* block, std::uint32_t, std::uint32_t bits_per_pixel, std::uint32_t source_width,
                           std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    // Wide arithmetic: a wide source must not wrap into a small line.
    const std::uint64_t bytes =
        std::uint64_t(bits_per_pixel) * (source_width ? source_width : kNoSourceWidth) / 8;
    const std::uint32_t mask = bwblock::CapsMask.get(block);
    // The fits bit is cleared first so an earlier pass never stands; the final AND with the caps
    // mask drops every bit the block does not allow, and with mask bit 0 clear no test is made.
    std::uint32_t result = bwblock::Result.get(block) & ~bwblock::kFits;
    if (mask & 1) {
        const std::uint64_t line_buffer = bwblock::LineBuffer.get(block);
        // Example: 16 bits per pixel and a 720-wide source need 1440 bytes; a 1024-byte line
        // buffer holds that only for a YUV source, whose limit doubles to 2048.
        const bool line_fits = (bwblock::YuvSource.get(block) == 1 && bytes <= 2 * line_buffer) || bytes <= line_buffer;
        if (line_fits && bwblock::Compared.get(block) < bwblock::ComparedLimit.get(block)) result |= bwblock::kFits;
    }
    bwblock::Result.put(block, result & mask);
}

DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    const DDPIXELFORMAT pf = SurfacePixelFormat(data->lpDDSurface, sd);
    const DWORD flags = data->dwFlags;
    // Blit source keys are only vetted: an RGB surface without a colour-space key gets DD_OK,
    // anything else DDERR_UNSUPPORTED, and no register is written either way.
    if (flags & DDCKEY_SRCBLT) {
        const bool rgb_key = !(flags & DDCKEY_COLORSPACE) && (pf.dwFlags & DDPF_RGB);
        data->ddRVal = rgb_key ? DD_OK : DDERR_UNSUPPORTED;
        return DDHAL_DRIVER_HANDLED;
    }
    const bool dest = (flags & DDCKEY_DESTOVERLAY) != 0, source = (flags & DDCKEY_SRCOVERLAY) != 0;
    // Exactly one of the two overlay key flags must be set; both or neither is refused.
    if (dest == source) {
        data->ddRVal = DDERR_UNSUPPORTED;
        return DDHAL_DRIVER_HANDLED;
    }
    const std::uint32_t blend = dest ? kDestKeyBlend : kSourceKeyBlend;
    const OverlayKey key = SetColorKeyForm(sd, pf, data->ckNew);
    if (key.result != DD_OK) {
        data->ddRVal = key.result;
        return DDHAL_DRIVER_HANDLED;
    }
    // Registers change only while the streams processor is on and a surface was given; otherwise a
    // convertible key is still answered with DD_OK.
    if (StreamsProcessorOn(sd) && data->lpDDSurface) {
        vhw::SetReg(sd, 0x81A0, blend);
        vhw::SetReg(sd, 0x8184, key.value | kKeyEnable);
        vhw::SetReg(sd, 0x8194, key.high);
        vhw::WriteDriverWord(sdd::OverlayBlendCopy.get(sd), blend);
    }
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI SetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    // The unpanned start goes to the command-buffer record, the panned and panel-mapped one to the
    // motion-compensation state and then the window register; a call with data answers DD_OK even
    // when nothing moves.
    if (sd && StreamsProcessorOn(sd)) {
        const std::uint32_t start = OverlayWindowStart(sd, data->lXPos, data->lYPos);
        if (CmdBufState* cb = vhw::CmdBuf(sd)) vcbs::OverlayWindowStart.put(cb, start);
        const std::uint32_t screen = OverlayScreenPosition(sd, start);
        McOverlayMoved(sd, screen);
        vhw::SetReg(sd, 0x81F8, screen);
    }
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI SyncSurfaceData(DDHAL_SYNCSURFACEDATA* data) {
    if (!data || !data->lpDDSurface || !data->lpDDSurface->lpGbl) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) return DDHAL_DRIVER_NOTHANDLED;
    data->dwSurfaceOffset = SurfaceOffset(data->lpDDSurface, sd);
    // DisplayStartOffset holds the start offset UpdateOverlay settled, so the overlay offset
    // points at the shown part inside the surface.
    data->dwOverlayOffset = data->dwSurfaceOffset + sdd::DisplayStartOffset.get(sd);
    return DDHAL_DRIVER_HANDLED;
}
