// EngineStretchBlt: a stretched or format-converting copy in local video memory, drawn by the 3D
// engine as a textured rectangle from the source onto the destination.
#include "driver/ddraw/engine_stretch.h"

#include <iterator>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/frame_pacing.h"
#include "driver/ddraw/blt_internal.h"
#include "driver/ddraw/rop_blt.h"
#include "driver/ddraw/surface.h"

namespace {

// EngineStretchBlt passes this code whatever the blit's raster operation; it is the code
// kOperationCodes gives for 0xCC. step_of ORs a magnify bit into StretchBlock::control for each
// direction in which the source is smaller than the destination.
constexpr std::uint32_t kCopyCode = 0x47;
constexpr std::uint32_t kMagnifyH = 0x100000, kMagnifyV = 0x80000;

struct OperationCode {
    std::uint32_t rop, code;
};
constexpr OperationCode kOperationCodes[] = {{0x11, 0x4F}, {0x22, 0x4E}, {0x33, 0x44}, {0x44, 0x4D},
                                             {0x66, 0x45}, {0x77, 0x48}, {0x88, 0x4C}, {0x99, 0x46},
                                             {0xBB, 0x49}, {0xCC, 0x47}, {0xDD, 0x4A}, {0xEE, 0x4B}};

// Refused covers any FourCC other than YUY2 and any RGB layout other than 16-bit 5-6-5 or 32-bit
// 8-8-8. Other is a format with neither flag: BuildStretchPass rejects it as a source but accepts
// it as a destination, where format_bits gives it no bits.
enum class Kind { Yuy2, Rgb565, Rgb888, Other, Refused };

Kind kind_of(const DDPIXELFORMAT& pf) {
    if (pf.dwFlags & DDPF_FOURCC) return pf.dwFourCC == fourcc::YUY2 ? Kind::Yuy2 : Kind::Refused;
    if (!(pf.dwFlags & DDPF_RGB)) return Kind::Other;
    if (pf.dwRGBBitCount == 16 && pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x7E0 && pf.dwBBitMask == 0x1F)
        return Kind::Rgb565;
    if (pf.dwRGBBitCount == 32 && pf.dwRBitMask == 0xFF0000 && pf.dwGBitMask == 0xFF00 && pf.dwBBitMask == 0xFF)
        return Kind::Rgb888;
    return Kind::Refused;
}

std::uint32_t format_bits(Kind k, bool source) {
    switch (k) {
        case Kind::Yuy2: return source ? 0x2000000 : 0x800000;
        case Kind::Rgb565: return source ? 0x4000000 : 0x1000000;
        case Kind::Rgb888: return source ? 0x6000000 : 0x1800000;
        default: return 0;
    }
}

// Magnify: step = s x 65536 / d and the direction's magnify bit; else ceil(s x 4096 / d) with
// (d x 256 / s) AND 0x1FF in bits 16-24.
std::uint32_t step_of(std::uint32_t s, std::uint32_t d, std::uint32_t magnify_bit, std::uint32_t* control) {
    // Worked numbers: s 320 and d 640 magnify, giving a step of 320 x 65536 / 640 = 32768 with the
    // bit set. s 640 and d 320 give fine = 8192 and 320 x 256 / 640 = 128, so 0x802000. Equal
    // sizes do not magnify: 4096 and 256 give 0x1001000.
    if (s < d) {
        *control |= magnify_bit;
        return static_cast<std::uint32_t>(std::uint64_t(s) * 65536 / d);
    }
    const std::uint32_t fine = static_cast<std::uint32_t>((std::uint64_t(s) * 4096 + d - 1) / d);
    return fine | (((d * 256 / s) & 0x1FF) << 16);
}

// Byte offset of texel (x, y) of a tiled source, its tile counted from the stride.
std::uint32_t tiled_source_offset(std::uint32_t x, std::uint32_t y, std::uint32_t stride, std::uint32_t bits) {
    // A tile is 2048 bytes, made of two 1024-byte halves of eight rows each. Each band of 16 rows
    // starts stride / 128 tiles further on, and only bands 0 to 127 are counted. Example at 32
    // bits, stride 1024, texel (37, 20): band 8, tile 9, so 18432 + 128 + 64 + 4 = 18628.
    const std::uint32_t band = stride * ((y >> 4) & 0x7F) / 128;
    if (bits == 32) {
        const std::uint32_t t = band + ((x >> 5) & 0x3F);
        return t * 2048 + ((y / 8) % 2) * 1024 + ((x / 4) % 8) * 128 + (y % 8) * 16 + (x % 4) * 4;
    }
    const std::uint32_t t = band + ((x >> 6) & 0x1F);
    return t * 2048 + ((y / 8) % 2) * 1024 + ((x / 4) % 16) * 64 + (y % 8) * 8 + (x % 4) * 2;
}

std::uint32_t width_of(const RECTL& r) { return static_cast<std::uint32_t>(r.right - r.left); }
std::uint32_t height_of(const RECTL& r) { return static_cast<std::uint32_t>(r.bottom - r.top); }

}  // namespace

