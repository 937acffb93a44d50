// Surfaces other than textures and 16-bit-mode depth buffers: their pitch and the block the
// runtime is to allocate, the busmaster capture buffer of an overlay, the streams processor for
// the first overlay and the overlay colour adjust.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/ddraw/create_surface_internal.h"
#include "driver/ddraw/surface.h"
#include "driver/video/motion_comp.h"
#include "driver/video/streams.h"

namespace {

// The widest FourCC or overlay surface and the largest pitch accepted on that path.
constexpr std::uint32_t kMaxWidth = 2047, kMaxPitch = 8191;
constexpr std::uint32_t kYuvOverlayBit = 1u << 1;  // of the streams format word
constexpr std::uint32_t kColorAdjustInUse = 0xFF1F9FFF;
constexpr std::uint32_t kColorAdjustEnable = 0x80008000;
constexpr std::uint16_t kColorAdjustRegister = 0xA7;

std::uint32_t round_up(std::uint32_t v, std::uint32_t unit) { return (v + unit - 1) / unit * unit; }
// Treats a 32-bit value kept in the driver data as the address of a word.
std::uint32_t* word_at(std::uint32_t address) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(address));
}

// The bit count a FourCC format is stored with (others keep theirs).
std::uint32_t four_cc_bits(const DDPIXELFORMAT& pf) {
    // At 12 bits, YV12 gets 1 byte per texel below. ZQTC's 4 bits give 0 bytes, which selects the
    // half-width pitch.
    switch (pf.dwFourCC) {
        case fourcc::Y211:
        case fourcc::VBID: return 8;
        case fourcc::YV12: return 12;
        case fourcc::YUY2:
        case fourcc::UYVY: return 16;
        case fourcc::ZQTC: return 4;
        default: return pf.dwRGBBitCount;
    }
}

// Linear pitch of an RGB surface.
std::uint32_t linear_pitch(std::uint32_t width, std::uint32_t bits) {
    // Each depth rounds the bytes of a row to its own unit: 16 bits at width 100 is 200 bytes,
    // rounded to 208. A 24-bit row at width 100 is 300 bytes, rounded to 320.
    switch (bits) {
        case 8: return round_up(width, 8);
        case 16: return round_up(width * 2, 16);
        case 32: return round_up(width * 4, 32);
        default: return round_up(width * (bits / 8), 32);
    }
}

// The busmaster capture buffer of an overlay of a capture application.
HRESULT take_capture_buffer(SurfaceCreation& c, DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t pitch, bool four_cc) {
    SharedDriverData* sd = c.sd;
    SurfaceNode* node = SurfaceNodeOf(s);
    const int heap = static_cast<int>(NonLocalHeap(sd));
    // The buffer is pitch bytes by height rows from the AGP heap; a surface without a node gets
    // none and the creation fails.
    const FLATPTR buffer = node ? DDHAL32_VidMemAlloc(c.data->lpDD, heap, pitch, s->lpGbl->wHeight) : 0;
    if (!buffer) return E_OUTOFMEMORY;
    // This mark makes detect_capture refuse any later overlay while it stands.
    sdd::AppCompatFlags.set_bits(sd, appcompat::BusmasterCaptureOverlay);
    node->capture_buffer = buffer;
    node->heap_index = static_cast<std::uint32_t>(heap);
    // Size in 8-byte units, less one: pitch 640 by 480 rows is 307200 bytes, giving 38399.
    node->capture_size = pitch * s->lpGbl->wHeight / 8 - 1;
    // The address as the chip sees it, with bits 2 to 4 cleared and the low two bits set.
    node->capture_address = ((buffer + AgpDeviceDelta(sd)) & ~0x1Cu) | 3;
    node->capture_flags |= kCaptureSurface | (four_cc ? kCaptureFourCC : 0);
    CaptureBufferAddress = node->capture_address;
    CaptureBufferSize = node->capture_size;
    return DD_OK;
}

void write_color_adjust(std::uint32_t value) {
    WriteCommandPort(CmdSetRegisters(kColorAdjustRegister, 1));
    WriteCommandPort(value);
}

