// The image encoder: walks the source in 4x4 blocks, gathers each block's colours (and alpha),
// has the quantisers choose endpoints and indices, and packs the blocks.
#include <cstdint>
#include <cstring>

#include "codec/alpha_quantizer.h"
#include "codec/block_packing.h"
#include "codec/codec.h"
#include "codec/color_quantizer.h"
#include "codec/image_size.h"
#include "codec/numeric.h"

namespace {

// The alpha reference of transparency mode 2 (0..255); it keeps its value between calls.
int gAlphaCompareReference = 0;

constexpr double kNearestInv255 = 1.0 / 255.0;

// Index of the lowest set bit; 0 for a zero mask.
int LowestSetBit(DWORD mask) {
    if (mask == 0) return 0;
    int bit = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++bit;
    }
    return bit;
}

// A colour mask and its shift. A zero mask gives channel value 0.
struct Channel {
    DWORD mask;
    int shift;
    double value(DWORD v) const {
        if (mask == 0) return 0.0;
        return static_cast<double>((v & mask) >> shift) / static_cast<double>(mask >> shift);
    }
};

// Everything an encode call derives once from its arguments.
struct EncodeSetup {
    const BYTE* base;
    std::int64_t pitch;
    std::int64_t bytesPerTexel;
    int valueBytes;              // bytes of a texel that make its 32-bit value
    const PALETTEENTRY* palette;
    CodecBuild build;
    DWORD transparency;          // 0 opaque, 1 colour key, 2 alpha compare (anything else: opaque)
    Channel red, green, blue, alpha;
    DWORD keyLow, keyHigh;
    DWORD threshold;             // alpha-compare threshold at the alpha's position
    AlphaHalf alphaHalf;
    DWORD type;
    double weights[3];
};

DWORD TexelValue(const EncodeSetup& s, const BYTE* texel) {
    DWORD v = 0;
    std::memcpy(&v, texel, s.valueBytes);
    return v;
}

const BYTE* TexelAt(const EncodeSetup& s, DWORD y, DWORD x) {
    return s.base + static_cast<std::intptr_t>(static_cast<std::int64_t>(y) * s.pitch +
                                               static_cast<std::int64_t>(x) * s.bytesPerTexel);
}

// Alpha 0..1 of a direct-colour texel. A source without alpha bits is opaque.
double AlphaValue(const EncodeSetup& s, DWORD v) {
    if (s.palette != nullptr || s.alpha.mask == 0) return 1.0;
    return s.alpha.value(v);
}

float InterpolatedAlphaValue(const EncodeSetup& s, DWORD v) {
    if (s.palette != nullptr || s.alpha.mask == 0 || (v & s.alpha.mask) == s.alpha.mask) return 1.0f;
    return static_cast<float>(s.alpha.value(v));
}

// The alpha half a build cannot encode: an interpolated block holding full alpha everywhere.
void WriteOpaqueAlphaHalf(BYTE* out) {
    DxtInterpolatedAlphaBlock block = {255, 255, {0, 0, 0, 0, 0, 0}};
    std::memcpy(out, &block, sizeof block);
}

void WriteExplicitAlpha(const EncodeSetup& s, DWORD y, DWORD x, int rows, int cols, BYTE* out) {
    DxtExplicitAlphaBlock block;
    for (int r = 0; r < 4; ++r) {
        std::uint16_t word = 0;
        if (r < rows) {
            for (int c = 0; c < 4; ++c) {
                int nibble = 0;
                if (c < cols) {
                    double alpha = AlphaValue(s, TexelValue(s, TexelAt(s, y + r, x + c)));
                    nibble = FloorClamped(alpha * 15 + 0.5, 0, 15);
                }
                word = static_cast<std::uint16_t>((word >> 4) | (nibble << 12));
            }
        }
        block.row[r] = word;
    }
    std::memcpy(out, &block, sizeof block);
}