std::uint32_t StretchOperationCode(std::uint32_t rop) {
    for (const OperationCode& o : kOperationCodes)
        if (o.rop == rop) return o.code;
    return 0;
}

bool BuildStretchPass(DDHAL_BLTDATA* d, SharedDriverData* sd, const StretchPass& pass, std::uint32_t op, StretchBlock* out) {
    DDRAWI_DDRAWSURFACE_LCL* dst = d->lpDDDestSurface;
    DDRAWI_DDRAWSURFACE_LCL* src = d->lpDDSrcSurface;
    if (!src || !src->lpGbl) return false;
    const DDPIXELFORMAT spf = SurfacePixelFormat(src, sd), dpf = SurfacePixelFormat(dst, sd);
    const Kind sk = kind_of(spf), dk = kind_of(dpf);
    // The source must be YUY2, 5-6-5 or 8-8-8; the destination may also be Other.
    if (sk == Kind::Refused || sk == Kind::Other || dk == Kind::Refused) return false;
    const std::uint32_t sw = width_of(d->rSrc), sh = height_of(d->rSrc), dw = width_of(d->rDest), dh = height_of(d->rDest);
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0 || d->rSrc.right <= d->rSrc.left || d->rDest.right <= d->rDest.left) return false;

    // The source is read through tiles only when the destination is tiled and the pass does not
    // ask for a linear read.
    const bool tiled = TiledForEngine(sd, dst), source_tiled = tiled && !pass.linear_source;
    const std::uint32_t sbits = sk == Kind::Yuy2 ? 16 : spf.dwRGBBitCount;
    const std::uint32_t dbits = dk == Kind::Yuy2 ? 16 : dpf.dwRGBBitCount;
    // A tiled stride is the row's bytes rounded up to a multiple of 128 and kept to 16 bits, so
    // 100 texels at 32 bits go from 400 to 512 bytes. A linear stride is the low 16 bits of
    // lPitch.
    auto stride_of = [](const DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t bits, bool in_tiles) {
        return in_tiles ? ((s->lpGbl->wWidth * bits / 8 + 127) & 0xFF80) : static_cast<std::uint32_t>(s->lpGbl->lPitch) & 0xFFFF;
    };
    const std::uint32_t sstride = stride_of(src, sbits, source_tiled), dstride = stride_of(dst, dbits, tiled);

    const std::uint32_t sx = pass.source_left, sright = pass.source_right, pass_w = pass.dest_width;
    const std::uint32_t swidth = sright - sx, sy = static_cast<std::uint32_t>(d->rSrc.top);
    if (pass_w == 0 || sright <= sx) return false;

    StretchBlock& b = *out;
    b = StretchBlock{};
    b.dest_x = pass.dest_left;
    b.dest_y = static_cast<std::uint32_t>(d->rDest.top);
    b.dest_w = pass_w;
    b.dest_h = dh;
    b.op = op;
    b.keyed = (d->dwFlags & DDBLT_KEYSRCOVERRIDE) != 0;
    b.key = b.keyed ? d->bltFX.ddckSrcColorkey.dwLowValue : 0;
    b.dest_offset = SurfaceOffset(dst, sd);
    // Example: a linear 16-bit destination with a pitch of 1280 gives 640 pixels in the low half
    // and 16 + 4096 = 4112 in the high half.
    b.dest_stride_word = ((dbits ? dstride * 8 / dbits : 0) & 0xFFFF) + ((dbits + (tiled ? 256 : 4096)) << 16);
    b.source_bits = sbits;
    b.control = format_bits(sk, true) | format_bits(dk, false);
    b.hstep = step_of(sw, dw, kMagnifyH, &b.control);
    b.vstep = step_of(sh, dh, kMagnifyV, &b.control);
    const std::uint32_t soffset = SurfaceOffset(src, sd);
    b.layout = (sh - 1) << 16;
    if (!source_tiled) {
        // For a linear source the stride is rounded up to 8 bytes, and the first texel's address
        // is rounded down to 4 bytes, which leaves bits 0-1 at 0 (video memory). Example at offset
        // 0, row 2, column 3, 16 bits, stride 1280: 2560 + 6 = 2566, written as 2564.
        b.stride_word = (sstride + 7) & ~7u;
        b.address = (soffset + sy * sstride + sx * sbits / 8) & ~3u;
        b.layout |= swidth << 1;
    } else {
        b.address = (soffset + tiled_source_offset(sx, sy, sstride, sbits)) & ~3u;
        if (sk == Kind::Yuy2) b.stride_word = ((sstride + 7) * 2) & ~15u;
        else b.stride_word = 16 * sstride - (sbits == 16 ? 0x437 : 0x46F);
        // At 16 bits the width field keeps bits 2-11 of swidth - 1. Bit 1 of the first and last
        // columns goes into layout, and bit 0 of sx and a flag for sright == 1 go into the upper
        // half of control.
        if (sbits == 16) {
            b.layout |= ((swidth - 1) & 0xFFC) | ((sx & 2) << 13) | ((sright - 1) & 2);
            b.control |= (((sx & 1) << 2) | (sright == 1 ? 1 : 0)) << 16;
        } else {
            b.layout |= (((swidth - 1) << 1) & 0x1FFC) | ((~sright << 1) & 2) | ((sx & 1) << 14);
        }
    }
    return true;
}

