// Stretched copies: the engine's 3D stretch in one or two passes, or, beyond the engine's
// reach, a nearest-pixel stretch by the processor.
#include <cstring>

#include "driver/core/core_callbacks.h"
#include "driver/core/frame_pacing.h"
#include "driver/ddraw/blt_internal.h"
#include "driver/ddraw/rop_blt.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/tiling_window.h"
#include "platform/chip/mmio.h"

namespace {

// Pixels of one row are carried in pieces of at most this many, one scratch entry each.
constexpr std::uint32_t kScratchPixels = 2048;

// Width and height of a rectangle in pixels. Every rectangle that reaches the stretch has passed
// Blt's check (SRCCOPY reads the source), so right exceeds left and bottom exceeds top, and the
// unsigned sizes are positive.
struct Size {
    std::uint32_t w, h;
};
Size size_of(const RECTL& r) { return {static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)}; }

// The engine stretches in one pass, or in two (left and right halves) where one pass is beyond it.
bool one_engine_pass(Size s, Size d, bool rgb) {
    // Cases go by the direction of each axis, whether the source is RGB, and a limit on the
    // destination width. For example, RGB 320x240 to 640x480 takes one pass, but RGB 320x240 to
    // 1024x768 fails every case and takes two passes.
    if (s.w <= d.w && s.h <= d.h && d.w < 810 && rgb) return true;
    if (s.w > d.w && s.h > d.h && d.w < 540 && rgb) return true;
    if (s.w > d.w && s.h < d.h && d.w < 540 && rgb) return true;
    if (s.w < d.w && s.h > d.h && d.w < 540 && rgb) return true;
    if (s.w < d.w && s.h < d.h && d.w < 1080 && !rgb) return true;
    if (s.w > d.w && s.h > d.h && d.w < 810 && !rgb) return true;
    return s.w == d.w && s.h == d.h;
}

// Depths of 1, 2 or 4 bytes take a single access. Any other count, such as 3 bytes at 24 bits, is
// gathered byte by byte, with byte i placed at bits 8i.
std::uint32_t read_pixel(std::uint32_t at, std::uint32_t bytes) {
    switch (bytes) {
        case 1: return chip::mmio_read8(at);
        case 2: return chip::mmio_read16(at);
        case 4: return chip::mmio_read32(at);
        default: {
            std::uint32_t v = 0;
            for (std::uint32_t i = 0; i < bytes; ++i) v |= std::uint32_t(chip::mmio_read8(at + i)) << (8 * i);
            return v;
        }
    }
}

