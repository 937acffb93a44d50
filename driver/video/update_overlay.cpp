// UpdateOverlay: shows, moves, scales and hides the overlay. The request is checked and the
// whole programming worked out first (sizes, prescale, format, start offset, auto-flip buffers,
// keys, blending, scale factors); only a request that passes every check changes any state, and
// then the registers are written in one go.
#include <cstring>

#include "driver/core/core_callbacks.h"
#include "driver/core/driver_options.h"
#include "driver/core/register_access.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/surface.h"
#include "driver/video/color_adjust.h"
#include "driver/video/motion_comp.h"
#include "driver/video/overlay.h"
#include "driver/video/streams.h"
#include "driver/video/video_callbacks.h"
#include "driver/video/video_hw.h"
#include "driver/video/video_records.h"

namespace {

constexpr DWORD kKeyFlags = DDOVER_KEYDEST | DDOVER_KEYDESTOVERRIDE | DDOVER_KEYSRC | DDOVER_KEYSRCOVERRIDE;
constexpr DWORD kAlphaFlags =
    DDOVER_ALPHADEST | DDOVER_ALPHADESTCONSTOVERRIDE | DDOVER_ALPHASRC | DDOVER_ALPHASRCCONSTOVERRIDE;
constexpr std::uint32_t kScanLineWaitMs = 30;
constexpr std::uint32_t kMaxWindow = 0x7FF;  // the window registers hold 11 bits
constexpr std::uint32_t kDestKeyBlend = 0x05000000, kSourceKeyBlend = 0x06000000;
constexpr std::uint32_t kConstantAlpha = 0x02000000;
constexpr std::uint32_t kFilterBits = 0x17000000;
constexpr std::uint32_t kYuvOverlay = 0x02;  // streams format word bit 1
constexpr std::uint32_t kPrimaryOnly = 0x01000000, kWindowParked = 0x90002, kWindowOffScreen = 0x7FF07FF;

struct Plan {
    DDRAWI_DDRAWSURFACE_LCL* source = nullptr;
    bool mc = false;           // a motion-compensated source
    bool mc_yuv = false;       // ... under MCZqINYUV
    bool mc_shown_as_yuv = false;
    bool becomes_current = false;
    DDRAWI_DDRAWSURFACE_LCL* loses_visible = nullptr;
    bool hide = false;         // a zero source constant alpha hides the overlay
    bool beyond_prescale = false;  // shrunk more than 64 times: left to the runtime
    std::uint32_t sw = 0, sh = 0, dw = 0, dh = 0, pitch = 0, top = 0, left = 0;
    std::uint32_t code = 0, f = 0;
    bool four_cc = false;
    bool bits_given = false;
    std::uint32_t bits = 0;    // +0x366 before it becomes bytes per pixel
    std::uint8_t yuv = 0;
    std::uint32_t format = 0;
    std::uint32_t mc_shown_size = 0, mc_surface_size = 0;
    std::uint32_t bytes = 0, start = 0, buffer = 0;
    bool autoflip = false;
    std::uint32_t autoflip_second = 0, autoflip_third = 0, double_buffer = 0;
    std::uint32_t bandwidth_result = 0;
    bool bandwidth = false;
    std::uint32_t fifo = 0;
    bool has_key = false;
    std::uint32_t key = 0, key_high = 0, blend = 0;
    bool filter = false;
    std::uint32_t window_start = 0, window_size = 0;
    std::uint32_t stream_control = 0, h_factor = 0, v_factor = 0, v_second = 0, accumulator = 0, interlace = 0;
};

struct Request {
    DDHAL_UPDATEOVERLAYDATA* d;
    SharedDriverData* sd;
    DWORD flags;
};

bool has_caps_any(const DDRAWI_DDRAWSURFACE_LCL* s, DWORD caps) { return s && (s->ddsCaps.dwCaps & caps) != 0; }

bool rect_usable(const RECTL& r) { return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top; }

bool panel_bit(SharedDriverData* sd) { return vhw::PanelExpansion(sd); }
bool panel_centring(SharedDriverData* sd) { return (vhw::PanelState(sd) & panel::kCentring) != 0; }

DDRAWI_DDRAWSURFACE_LCL* current_overlay(SharedDriverData* sd) {
    return reinterpret_cast<DDRAWI_DDRAWSURFACE_LCL*>(static_cast<std::uintptr_t>(sdd::CurrentOverlay.get(sd)));
}
std::uint32_t address_of(const DDRAWI_DDRAWSURFACE_LCL* s) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s));
}