bool BuildStretchBlock(DDHAL_BLTDATA* d, SharedDriverData* sd, std::uint32_t mode, std::uint32_t op, StretchBlock* out) {
    // Mode 1 the left halves, mode 2 the right halves; dw / 2 columns either way.
    const std::uint32_t sw = width_of(d->rSrc), dw = width_of(d->rDest);
    StretchPass pass{static_cast<std::uint32_t>(d->rSrc.left), static_cast<std::uint32_t>(d->rSrc.right),
                     static_cast<std::uint32_t>(d->rDest.left), dw, false};
    // Example with sw 300 and dw 200: mode 1 reads the left 150 source columns onto destination
    // columns 0-99, and mode 2 reads the right 150 onto columns 100-199. Any other mode leaves the
    // pass whole.
    if (mode == 1) {
        pass.source_right -= sw / 2;
        pass.dest_width = dw / 2;
    } else if (mode == 2) {
        pass.source_left += sw / 2;
        pass.dest_left += dw / 2;
        pass.dest_width = dw / 2;
    }
    return BuildStretchPass(d, sd, pass, op, out);
}

void WriteStretchBlock(const StretchBlock& b) {
    // Each CmdSetRegisters(reg, n) is followed by its n values. The size goes in as width-1 high
    // and height-1 low in the 0xD9 group, but as height-1 high and width-1 low in the 0x69 group.
    const std::uint32_t words[] = {
        CmdSetRegisters(0xD0, 1), (b.dest_x << 16) | b.dest_y,
        CmdSetRegisters(0xD9, 7), b.key, b.op << 16, 0x20001000, 0x4FFF3FFF, 0xD000A000, b.keyed ? 0xE100u : 0xE000u,
        ((b.dest_w - 1) << 16) + (b.dest_h - 1),
        CmdSetRegisters(0xE2, 2), b.dest_offset, b.dest_stride_word,
        CmdSetRegisters(0x63, 1), b.layout,
        CmdSetRegisters(0x66, 1), b.address,
        CmdSetRegisters(0x69, 7), 0, b.hstep, b.vstep, ((b.dest_h - 1) << 16) + (b.dest_w - 1), b.stride_word, 0, b.control,
        0x920100D3, 0x55DB1,
        0xB0000000,
    };
    // If a word is added to the block, kStretchBlockWords must change with it.
    static_assert(std::size(words) == kStretchBlockWords);
    for (std::uint32_t w : words) WriteCommandPort(w);
}

// Returns 1 when driver data is missing or no block can be built, and 0 once the block is written.
// The engine is waited idle first, since these words go straight to the port rather than through
// the command buffer.
std::uint32_t EngineStretchBlt(DDHAL_BLTDATA* data, std::uint32_t mode) {
    SharedDriverData* sd = GetDriverData(data->lpDD);
    StretchBlock b;
    if (!sd || !BuildStretchBlock(data, sd, mode, kCopyCode, &b)) return 1;
    WaitForEngineIdle();
    WriteStretchBlock(b);
    return 0;
}
