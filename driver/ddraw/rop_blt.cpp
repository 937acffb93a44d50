// The raster-operation blits: every blit that is not a plain fill or a local same-format copy.
// Operations the engine does not carry out, and blits it cannot reach, are left to the runtime
// (not handled), which emulates them.
#include "driver/ddraw/rop_blt.h"

#include <algorithm>
#include <cstring>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/d3d/oversampled_surface.h"
#include "driver/ddraw/blt_internal.h"
#include "driver/ddraw/engine_stretch.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/tiling_window.h"
#include "platform/chip/mmio.h"

namespace {

constexpr std::uint32_t kBlackness = 0x00, kDstInvert = 0x55, kNothing = 0xAA, kWhiteness = 0xFF, kSrcCopy = 0xCC;
constexpr std::uint32_t kCopyWord = 0x49000D40, kKeyedCopyWord = 0x49008F40, kDstInvertWord = 0x4B550C00;
constexpr std::uint32_t kPatternWord = 0x4B000C0A;
constexpr std::uint32_t kForward = 0x2000000, kDirection = 0x3000000;

DWORD answer(DDHAL_BLTDATA* d, HRESULT r, DWORD handled) {
    d->ddRVal = r;
    return handled;
}
DWORD not_handled(DDHAL_BLTDATA* d) { return answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED); }
DWORD handled(DDHAL_BLTDATA* d) { return answer(d, DD_OK, DDHAL_DRIVER_HANDLED); }

bool local(const DDRAWI_DDRAWSURFACE_LCL* s) { return InLocalVideoMemory(s); }
std::uint32_t width_of(const RECTL& r) { return static_cast<std::uint32_t>(r.right - r.left); }
std::uint32_t height_of(const RECTL& r) { return static_cast<std::uint32_t>(r.bottom - r.top); }
std::uint32_t pair(LONG low, LONG high) { return Cmd2DPair(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)); }

// Anti-aliasing oversamples the render target, never a texture: blits into a texture keep its
// own coordinates.
bool oversampled(const DDRAWI_DDRAWSURFACE_LCL* dst, SharedDriverData* sd) {
    return OversampledBufferServesSurface(sd, dst) && !HasCaps(dst, DDSCAPS_TEXTURE);
}

// With option ICD: the OpenGL driver may have the engine again.
void release_icd(SharedDriverData* sd) {
    if (!(sdd::DriverOptions.get(sd) & opt::ICD)) return;
    auto* icd = reinterpret_cast<IcdShareRecord*>(static_cast<std::uintptr_t>(sdd::IcdShare.get(sd)));
    if (icd) __atomic_fetch_and(&icd->busy, ~1u, __ATOMIC_SEQ_CST);
}

// Sizes the engine's stretch does not reach.
bool beyond_engine(const DDHAL_BLTDATA* d) {
    const std::uint32_t sw = width_of(d->rSrc), sh = height_of(d->rSrc), dw = width_of(d->rDest), dh = height_of(d->rDest);
    return dw <= 32 || sw > 1280 || dw > 16 * sw || dh > 16 * sh;
}
bool same_size(const DDHAL_BLTDATA* d) {
    return width_of(d->rSrc) == width_of(d->rDest) && height_of(d->rSrc) == height_of(d->rDest);
}

void write_port(std::initializer_list<std::uint32_t> words, SharedDriverData* sd) {
    FlowControlWait(sd, static_cast<std::uint32_t>(words.size()));
    for (std::uint32_t w : words) WriteCommandPort(w);
}

// A ternary raster operation that ignores the pattern: bit (source << 1) | destination of the
// operation gives each result bit.
std::uint32_t raster_operation(std::uint32_t rop, std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    for (std::uint32_t index = 0; index < 4; ++index)
        if ((rop >> index) & 1) out |= ((index & 2) ? s : ~s) & ((index & 1) ? d : ~d);
    return out;
}