// The streams format word says whether a YUV overlay exists; a YUV overlay also turns the
// overlay colour adjust on.
void note_overlay_format(SharedDriverData* sd, const DDPIXELFORMAT& pf) {
    const std::uint32_t format_word = sdd::StreamsFormatWord.get(sd);
    // Without a format word, nothing changes: neither the YUV bit nor the colour adjust.
    if (!format_word) return;
    // An RGB or ZQTC overlay counts as not YUV and leaves the colour adjust as it is.
    if (!(pf.dwFlags & DDPF_FOURCC) || pf.dwFourCC == fourcc::ZQTC) {
        *word_at(format_word) &= ~kYuvOverlayBit;
        return;
    }
    *word_at(format_word) |= kYuvOverlayBit;
    const std::uint32_t shadow_at = sdd::ColorAdjustShadow.get(sd);
    if (!shadow_at) return;
    std::uint32_t& shadow = *word_at(shadow_at);
    // A shadow with any in-use bit keeps its settings and only gains the enable bits. Otherwise
    // the YUV default is loaded when it is set; with neither, nothing is written.
    if (shadow & kColorAdjustInUse) {
        shadow |= kColorAdjustEnable;
        write_color_adjust(shadow);
    } else if (sdd::YuvColorAdjust.get(sd) != 0) {
        shadow = sdd::YuvColorAdjust.get(sd);
        write_color_adjust(shadow);
    }
}