// The n-th surface attached behind `s` (1: the first back buffer), null when there is none.
DDRAWI_DDRAWSURFACE_LCL* attached(DDRAWI_DDRAWSURFACE_LCL* s, int n) {
    for (int i = 0; i < n && s; ++i) s = s->lpAttachList ? s->lpAttachList->lpAttached : nullptr;
    return s && s->lpGbl ? s : nullptr;
}

// Waits, at most 30 ms, for the scan line to reach the last lines of the mode.
void wait_for_bottom_lines(SharedDriverData* sd) {
    const std::uint32_t height = sdd::ModeHeight.get(sd);
    const DWORD start = timeGetTime();
    while (timeGetTime() - start < kScanLineWaitMs) {
        const std::uint32_t line = vhw::Reg(sd, regblock::ScanLine) & 0x7FF;
        if (line + 2 >= height && line <= height) return;
    }
}

// Step 5: which surface becomes the current overlay.
HRESULT plan_show(const Request& r, Plan& p) {
    if (!(r.flags & DDOVER_SHOW)) return DD_OK;
    DDRAWI_DDRAWSURFACE_LCL* current = current_overlay(r.sd);
    if (!current) {
        p.becomes_current = true;
    } else if (current != p.source) {
        if (!has_caps_any(p.source, DDSCAPS_LIVEVIDEO | DDSCAPS_HWCODEC)) return DDERR_OUTOFCAPS;
        if (!has_caps_any(current, DDSCAPS_LIVEVIDEO | DDSCAPS_HWCODEC)) {
            p.loses_visible = current;
            p.becomes_current = true;
        }
    }
    return DD_OK;
}

// Step 9: the horizontal prescale (shrinking by 2 to 64); false beyond 64.
bool plan_prescale(Plan& p) {
    p.code = 0;
    p.f = p.sw;
    if (p.mc && !p.mc_shown_as_yuv) return true;
    if (2 * p.dw >= p.sw) return true;
    for (std::uint32_t code = 2, factor = 4; code <= 6; ++code, factor *= 2) {
        if (factor * p.dw >= p.sw) {
            p.code = code;
            p.f = p.sw / factor;
            return true;
        }
    }
    return false;
}

// Step 12: a motion-compensated source.
void plan_motion_compensated(const Request& r, Plan& p) {
    const std::uint32_t width = p.source->lpGbl->wWidth, height = p.source->lpGbl->wHeight;
    p.mc_shown_size = (p.dw < p.sw ? p.dw * width / p.sw : width) << 16;
    p.mc_surface_size = width << 16;
    if (!p.mc_shown_as_yuv && p.sh > 1) {
        p.sh -= 2;
        p.top += 1;
    } else if (p.mc_shown_as_yuv && (p.top & 1)) {
        // An odd top is made even: the source takes the line above it.
        p.top -= 1;
        p.sh += 1;
    }
    p.mc_shown_size += p.sh > p.dh ? height * p.dh / p.sh : (p.mc_yuv ? p.dh : height);
    p.mc_surface_size += p.mc_yuv && p.sh <= p.dh ? p.sh : height;
    if (p.mc_yuv && p.mc_shown_as_yuv) {
        p.yuv = 1;
        p.format = 1;
        return;
    }
    if (p.mc_yuv) {
        p.yuv = 0;
        p.bits = 32;
        p.bits_given = true;
    }
    if (p.sw > p.dw || p.sh > p.dh) {
        if (p.sw != width) p.left = p.left * p.dw / p.sw;
        // Two source lines lose both to the cut above: no lines, no ratio to scale the origin by.
        if (p.sh != height && p.sh != 0) p.top = p.top * p.dh / p.sh;
        if (p.sw > p.dw) p.sw = p.dw;
        if (p.sh > p.dh) p.sh = p.dh;
    }
    p.format = p.mc_yuv ? 7 : 5;
    p.yuv = 1;
    (void)r;
}