void WriteInterpolatedAlpha(const EncodeSetup& s, DWORD y, DWORD x, int rows, int cols, BYTE* out) {
    AlphaBlock ab;
    int map[16];
    ab.n = 0;
    for (int t = 0; t < 16; ++t) {
        int r = t / 4, c = t % 4;
        if (r < rows && c < cols) {
            ab.alpha[ab.n] = InterpolatedAlphaValue(s, TexelValue(s, TexelAt(s, y + r, x + c)));
            map[t] = ab.n++;
        } else {
            map[t] = -1;
        }
    }
    ab.keepZero = (s.type & kKeepAlphaZero) != 0;
    ab.keepOne = (s.type & kKeepAlphaOne) != 0;
    ab.levels = 6;
    ab.alpha0 = ab.alpha1 = 0;
    if (ab.n > 0) QuantizeAlphaBlock(&ab);
    DxtInterpolatedAlphaBlock block = PackInterpolatedAlphaBlock(ab.levels, ab.alpha0, ab.alpha1, ab.n, ab.code, map);
    std::memcpy(out, &block, sizeof block);
}

void WriteAlphaHalf(const EncodeSetup& s, DWORD y, DWORD x, int rows, int cols, BYTE* out) {
    if (s.alphaHalf == AlphaHalf::Explicit)
        WriteExplicitAlpha(s, y, x, rows, cols, out);
    else if (s.alphaHalf == AlphaHalf::Interpolated && s.build == CodecBuild::Glovan)
        WriteInterpolatedAlpha(s, y, x, rows, cols, out);
    else
        WriteOpaqueAlphaHalf(out);
}

// Whether an inside texel is coloured (not transparent) under the transparency mode; fills rgb.
bool ColouredTexel(const EncodeSetup& s, const BYTE* texel, double* rgb) {
    if (s.palette != nullptr) {
        const PALETTEENTRY& e = s.palette[texel[0]];
        if (s.transparency == kTransparencyColorKey) {
            DWORD key = e.peRed | (e.peGreen << 8) | (e.peBlue << 16);
            if (key >= s.keyLow && key <= s.keyHigh) return false;
        }
        const BYTE bytes[3] = {e.peRed, e.peGreen, e.peBlue};
        for (int c = 0; c < 3; ++c)
            rgb[c] = s.build == CodecBuild::Pallix ? bytes[c] / 255.0 : bytes[c] * kNearestInv255;
        return true;
    }
    DWORD v = TexelValue(s, texel);
    if (s.transparency == kTransparencyColorKey) {
        DWORD colour = v & (s.red.mask | s.green.mask | s.blue.mask);
        if (colour >= s.keyLow && colour <= s.keyHigh) return false;
    } else if (s.transparency == kTransparencyAlphaCompare) {
        if (!((v & s.alpha.mask) > s.threshold)) return false;
    }
    rgb[0] = s.red.value(v);
    rgb[1] = s.green.value(v);
    rgb[2] = s.blue.value(v);
    return true;
}

void WriteColorBlock(const EncodeSetup& s, DWORD y, DWORD x, int rows, int cols, BYTE* out) {
    ColorBlock cb;
    int map[16];
    for (int c = 0; c < 3; ++c) cb.weights[c] = s.weights[c];
    cb.n = 0;
    for (int t = 0; t < 16; ++t) {
        int r = t / 4, c = t % 4;
        map[t] = -1;
        if (r < rows && c < cols && ColouredTexel(s, TexelAt(s, y + r, x + c), cb.rgb[cb.n])) map[t] = cb.n++;
    }
    cb.outLevel = 3;
    for (auto& end : cb.endpoints) end[0] = end[1] = end[2] = 0;
    if (cb.n > 0) {
        cb.inLevel = cb.n == rows * cols ? 4 : 3;
        QuantizeColorBlock(&cb);
    }
    DxtColorBlock block = PackColorBlock(cb.outLevel, cb.endpoints, cb.n, cb.index, map);
    std::memcpy(out, &block, sizeof block);
}

}  // namespace

void SetAlphaReference(int ref) { gAlphaCompareReference = ref; }

