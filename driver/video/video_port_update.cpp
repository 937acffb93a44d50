// UpdateVideoPort: starts, updates or stops the capture of the incoming video into its target
// surfaces. A request is checked first: the target, every auto-flip surface and the VBI surface
// must hold what the port writes at the origin given; only then are registers written.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/register_access.h"
#include "driver/ddraw/surface.h"
#include "driver/video/video_callbacks.h"
#include "driver/video/video_port.h"

namespace {

constexpr std::uint32_t kControl = 0xFF00;
constexpr DWORD kFieldWaitMs = 30;
constexpr std::uint32_t kSkipping = 0x4000;  // 0xFF00 bit 14

struct PortRequest {
    SharedDriverData* sd;
    DDHAL_UPDATEVPORTDATA* d;
    const DDRAWI_DDVIDEOPORT_LCL* port;
    const DDVIDEOPORTINFO* info;
    DDRAWI_DDRAWSURFACE_LCL* surface;      // the video target (the first auto-flip surface)
    DDRAWI_DDRAWSURFACE_LCL* vbi_surface;  // the VBI target, else the video target
    std::uint8_t kind, sub;
    DWORD flags;                           // DDVP_*
    bool video;                            // the video part is programmed
    std::uint32_t sw, sh, pw, ph;
    std::uint32_t input_bits, vbi_bits;
};

bool is_four_cc(const DDPIXELFORMAT* pf, DWORD code) { return pf && (pf->dwFlags & DDPF_FOURCC) && pf->dwFourCC == code; }

std::uint32_t pitch_of(const DDRAWI_DDRAWSURFACE_LCL* s) { return static_cast<std::uint32_t>(s->lpGbl->lPitch); }

bool usable(const DDRAWI_DDRAWSURFACE_LCL* s) { return s && s->lpGbl && s->lpGbl->lPitch > 0; }

// `rows` lines of `row_bytes` bytes at (x bytes, y lines) fit the surface.
bool fits(const DDRAWI_DDRAWSURFACE_LCL* s, std::uint64_t x, std::uint64_t y, std::uint64_t row_bytes,
          std::uint64_t rows) {
    return usable(s) && x + row_bytes <= pitch_of(s) && y + rows <= s->lpGbl->wHeight;
}

// 16 / port width: the bytes of one field pixel that a port of 8 or 16 bits writes; 0 for other widths.
std::uint32_t bytes_per_pixel(const DDRAWI_DDVIDEOPORT_LCL* port) {
    const DWORD width = port->ddvpDesc.VideoPortType.dwPortWidth;
    return width == 8 || width == 16 ? 16 / width : 0;
}

// VBI data only: the port writes every line of the field, one after the other ((16 / port width)
// x field width bytes apart) from the VBI surface's start, which must hold them all.
bool holds_vbi_field(const PortRequest& r) {
    const DDVIDEOPORTDESC& desc = r.port->ddvpDesc;
    const std::uint64_t line = std::uint64_t(bytes_per_pixel(r.port)) * desc.dwFieldWidth;
    return line != 0 && desc.dwFieldHeight != 0 && usable(r.vbi_surface) &&
           line * desc.dwFieldHeight <= std::uint64_t(pitch_of(r.vbi_surface)) * r.vbi_surface->lpGbl->wHeight;
}

std::uint32_t minimum(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }
std::uint32_t maximum(std::uint32_t a, std::uint32_t b) { return a > b ? a : b; }

// Kinds other than 4 and 6: the size the scaler is set to, the prescale size (kind 7 rounds a
// width below the field's up to even), or the field's own without prescale.
void scaler_size(const PortRequest& r, std::uint32_t* pw, std::uint32_t* ph) {
    *pw = r.pw;
    *ph = r.ph;
    if (r.kind == 7 && *pw < r.sw) *pw = (*pw + 1) & ~1u;
    if (!(r.flags & DDVP_PRESCALE)) {
        *pw = r.sw;
        *ph = r.sh;
    }
}

// That scaler shrinks at most 16 times: no fewer than s / 16 + 1 of the field's s pixels or lines.
std::uint32_t scaler_floor(std::uint32_t v, std::uint32_t s) { return maximum(v, s / 16 + 1); }

// The vertical line-drop mask of a prescale from sh to ph lines.
std::uint32_t line_drop(const PortRequest& r) {
    const DDVIDEOPORTCAPS* caps = r.port->lpCaps;
    const std::uint32_t step = caps ? caps->dwPreshrinkYStep : sdd::VideoPortCaps.get(r.sd).dwPreshrinkYStep;
    const std::uint64_t product = std::uint64_t(r.ph) * step;
    // A prescale to as many lines as the field or more drops none: the prescaler only drops
    // lines, and the masks an enlarging index reaches (the table's second run) would drop them.
    if (r.ph >= r.sh) return 0;
    std::int64_t k = static_cast<std::int64_t>(product / r.sh);
    if (product % r.sh == 0) --k;
    return LineDropMask(static_cast<std::int32_t>(k < kLineDropMaskCount ? k : kLineDropMaskCount));
}

// The most lines of a field of `lines` that a line-drop mask keeps: a set bit drops one line of
// each 32, and a last, partial period keeps what either end of the mask keeps.
std::uint32_t kept_lines(std::uint32_t mask, std::uint32_t lines) {
    const auto ones = [](std::uint32_t v) { return static_cast<std::uint32_t>(__builtin_popcount(v)); };
    const std::uint32_t rest = lines % 32;
    const std::uint32_t first = rest ? rest - ones(mask & ((1u << rest) - 1)) : 0;
    const std::uint32_t last = rest ? rest - ones(mask >> (32 - rest)) : 0;
    return lines / 32 * (32 - ones(mask)) + maximum(first, last);
}

// The sizes, formats and surfaces of a start or update, refused when they do not fit.
HRESULT check(PortRequest& r) {
    const DDHAL_UPDATEVPORTDATA* d = r.d;
    const DDVIDEOPORTINFO* info = r.info;
    if (!r.port || !info || !d->lplpDDSurface || !usable(d->lplpDDSurface[0])) return DDERR_INVALIDPARAMS;
    r.surface = d->lplpDDSurface[0];
    r.flags = info->dwVPFlags;
    r.video = info->lpddpfInputFormat || !info->lpddpfVBIInputFormat;
    if (r.video && !info->lpddpfInputFormat) return DDERR_INVALIDPARAMS;
    r.input_bits = info->lpddpfInputFormat ? info->lpddpfInputFormat->dwRGBBitCount : 0;
    r.vbi_bits = info->lpddpfVBIInputFormat ? info->lpddpfVBIInputFormat->dwRGBBitCount : 8;
    const DDVIDEOPORTDESC& desc = r.port->ddvpDesc;
    if (r.flags & DDVP_CROP) {
        const RECTL& c = info->rCrop;
        if (c.left < 0 || c.top < 0 || c.right <= c.left || c.bottom <= c.top ||
            static_cast<std::uint32_t>(c.right) > desc.dwFieldWidth || static_cast<std::uint32_t>(c.bottom) > desc.dwFieldHeight)
            return DDERR_INVALIDPARAMS;
        r.sw = static_cast<std::uint32_t>(c.right - c.left);
        r.sh = static_cast<std::uint32_t>(c.bottom - c.top);
    } else {
        r.sw = desc.dwFieldWidth;
        r.sh = desc.dwFieldHeight;
    }
    r.pw = info->dwPrescaleWidth;
    r.ph = info->dwPrescaleHeight;
    if (r.video) {
        if (r.sw == 0 || r.sh == 0) return DDERR_INVALIDPARAMS;
        // The scalers of kinds other than 4 and 6 divide by the prescale size.
        const bool divides = r.kind != 4 && r.kind != 6;
        if (divides && (r.flags & DDVP_PRESCALE) && (r.pw == 0 || r.ph == 0)) return DDERR_INVALIDPARAMS;
        // The size the port writes: the prescale size where a prescaler reaches it.
        std::uint32_t width = (r.flags & DDVP_PRESCALE) ? r.pw : r.sw, lines = (r.flags & DDVP_PRESCALE) ? r.ph : r.sh;
        if (divides) {
            scaler_size(r, &width, &lines);
            width = scaler_floor(width, r.sw);
            lines = scaler_floor(lines, r.sh);
        } else if (r.flags & DDVP_PRESCALE) {
            lines = maximum(lines, kept_lines(line_drop(r), r.sh));
        }
        const std::uint64_t height = std::uint64_t(lines) * ((r.flags & DDVP_INTERLEAVE) ? 2 : 1);
        const std::uint64_t row_bytes = std::uint64_t(width) * (r.input_bits / 8);
        const DWORD targets = (r.flags & DDVP_AUTOFLIP) ? d->dwNumAutoflip : 1;
        for (DWORD i = 0; i < targets; ++i)
            if (!fits(d->lplpDDSurface[i], info->dwOriginX, info->dwOriginY, row_bytes, height)) return DDERR_INVALIDPARAMS;
    }
    r.vbi_surface = d->lplpDDVBISurface && d->lplpDDVBISurface[0] ? d->lplpDDVBISurface[0] : r.surface;
    if (info->dwVBIHeight) {
        const bool cropped = (r.flags & DDVP_CROP) && !(r.flags & DDVP_IGNOREVBIXCROP);
        const std::uint32_t line = cropped ? r.sw : desc.dwVBIWidth;
        const std::uint64_t row_bytes = std::uint64_t(line) * r.vbi_bits / 8;
        if (!fits(r.vbi_surface, 0, 0, row_bytes, info->dwVBIHeight)) return DDERR_INVALIDPARAMS;
        if (!r.video && !holds_vbi_field(r)) return DDERR_INVALIDPARAMS;
    }
    return DD_OK;
}

// Bit 27 and bits 10:9 of the control word by sub-kind.
std::uint32_t sub_kind_bits(std::uint8_t sub) {
    std::uint32_t w = 0;
    if ((sub >= 4 && sub <= 7) || sub == 10) w |= 1u << 27;
    switch (sub) {
        case 0: case 4: case 10: w |= 0x600; break;
        case 1: case 5: w |= 0x400; break;
        case 2: case 6: w |= 0x200; break;
        default: break;
    }
    return w;
}

// Kinds 4 and 6: the prescaler's registers.
void program_prescale_4_6(const PortRequest& r, std::uint32_t& w) {
    SharedDriverData* sd = r.sd;
    sdd::VideoPortFf30.put(sd, 0);
    if (r.flags & DDVP_PRESCALE) {
        if (r.pw < r.sw) {
            w |= 0x8000;
            WriteMmio(sd, 0xFF70, ((r.pw << 12) & 0xFFFFFF) | (r.sw & 0xFFF));
            WriteMmio(sd, 0xFF74, minimum(static_cast<std::uint32_t>(std::uint64_t(r.sw) * 4096 / (r.pw + 1)), 0xFFFFFF));
        } else {
            WriteMmio(sd, 0xFF2C, 0);
            WriteMmio(sd, 0xFF70, 0);
            WriteMmio(sd, 0xFF74, 0);
        }
        WriteMmio(sd, 0xFF78, 0);
        sdd::VideoPortFf30.put(sd, line_drop(r));
    } else {
        for (std::uint32_t reg : {0xFF2Cu, 0xFF30u, 0xFF70u, 0xFF74u, 0xFF78u}) WriteMmio(sd, reg, 0);
    }
    WriteMmio(sd, kControl, w);
}

// Other kinds: the scaler's registers.
void program_scale(const PortRequest& r, std::uint32_t& w) {
    SharedDriverData* sd = r.sd;
    sdd::VideoPortFf30.put(sd, 0);
    std::uint32_t pw, ph;
    scaler_size(r, &pw, &ph);
    if (!(sdd::VideoPortSwitches.get(sd) & vpswitch::LpbveuOff)) w |= kSkipping;
    WriteMmio(sd, kControl, w);
    const std::uint64_t sw = r.sw, sh = r.sh;
    WriteMmio(sd, 0xFF7C, minimum(static_cast<std::uint32_t>(sw * 4096 / pw), 0xFFFF) |
                              (maximum(static_cast<std::uint32_t>(std::uint64_t(pw) * 256 / sw), 16) << 16));
    WriteMmio(sd, 0xFF80, minimum(static_cast<std::uint32_t>(sh * 4096 / ph), 0xFFFF) |
                              (maximum(static_cast<std::uint32_t>(std::uint64_t(ph) * 256 / sh), 16) << 16));
    if (r.kind == 7) pw += 10;
    WriteMmio(sd, 0xFF84, (((scaler_floor(ph, r.sh) - 1) << 16) & 0x1FF0000) | ((scaler_floor(pw, r.sw) - 1) & 0xFFFF));
    WriteMmio(sd, 0xFF88, 0);
}

// Step 4: the video part.
void program_video(const PortRequest& r, std::uint32_t& w) {
    SharedDriverData* sd = r.sd;
    const DDVIDEOPORTINFO* info = r.info;
    const DDHAL_UPDATEVPORTDATA* d = r.d;
    const std::uint32_t origin = info->dwOriginY * pitch_of(r.surface) + info->dwOriginX;
    sdd::VideoOriginOffset.put(sd, origin);
    if (!is_four_cc(info->lpddpfInputFormat, fourcc::UYVY)) w |= 0x40;
    if (r.kind != 7) w |= 0x100080;
    bool invert = (r.port->ddvpDesc.VideoPortType.dwFlags & DDVPCONNECT_INVERTPOLARITY) != 0;
    if (sdd::VideoPortSwitches.get(sd) & vpswitch::InvertWeave) invert = !invert;
    if (invert) w |= 1u << 29;
    w |= sub_kind_bits(r.sub);
    w ^= 0x400;
    if (r.flags & DDVP_INTERLEAVE) w |= 1u << 30;
    const std::uint32_t address = SurfaceOffset(r.surface, sd) + origin;
    WriteMmio(sd, 0xFF0C, address);
    if (r.flags & (DDVP_SKIPEVENFIELDS | DDVP_SKIPODDFIELDS)) {
        if (r.kind == 5) WriteMmio(sd, 0xFFAC, 5);
        else w |= 0x20;
    } else if (r.kind == 5 && ReadMmio(sd, 0xFFAC) != 0) {
        WriteMmio(sd, 0xFFAC, 1);
        WaitForField(sd, DDVPWAIT_BEGIN, kFieldWaitMs, 0);
        WriteMmio(sd, 0xFFAC, 0);
    }
    if (r.flags & DDVP_AUTOFLIP) {
        WriteMmio(sd, 0xFF10, SurfaceOffset(d->lplpDDSurface[0], sd) + origin);
        if (r.kind > 4 && d->dwNumAutoflip == 3) WriteMmio(sd, 0xFF38, SurfaceOffset(d->lplpDDSurface[1], sd) + origin);
    } else {
        WriteMmio(sd, 0xFF10, address);
        WriteMmio(sd, 0x81CC, 0);
    }
    if (r.kind == 4 || r.kind == 6) program_prescale_4_6(r, w);
    else program_scale(r, w);
    const std::int32_t port_bytes = static_cast<std::int32_t>(r.port->ddvpDesc.VideoPortType.dwPortWidth / 8);
    const std::int32_t D = static_cast<std::int32_t>(r.input_bits / 8) - port_bytes + 1;
    const std::uint32_t width = r.kind == 7 ? (r.sw + 1) & ~1u
                                            : static_cast<std::uint32_t>(static_cast<std::int32_t>(r.sw) * D - (D == 2 ? 1 : 0));
    WriteMmio(sd, 0xFF24, ((r.sh & 0x1FF) << 16) | (width & 0xFFF));
    WriteMmio(sd, 0xFF34, pitch_of(r.surface));
    std::uint32_t crop = 0;
    if (r.flags & DDVP_CROP) {
        std::uint32_t x = static_cast<std::uint32_t>(D * info->rCrop.left) & 0xFFF;
        if (x == 126 && port_bytes == 1 && r.sub == 3) x = 127;
        crop = (r.sub == 11 ? 0 : (static_cast<std::uint32_t>(info->rCrop.top) & 0x1FF) << 16) | x;
    }
    WriteMmio(sd, 0xFF28, crop);
}

// Step 5: the VBI lines, or their absence.
void program_vbi(const PortRequest& r, std::uint32_t& w) {
    SharedDriverData* sd = r.sd;
    const DDVIDEOPORTINFO* info = r.info;
    const DWORD vbi_height = info->dwVBIHeight;
    if (!vbi_height) {
        if (((ReadMmio(sd, kControl) >> 1) & 7) != 6) WriteMmio(sd, 0xFF8C, 1);
        for (std::uint32_t reg : {0xFF90u, 0xFF94u, 0xFF98u, 0xFF9Cu}) WriteMmio(sd, reg, 0);
        return;
    }
    const DDVIDEOPORTDESC& desc = r.port->ddvpDesc;
    const std::uint32_t vbi_offset = SurfaceOffset(r.vbi_surface, sd) & 0x1FFFFFF;
    WriteMmio(sd, 0xFF90, vbi_offset);
    const bool cropped = (r.flags & DDVP_CROP) && !(r.flags & DDVP_IGNOREVBIXCROP);
    const std::uint32_t line = cropped ? r.sw : desc.dwVBIWidth;
    WriteMmio(sd, 0xFF94, (r.sub == 10 ? 0x70000u : 0u) | (cropped ? static_cast<std::uint32_t>(info->rCrop.left) & 0xFFF : 0));
    WriteMmio(sd, 0xFF98, 0);
    const DDPIXELFORMAT* in = info->lpddpfVBIInputFormat;
    const DDPIXELFORMAT* out = info->lpddpfVBIOutputFormat;
    const bool swaps = (is_four_cc(in, fourcc::UYVY) && is_four_cc(out, fourcc::YUY2)) ||
                       (is_four_cc(in, fourcc::YUY2) && is_four_cc(out, fourcc::UYVY));
    std::uint32_t convert = (r.flags & DDVP_VBICONVERT) && swaps ? 512 : 0;
    if (r.kind == 7) {
        WriteMmio(sd, 0xFFA0, ReadMmio(sd, 0xFFA0) | 0x80);
        convert |= (2 * vbi_height + 5) & 0x3F;
    }
    WriteMmio(sd, 0xFF9C, convert);
    const std::uint32_t port_width = desc.VideoPortType.dwPortWidth;
    const std::uint32_t units = port_width == 8 ? r.vbi_bits / 8 * line : line;
    const std::uint32_t surface_bytes = r.vbi_surface->lpGbl->wWidth * r.vbi_bits / 8;
    WriteMmio(sd, 0xFF8C, (((units - 1) << 6) & 0x3FFFF) | ((2 * vbi_height) & 0x3F) | ((surface_bytes << 18) & 0x7FFFFFFF) | 1);
    if (r.video) return;
    // VBI data only: the port captures the field's lines as VBI data.
    const std::uint32_t per_word = bytes_per_pixel(r.port);
    w |= sub_kind_bits(r.sub);
    WriteMmio(sd, 0xFF30, 0xFFFFFFFF);
    WriteMmio(sd, 0xFF24, (per_word * desc.dwFieldWidth - 1) | ((desc.dwFieldHeight - 1) << 16));
    WriteMmio(sd, 0xFF34, per_word * desc.dwFieldWidth);
    WriteMmio(sd, 0xFF0C, vbi_offset);
    w = (w ^ 0x400) | 0x20;
    WriteMmio(sd, kControl, w);
}

}  // namespace