// Step 11: the format code of the source.
HRESULT plan_format(const Request& r, Plan& p) {
    const DDPIXELFORMAT pf = SurfacePixelFormat(p.source, r.sd);
    if (pf.dwFlags & DDPF_FOURCC) {
        p.four_cc = true;
        p.bits = pf.dwRGBBitCount;
        p.bits_given = true;
        switch (pf.dwFourCC) {
            case fourcc::YV12: p.bits = 16; p.yuv = 1; p.format = 1; return DD_OK;
            case fourcc::YUY2: p.yuv = 1; p.format = 1; return DD_OK;
            case fourcc::Y211: p.format = 4; return DD_OK;
            case fourcc::UYVY: p.format = 0; return DD_OK;
            case fourcc::MCZq: plan_motion_compensated(r, p); return DD_OK;
            default: return DDERR_INVALIDPIXELFORMAT;
        }
    }
    if (pf.dwFlags & DDPF_PALETTEINDEXED8) return DDERR_INVALIDPIXELFORMAT;
    if (!(pf.dwFlags & DDPF_RGB)) {
        p.format = 0;
        return DD_OK;
    }
    if (p.sw > p.dw || p.sh > p.dh) return DDERR_UNSUPPORTED;
    p.bits = pf.dwRGBBitCount;
    p.bits_given = true;
    const bool rgb888 = pf.dwRBitMask == 0xFF0000 && pf.dwGBitMask == 0xFF00 && pf.dwBBitMask == 0xFF;
    if (pf.dwRGBBitCount == 16 && pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x3E0 && pf.dwBBitMask == 0x1F) p.format = 3;
    else if (pf.dwRGBBitCount == 16 && pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x7E0 && pf.dwBBitMask == 0x1F) p.format = 5;
    else if (pf.dwRGBBitCount == 24 && rgb888) p.format = 6;
    else if (pf.dwRGBBitCount == 32 && rgb888) p.format = 7;
    else return DDERR_INVALIDPIXELFORMAT;
    return DD_OK;
}

// Step 15: where the shown part starts in the surface, and the buffer offset.
void plan_start(const Request& r, Plan& p) {
    if (p.mc && !p.mc_shown_as_yuv && !vhw::McPanelExpansion(r.sd)) {
        const std::uint32_t column = p.mc_yuv ? p.left / 32 : p.left / 64;
        p.start = ((p.top / 16) * (p.pitch / 128) + column) * 2048;
    } else {
        p.start = (p.top * p.pitch + p.bytes * p.left) & ~7u;
    }
    std::uint32_t memory = p.source->lpGbl->fpVidMem;
    if (p.mc && McOverlayState.picture_address) memory = McOverlayState.picture_address;
    p.buffer = memory + p.start - sdd::VideoMemoryBase.get(r.sd);
}

// Step 16: the auto-flip buffers.
HRESULT plan_autoflip(const Request& r, Plan& p) {
    if (!(r.flags & DDOVER_AUTOFLIP)) return DD_OK;
    if (r.flags & DDOVER_BOB) return DDERR_OUTOFCAPS;
    const DWORD count = p.source->dwBackBufferCount;
    if (count != 1 && count != 2) return DDERR_OUTOFCAPS;
    DDRAWI_DDRAWSURFACE_LCL* second = attached(p.source, 1);
    DDRAWI_DDRAWSURFACE_LCL* third = count == 2 ? attached(p.source, 2) : nullptr;
    if (!second || (count == 2 && !third)) return DDERR_INVALIDPARAMS;
    p.autoflip = true;
    p.autoflip_second = SurfaceOffset(second, r.sd) + p.start;
    if (third) p.autoflip_third = SurfaceOffset(third, r.sd) + p.start;
    p.double_buffer = count == 2 ? 0xE6 : 0x66;
    return DD_OK;
}