// A same-size copy on the 2D engine with the operation; backwards (from the bottom-right corners)
// within one surface when the destination starts later in raster order.
DWORD engine_copy(DDHAL_BLTDATA* d, SharedDriverData* sd, std::uint32_t rop) {
    const BltSurface dst = DescribeDest(sd, d->lpDDDestSurface);
    const BltSurface src = DescribeSource(sd, d->lpDDSrcSurface, d->lpDDDestSurface);
    const RECTL& rs = d->rSrc;
    const RECTL& rd = d->rDest;
    const bool backwards = src.lcl->lpGbl == dst.lcl->lpGbl && (rd.top > rs.top || (rd.top == rs.top && rd.left > rs.left));
    const bool keyed = (d->dwFlags & DDBLT_KEYSRCOVERRIDE) != 0;
    std::uint32_t word = (keyed ? kKeyedCopyWord : kCopyWord) + (rop << 16);
    word = backwards ? word & ~kDirection : word | kForward;
    const std::uint32_t src_pos = backwards ? pair(rs.right - 1, rs.bottom - 1) : pair(rs.left, rs.top);
    const std::uint32_t dst_pos = backwards ? pair(rd.right - 1, rd.bottom - 1) : pair(rd.left, rd.top);
    const std::uint32_t size = pair(rd.right - rd.left, rd.bottom - rd.top);
    const std::uint32_t sdesc = Cmd2DDescriptor(src.stride, src.bpp, src.tiled), ddesc = Cmd2DDescriptor(dst.stride, dst.bpp, dst.tiled);
    if (keyed)
        write_port({word, src.offset, sdesc, dst.offset, ddesc, d->bltFX.ddckSrcColorkey.dwLowValue, src_pos, dst_pos, size}, sd);
    else write_port({word, src.offset, sdesc, dst.offset, ddesc, src_pos, dst_pos, size}, sd);
    return handled(d);
}

// A stretch between local surfaces by the 3D engine with the operation's code.
DWORD engine_rop_stretch(DDHAL_BLTDATA* d, SharedDriverData* sd, std::uint32_t rop) {
    if (beyond_engine(d)) return not_handled(d);
    const std::uint32_t code = StretchOperationCode(rop);
    StretchBlock b;
    if (!code || !BuildStretchBlock(d, sd, 0, code, &b)) return not_handled(d);
    WriteStretchBlock(b);
    return handled(d);
}

// Where the processor reaches a destination pixel, row by row: through the tiling window for a
// tiled destination, else in its memory.
struct DestRows {
    std::uint32_t first;  // address of the rectangle's first pixel
    std::uint32_t step;   // from one row to the next
};
bool dest_rows(DDRAWI_DDRAWSURFACE_LCL* dst, SharedDriverData* sd, std::uint32_t x, std::uint32_t y, std::uint32_t width,
               std::uint32_t bits, std::uint32_t stride, DestRows* out) {
    const std::uint32_t bytes = bits / 8;
    if (!TiledForEngine(sd, dst)) {
        *out = {dst->lpGbl->fpVidMem + y * stride + x * bytes, stride};
        return bytes != 0;
    }
    if (bits != 8 && bits != 16 && bits != 32) return false;
    SelectTilingWindow(sd, TilingWindowWord(SurfaceOffset(dst, sd), width, bits));
    const SurfaceNode* node = SurfaceNodeOf(dst);
    const std::uint32_t line = node && node->stride_class ? node->stride_class : TiledStrideClass(dst->lpGbl->wWidth, bits);
    *out = {TilingWindowBase(sd) + y * line + x * bytes, line};
    return true;
}