DWORD WINAPI UpdateVideoPort(DDHAL_UPDATEVPORTDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    if (!MmioUsable(sd)) return DDHAL_DRIVER_HANDLED;
    PortRequest r{sd, data, data->lpVideoPort, data->lpVideoInfo, nullptr, nullptr, sdd::VideoPortKind.get(sd),
                  sdd::VideoPortSubKind.get(sd), 0, false, 0, 0, 0, 0, 0, 0};
    const std::uint32_t control = ReadMmio(sd, kControl);
    if (r.info && (r.info->dwVPFlags & DDVP_AUTOFLIP)) {
        const DWORD most = sdd::VideoPortCaps.get(sd).dwNumAutoFlipSurfaces;
        if (data->dwNumAutoflip < 2 || data->dwNumAutoflip > most) {
            data->ddRVal = DDERR_WRONGMODE;
            return DDHAL_DRIVER_HANDLED;
        }
    }
    std::uint32_t w = (control & 0xE) | (r.kind != 7 ? 0x600000 : 0);
    if (data->dwFlags == DDRAWI_VPORTSTOP) {
        if (r.kind == 5 && (control & kSkipping)) {
            WaitForField(sd, DDVPWAIT_BEGIN, kFieldWaitMs, 0);
            WriteMmio(sd, kControl, ReadMmio(sd, kControl) & ~kSkipping);
        }
        sdd::VideoPortFf30.put(sd, 0xFFFFFFFF);
        ResetVideoPortRegs(sd);
        DisableVideoPort(sd);
        data->ddRVal = DD_OK;
        return DDHAL_DRIVER_HANDLED;
    }
    if (const HRESULT e = check(r); e != DD_OK) {
        data->ddRVal = e;
        return DDHAL_DRIVER_HANDLED;
    }
    w |= r.kind == 7 ? 1u : 0x1000001u;
    if (r.video) program_video(r, w);
    program_vbi(r, w);
    LoadVideoPortRegs(sd);
    if (r.info->dwVBIHeight) {
        PulseVideoPortReset(sd);
        WriteMmio(sd, kControl, w);
    }
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}