// Step 19: the colour key.
HRESULT plan_key(const Request& r, Plan& p) {
    const DWORD f = r.flags;
    const bool source_key = f & (DDOVER_KEYSRC | DDOVER_KEYSRCOVERRIDE);
    const bool dest_key = f & (DDOVER_KEYDEST | DDOVER_KEYDESTOVERRIDE);
    if (source_key && dest_key) return DDERR_UNSUPPORTED;
    if (!source_key && !dest_key) return DD_OK;
    DDCOLORKEY key{};
    const DDRAWI_DDRAWSURFACE_LCL* key_surface = p.source;
    if (dest_key) {
        key_surface = r.d->lpDDDestSurface;
        if (f & DDOVER_KEYDEST) {
            if (!key_surface || !key_surface->lpGbl) return DDERR_INVALIDPARAMS;
            key = key_surface->ddckCKDestOverlay;
        }
        if (f & DDOVER_KEYDESTOVERRIDE) key = r.d->overlayFX.dckDestColorkey;
        if (key.dwHighValue != (key.dwLowValue & 0xFFFFFF)) return DDERR_INVALIDPARAMS;
        p.blend = kDestKeyBlend;
    } else {
        key = (f & DDOVER_KEYSRCOVERRIDE) ? r.d->overlayFX.dckSrcColorkey : p.source->ddckCKSrcOverlay;
        p.blend = kSourceKeyBlend;
    }
    const DDPIXELFORMAT pf = SurfacePixelFormat(key_surface, r.sd);
    const OverlayKey converted = UpdateOverlayForm(r.sd, pf, key);
    if (converted.result != DD_OK) return converted.result;
    p.has_key = true;
    p.key = converted.value;
    p.key_high = converted.high;
    return DD_OK;
}

// Step 20: blending instead of a key, by the first alpha flag present.
void plan_alpha(const Request& r, Plan& p) {
    const DWORD f = r.flags;
    if (f & DDOVER_ALPHASRC) {
        p.blend |= kSourceKeyBlend;
        p.has_key = true;
    } else if (f & DDOVER_ALPHADEST) {
        p.blend |= kDestKeyBlend;
        p.has_key = true;
    } else if (f & DDOVER_ALPHASRCCONSTOVERRIDE) {
        const std::uint32_t k = r.d->overlayFX.dwAlphaSrcConst & 7;
        if (k == 0) p.hide = true;
        else p.blend |= kConstantAlpha | (((8 - k) & 7) << 10);
    } else if (f & DDOVER_ALPHADESTCONSTOVERRIDE) {
        const std::uint32_t k = r.d->overlayFX.dwAlphaDestConst & 7;
        if (k != 0) p.blend |= kConstantAlpha | (k << 10);
    }
}

bool is_yuv_four_cc(const DDPIXELFORMAT& pf) {
    return (pf.dwFlags & DDPF_FOURCC) && (pf.dwFourCC == fourcc::YV12 || pf.dwFourCC == fourcc::Y211 ||
                                          pf.dwFourCC == fourcc::YUY2 || pf.dwFourCC == fourcc::UYVY);
}

// Steps 21 and 22: the window and the scale factors.
void plan_window(const Request& r, Plan& p) {
    SharedDriverData* sd = r.sd;
    p.window_start = OverlayWindowStart(sd, r.d->rDest.left, r.d->rDest.top);
    p.window_size = vhw::StreamsSize(p.dw, p.dh);
    if (panel_centring(sd) && p.dw == sdd::ModeWidth.get(sd)) p.window_size -= 2;
    p.h_factor = (p.f << 15) / p.dw;
    if (p.h_factor == 0x10000) p.h_factor = 0xFFFF;
    p.v_factor = (p.sh << 15) / p.dh;
    p.v_second = 0;
    p.accumulator = p.sh;
    p.interlace = (r.flags & DDOVER_BOB) ? 0x10600000 : 0;
    const bool stretch = p.dh > p.sh;
    if (stretch && !(p.code & 2)) {
        if (!panel_centring(sd)) {
            p.filter = true;
            p.accumulator |= 0x8000;
        }
        p.fifo = 0x1FFE1;
        if (is_yuv_four_cc(SurfacePixelFormat(p.source, sd))) p.stream_control |= 0x80000000;
        if (panel_centring(sd) && p.dw != sdd::ModeWidth.get(sd) && !(p.accumulator & 0x8000)) p.accumulator -= 1;
    } else if (!(r.flags & DDOVER_BOB) && stretch) {
        p.v_second = 0x7FFF7FFF;
    }
}

