// Colour keys of overlays as the streams processor compares them: 16-bit colours spread to 24
// bits, 8-bit keys as palette indices or palette colours, YUV keys as given.
#include "driver/core/core_callbacks.h"
#include "driver/ddraw/surface.h"
#include "driver/video/overlay.h"
#include "driver/video/video_records.h"

namespace {

constexpr std::uint32_t kKeyEnable = 0x10000000;

bool is_yuv_key_format(DWORD code) {
    return code == fourcc::YUY2 || code == fourcc::MCZq || code == fourcc::UYVY || code == fourcc::YV12 ||
           code == fourcc::Y211;
}

bool masks(const DDPIXELFORMAT& pf, DWORD r, DWORD g, DWORD b) {
    return pf.dwRBitMask == r && pf.dwGBitMask == g && pf.dwBBitMask == b;
}

// Each 5- or 6-bit channel moved to the top of its 8-bit channel.
std::uint32_t spread555(std::uint32_t v) { return ((v & 0x7C00) << 9) | ((v & 0x3E0) << 6) | ((v & 0x1F) << 3); }
std::uint32_t spread565(std::uint32_t v) { return ((v & 0xF800) << 8) | ((v & 0x7E0) << 5) | ((v & 0x1F) << 3); }

bool index_keys(SharedDriverData* sd) {
    return (sdd::OverlayFlags.get(sd) & bwblock::kIndexKeys) != 0;
}

// The conversion both forms share: `enable` is ORed into every key value, `refusal` answers a
// format without a key form; `rgb8_index` lets the index option cover 8-bit RGB keys too.
OverlayKey convert(SharedDriverData* sd, const DDPIXELFORMAT& pf, DDCOLORKEY key, std::uint32_t enable,
                   HRESULT refusal, bool rgb8_index) {
    const std::uint32_t v = key.dwLowValue, h = key.dwHighValue;
    if (pf.dwFlags & DDPF_FOURCC) {
        if (!is_yuv_key_format(pf.dwFourCC)) return {refusal, 0, 0};
        return {DD_OK, v | enable, h};
    }
    const bool palettised = (pf.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    const bool rgb = (pf.dwFlags & DDPF_RGB) != 0;
    if (palettised || (rgb && pf.dwRGBBitCount == 8)) {
        if ((palettised || rgb8_index) && index_keys(sd)) return {DD_OK, v | 0x27000000 | enable, h};
        const std::uint32_t colour = LookupPaletteColor(sd, v);
        return {DD_OK, colour | 0x05000000 | enable, colour};
    }
    if (!rgb) return {refusal, 0, 0};
    if (pf.dwRGBBitCount == 16 && masks(pf, 0x7C00, 0x3E0, 0x1F)) return {DD_OK, spread555(v) | 0x04000000 | enable, spread555(h)};
    if (pf.dwRGBBitCount == 16 && masks(pf, 0xF800, 0x7E0, 0x1F)) return {DD_OK, spread565(v) | 0x05000000 | enable, spread565(h)};
    if ((pf.dwRGBBitCount == 24 || pf.dwRGBBitCount == 32) && masks(pf, 0xFF0000, 0xFF00, 0xFF))
        return {DD_OK, v | 0x07000000 | enable, h};
    return {refusal, 0, 0};
}

}  // namespace

OverlayKey SetColorKeyForm(SharedDriverData* sd, const DDPIXELFORMAT& pf, DDCOLORKEY key) {
    return convert(sd, pf, key, 0, DDERR_UNSUPPORTED, true);
}

OverlayKey UpdateOverlayForm(SharedDriverData* sd, const DDPIXELFORMAT& pf, DDCOLORKEY key) {
    return convert(sd, pf, key, kKeyEnable, DDERR_INVALIDPARAMS, false);
}
