// The image decoder: turns encoded blocks back into 32-bit A8R8G8B8 texels.
#include <cstdint>
#include <cstring>

#include "codec/codec.h"
#include "codec/image_size.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb Expand565(unsigned c) {
    int r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
    return {(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)};
}

DWORD Argb(int a, int r, int g, int b) {
    return (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) |
           static_cast<DWORD>(b);
}

// The four texel words a colour block can give, in index order.
void ColorEntries(const DxtColorBlock& block, CodecBuild build, DWORD entry[4]) {
    Rgb x0 = Expand565(block.color0), x1 = Expand565(block.color1);
    entry[0] = Argb(255, x0.r, x0.g, x0.b);
    entry[1] = Argb(255, x1.r, x1.g, x1.b);
    if (block.color0 > block.color1) {
        entry[2] = Argb(255, (2 * x0.r + x1.r + 1) / 3, (2 * x0.g + x1.g + 1) / 3, (2 * x0.b + x1.b + 1) / 3);
        entry[3] = Argb(255, (x0.r + 2 * x1.r + 1) / 3, (x0.g + 2 * x1.g + 1) / 3, (x0.b + 2 * x1.b + 1) / 3);
    } else {
        entry[2] = Argb(255, (x0.r + x1.r) / 2, (x0.g + x1.g) / 2, (x0.b + x1.b) / 2);
        entry[3] = build == CodecBuild::Pallix ? 0u : Argb(0, 255, 0, 255);
    }
}

// The alpha word of each texel of an alpha half: alpha << 24 | 0xFFFFFF (an interpolated alpha
// of 0 gives the word 0).
void AlphaWords(const BYTE* half, AlphaHalf kind, DWORD word[16]) {
    if (kind == AlphaHalf::Explicit) {
        DxtExplicitAlphaBlock block;
        std::memcpy(&block, half, sizeof block);
        for (int t = 0; t < 16; ++t) {
            int alpha = 17 * ((block.row[t / 4] >> (4 * (t % 4))) & 15);
            word[t] = (static_cast<DWORD>(alpha) << 24) | 0xFFFFFFu;
        }
        return;
    }
    DxtInterpolatedAlphaBlock block;
    std::memcpy(&block, half, sizeof block);
    int a0 = block.alpha0, a1 = block.alpha1;
    int table[8] = {a0, a1};
    if (a0 > a1) {
        for (int j = 0; j < 6; ++j) table[2 + j] = ((6 - j) * a0 + (j + 1) * a1 + 3) / 7;
    } else {
        for (int j = 0; j < 4; ++j) table[2 + j] = ((4 - j) * a0 + (j + 1) * a1 + 2) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    for (int t = 0; t < 16; ++t) {
        int alpha = table[InterpolatedAlphaCode(block, t)];
        word[t] = alpha == 0 ? 0u : (static_cast<DWORD>(alpha) << 24) | 0xFFFFFFu;
    }
}

}  // namespace

void SetArgb32PixelFormat(DDPIXELFORMAT* pf) {
    pf->dwSize = sizeof(DDPIXELFORMAT);
    pf->dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    pf->dwRGBBitCount = 32;
    pf->dwRBitMask = 0xFF0000;
    pf->dwGBitMask = 0xFF00;
    pf->dwBBitMask = 0xFF;
    pf->dwRGBAlphaBitMask = 0xFF000000;
}

DWORD GetDecodedSize(const DDSURFACEDESC* desc) {
    DWORD size = 0;
    return DecodedSizeFits(desc->dwWidth, desc->dwHeight, &size) ? size : 0;
}

void DecodeImage(const DDSURFACEDESC* encoded, DDSURFACEDESC* output, void* out, CodecBuild build) {
    EncodeType type = encoded->ddpfPixelFormat.dwRGBBitCount;
    DWORD width = encoded->dwWidth, height = encoded->dwHeight;
    // An image whose decoded or encoded size does not fit in 32 bits is refused: nothing written.
    DWORD decodedSize = 0, encodedSize = 0;
    if (!DecodedSizeFits(width, height, &decodedSize) ||
        !EncodedSizeFits(width, height, BlockBytesOf(type), &encodedSize))
        return;
    output->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    output->dwHeight = height;
    output->dwWidth = width;
    output->lPitch = static_cast<LONG>(width * 4);
    output->lpSurface = out;
    SetArgb32PixelFormat(&output->ddpfPixelFormat);
    if (decodedSize == 0) return;  // a zero side: no texels

    AlphaHalf kind = AlphaHalfOf(type);
    DWORD blockBytes = BlockBytesOf(type);
    bool hasAlpha = kind == AlphaHalf::Explicit || kind == AlphaHalf::Interpolated;
    bool alphaFirst = build == CodecBuild::Glovan;
    const BYTE* src = static_cast<const BYTE*>(encoded->lpSurface);
    BYTE* dst = static_cast<BYTE*>(out);
    BlockGrid grid = BlockGridOf(width, height);
    for (DWORD by = 0; by < grid.down; ++by) {
        DWORD y = 4 * by;
        int rows = BlockSpan(height, by);
        for (DWORD bx = 0; bx < grid.across; ++bx, src += blockBytes) {
            DWORD x = 4 * bx;
            int cols = BlockSpan(width, bx);
            const BYTE* colorHalf = src + (blockBytes == 16 && alphaFirst ? 8 : 0);
            const BYTE* alphaHalf = src + (alphaFirst ? 0 : 8);
            DxtColorBlock color;
            std::memcpy(&color, colorHalf, sizeof color);
            DWORD entry[4];
            ColorEntries(color, build, entry);
            DWORD alpha[16];
            if (hasAlpha) AlphaWords(alphaHalf, kind, alpha);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    int t = 4 * r + c;
                    DWORD texel = entry[(color.indices >> (2 * t)) & 3];
                    if (hasAlpha) {
                        if (build == CodecBuild::Pallix) texel &= alpha[t];
                        else texel = (alpha[t] & 0xFF000000u) | (texel & 0x00FFFFFFu);
                    }
                    std::memcpy(dst + (static_cast<std::size_t>(y + r) * width + x + c) * 4, &texel, 4);
                }
            }
        }
    }
}