HRESULT plan_update(const Request& r, Plan& p) {
    SharedDriverData* sd = r.sd;
    DDHAL_UPDATEOVERLAYDATA* d = r.d;
    if (!rect_usable(d->rSrc) || !rect_usable(d->rDest)) return DDERR_INVALIDPARAMS;
    const DDRAWI_DDRAWSURFACE_GBL* g = p.source->lpGbl;
    if (static_cast<std::uint32_t>(d->rSrc.right) > g->wWidth || static_cast<std::uint32_t>(d->rSrc.bottom) > g->wHeight)
        return DDERR_INVALIDPARAMS;
    if (static_cast<std::uint32_t>(d->rDest.right - d->rDest.left) > kMaxWindow ||
        static_cast<std::uint32_t>(d->rDest.bottom - d->rDest.top) > kMaxWindow)
        return DDERR_INVALIDPARAMS;
    if (HRESULT e = plan_show(r, p); e != DD_OK) return e;

    p.sw = static_cast<std::uint32_t>(d->rSrc.right - d->rSrc.left);
    p.sh = static_cast<std::uint32_t>(d->rSrc.bottom - d->rSrc.top);
    p.dw = static_cast<std::uint32_t>(d->rDest.right - d->rDest.left);
    p.dh = static_cast<std::uint32_t>(d->rDest.bottom - d->rDest.top);
    p.top = static_cast<std::uint32_t>(d->rSrc.top);
    p.left = static_cast<std::uint32_t>(d->rSrc.left);
    p.pitch = static_cast<std::uint32_t>(g->lPitch);
    if ((r.flags & DDOVER_INTERLEAVED) && (r.flags & DDOVER_BOB)) {
        p.pitch *= 2;
        p.sh /= 2;
    }
    if (sdd::OverlayFlags.get(sd) & bwblock::kEvenHeight) p.dh = (p.dh + 2) & 0xFFFE;
    PanelScaleSize(sd, &p.dw, &p.dh);

    const DDPIXELFORMAT pf = SurfacePixelFormat(p.source, sd);
    p.mc = IsFourCC(pf, fourcc::MCZq);
    p.mc_yuv = p.mc && (sdd::DriverOptions.get(sd) & opt::MCZqINYUV);
    p.mc_shown_as_yuv = p.mc_yuv ? 2 * p.dw >= p.sw : (McOverlayState.flags & mcstate::ShownAsYuv) != 0;
    if (!plan_prescale(p)) {
        p.beyond_prescale = true;
        return DD_OK;
    }
    p.stream_control = (p.code << 16) | p.sw;
    if (HRESULT e = plan_format(r, p); e != DD_OK) return e;
    p.stream_control |= p.format << 24;

    const std::uint32_t old_bits = sdd::BitsPerPixel.get(sd);
    p.bytes = (p.bits_given ? p.bits : old_bits) / 8;
    plan_start(r, p);
    if (HRESULT e = plan_autoflip(r, p); e != DD_OK) return e;

    std::uint8_t* block = sd->bytes + bwblock::kRecordOffset;
    p.bandwidth = (bwblock::Facts.get(block) & bwblock::kTestWanted) != 0;
    if (p.bandwidth) {
        std::uint8_t copy[bwblock::kBytes];
        std::memcpy(copy, block, sizeof copy);
        bwblock::YuvSource.put(copy, p.yuv);
        const std::uint32_t kind =
            has_caps_any(p.source, DDSCAPS_LIVEVIDEO) ? 3 : has_caps_any(p.source, DDSCAPS_HWCODEC) ? 1 : 2;
        CheckOverlayBandwidth(copy, kind, p.bytes * 8, p.sw, p.sh, p.dw, p.dh, p.sw, p.sh);
        p.bandwidth_result = bwblock::Result.get(copy);
    }
    p.fifo = p.mc_yuv ? 0x1FE61 : 0x1FE62;
    if (HRESULT e = plan_key(r, p); e != DD_OK) return e;
    plan_alpha(r, p);
    plan_window(r, p);
    return DD_OK;
}