std::uint32_t read_pixel(std::uint32_t at, std::uint32_t bytes) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) v |= std::uint32_t(chip::mmio_read8(at + i)) << (8 * i);
    return v;
}
void write_pixel(std::uint32_t at, std::uint32_t bytes, std::uint32_t v) {
    if (bytes == 2) return chip::mmio_write16(at, static_cast<std::uint16_t>(v));
    if (bytes == 4) return chip::mmio_write32(at, v);
    for (std::uint32_t i = 0; i < bytes; ++i) chip::mmio_write8(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
}

// A same-size copy from system or AGP memory by the processor, with the operation; a source
// pixel equal to the key (masked to the pixel's bits) is skipped.
DWORD processor_copy(DDHAL_BLTDATA* d, SharedDriverData* sd, std::uint32_t rop) {
    DDRAWI_DDRAWSURFACE_LCL* dst = d->lpDDDestSurface;
    DDRAWI_DDRAWSURFACE_LCL* src = d->lpDDSrcSurface;
    const DDPIXELFORMAT pf = SurfacePixelFormat(dst, sd);
    // The source is read with the destination's pixel size.
    if (!SameFormat(SurfacePixelFormat(src, sd), pf)) return not_handled(d);
    const std::uint32_t bits = pf.dwRGBBitCount, bytes = bits / 8;
    WaitForEngineIdle();
    DestRows rows;
    if (!dest_rows(dst, sd, static_cast<std::uint32_t>(d->rDest.left), static_cast<std::uint32_t>(d->rDest.top),
                   dst->lpGbl->wWidth, bits, static_cast<std::uint32_t>(dst->lpGbl->lPitch), &rows))
        return not_handled(d);
    const bool keyed = (d->dwFlags & DDBLT_KEYSRCOVERRIDE) != 0;
    const std::uint32_t mask = bytes >= 4 ? 0xFFFFFFFF : (1u << bits) - 1;
    const std::uint32_t key = d->bltFX.ddckSrcColorkey.dwLowValue & mask;
    const std::uint8_t* from = FlatBytes(src->lpGbl->fpVidMem) + d->rSrc.top * src->lpGbl->lPitch + d->rSrc.left * bytes;
    for (std::uint32_t i = 0; i < height_of(d->rDest); ++i)
        for (std::uint32_t j = 0; j < width_of(d->rDest); ++j) {
            std::uint32_t s = 0;
            std::memcpy(&s, from + i * src->lpGbl->lPitch + j * bytes, bytes);
            if (keyed && (s & mask) == key) continue;
            const std::uint32_t at = rows.first + i * rows.step + j * bytes;
            write_pixel(at, bytes, rop == kSrcCopy ? s : raster_operation(rop, s, read_pixel(at, bytes)));
        }
    return handled(d);
}

// A stretch from system or AGP memory: the engine reads the source from its physical address.
DWORD engine_stretch_from_memory(DDHAL_BLTDATA* d, SharedDriverData* sd, std::uint32_t rop) {
    if (beyond_engine(d)) return not_handled(d);
    const std::uint32_t code = StretchOperationCode(rop);
    if (!code) return not_handled(d);
    DDRAWI_DDRAWSURFACE_LCL* src = d->lpDDSrcSurface;
    DDRAWI_DDRAWSURFACE_GBL_MORE* more = GET_LPDDRAWSURFACE_GBL_MORE(src->lpGbl);
    // The memory type goes in the address's low two bits: 3 AGP, 1 system memory.
    std::uint32_t physical, type;
    if (InNonLocalVideoMemory(src)) {
        physical = more->fpPhysicalVidMem;
        type = 3;
    } else if (more->dwPageCount == 1 && more->lpPageTable) {
        physical = more->lpPageTable[0] & ~7u;
        type = 1;
    } else {
        return SystemToVideoStretch(d);
    }
    StretchBlock b;
    if (!BuildStretchBlock(d, sd, 0, code, &b)) return not_handled(d);
    const std::uint32_t pitch = static_cast<std::uint32_t>(src->lpGbl->lPitch);
    const std::uint32_t left = static_cast<std::uint32_t>(d->rSrc.left), right = static_cast<std::uint32_t>(d->rSrc.right);
    b.address = ((physical + static_cast<std::uint32_t>(d->rSrc.top) * pitch + left * b.source_bits / 8) & ~3u) | type;
    b.stride_word = (pitch + 7) & ~7u;
    b.layout = (height_of(d->rSrc) - 1) << 16;
    b.control &= ~0x70000u;
    if (b.source_bits == 16) {
        b.layout |= ((right - left) & 0xFFC) | (right & 2) | ((left & 2) << 13);
        b.control |= (((left & 1) << 2) | (right == 0 ? 1 : 0)) << 16;
    } else if (b.source_bits == 32) {
        b.layout |= (((right - left) << 1) & 0x1FFC) | ((right & 1) << 1) | ((left & 1) << 14);
    } else {
        return not_handled(d);
    }
    WriteStretchBlock(b);
    return handled(d);
}

}  // namespace