HRESULT create_one(SurfaceCreation& c, DDRAWI_DDRAWSURFACE_LCL* s) {
    SharedDriverData* sd = c.sd;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    DDSURFACEDESC* desc = c.data->lpDDSurfaceDesc;
    DDPIXELFORMAT pf = SurfacePixelFormat(s, sd);
    const bool overlay = (c.caps & DDSCAPS_OVERLAY) != 0;
    const bool four_cc = (pf.dwFlags & DDPF_FOURCC) != 0;
    const std::uint32_t width = g->wWidth, height = g->wHeight;
    // The stored bit count replaces the format's own, also in the surface's own format when it
    // carries one.
    if (four_cc) {
        pf.dwRGBBitCount = four_cc_bits(pf);
        if (s->dwFlags & DDRAWISURF_HASPIXELFORMAT) g->ddpfSurface.dwRGBBitCount = pf.dwRGBBitCount;
    }
    const std::uint32_t bits = pf.dwRGBBitCount;
    const std::uint32_t bytes = bits / 8;

    std::uint32_t pitch = 0;
    if (four_cc || overlay) {
        // Whole display lines for the runtime to allocate.
        if (four_cc) {
            // ZQTC (0 bytes per texel) takes half the width rounded to 8, so width 100 gives 56.
            // Other formats round their bytes to 16 for an overlay and to 32 otherwise.
            if (bytes == 0) pitch = (width / 2 + 7) & ~7u;
            else pitch = round_up(width * bytes, overlay ? 16 : 32);
            if (width > kMaxWidth || pitch > kMaxPitch) return DDERR_OUTOFVIDEOMEMORY;
            // A flip-capture overlay not served by the kernel-streaming module may not shrink. The
            // minimum stretch factors become 1000 (1.0 in DirectDraw's thousandths), and the
            // shrink caps are cleared.
            if (c.flip_capture && !c.wdm_capture && c.data->lpDD) {
                DDCORECAPS& caps = c.data->lpDD->ddCaps;
                caps.dwMinOverlayStretch = 1000;
                caps.dwMinHwCodecStretch = 1000;
                caps.dwFXCaps &= ~(DDFXCAPS_OVERLAYSHRINKX | DDFXCAPS_OVERLAYSHRINKY);
            }
        } else {
            pitch = round_up(width * bytes, 32);
        }
        // The block is counted in display lines when the mode pitch is known: pitch 1600, height
        // 600 and a 2048-byte line give ceil(960000 / 2048) = 469 lines.
        const std::uint32_t line = sdd::ModePitch.get(sd) ? sdd::ModePitch.get(sd) : pitch;
        g->lPitch = static_cast<LONG>(pitch);
        g->dwBlockSizeX = line;
        g->dwBlockSizeY = static_cast<DWORD>((std::uint64_t(pitch) * height + line - 1) / line);
    } else if (sdd::SurfacesTiled.get(sd) == 1) {
        if (WiderThanStrideClass(width, bits)) return DDERR_OUTOFVIDEOMEMORY;
        pitch = TiledStrideClass(width, bits);
        g->lPitch = static_cast<LONG>(pitch);
        if (bits == 16 || bits == 32) {
            g->dwBlockSizeX = round_up(width * bytes, 128);
            g->dwBlockSizeY = round_up(height, 16);
            // The width reported back is the padded block width: 100 texels at 16 bits is 200
            // bytes, 256 after rounding, so 128 texels.
            desc->dwWidth = g->dwBlockSizeX / bytes;
            desc->dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
        } else if (bits == 8) {
            // 8-bit tiles are 64 texels by 32 lines.
            g->dwBlockSizeX = round_up(width, 64);
            g->dwBlockSizeY = round_up(height, 32);
        } else {
            // Other depths, such as 24 bits, pad rows to 128 bytes and bands to 16 lines, but the
            // reported width is left unchanged.
            g->dwBlockSizeX = round_up(width * bytes, 128);
            g->dwBlockSizeY = round_up(height, 16);
        }
        const DWORD atb_caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
        // The ATB block is taken only while none exists, for a primary 3D surface, with this
        // surface's block size. If heap 0 has no room, the option is cleared so later surfaces do
        // not try again.
        if ((sdd::DriverOptions.get(sd) & opt::ATB) && HasCaps(s, atb_caps) && !AtbBlock) {
            AtbBlock = DDHAL32_VidMemAlloc(c.data->lpDD, 0, g->dwBlockSizeX, g->dwBlockSizeY);
            if (!AtbBlock) sdd::DriverOptions.clear_bits(sd, opt::ATB);
        }
    } else {
        pitch = linear_pitch(width, bits);
        g->lPitch = static_cast<LONG>(pitch);
        g->dwBlockSizeX = pitch;
        g->dwBlockSizeY = height;
    }
    desc->lPitch = g->lPitch;
    desc->dwFlags |= DDSD_PITCH;
    // The runtime is asked to allocate the block itself, dwBlockSizeX by dwBlockSizeY, rather than
    // the driver placing it.
    g->fpVidMem = DDHAL_PLEASEALLOC_BLOCKSIZE;

    // detect_capture sets the CaptureApplication mark for this creation call only.
    if (overlay && (sdd::AppCompatFlags.get(sd) & appcompat::CaptureApplication)) {
        const HRESULT r = take_capture_buffer(c, s, pitch, four_cc);
        if (r != DD_OK) return r;
    }
    if (overlay) {
        // Only the first overlay turns on the streams processor and the panel overlay; the count
        // goes up for each overlay made.
        if (sdd::OverlayCount.get(sd) == 0) {
            StreamsOn(sd);
            PanelOverlayEnter(sd);
            PanelOverlayOrigin(sd);
        }
        sdd::OverlayCount.put(sd, static_cast<std::uint16_t>(sdd::OverlayCount.get(sd) + 1));
        note_overlay_format(sd, pf);
    }
    // Every surface with a node records a stride class, whether tiled or not.
    if (SurfaceNode* node = SurfaceNodeOf(s)) node->stride_class = TiledStrideClass(width, bits);
    SetLocalVideoMemory(s);
    return DD_OK;
}

}  // namespace

DWORD CreateOtherSurfaces(SurfaceCreation& c) {
    // A motion-compensation list, judged by its first surface, goes whole to McCreateSurface, and
    // its result is returned.
    if (IsFourCC(SurfacePixelFormat(c.surface(0), c.sd), fourcc::MCZq)) return McCreateSurface(c.data);
    for (DWORD i = 0; i < c.data->dwSCnt; ++i) {
        const HRESULT r = create_one(c, c.surface(i));
        // The first failure ends the list; its error goes in ddRVal, and the call is still
        // reported as handled.
        if (r != DD_OK) {
            c.data->ddRVal = r;
            return DDHAL_DRIVER_HANDLED;
        }
    }
    c.data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}