// Hide: only the current overlay is taken off the screen.
void hide(const Request& r) {
    SharedDriverData* sd = r.sd;
    if (current_overlay(sd) != r.d->lpDDSrcSurface) return;
    sdd::CurrentOverlay.put(sd, 0);
    McOverlayChanged();
    if (CmdBufState* cb = vhw::CmdBuf(sd)) cbs::DriverFlags.set_bits(cb, vcbs::kNoOverlayShown);
    if (!StreamsProcessorOn(sd)) return;
    vhw::WaitForRetrace(sd);
    vhw::SetReg(sd, 0x81A0, kPrimaryOnly);
    vhw::SetReg(sd, 0x81FC, kWindowParked);
    vhw::SetReg(sd, 0x81DC, 0);
    vhw::SetReg(sd, 0x81CC, vhw::Reg(sd, 0x81CC) & 0xF0);
    vhw::SetReg(sd, 0x8190, vhw::Reg(sd, 0x8190) & ~0x70000u);
    if (panel_bit(sd)) vhw::SetCrtc(sd, 0x85, 0);
}

// The streams fetch length of the shown line (CR92/CR93), when the bandwidth result asks for it.
void program_fetch_length(SharedDriverData* sd, const Plan& p) {
    const std::uint32_t q = p.sw * p.bytes / 8;
    vhw::SetCrtc(sd, 0x93, static_cast<std::uint8_t>(q));
    vhw::SetCrtc(sd, 0x92, static_cast<std::uint8_t>(0x80 | (vhw::Crtc(sd, 0x92) & 0x78) | ((q >> 8) & 7)));
    if (panel_bit(sd)) vhw::SetCrtc(sd, 0x85, 0x11);
}

// Panel centring: the display driver's copies of the window, and the window clipped to the panel
// (off screen from the panel's visible limit on, shortened where it reaches past it).
void clip_to_panel(SharedDriverData* sd, std::uint32_t* screen, std::uint32_t* size) {
    vhw::WriteDriverWord(sdd::OverlayWindowStartCopy.get(sd), *screen);
    vhw::WriteDriverWord(sdd::OverlayWindowSizeCopy.get(sd), *size);
    if (!(vhw::PanelMode(sd) & panel::kClipToPanel)) return;
    const std::uint32_t limit = vhw::ReadDriverWord(sdd::PanelVisibleLimit.get(sd)) & 0xFFFF;
    const std::uint32_t y = *screen & 0xFFFF, height = *size & 0xFFFF;
    if (y >= limit) {
        *screen = kWindowOffScreen;
    } else if (y + height > limit) {
        *size = (*size & 0xFFFF0000) | ((limit - y + 2) & 0xFFFF);
    }
}