DWORD GetEncodedSize(const DDSURFACEDESC* desc, EncodeType type) {
    DWORD size = 0;
    return EncodedSizeFits(desc->dwWidth, desc->dwHeight, BlockBytesOf(type), &size) ? size : 0;
}

void EncodeImage(const DDSURFACEDESC* source, const PALETTEENTRY* palette, DDSURFACEDESC* output,
                 void* out, EncodeType type, float redWeight, float greenWeight, float blueWeight,
                 CodecBuild build) {
    // An image whose encoded size does not fit in 32 bits is refused: nothing written.
    DWORD size = 0;
    if (!EncodedSizeFits(source->dwWidth, source->dwHeight, BlockBytesOf(type), &size)) return;

    output->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    output->dwHeight = source->dwHeight;
    output->dwWidth = source->dwWidth;
    output->lpSurface = out;
    output->ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    output->ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    output->ddpfPixelFormat.dwFourCC = kEncodedFourCC;
    output->ddpfPixelFormat.dwRGBBitCount = type;
    if (size == 0) return;  // a zero side: no blocks

    const DDPIXELFORMAT& pf = source->ddpfPixelFormat;
    EncodeSetup s{};
    s.base = static_cast<const BYTE*>(source->lpSurface);
    s.pitch = source->lPitch;
    s.bytesPerTexel = (static_cast<std::int64_t>(pf.dwRGBBitCount) + 7) / 8;
    s.valueBytes = s.bytesPerTexel < 4 ? static_cast<int>(s.bytesPerTexel) : 4;
    s.palette = palette;
    s.build = build;
    s.transparency = type & kTransparencyModeMask;
    if (s.transparency > kTransparencyAlphaCompare) s.transparency = kTransparencyOpaque;
    if (palette != nullptr && s.transparency == kTransparencyAlphaCompare) s.transparency = kTransparencyOpaque;
    s.keyLow = source->ddckCKSrcBlt.dwLowValue;
    s.keyHigh = source->ddckCKSrcBlt.dwHighValue;
    s.alphaHalf = AlphaHalfOf(type);
    s.type = type;
    s.weights[0] = redWeight;
    s.weights[1] = greenWeight;
    s.weights[2] = blueWeight;
    if (palette == nullptr) {
        s.red = {pf.dwRBitMask, LowestSetBit(pf.dwRBitMask)};
        s.green = {pf.dwGBitMask, LowestSetBit(pf.dwGBitMask)};
        s.blue = {pf.dwBBitMask, LowestSetBit(pf.dwBBitMask)};
        if (s.transparency == kTransparencyAlphaCompare || s.alphaHalf != AlphaHalf::None) {
            s.alpha = {pf.dwRGBAlphaBitMask, LowestSetBit(pf.dwRGBAlphaBitMask)};
        }
        if (s.transparency == kTransparencyAlphaCompare) {
            DWORD field = s.alpha.mask >> s.alpha.shift;
            s.threshold = ((field * static_cast<DWORD>(gAlphaCompareReference)) / 255u) << s.alpha.shift;
        }
    }

    BYTE* dst = static_cast<BYTE*>(out);
    DWORD blockBytes = BlockBytesOf(type);
    bool alphaFirst = build == CodecBuild::Glovan;
    BlockGrid grid = BlockGridOf(source->dwWidth, source->dwHeight);
    for (DWORD by = 0; by < grid.down; ++by) {
        DWORD y = 4 * by;
        int rows = BlockSpan(source->dwHeight, by);
        for (DWORD bx = 0; bx < grid.across; ++bx) {
            DWORD x = 4 * bx;
            int cols = BlockSpan(source->dwWidth, bx);
            if (blockBytes == 16) {
                WriteAlphaHalf(s, y, x, rows, cols, dst + (alphaFirst ? 0 : 8));
                WriteColorBlock(s, y, x, rows, cols, dst + (alphaFirst ? 8 : 0));
            } else {
                WriteColorBlock(s, y, x, rows, cols, dst);
            }
            dst += blockBytes;
        }
    }
}
