// Blt and GetBltStatus: fills and same-size copies on the 2D engine, copies into textures,
// stretches, and every other raster operation handed on.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/ddraw/blt_internal.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/flip_status.h"
#include "driver/ddraw/level_record.h"
#include "driver/ddraw/rop_blt.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_load.h"
#include "platform/chip/mmio.h"

namespace {

constexpr std::uint8_t kEngineUnavailable = 0x02;  // CmdBufState +0x2C
constexpr std::uint32_t kRopSrcCopy = 0xCC;
constexpr DWORD kVisiblePrimary3D = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE | DDSCAPS_VISIBLE;
constexpr std::uint32_t kAppCompat2LoadOnce = 0x40;

std::uint32_t rop_of(const DDHAL_BLTDATA* d) { return (d->bltFX.dwROP >> 16) & 0xFF; }
bool is_fill(const DDHAL_BLTDATA* d) {
    return !(d->dwFlags & DDBLT_ROP) && (d->dwFlags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL));
}
// Whether the operation the blit will run reads the source: SRCCOPY on the copy path, else the
// operation RopBlt takes (dwDDROP with DDBLT_DDROPS, else dwROP, with or without DDBLT_ROP). A
// ternary raster operation reads the source when its result changes with the source bit.
bool uses_source(const DDHAL_BLTDATA* d) {
    if (is_fill(d)) return false;
    const std::uint32_t rop = (d->dwFlags & DDBLT_ROP) && rop_of(d) == kRopSrcCopy ? kRopSrcCopy : RopBltOperation(d);
    return (((rop >> 2) ^ rop) & 0x33) != 0;
}

bool rect_inside(const RECTL& r, const DDRAWI_DDRAWSURFACE_LCL* s) {
    return r.left >= 0 && r.top >= 0 && r.right <= LONG(s->lpGbl->wWidth) && r.bottom <= LONG(s->lpGbl->wHeight);
}
bool rect_empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles and the source, before anything is written.
HRESULT check_request(const DDHAL_BLTDATA* d) {
    if (rect_empty(d->rDest) || !rect_inside(d->rDest, d->lpDDDestSurface)) return DDERR_INVALIDRECT;
    if (!uses_source(d)) return DD_OK;
    if (!d->lpDDSrcSurface || !d->lpDDSrcSurface->lpGbl) return DDERR_INVALIDPARAMS;
    if (rect_empty(d->rSrc) || !rect_inside(d->rSrc, d->lpDDSrcSurface)) return DDERR_INVALIDRECT;
    return DD_OK;
}

std::uint32_t pair(LONG low, LONG high) { return Cmd2DPair(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)); }

void write_fill(std::uint32_t offset, std::uint32_t descriptor, std::uint32_t color, std::uint32_t position,
                std::uint32_t size) {
    const std::uint32_t words[6] = {Cmd2DFill, offset, descriptor, color, position, size};
    for (std::uint32_t w : words) WriteCommandPort(w);
}