// Step 22: the current overlay's registers (or, for a motion-compensated source under
// MCZqINYUV, the values its pictures program).
void program_current(const Request& r, const Plan& p) {
    SharedDriverData* sd = r.sd;
    if (CmdBufState* cb = vhw::CmdBuf(sd)) vcbs::OverlayWindowStart.put(cb, p.window_start);
    std::uint32_t screen = OverlayScreenPosition(sd, p.window_start), size = p.window_size;
    if (panel_centring(sd)) clip_to_panel(sd, &screen, &size);
    McState& mc = McOverlayState;
    if (!p.mc_yuv) {
        vhw::SetReg(sd, 0x81D0, p.buffer);
        vhw::SetReg(sd, 0x81F8, screen);
        vhw::SetReg(sd, 0x81FC, size);
        vhw::SetReg(sd, 0x8190, p.stream_control);
        vhw::SetReg(sd, 0x8198, p.h_factor);
        vhw::SetReg(sd, 0x81E0, p.v_factor);
        vhw::SetReg(sd, 0x81E4, p.v_second);
        vhw::SetReg(sd, 0x81E8, p.accumulator);
    } else {
        __atomic_store_n(&mc.window_start, screen, __ATOMIC_RELEASE);
        mc.window_size = size;
        mc.stream_control = p.stream_control;
        mc.horizontal_scale = p.h_factor;
        mc.vertical_scale = p.v_factor;
        mc.vertical_second = p.v_second;
        mc.accumulator = p.accumulator;
        mc.flags |= mcstate::OverlayValues;
    }
    if (p.mc && !p.mc_shown_as_yuv && !vhw::McPanelExpansion(sd)) {
        if (p.mc_yuv) mc.stride = (mc.width_word << 16) - 0x7F788000u;
        else vhw::SetReg(sd, 0x81D8, (mc.width_word + 0x8087) << 16);
    } else if (p.mc_yuv) {
        mc.stride = p.pitch;
    } else {
        vhw::SetReg(sd, 0x81D8, p.pitch);
    }
    const std::uint32_t second_plane = p.buffer + p.pitch * p.dh;
    vhw::SetReg(sd, 0x8208, second_plane);
    vhw::SetReg(sd, 0x820C, second_plane + (p.pitch / 2) * (p.dh / 2));
    if (p.mc_yuv) mc.chroma_stride = p.pitch / 2;
    else vhw::SetReg(sd, 0x8218, p.pitch / 2);
    vhw::SetReg(sd, 0xFF88, p.interlace);
    if (p.has_key) {
        vhw::SetReg(sd, 0x8184, p.key);
        vhw::SetReg(sd, 0x8194, p.key_high);
    } else {
        const std::uint32_t control = vhw::Reg(sd, 0x8184);
        vhw::SetReg(sd, 0x8184, p.filter ? control | kFilterBits : control & ~kFilterBits);
    }
    vhw::SetReg(sd, 0x81A0, p.blend);
    vhw::SetReg(sd, 0x81EC, p.fifo);
    if (p.mc) {
        __atomic_store_n(&mc.dest_top, static_cast<std::uint32_t>(r.d->rDest.top), __ATOMIC_RELEASE);
        McOverlayChanged();
        McDisplayPicture(sd, p.source);
    }
    if (HasCaps(p.source, DDSCAPS_VIDEOPORT)) {
        vhw::WaitForRetrace(sd);
        LoadVideoPortRegs(sd);
    }
    CaptureOverlayOffset = p.buffer;
}

// Step 23: the horizontal display end widened for the streams processor again when the display
// driver has put it back: the CRT's unless the panel block says to leave it alone, the panel's
// when the mode fills the panel.
void widen_display_end(SharedDriverData* sd) {
    const std::uint32_t e = vhw::CrtHorizontal(sd);
    if (!(vhw::PanelMode(sd) & panel::kOverlaySettings) && e == vhw::ReadDriverWord(sdd::SavedCrtHorizontalEnd.get(sd)))
        vhw::SetCrtHorizontal(sd, e + 2);
    if (sdd::ModeWidth.get(sd) != vhw::PanelWidth(sd) || !panel_bit(sd)) return;
    vhw::SetSeq(sd, 0x08, 0x06);
    const std::uint32_t pe = vhw::PanelHorizontal(sd);
    if (pe == vhw::ReadDriverWord(sdd::SavedPanelHorizontal.get(sd))) vhw::SetPanelHorizontal(sd, pe + 2);
}

// Step 5's outcome: the source becomes the current overlay, another one losing its visible flag.
void take_over(SharedDriverData* sd, const Plan& p) {
    if (p.loses_visible) p.loses_visible->ddsCaps.dwCaps &= ~DDSCAPS_VISIBLE;
    if (p.becomes_current) sdd::CurrentOverlay.put(sd, address_of(p.source));
}