// Mirrors read_pixel: byte i of a multi-byte pixel comes from bits 8i of v.
void write_pixel(std::uint32_t at, std::uint32_t bytes, std::uint32_t v) {
    switch (bytes) {
        case 1: chip::mmio_write8(at, static_cast<std::uint8_t>(v)); break;
        case 2: chip::mmio_write16(at, static_cast<std::uint16_t>(v)); break;
        case 4: chip::mmio_write32(at, v); break;
        default:
            for (std::uint32_t i = 0; i < bytes; ++i) chip::mmio_write8(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// The line stride of a surface in the tiling window.
std::uint32_t window_pitch(const BltSurface& s) {
    const SurfaceNode* node = SurfaceNodeOf(s.lcl);
    // The node's own stride class is used when it is non-zero; otherwise it is computed from the
    // width and depth.
    return node && node->stride_class ? node->stride_class : TiledStrideClass(s.lcl->lpGbl->wWidth, s.bpp);
}

// Nearest-pixel stretch through the tiling window: each destination row's source pixels are
// gathered into a scratch row with the window on the source, then written with the window on
// the destination. A source pixel equal to the key is skipped.
HRESULT stretch_tiled(DDHAL_BLTDATA* d, SharedDriverData* sd, const BltSurface& src, const BltSurface& dst) {
    // One byte count serves both surfaces, because StretchBlt calls this only after SameFormat has
    // matched the two depths.
    const std::uint32_t bytes = dst.bpp / 8;
    // Any other depth is refused before anything is written.
    if (dst.bpp != 8 && dst.bpp != 16 && dst.bpp != 32) return E_NOTIMPL;
    const bool keyed = (d->dwFlags & DDBLT_KEYSRCOVERRIDE) != 0;
    // The key is compared only within the pixel's bits. For example, a 16-bit key of 0x12345
    // becomes 0x2345.
    const std::uint32_t key_mask = dst.bpp == 8 ? 0xFF : dst.bpp == 16 ? 0xFFFF : 0xFFFFFFFF;
    const std::uint32_t key = d->bltFX.ddckSrcColorkey.dwLowValue & key_mask;
    const std::uint32_t src_word = TilingWindowWord(src.offset, src.lcl->lpGbl->wWidth, src.bpp);
    const std::uint32_t dst_word = TilingWindowWord(dst.offset, dst.lcl->lpGbl->wWidth, dst.bpp);
    const std::uint32_t src_pitch = window_pitch(src), dst_pitch = window_pitch(dst);
    const std::uint32_t window = TilingWindowBase(sd);
    const Size s = size_of(d->rSrc), dd = size_of(d->rDest);
    std::uint32_t scratch[kScratchPixels];
    for (std::uint32_t i = 0; i < dd.h; ++i) {
        // Nearest source row by integer division. For example, 240 source rows onto 480 give row
        // top+1 for i = 3 (240*3/480).
        const std::uint32_t sy = std::uint32_t(d->rSrc.top) + s.h * i / dd.h;
        const std::uint32_t dy = std::uint32_t(d->rDest.top) + i;
        // Wide rows go in pieces of the scratch size. For example, a width of 3000 becomes pieces
        // of 2048 and 952.
        for (std::uint32_t first = 0; first < dd.w; first += kScratchPixels) {
            const std::uint32_t count = dd.w - first < kScratchPixels ? dd.w - first : kScratchPixels;
            // One window serves both surfaces, so each piece is read in full with the window on
            // the source before the window moves to the destination.
            SelectTilingWindow(sd, src_word);
            for (std::uint32_t j = 0; j < count; ++j) {
                const std::uint32_t sx = std::uint32_t(d->rSrc.left) + s.w * (first + j) / dd.w;
                scratch[j] = read_pixel(window + sy * src_pitch + sx * bytes, bytes);
            }
            SelectTilingWindow(sd, dst_word);
            for (std::uint32_t j = 0; j < count; ++j) {
                // A keyed pixel leaves the destination pixel as it was.
                if (keyed && (scratch[j] & key_mask) == key) continue;
                const std::uint32_t dx = std::uint32_t(d->rDest.left) + first + j;
                write_pixel(window + dy * dst_pitch + dx * bytes, bytes, scratch[j]);
            }
        }
    }
    return DD_OK;
}

// Nearest-pixel stretch between linear surfaces, rows stepping by the strides.
HRESULT stretch_linear(DDHAL_BLTDATA* d, const BltSurface& src, const BltSurface& dst) {
    const std::uint32_t bytes = dst.bpp / 8;
    // Depths under 8 bits give zero bytes per pixel and are refused.
    if (bytes == 0) return E_NOTIMPL;
    const Size s = size_of(d->rSrc), dd = size_of(d->rDest);
    const std::uint32_t src_base = src.lcl->lpGbl->fpVidMem, dst_base = dst.lcl->lpGbl->fpVidMem;
    for (std::uint32_t i = 0; i < dd.h; ++i) {
        const std::uint32_t sy = std::uint32_t(d->rSrc.top) + s.h * i / dd.h;
        const std::uint32_t dy = std::uint32_t(d->rDest.top) + i;
        for (std::uint32_t j = 0; j < dd.w; ++j) {
            const std::uint32_t sx = std::uint32_t(d->rSrc.left) + s.w * j / dd.w;
            const std::uint32_t dx = std::uint32_t(d->rDest.left) + j;
            // Rows step by each surface's own stride from its fpVidMem address, with no window.
            write_pixel(dst_base + dy * dst.stride + dx * bytes, bytes,
                        read_pixel(src_base + sy * src.stride + sx * bytes, bytes));
        }
    }
    return DD_OK;
}

}  // namespace

// Alpha masks are not compared. A FourCC format compares only its code. For example, 555 and 565
// at 16 bits differ by their masks.
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    constexpr DWORD kKind = DDPF_RGB | DDPF_FOURCC | DDPF_PALETTEINDEXED8 | DDPF_ZBUFFER | DDPF_ALPHAPIXELS;
    if ((a.dwFlags & kKind) != (b.dwFlags & kKind) || a.dwRGBBitCount != b.dwRGBBitCount) return false;
    if (a.dwFlags & DDPF_FOURCC) return a.dwFourCC == b.dwFourCC;
    return a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask;
}

std::uint32_t StrideExceedsEngine(DDHAL_BLTDATA* data, std::uint32_t source_flags, std::uint32_t source_bpp,
                                  std::uint32_t source_stride) {
    // Only RGB sources at 16 or 32 bits can exceed the limit; any other source answers 0.
    if (!(source_flags & DDPF_RGB)) return 0;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    const bool tiled = sd && TiledForEngine(sd, data->lpDDDestSurface);
    std::uint32_t v;
    if (source_bpp == 16) v = tiled ? 16 * source_stride - 0x437 : source_stride + 7;
    else if (source_bpp == 32) v = tiled ? 16 * source_stride - 0x46F : source_stride + 7;
    else return 0;
    // The result is non-zero once v reaches 0x10000. For example, a linear 16-bit stride of 4096
    // gives 4103 (fits), while a tiled one of 4224 gives 67584 - 0x437 = 66505 (exceeds).
    return v & 0xFFFF0000;
}

StretchPath ChooseStretchPath(DDHAL_BLTDATA* d, const BltSurface& src) {
    const Size s = size_of(d->rSrc), dd = size_of(d->rDest);
    // The processor takes the stretch in these cases: either destination side is 32 or less, the
    // source is wider than 1280, either axis grows more than 16 times, or the stride is too long.
    // For example, 64 wide onto 1200 (more than 1024) goes to the processor.
    if (dd.w <= 32 || dd.h <= 32 || s.w > 1280 || dd.w > 16 * s.w || dd.h > 16 * s.h ||
        StrideExceedsEngine(d, src.pf.dwFlags, src.bpp, src.stride) != 0)
        return StretchPath::Processor;
    return one_engine_pass(s, dd, (src.pf.dwFlags & DDPF_RGB) != 0) ? StretchPath::OneEnginePass
                                                                     : StretchPath::TwoEnginePasses;
}

HRESULT StretchBlt(DDHAL_BLTDATA* d, SharedDriverData* sd, const BltSurface& src, const BltSurface& dst) {
    const StretchPath path = ChooseStretchPath(d, src);
    if (path != StretchPath::Processor) {
        std::uint32_t failed;
        if (path == StretchPath::OneEnginePass) {
            failed = EngineStretchBlt(d, 0);
        } else {
            failed = EngineStretchBlt(d, 1);
            // The right half runs only after the left half succeeds. A non-zero answer from either
            // pass gives E_NOTIMPL.
            if (!failed) failed = EngineStretchBlt(d, 2);
        }
        return failed ? E_NOTIMPL : DD_OK;
    }
    // Queued engine work must finish before the processor reads or writes the pixels.
    WaitForEngineIdle();
    // The processor copies raw pixels with no conversion, so the formats must match.
    if (!SameFormat(src.pf, dst.pf)) return E_NOTIMPL;
    return TiledForEngine(sd, dst.lcl) ? stretch_tiled(d, sd, src, dst) : stretch_linear(d, src, dst);
}