DWORD SourcelessRopBlt(DDHAL_BLTDATA* d, std::uint32_t rop, SharedDriverData* sd) {
    d->ddRVal = DD_OK;
    DDRAWI_DDRAWSURFACE_LCL* dst = d->lpDDDestSurface;
    if (rop == kNothing) return handled(d);
    // The engine writes video memory only, and of textures only levels it sees as they are
    // stored: anything else is the runtime's.
    if (!EngineWritesDest(sd, dst)) return not_handled(d);
    const BltSurface ddesc = DescribeDest(sd, dst);
    const RECTL& r = d->rDest;
    if (rop == kBlackness || rop == kWhiteness) {
        write_port({Cmd2DFill, ddesc.offset, Cmd2DDescriptor(ddesc.stride, ddesc.bpp, ddesc.tiled),
                    rop == kBlackness ? 0u : 0xFFFFFFFFu, pair(r.left, r.top), pair(r.right - r.left, r.bottom - r.top)},
                   sd);
        return handled(d);
    }
    if (rop == kDstInvert) {
        write_port({kDstInvertWord, ddesc.offset, Cmd2DDescriptor(ddesc.stride, ddesc.bpp, ddesc.tiled), pair(r.left, r.top),
                    pair(r.right - r.left, r.bottom - r.top)},
                   sd);
        return handled(d);
    }
    DDRAWI_DDRAWSURFACE_LCL* src = d->lpDDSrcSurface;
    if (!src || !src->lpGbl || !EngineReadsSource(sd, src, dst)) return not_handled(d);
    const bool four_cc = (SurfacePixelFormat(src, sd).dwFlags & DDPF_FOURCC) != 0;
    if (local(src)) {
        if (same_size(d) && !four_cc) return engine_copy(d, sd, rop);
        return engine_rop_stretch(d, sd, rop);
    }
    if (!InNonLocalVideoMemory(src) && !HasCaps(src, DDSCAPS_SYSTEMMEMORY)) return not_handled(d);
    if (same_size(d)) {
        if (oversampled(dst, sd) && (sdd::AppCompatFlags.get(sd) & 0x3C) == 8) return SystemToVideoStretch(d);
        return processor_copy(d, sd, rop);
    }
    return engine_stretch_from_memory(d, sd, rop);
}

DWORD SourceRopBlt(DDHAL_BLTDATA* d, std::uint32_t rop, SharedDriverData* sd) {
    d->ddRVal = DD_OK;
    DDRAWI_DDRAWSURFACE_LCL* dst = d->lpDDDestSurface;
    DDRAWI_DDRAWSURFACE_LCL* pattern = d->bltFX.lpDDSPattern;
    if (!EngineWritesDest(sd, dst) || !pattern || !pattern->lpGbl || !EngineReadsSource(sd, pattern, dst)) return not_handled(d);
    const DDPIXELFORMAT ppf = SurfacePixelFormat(pattern, sd);
    const std::uint32_t pbits = ppf.dwRGBBitCount;
    std::uint32_t pattern_offset, pattern_desc;
    if (local(pattern)) {
        const BltSurface p = DescribeSource(sd, pattern, dst);
        pattern_offset = p.offset;
        pattern_desc = Cmd2DDescriptor(p.stride, p.bpp, p.tiled);
    } else {
        // The pattern moves by DMA into the display driver's pattern area, lPitch x height bytes.
        const std::uint32_t area = sdd::PatternArea.get(sd);
        const std::uint32_t pitch = static_cast<std::uint32_t>(pattern->lpGbl->lPitch);
        const std::uint32_t total = pitch * pattern->lpGbl->wHeight;
        const std::uint32_t start = (pbits >= 16 && pbits <= 23) || (pbits >= 64 && pbits <= 71) ? 0xB8000000 : 0xA8000000;
        DDRAWI_DDRAWSURFACE_GBL_MORE* more = GET_LPDDRAWSURFACE_GBL_MORE(pattern->lpGbl);
        if (InNonLocalVideoMemory(pattern)) {
            write_port({CmdSetRegisters(0x59, 1), area & ~3u, CmdSetRegisters(0x58, 1), (more->fpPhysicalVidMem & ~1u) | 2,
                        CmdSetRegisters(0x5E, 1), total & 0x7FFFF8, start},
                       sd);
        } else {
            // A system-memory pattern page by page: the first page from the surface's place in it.
            if (!more->lpPageTable || more->dwPageCount == 0) return not_handled(d);
            std::uint32_t into = area, left = total, in_page = pattern->lpGbl->fpVidMem & 0xFFF;
            for (std::uint32_t k = 0; left && k < more->dwPageCount; ++k, in_page = 0) {
                const std::uint32_t bytes = left < 4096 - in_page ? left : 4096 - in_page;
                const std::uint32_t physical = (more->lpPageTable[k] & ~0xFFFu) + in_page;
                write_port({CmdSetRegisters(0x59, 1), into & ~7u, CmdSetRegisters(0x58, 1), (physical & ~7u) | 1,
                            CmdSetRegisters(0x5E, 1), bytes, start},
                           sd);
                into += bytes;
                left -= bytes;
            }
        }
        pattern_offset = area;
        pattern_desc = Cmd2DDescriptor(pitch, pbits, false);
    }
    const BltSurface ddesc = DescribeDest(sd, dst);
    const RECTL& r = d->rDest;
    write_port({kPatternWord + (rop << 16), pattern_offset, pattern_desc, ddesc.offset,
                Cmd2DDescriptor(ddesc.stride, ddesc.bpp, ddesc.tiled), pair(r.left, r.top), pair(r.right - r.left, r.bottom - r.top)},
               sd);
    return handled(d);
}