// What every update that passes its checks settles, whether it then shows the overlay or a zero
// source constant alpha hides it: the overlay counts as shown again, the motion-compensation
// state, the YUV byte and streams format word, the bytes per pixel, the start and buffer offsets,
// the auto-flip buffers and the bandwidth result.
void settle(const Request& r, const Plan& p) {
    SharedDriverData* sd = r.sd;
    if (CmdBufState* cb = vhw::CmdBuf(sd)) cbs::DriverFlags.clear_bits(cb, vcbs::kNoOverlayShown);
    McState& mc = McOverlayState;
    if (p.mc_yuv) mc.flags = p.mc_shown_as_yuv ? mc.flags | mcstate::ShownAsYuv : mc.flags & ~mcstate::ShownAsYuv;

    std::uint8_t* block = sd->bytes + bwblock::kRecordOffset;
    bwblock::YuvSource.put(block, p.yuv);
    // An overlay about to be hidden gets its adjustment here, by the format the stream control
    // still holds; one being shown gets it once its own stream control is written.
    if (p.hide) WriteColorAdjust(sd);
    if (p.four_cc)
        if (std::uint32_t* w = vhw::DriverWord(sdd::StreamsFormatWord.get(sd))) *w |= kYuvOverlay;
    if (p.bits_given) sdd::BitsPerPixel.put(sd, p.bits);
    sdd::BitsPerPixel.put(sd, sdd::BitsPerPixel.get(sd) / 8);
    if (p.mc) {
        sdd::McShownSize.put(sd, p.mc_shown_size);
        sdd::McSurfaceSize.put(sd, p.mc_surface_size);
        if (p.mc_shown_as_yuv) {
            mc.source_top = p.top;
            mc.source_left = p.left;
        }
    }
    sdd::DisplayStartOffset.put(sd, p.start);
    vhw::WriteDriverWord(sdd::OverlayOffsetCopy.get(sd), p.buffer);
    if (p.autoflip) {
        vhw::SetReg(sd, 0x81D4, p.autoflip_second);
        if (p.double_buffer == 0xE6) vhw::SetReg(sd, 0x8308, p.autoflip_third);
        vhw::SetReg(sd, 0x81CC, p.double_buffer);
    }
    if (p.bandwidth) bwblock::Result.put(block, p.bandwidth_result);
}

// A passed request: the source takes over, the update settles, and then either the overlay is
// programmed or, for a zero source constant alpha, hidden.
void apply(const Request& r, const Plan& p) {
    SharedDriverData* sd = r.sd;
    take_over(sd, p);
    settle(r, p);
    if (p.hide) {
        hide(r);
        return;
    }
    const bool current = current_overlay(sd) == p.source;
    if (p.bandwidth && current && (p.bandwidth_result & bwblock::kFetchLength)) program_fetch_length(sd, p);
    if (current) program_current(r, p);
    // After the stream control: the adjustment follows the format now shown.
    WriteColorAdjust(sd);
    widen_display_end(sd);
    if (sdd::AppCompatFlags.get(sd) & appcompat::OverlayUnlockThroughEngine) {
        p.source->rcOverlaySrc = r.d->rSrc;
        p.source->rcOverlayDest = r.d->rDest;
        DDHAL_UNLOCKDATA unlock{r.d->lpDD, p.source, DD_OK, nullptr};
        Unlock(&unlock);
        DDHAL_FLIPDATA flip{r.d->lpDD, p.source, p.source, 0, DD_OK, nullptr};
        Flip(&flip);
    }
}

}  // namespace

DWORD WINAPI UpdateOverlay(DDHAL_UPDATEOVERLAYDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd || !data->lpDDSrcSurface || !data->lpDDSrcSurface->lpGbl) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    data->ddRVal = DD_OK;
    wait_for_bottom_lines(sd);
    const Request r{data, sd, data->dwFlags};
    if ((r.flags & kKeyFlags) && (r.flags & kAlphaFlags)) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    if (r.flags == 0) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_NOTHANDLED;
    }
    if (r.flags & DDOVER_HIDE) {
        hide(r);
        return DDHAL_DRIVER_HANDLED;
    }
    CmdBufState* cb = vhw::CmdBuf(sd);
    if (cb && (cbs::AccessFlags.get(cb) & vcbs::kEngineUnavailable)) {
        data->ddRVal = DDERR_UNSUPPORTED;
        return DDHAL_DRIVER_HANDLED;
    }
    Plan p;
    p.source = data->lpDDSrcSurface;
    const HRESULT e = plan_update(r, p);
    if (e != DD_OK) {
        data->ddRVal = e;
        return DDHAL_DRIVER_HANDLED;
    }
    if (p.beyond_prescale) return DDHAL_DRIVER_NOTHANDLED;
    apply(r, p);
    return DDHAL_DRIVER_HANDLED;
}
