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

// Channel values of small fields come from tables: for a field of at most kMaxTabledField, the
// value of every field, f / max, built when a call first meets that maximum and kept (one table
// for each of red, green, blue and alpha).
constexpr DWORD kMaxTabledField = 1023;
struct FieldTable {
    DWORD max = 0;
    double value[kMaxTabledField + 1];
};
FieldTable gFieldTables[4];

const double kZeroField[1] = {0.0};

const double* FieldTableFor(int slot, DWORD max) {
    if (max == 0) return kZeroField;  // a zero mask: every value 0
    if (max > kMaxTabledField) return nullptr;
    FieldTable& table = gFieldTables[slot];
    if (table.max != max) {
        for (DWORD f = 0; f <= max; ++f) table.value[f] = static_cast<double>(f) / static_cast<double>(max);
        table.max = max;
    }
    return table.value;
}

// A colour mask and its shift. A zero mask gives channel value 0.
struct Channel {
    DWORD mask = 0;
    int shift = 0;
    const double* table = nullptr;
    Channel() = default;
    Channel(DWORD m, int slot) : mask(m), shift(LowestSetBit(m)), table(FieldTableFor(slot, m >> LowestSetBit(m))) {}
    double value(DWORD v) const {
        DWORD field = (v & mask) >> shift;
        if (table != nullptr) return table[field];
        return static_cast<double>(field) / static_cast<double>(mask >> shift);
    }
};

// A palettised source's entries as the encoder sees them: red, green and blue values, and whether
// the entry's colour lies in the colour-key range. Filled by each call that has a palette.
struct PaletteColour {
    double rgb[3];
    bool keyed;
};
PaletteColour gPaletteColours[256];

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

// The texels of one block as read from the source: rows x cols inside the image, each texel's
// 32-bit value (a palettised texel: its index) at 4 r + c.
struct BlockTexels {
    int rows, cols;
    DWORD value[16];
};

// The little-endian value of a texel's first valueBytes bytes (0..4).
DWORD TexelValue(int valueBytes, const BYTE* texel) {
    std::uint32_t v32;
    std::uint16_t v16;
    switch (valueBytes) {
        case 4: std::memcpy(&v32, texel, 4); return v32;
        case 3: return texel[0] | (texel[1] << 8) | (texel[2] << 16);
        case 2: std::memcpy(&v16, texel, 2); return v16;
        case 1: return texel[0];
        default: return 0;
    }
}