std::uint32_t RopBltOperation(const DDHAL_BLTDATA* d) {
    return (((d->dwFlags & DDBLT_DDROPS) ? d->bltFX.dwDDROP : d->bltFX.dwROP) >> 16) & 0xFF;
}

DWORD RopBlt(DDHAL_BLTDATA* d) {
    SharedDriverData* sd = GetDriverData(d->lpDD);
    if (!sd || !d->lpDDDestSurface || !d->lpDDDestSurface->lpGbl) return answer(d, DDERR_INVALIDPARAMS, DDHAL_DRIVER_HANDLED);
    const std::uint32_t rop = RopBltOperation(d);
    const DWORD result = (rop >> 4) != (rop & 0xF) ? SourceRopBlt(d, rop, sd) : SourcelessRopBlt(d, rop, sd);
    release_icd(sd);
    return result;
}

DWORD SystemToVideoStretch(DDHAL_BLTDATA* d) {
    SharedDriverData* sd = GetDriverData(d->lpDD);
    DDRAWI_DDRAWSURFACE_LCL* dst = d->lpDDDestSurface;
    DDRAWI_DDRAWSURFACE_LCL* src = d->lpDDSrcSurface;
    if (!sd || !src || !src->lpGbl) return not_handled(d);
    const DDPIXELFORMAT pf = SurfacePixelFormat(dst, sd);
    // The source is read with the destination's pixel size.
    if (!SameFormat(SurfacePixelFormat(src, sd), pf)) return not_handled(d);
    const std::uint32_t bits = pf.dwRGBBitCount, bytes = bits / 8;
    std::uint32_t x = static_cast<std::uint32_t>(d->rDest.left), y = static_cast<std::uint32_t>(d->rDest.top);
    std::uint32_t dw = width_of(d->rDest), dh = height_of(d->rDest);
    std::uint32_t stride = static_cast<std::uint32_t>(dst->lpGbl->lPitch), window_width = dst->lpGbl->wWidth;
    if (oversampled(dst, sd)) {
        // The oversampled target: x, width and stride by the horizontal factor, y and height by the vertical.
        const float fx = sdd::AntiAliasScaleX.get(sd), fy = sdd::AntiAliasScaleY.get(sd);
        x = static_cast<std::uint32_t>(static_cast<float>(x) * fx);
        dw = static_cast<std::uint32_t>(static_cast<float>(dw) * fx);
        stride = static_cast<std::uint32_t>(static_cast<float>(stride) * fx);
        y = static_cast<std::uint32_t>(static_cast<float>(y) * fy);
        dh = static_cast<std::uint32_t>(static_cast<float>(dh) * fy);
        // The window describes the whole (scaled) destination, whose rows the stride class steps,
        // not the rectangle: a narrower one would fold the rows into the wrong tiles.
        if (bits == 16 || bits == 32) window_width = static_cast<std::uint32_t>(static_cast<float>(window_width) * fx);
    }
    DestRows rows;
    if (!dest_rows(dst, sd, x, y, window_width, bits, stride, &rows)) return not_handled(d);
    WaitForEngineIdle();
    const std::uint32_t sw = width_of(d->rSrc), sh = height_of(d->rSrc);
    const std::uint8_t* from = FlatBytes(src->lpGbl->fpVidMem);
    const LONG pitch = src->lpGbl->lPitch;
    // Rows the vertical factor carries past the destination's last line are not written.
    const std::uint32_t lines = dst->lpGbl->wHeight, rows_inside = y < lines ? std::min(dh, lines - y) : 0;
    for (std::uint32_t i = 0; i < rows_inside; ++i)
        for (std::uint32_t j = 0; j < dw; ++j) {
            const std::uint32_t sx = static_cast<std::uint32_t>(d->rSrc.left) + sw * j / dw;
            const std::uint32_t sy = static_cast<std::uint32_t>(d->rSrc.top) + sh * i / dh;
            std::uint32_t v = 0;
            std::memcpy(&v, from + sy * pitch + sx * bytes, bytes);
            write_pixel(rows.first + i * rows.step + j * bytes, bytes, v);
        }
    release_icd(sd);
    return handled(d);
}
