// Colour controls: DirectDraw's scales mapped piecewise linearly onto the colour-adjust
// register's codes and back, one breakpoint each (the neutral value).
#include <cmath>

#include "driver/core/core_callbacks.h"
#include "driver/video/color_adjust.h"
#include "driver/video/video_callbacks.h"
#include "driver/video/video_hw.h"

namespace {

// Converts between DirectDraw's colour-control values and the overlay's colour-adjust register
// 0x819C, in both directions. Each scale is two straight segments that meet at the neutral value
// and at the register code in its middle. ColorControl is the entry point. A get refreshes the
// record's four values from the register copy through ReadColorAdjust, unless an application has
// set its own. A set stores the given values, marks them as the application's in the streams
// format word and programs the register through WriteColorAdjust. When the register copy is still
// zero, both directions first seed it from the YUV colour-adjust word.
constexpr std::int32_t kBrightnessNeutral = 750, kBrightnessMax = 10000;
constexpr std::int32_t kContrastNeutral = 10000, kContrastMax = 20000;
constexpr std::int32_t kSaturationNeutral = 10000, kSaturationMax = 20000;
constexpr std::uint32_t kApplicationValues = 0x80000000;  // streams format word bit 31
constexpr std::uint32_t kBrightContrastOn = 0x8000, kHueSaturationOn = 0x80000000;
constexpr double kDegreesPerRadian = 57.295780490442965;
constexpr double kRadiansPerDegree = 0.017453292222222222;

std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A signed 5-bit field.
std::int32_t signed5(std::uint32_t bits) {
    // Example: 0x1C has bit 4 set and reads as 28 - 32 = -4, while 0x0C stays 12, so a component
    // spans -16 to 15.
    bits &= 0x1F;
    return bits & 0x10 ? static_cast<std::int32_t>(bits) - 32 : static_cast<std::int32_t>(bits);
}
std::int32_t component_u(std::uint32_t reg) { return signed5(reg >> 16); }
std::int32_t component_v(std::uint32_t reg) { return signed5(reg >> 24); }

// std::lround rounds halves away from zero (2.5 to 3, -2.5 to -3), so positive and negative angles
// round alike.
std::int32_t round_half_away(double v) { return static_cast<std::int32_t>(std::lround(v)); }

std::uint32_t* format_word(SharedDriverData* sd) { return vhw::DriverWord(sdd::StreamsFormatWord.get(sd)); }
// A missing format word counts as no application values, so the register copy decides.
bool application_values(SharedDriverData* sd) {
    const std::uint32_t* w = format_word(sd);
    return w && (*w & kApplicationValues);
}

// The overlay's format code (0x8190 bits 26:24): only the YUV codes 0, 1, 2 and 4 take adjustment.
bool adjustable(SharedDriverData* sd) {
    const std::uint32_t code = (vhw::Reg(sd, 0x8190) >> 24) & 7;
    return code == 0 || code == 1 || code == 2 || code == 4;
}

// Reads the record's unsigned word as signed. A negative hue stored in two's complement, -90 as
// 0xFFFFFFA6, reads back as -90.
std::int32_t stored(std::uint32_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

std::int32_t LinearMap(std::int32_t x, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    // Example: LinearMap(64, 0, 128, 0, 750) = 0 + 750 x 64 / 128 = 375.
    return y0 + ((y1 - y0) * (x - x0)) / (x1 - x0);
}

std::int32_t BrightnessFromReg(std::uint32_t reg) {
    const std::int32_t b = static_cast<std::int32_t>(reg & 0xFF);
    // Code 128 is the neutral 750, and codes above it use the upper segment. Code 192 gives 750 +
    // 9250 x 64 / 127 = 5411 after truncation.
    return b > 128 ? LinearMap(b, 128, 255, kBrightnessNeutral, kBrightnessMax) : LinearMap(b, 0, 128, 0, kBrightnessNeutral);
}

std::int32_t ContrastFromReg(std::uint32_t reg) {
    const std::int32_t c = static_cast<std::int32_t>((reg >> 8) & 0x1F);
    // Code 16 is the neutral 10000 and 31 the maximum 20000; code 8 gives 5000.
    return c > 16 ? LinearMap(c, 16, 31, kContrastNeutral, kContrastMax) : LinearMap(c, 0, 16, 0, kContrastNeutral);
}

std::int32_t SaturationFromReg(std::uint32_t reg) {
    const std::int32_t u = component_u(reg), v = component_v(reg);
    // Saturation is the rounded length of the (u, v) vector, with length 8 as neutral: u = 0, v =
    // 8 gives 10000.
    const std::int32_t s = round_half_away(std::sqrt(static_cast<double>(u * u + v * v)));
    return s > 8 ? LinearMap(s, 8, 15, kSaturationNeutral, kSaturationMax) : LinearMap(s, 0, 8, 0, kSaturationNeutral);
}

// The hue of two zero components has no angle: it is reported as 0.
std::int32_t HueFromReg(std::uint32_t reg) {
    const std::int32_t u = component_u(reg), v = component_v(reg);
    if (u == 0 && v == 0) return 0;
    // acos gives 0 to 180 degrees from u alone, and the sign of v then picks the half-plane, so u
    // = 0, v = -8 reports -90.
    const double angle = std::acos(u / std::sqrt(static_cast<double>(u * u + v * v))) * kDegreesPerRadian;
    const std::int32_t hue = round_half_away(angle);
    return v < 0 ? -hue : hue;
}

std::uint32_t BrightContrastToReg(std::int32_t brightness, std::int32_t contrast) {
    // Input is clamped first so each code stays inside its field. Brightness 750 maps to 128 and
    // contrast 10000 to 16, giving 0x1080.
    brightness = clamp(brightness, 0, kBrightnessMax);
    contrast = clamp(contrast, 0, kContrastMax);
    const std::int32_t b = brightness > kBrightnessNeutral ? LinearMap(brightness, kBrightnessNeutral, kBrightnessMax, 128, 255)
                                                           : LinearMap(brightness, 0, kBrightnessNeutral, 0, 128);
    const std::int32_t c = contrast > kContrastNeutral ? LinearMap(contrast, kContrastNeutral, kContrastMax, 16, 31)
                                                       : LinearMap(contrast, 0, kContrastNeutral, 0, 16);
    return ((static_cast<std::uint32_t>(c) << 8) & 0x1FFF) | (static_cast<std::uint32_t>(b) & 0xFF);
}

std::uint32_t HueSatToReg(std::int32_t hue, std::int32_t saturation) {
    saturation = clamp(saturation, 0, kSaturationMax);
    const std::int32_t s = saturation > kSaturationNeutral ? LinearMap(saturation, kSaturationNeutral, kSaturationMax, 8, 15)
                                                           : LinearMap(saturation, 0, kSaturationNeutral, 0, 8);
    // Example: hue 90 and saturation 10000 give s = 8, u = round(8 cos 90°) = 0 and v = 8, so the
    // word is 0x08000000. Hue -90 gives v = -8, kept as 0x18 in its field.
    const double angle = hue * kRadiansPerDegree;
    const std::int32_t u = round_half_away(s * std::cos(angle));
    const std::int32_t v = round_half_away(s * std::sin(angle));
    return ((static_cast<std::uint32_t>(v) & 0x1F) << 24) | ((static_cast<std::uint32_t>(u) & 0x1F) << 16);
}

void ReadColorAdjust(SharedDriverData* sd) {
    // Values an application set are kept; the register does not overwrite them.
    if (application_values(sd)) return;
    std::uint32_t* copy = vhw::DriverWord(sdd::ColorAdjustShadow.get(sd));
    if (!copy) return;
    if (*copy == 0) *copy = sdd::YuvColorAdjust.get(sd);
    const std::uint32_t r = *copy;
    // With both the copy and the YUV word zero, the record is left unchanged.
    if (r == 0) return;
    sdd::OverlayBrightness.put(sd, static_cast<std::uint32_t>(BrightnessFromReg(r)));
    sdd::OverlayContrast.put(sd, static_cast<std::uint32_t>(ContrastFromReg(r)));
    sdd::OverlaySaturation.put(sd, static_cast<std::uint32_t>(SaturationFromReg(r)));
    sdd::OverlayHue.put(sd, static_cast<std::uint32_t>(HueFromReg(r)));
}

void WriteColorAdjust(SharedDriverData* sd) {
    std::uint32_t* copy = vhw::DriverWord(sdd::ColorAdjustShadow.get(sd));
    const bool possible = adjustable(sd);
    std::uint32_t value;
    if (application_values(sd)) {
        const std::int32_t brightness = stored(sdd::OverlayBrightness.get(sd));
        const std::int32_t contrast = stored(sdd::OverlayContrast.get(sd));
        const std::int32_t hue = stored(sdd::OverlayHue.get(sd));
        const std::int32_t saturation = stored(sdd::OverlaySaturation.get(sd));
        // A half at its neutral values is written as zero with its enable bit clear, so the
        // hardware leaves that adjustment off. A format that takes no adjustment clears both
        // halves.
        const bool neutral_bc = brightness == kBrightnessNeutral && contrast == kContrastNeutral;
        const bool neutral_hs = saturation == kSaturationNeutral && hue == 0;
        const std::uint32_t low =
            !possible || neutral_bc ? 0 : (BrightContrastToReg(brightness, contrast) & 0x7FFF) | kBrightContrastOn;
        const std::uint32_t high =
            !possible || neutral_hs ? 0 : (HueSatToReg(hue, saturation) & 0xFFFF0000) | kHueSaturationOn;
        value = low | high;
        // The copy follows what was written, so the display driver's copy matches the
        // application's setting.
        if (copy) *copy = value;
    } else {
        // Without application values, the register gets the copy (seeded from the YUV word when
        // zero), or zero when the format takes no adjustment or there is no copy.
        if (copy && *copy == 0) *copy = sdd::YuvColorAdjust.get(sd);
        value = possible && copy ? *copy : 0;
    }
    vhw::SetReg(sd, 0x819C, value);
}

DWORD WINAPI ColorControl(DDHAL_COLORCONTROLDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    DDCOLORCONTROL* colour = data->lpColorData;
    if (!sd || !colour) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    // dwFlags must equal one request exactly; anything else, including both together, is refused
    // with DDERR_INVALIDPARAMS.
    if (data->dwFlags == DDRAWI_GETCOLOR) {
        ReadColorAdjust(sd);
        colour->lBrightness = stored(sdd::OverlayBrightness.get(sd));
        colour->lContrast = stored(sdd::OverlayContrast.get(sd));
        colour->lHue = stored(sdd::OverlayHue.get(sd));
        colour->lSaturation = stored(sdd::OverlaySaturation.get(sd));
        colour->dwFlags = DDCOLOR_BRIGHTNESS | DDCOLOR_CONTRAST | DDCOLOR_HUE | DDCOLOR_SATURATION;
        data->ddRVal = DD_OK;
    } else if (data->dwFlags == DDRAWI_SETCOLOR) {
        // The format word is marked first, so later reads and writes use the record's values. A
        // member whose flag is absent keeps its earlier value.
        if (std::uint32_t* w = format_word(sd)) *w |= kApplicationValues;
        const DWORD given = colour->dwFlags;
        if (given & DDCOLOR_BRIGHTNESS) sdd::OverlayBrightness.put(sd, static_cast<std::uint32_t>(colour->lBrightness));
        if (given & DDCOLOR_CONTRAST) sdd::OverlayContrast.put(sd, static_cast<std::uint32_t>(colour->lContrast));
        if (given & DDCOLOR_SATURATION) sdd::OverlaySaturation.put(sd, static_cast<std::uint32_t>(colour->lSaturation));
        if (given & DDCOLOR_HUE) sdd::OverlayHue.put(sd, static_cast<std::uint32_t>(colour->lHue));
        WriteColorAdjust(sd);
        data->ddRVal = DD_OK;
    } else {
        data->ddRVal = DDERR_INVALIDPARAMS;
    }
    return DDHAL_DRIVER_HANDLED;
}