void ReadBlock(const EncodeSetup& s, DWORD y, DWORD x, BlockTexels* b) {
    const BYTE* row = s.base + static_cast<std::intptr_t>(static_cast<std::int64_t>(y) * s.pitch +
                                                          static_cast<std::int64_t>(x) * s.bytesPerTexel);
    const std::intptr_t step = static_cast<std::intptr_t>(s.bytesPerTexel);
    if (s.palette == nullptr && step == 4 && b->cols == 4) {
        // Whole rows of 32-bit texels: each row's four values as they lie (little-endian).
        for (int r = 0; r < b->rows; ++r, row += static_cast<std::intptr_t>(s.pitch))
            std::memcpy(&b->value[4 * r], row, 16);
        return;
    }
    for (int r = 0; r < b->rows; ++r, row += static_cast<std::intptr_t>(s.pitch)) {
        const BYTE* texel = row;
        for (int c = 0; c < b->cols; ++c, texel += step)
            b->value[4 * r + c] = s.palette != nullptr ? texel[0] : TexelValue(s.valueBytes, texel);
    }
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

void WriteExplicitAlpha(const EncodeSetup& s, const BlockTexels& b, BYTE* out) {
    DxtExplicitAlphaBlock block;
    for (int r = 0; r < 4; ++r) {
        std::uint16_t word = 0;
        if (r < b.rows) {
            for (int c = 0; c < 4; ++c) {
                int nibble = 0;
                if (c < b.cols) {
                    double alpha = AlphaValue(s, b.value[4 * r + c]);
                    nibble = FloorClamped(alpha * 15 + 0.5, 0, 15);
                }
                word = static_cast<std::uint16_t>((word >> 4) | (nibble << 12));
            }
        }
        block.row[r] = word;
    }
    std::memcpy(out, &block, sizeof block);
}

void WriteInterpolatedAlpha(const EncodeSetup& s, const BlockTexels& b, BYTE* out) {
    AlphaBlock ab;
    int map[16];
    ab.n = 0;
    for (int t = 0; t < 16; ++t) {
        int r = t / 4, c = t % 4;
        if (r < b.rows && c < b.cols) {
            ab.alpha[ab.n] = InterpolatedAlphaValue(s, b.value[t]);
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

void WriteAlphaHalf(const EncodeSetup& s, const BlockTexels& b, BYTE* out) {
    if (s.alphaHalf == AlphaHalf::Explicit)
        WriteExplicitAlpha(s, b, out);
    else if (s.alphaHalf == AlphaHalf::Interpolated && s.build == CodecBuild::Glovan)
        WriteInterpolatedAlpha(s, b, out);
    else
        WriteOpaqueAlphaHalf(out);
}

// Whether an inside texel is coloured (not transparent) under the transparency mode; fills rgb.
bool ColouredTexel(const EncodeSetup& s, DWORD v, double* rgb) {
    if (s.palette != nullptr) {
        const PaletteColour& e = gPaletteColours[v];
        if (s.transparency == kTransparencyColorKey && e.keyed) return false;
        rgb[0] = e.rgb[0];
        rgb[1] = e.rgb[1];
        rgb[2] = e.rgb[2];
        return true;
    }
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

void WriteColorBlock(const EncodeSetup& s, const BlockTexels& b, BYTE* out) {
    ColorBlock cb;
    int map[16];
    for (int c = 0; c < 3; ++c) cb.weights[c] = s.weights[c];
    cb.n = 0;
    if (b.rows == 4 && b.cols == 4 && s.palette == nullptr && s.transparency == kTransparencyOpaque &&
        s.red.table != nullptr && s.green.table != nullptr && s.blue.table != nullptr) {
        // A whole opaque block of direct colour: every texel coloured, in order.
        for (int t = 0; t < 16; ++t) {
            DWORD v = b.value[t];
            cb.rgb[t][0] = s.red.table[(v & s.red.mask) >> s.red.shift];
            cb.rgb[t][1] = s.green.table[(v & s.green.mask) >> s.green.shift];
            cb.rgb[t][2] = s.blue.table[(v & s.blue.mask) >> s.blue.shift];
            map[t] = t;
        }
        cb.n = 16;
    } else {
        for (int t = 0; t < 16; ++t) {
            int r = t / 4, c = t % 4;
            map[t] = -1;
            if (r < b.rows && c < b.cols && ColouredTexel(s, b.value[t], cb.rgb[cb.n])) map[t] = cb.n++;
        }
    }
    cb.outLevel = 3;
    for (auto& end : cb.endpoints) end[0] = end[1] = end[2] = 0;
    if (cb.n > 0) {
        cb.inLevel = cb.n == b.rows * b.cols ? 4 : 3;
        QuantizeColorBlock(&cb);
    }
    DxtColorBlock block = PackColorBlock(cb.outLevel, cb.endpoints, cb.n, cb.index, map);
    std::memcpy(out, &block, sizeof block);
}

// Fills the palette's entries for this call.
void SetPaletteColours(const EncodeSetup& s) {
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = s.palette[i];
        DWORD key = e.peRed | (e.peGreen << 8) | (e.peBlue << 16);
        PaletteColour& pc = gPaletteColours[i];
        pc.keyed = key >= s.keyLow && key <= s.keyHigh;
        const BYTE bytes[3] = {e.peRed, e.peGreen, e.peBlue};
        for (int c = 0; c < 3; ++c)
            pc.rgb[c] = s.build == CodecBuild::Pallix ? bytes[c] / 255.0 : bytes[c] * kNearestInv255;
    }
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
        s.red = Channel(pf.dwRBitMask, 0);
        s.green = Channel(pf.dwGBitMask, 1);
        s.blue = Channel(pf.dwBBitMask, 2);
        if (s.transparency == kTransparencyAlphaCompare || s.alphaHalf != AlphaHalf::None) {
            s.alpha = Channel(pf.dwRGBAlphaBitMask, 3);
        }
        if (s.transparency == kTransparencyAlphaCompare) {
            DWORD field = s.alpha.mask >> s.alpha.shift;
            s.threshold = ((field * static_cast<DWORD>(gAlphaCompareReference)) / 255u) << s.alpha.shift;
        }
    } else {
        SetPaletteColours(s);
    }

    BYTE* dst = static_cast<BYTE*>(out);
    DWORD blockBytes = BlockBytesOf(type);
    bool alphaFirst = build == CodecBuild::Glovan;
    BlockGrid grid = BlockGridOf(source->dwWidth, source->dwHeight);
    // A block's bytes are a function of its texels and of this call's setup alone: a block whose
    // texels equal the last block's, bit for bit, takes the last block's bytes.
    BlockTexels b{}, last{};
    const BYTE* lastOut = nullptr;
    for (DWORD by = 0; by < grid.down; ++by) {
        DWORD y = 4 * by;
        b.rows = BlockSpan(source->dwHeight, by);
        for (DWORD bx = 0; bx < grid.across; ++bx) {
            DWORD x = 4 * bx;
            b.cols = BlockSpan(source->dwWidth, bx);
            ReadBlock(s, y, x, &b);
            if (lastOut != nullptr && b.rows == last.rows && b.cols == last.cols &&
                std::memcmp(b.value, last.value, sizeof b.value) == 0) {
                std::memcpy(dst, lastOut, blockBytes);
                dst += blockBytes;
                continue;
            }
            last = b;
            lastOut = dst;
            if (blockBytes == 16) {
                WriteAlphaHalf(s, b, dst + (alphaFirst ? 0 : 8));
                WriteColorBlock(s, b, dst + (alphaFirst ? 8 : 0));
            } else {
                WriteColorBlock(s, b, dst);
            }
            dst += blockBytes;
        }
    }
}