// Colour and depth fills, straight to the command port.
DWORD fill(DDHAL_BLTDATA* d, SharedDriverData* sd, const BltSurface& dst) {
    if ((d->dwFlags & DDBLT_COLORFILL) && HasCaps(dst.lcl, DDSCAPS_3DDEVICE))
        sdd::AppCompatFlags.set_bits(sd, appcompat::ColourFilled3DTarget);
    if (!EngineWritesDest(sd, dst.lcl)) {
        d->ddRVal = DD_OK;  // the runtime fills it
        return DDHAL_DRIVER_NOTHANDLED;
    }
    FlowControlWait(sd, 16);
    const RECTL& r = d->rDest;
    const std::uint32_t w = static_cast<std::uint32_t>(r.right - r.left);
    const std::uint32_t h = static_cast<std::uint32_t>(r.bottom - r.top);
    const std::uint32_t color = d->bltFX.dwFillColor;
    const std::uint32_t descriptor = Cmd2DDescriptor(dst.stride, dst.bpp, dst.tiled);
    // The linear bands cover whole lines of the surface from its first line: only a rectangle of
    // the mode's size at (0, 0) of a surface as wide as the mode is exactly those lines.
    const std::uint32_t mode_w = sdd::ModeWidth.get(sd);
    const bool full_screen = r.left == 0 && r.top == 0 && w == mode_w && h == sdd::ModeHeight.get(sd) &&
                             dst.lcl->lpGbl->wWidth == mode_w;
    if (dst.tiled && (sdd::HardwareFlags.get(sd) & hwflag::SplitTiledFills) && full_screen) {
        // Whole rows of tiles in the linear form (16 lines, 32 at 8 bits, where a tile row's
        // memory is 32 lines of the stride: a 16-line band would fill the left half of its tiles
        // instead of its top half), then the remaining lines tiled.
        const std::uint32_t stride_pixels = dst.bpp ? dst.stride * 8 / dst.bpp : 0;
        const std::uint32_t linear = (stride_pixels & 0xFFFF) + (dst.bpp << 16);
        const std::uint32_t rest_mask = dst.bpp <= 8 ? 0x1F : 0xF;
        const std::uint32_t bands = h & ~rest_mask & 0xFFFF;
        write_fill(dst.offset, linear, color, pair(r.left, r.top), Cmd2DPair(stride_pixels, bands));
        if (h & rest_mask)
            write_fill(dst.offset, descriptor, color, pair(r.left, r.top + LONG(bands)), Cmd2DPair(w, h & rest_mask));
    } else {
        write_fill(dst.offset, descriptor, color, pair(r.left, r.top), Cmd2DPair(w, h));
    }
    d->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

// A same-size copy through the command buffer, under the lock byte.
DWORD engine_copy(DDHAL_BLTDATA* d, SharedDriverData* sd, const BltSurface& src, const BltSurface& dst, bool backwards) {
    const bool keyed = (d->dwFlags & DDBLT_KEYSRCOVERRIDE) != 0;
    const RECTL& rs = d->rSrc;
    const RECTL& rd = d->rDest;
    std::uint32_t key = d->bltFX.ddckSrcColorkey.dwLowValue;
    if (keyed && src.bpp == 32) {
        // The key carries the surface's own top byte when its first pixel is the key colour.
        const std::uint32_t first = chip::mmio_read32(src.lcl->lpGbl->fpVidMem);
        if ((first & 0xFFFFFF) == key) key = first;
    }
    std::uint32_t command;
    if (keyed) command = backwards ? Cmd2DCopyKeyedBackwards : Cmd2DCopyKeyed;
    else command = backwards ? Cmd2DCopyBackwards : Cmd2DCopy;
    const std::uint32_t src_pos = backwards ? pair(rs.right - 1, rs.bottom - 1) : pair(rs.left, rs.top);
    const std::uint32_t dst_pos = backwards ? pair(rd.right - 1, rd.bottom - 1) : pair(rd.left, rd.top);
    const std::uint32_t size = pair(rd.right - rd.left, rd.bottom - rd.top);

    std::uint8_t* lock = cbs::LockByte.get(sdd::CmdBuf.get(sd));
    *lock = 0xFF;
    CmdBufReserve(sd, keyed ? 10 : 9);
    CmdBufWrite(sd, CmdWait(0x02));
    CmdBufWrite(sd, command);
    CmdBufWrite(sd, src.offset);
    CmdBufWrite(sd, Cmd2DDescriptor(src.stride, src.bpp, src.tiled));
    CmdBufWrite(sd, dst.offset);
    CmdBufWrite(sd, Cmd2DDescriptor(dst.stride, dst.bpp, dst.tiled));
    if (keyed) CmdBufWrite(sd, key);
    CmdBufWrite(sd, src_pos);
    CmdBufWrite(sd, dst_pos);
    CmdBufWrite(sd, size);
    *lock = 0;
    CmdBufKick(sd);
    d->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

bool same_kind(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    return ((a.dwFlags ^ b.dwFlags) & DDPF_RGB) == 0 || ((a.dwFlags ^ b.dwFlags) & DDPF_FOURCC) == 0;
}

bool whole(const RECTL& r, const DDRAWI_DDRAWSURFACE_LCL* s) {
    return r.left == 0 && r.top == 0 && r.right == LONG(s->lpGbl->wWidth) && r.bottom == LONG(s->lpGbl->wHeight);
}

// Whether a load carries a source copy into a texture exactly: the whole source onto the whole
// level, of its size and format, without a colour key, from a source whose memory holds rows (a
// surface in system memory; one in video memory only while surfaces are linear, and never a
// texture there, whose memory holds its stored form).
bool load_carries(const DDHAL_BLTDATA* d, SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* source,
                  const DDRAWI_DDRAWSURFACE_LCL* texture) {
    const bool video_memory = InLocalVideoMemory(source) || InNonLocalVideoMemory(source);
    const bool rows = !video_memory || (!HasCaps(source, DDSCAPS_TEXTURE) && sdd::SurfacesTiled.get(sd) != 1);
    return rows && !(d->dwFlags & DDBLT_KEYSRCOVERRIDE) && whole(d->rSrc, source) && whole(d->rDest, texture) &&
           SameFormat(SurfacePixelFormat(source, sd), SurfacePixelFormat(texture, sd)) && TextureLoadable(source, texture, sd);
}

// SRCCOPY: a texture load, a copy on the engine, a stretch, or a raster-operation blit.
DWORD copy(DDHAL_BLTDATA* d, SharedDriverData* sd, const BltSurface& dst) {
    DDRAWI_DDRAWSURFACE_LCL* source = d->lpDDSrcSurface;
    if (HasCaps(dst.lcl, DDSCAPS_TEXTURE)) {
        const SurfaceNode* node = SurfaceNodeOf(dst.lcl);
        const bool loaded = node && (node->texture_state & texstate::LoadedFromSurface);
        d->ddRVal = DD_OK;
        if ((sdd::AppCompatFlags2.get(sd) & kAppCompat2LoadOnce) && loaded) return DDHAL_DRIVER_HANDLED;
        // Every other copy into a texture is the runtime's, through Lock and Unlock.
        if (!load_carries(d, sd, source, dst.lcl)) return DDHAL_DRIVER_NOTHANDLED;
        if (!LoadTextureFromSurface(source, dst.lcl, sd)) d->ddRVal = DDERR_OUTOFMEMORY;
        return DDHAL_DRIVER_HANDLED;
    }
    if (!InLocalVideoMemory(source) || !InLocalVideoMemory(dst.lcl)) return RopBlt(d);
    if (!EngineReadsSource(sd, source, dst.lcl)) {
        d->ddRVal = DD_OK;  // the runtime reads the texture through Lock
        return DDHAL_DRIVER_NOTHANDLED;
    }
    const BltSurface src = DescribeSource(sd, source, dst.lcl);
    const RECTL& rs = d->rSrc;
    const RECTL& rd = d->rDest;
    const bool backwards = source->lpGbl == dst.lcl->lpGbl &&
                           (rd.top > rs.top || (rd.top == rs.top && rd.left > rs.left));
    const bool same_size = rs.right - rs.left == rd.right - rd.left && rs.bottom - rs.top == rd.bottom - rd.top;
    if (same_size && same_kind(src.pf, dst.pf)) return engine_copy(d, sd, src, dst, backwards);
    d->ddRVal = StretchBlt(d, sd, src, dst);
    return DDHAL_DRIVER_HANDLED;
}

DWORD blt(DDHAL_BLTDATA* d, SharedDriverData* sd) {
    CmdBufKick(sd);
    const BltSurface dst = DescribeDest(sd, d->lpDDDestSurface);
    FramePacingFrameStart();
    if ((sdd::AppCompatFlags.get(sd) & appcompat::BltWaitsIdleOnVisible3D) && HasCaps(dst.lcl, kVisiblePrimary3D) &&
        (sdd::DriverOptions.get(sd) & opt::Vsync))
        WaitForEngineIdle();
    if (is_fill(d)) return fill(d, sd, dst);
    if (!HasCaps(dst.lcl, DDSCAPS_TEXTURE) && HasCaps(dst.lcl, DDSCAPS_3DDEVICE) && sdd::AntiAliasActive.get(sd) != 0 &&
        (sdd::AppCompatFlags.get(sd) & appcompat::AntiAliasFlipped))
        sdd::AppCompatFlags.set_bits(sd, appcompat::AntiAliasTargetTouched);
    if ((d->dwFlags & DDBLT_ROP) && rop_of(d) == kRopSrcCopy) return copy(d, sd, dst);
    return RopBlt(d);
}

// The line of a tiled surface as the engine steps it: rounded up to 128 bytes above 8 bits per
// pixel, to 64 bytes (one 8-bit tile of 64 pixels) at 8 bits or fewer.
std::uint32_t tiled_engine_stride(std::uint32_t bytes, std::uint32_t bpp) {
    return bpp > 8 ? (bytes + 127) & 0xFF80 : (bytes + 63) & 0xFFC0;
}

}  // namespace

bool TiledForEngine(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* dest) {
    return sdd::SurfacesTiled.get(sd) == 1 && !HasCaps(dest, DDSCAPS_OVERLAY);
}

namespace {

// The texture level's memory holds it tiled at its format's own depth, as the engine sees a
// surface in a blit to `dest`: a level of a tiled size whose memory holds its stored form (not
// rows a lock left there).
bool engine_sees_texture(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* texture, const DDRAWI_DDRAWSURFACE_LCL* dest) {
    if (!InLocalVideoMemory(texture) || !HoldsStoredForm(texture, sd) || !TiledForEngine(sd, dest)) return false;
    const StoredTexels texels = StoredTexelsOf(texture, sd);
    LevelLayout level;
    return texels.bits == SurfacePixelFormat(texture, sd).dwRGBBitCount &&
           TextureLevelLayout(texture->lpGbl->wWidth, texture->lpGbl->wHeight, texels, &level) && level.form == LevelForm::Tiled;
}

}  // namespace

bool EngineWritesDest(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* dest) {
    if (!HasCaps(dest, DDSCAPS_TEXTURE)) return InLocalVideoMemory(dest);
    return engine_sees_texture(sd, dest, dest);
}

bool EngineReadsSource(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* source, const DDRAWI_DDRAWSURFACE_LCL* dest) {
    return !HasCaps(source, DDSCAPS_TEXTURE) || engine_sees_texture(sd, source, dest);
}

BltSurface DescribeDest(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* dest) {
    BltSurface s{dest, SurfacePixelFormat(dest, sd), 0, 0, SurfaceOffset(dest, sd), TiledForEngine(sd, dest)};
    s.bpp = s.pf.dwRGBBitCount;
    const std::uint32_t bytes = dest->lpGbl->wWidth * s.bpp / 8;
    if (s.tiled) s.stride = tiled_engine_stride(bytes, s.bpp);
    else s.stride = static_cast<std::uint32_t>(dest->lpGbl->lPitch) & 0xFFFF;
    return s;
}

BltSurface DescribeSource(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* source, const DDRAWI_DDRAWSURFACE_LCL* dest) {
    BltSurface s{source, SurfacePixelFormat(source, sd), 0, 0, SurfaceOffset(source, sd), false};
    s.bpp = s.pf.dwRGBBitCount;
    s.tiled = TiledForEngine(sd, dest);
    const std::uint32_t bytes = source->lpGbl->wWidth * s.bpp / 8;
    s.stride = s.tiled ? tiled_engine_stride(bytes, s.bpp) : static_cast<std::uint32_t>(source->lpGbl->lPitch) & 0xFFFF;
    return s;
}

DWORD WINAPI Blt(DDHAL_BLTDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    CmdBufState* cb = sd ? sdd::CmdBuf.get(sd) : nullptr;
    if (!cb || !data->lpDDDestSurface || !data->lpDDDestSurface->lpGbl) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    if (cbs::AccessFlags.get(cb) & kEngineUnavailable) {
        data->ddRVal = DDERR_WASSTILLDRAWING;
        return DDHAL_DRIVER_HANDLED;
    }
    const HRESULT checked = check_request(data);
    if (checked != DD_OK) {
        data->ddRVal = checked;
        return DDHAL_DRIVER_HANDLED;
    }
    // The busy bit shared with the OpenGL driver guards the engine for the whole blit.
    IcdShareRecord* icd = nullptr;
    if (sdd::DriverOptions.get(sd) & opt::ICD)
        icd = reinterpret_cast<IcdShareRecord*>(static_cast<std::uintptr_t>(sdd::IcdShare.get(sd)));
    if (icd && (__atomic_fetch_or(&icd->busy, 1u, __ATOMIC_SEQ_CST) & 1u)) {
        data->ddRVal = DDERR_WASSTILLDRAWING;
        return DDHAL_DRIVER_HANDLED;
    }
    const DWORD result = blt(data, sd);
    if (icd) __atomic_fetch_and(&icd->busy, ~1u, __ATOMIC_SEQ_CST);
    if (result == DDHAL_DRIVER_HANDLED)
        if (LevelRecord* r = LevelRecordOf(data->lpDDDestSurface)) LevelEngineWrote(r);
    return result;
}

DWORD WINAPI GetBltStatus(DDHAL_GETBLTSTATUSDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (data->dwFlags == DDGBS_CANBLT && sd) {
        const std::uint32_t address = data->lpDDSurface && data->lpDDSurface->lpGbl ? data->lpDDSurface->lpGbl->fpVidMem : 0;
        data->ddRVal = IsFlipPending(address, sd);
    } else {
        data->ddRVal = DD_OK;
    }
    return DDHAL_DRIVER_HANDLED;
}
