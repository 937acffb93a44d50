// The image decoder: turns encoded blocks back into 32-bit A8R8G8B8 texels.
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "codec/codec.h"
#include "codec/image_size.h"

namespace {

// The four texel words a colour block can give, in index order, worked out in 16-bit lanes (blue,
// green, red, alpha of endpoint 0, then of endpoint 1). Each endpoint's fields are shifted to the
// top of their lanes and expanded by bit replication through one high multiply: x << 3 | x >> 2 is
// (33 x) >> 2 for 5 bits, x << 2 | x >> 4 is (65 x) >> 4 for 6 bits. A third of a sum up to 766 is
// its high product with 0xAAAB, shifted right by 1: exact for every such sum.
__m128i ColorEntries(unsigned c0, unsigned c1, CodecBuild build) {
    __m128i both = _mm_cvtsi32_si128(static_cast<int>(c0 | (c1 << 16)));
    both = _mm_unpacklo_epi16(both, both);
    both = _mm_unpacklo_epi32(both, both);  // c0 in lanes 0-3, c1 in lanes 4-7
    const __m128i fieldMask = _mm_setr_epi16(31, 63 << 5, static_cast<short>(0xF800), 0, 31, 63 << 5, static_cast<short>(0xF800), 0);
    const __m128i toTop = _mm_setr_epi16(2048, 32, 1, 0, 2048, 32, 1, 0);
    const __m128i expand = _mm_setr_epi16(264, 260, 264, 0, 264, 260, 264, 0);
    const __m128i opaque = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
    const __m128i x = _mm_or_si128(
        _mm_mulhi_epu16(_mm_mullo_epi16(_mm_and_si128(both, fieldMask), toTop), expand), opaque);
    const __m128i swapped = _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2));
    // Four colours: (2 x0 + x1 + 1) / 3 and (x0 + 2 x1 + 1) / 3.
    __m128i sum = _mm_add_epi16(_mm_add_epi16(x, x), _mm_add_epi16(swapped, _mm_set1_epi16(1)));
    __m128i thirds = _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<short>(0xAAAB))), 1);
    // Three colours: (x0 + x1) / 2, then the transparent entry: A 0, R 255, G 0, B 255 (Pallix's:
    // the word 0).
    __m128i mean = _mm_srli_epi16(_mm_add_epi16(x, swapped), 1);
    __m128i transparent = build == CodecBuild::Pallix ? _mm_setzero_si128() : _mm_setr_epi16(255, 0, 255, 0, 0, 0, 0, 0);
    __m128i halves = _mm_unpacklo_epi64(mean, transparent);
    __m128i four = _mm_set1_epi32(c0 > c1 ? -1 : 0);
    __m128i between = _mm_or_si128(_mm_and_si128(four, thirds), _mm_andnot_si128(four, halves));
    return _mm_packus_epi16(x, between);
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
    int a0 = half[0], a1 = half[1];
    DWORD table[8];
    int alpha[8] = {a0, a1};
    if (a0 > a1) {
        for (int j = 0; j < 6; ++j) alpha[2 + j] = ((6 - j) * a0 + (j + 1) * a1 + 3) / 7;
    } else {
        for (int j = 0; j < 4; ++j) alpha[2 + j] = ((4 - j) * a0 + (j + 1) * a1 + 2) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    for (int k = 0; k < 8; ++k) table[k] = alpha[k] == 0 ? 0u : (static_cast<DWORD>(alpha[k]) << 24) | 0xFFFFFFu;
    // Texel t's 3-bit code at bit 3t of the six code bytes.
    std::uint64_t codes;
    std::memcpy(&codes, half, 8);
    codes >>= 16;
    for (int t = 0; t < 16; ++t, codes >>= 3) word[t] = table[codes & 7];
}

// A whole block's four rows of texel words from its colour entries and index word (row r's
// indices in byte r, column c's in bits 2c and 2c + 1), with its alpha words when it has an alpha
// half (Glovan's build: the alpha byte replaces the entry's; Pallix's: the word masks the entry).
// Texels go two at a time, from a table of every pair of entries.
void WriteWholeBlock(__m128i entries, DWORD indices, const DWORD* alpha, CodecBuild build, BYTE* row,
                     std::size_t pitch) {
    // pair[4 k + j]: entry j, then entry k.
    alignas(16) std::uint64_t pair[16];
    const __m128i second[4] = {_mm_shuffle_epi32(entries, 0x00), _mm_shuffle_epi32(entries, 0x55),
                               _mm_shuffle_epi32(entries, 0xAA), _mm_shuffle_epi32(entries, 0xFF)};
    for (int k = 0; k < 4; ++k) {
        _mm_store_si128(reinterpret_cast<__m128i*>(pair + 4 * k), _mm_unpacklo_epi32(entries, second[k]));
        _mm_store_si128(reinterpret_cast<__m128i*>(pair + 4 * k + 2), _mm_unpackhi_epi32(entries, second[k]));
    }
    if (alpha == nullptr) {
        for (int r = 0; r < 4; ++r, row += pitch, indices >>= 8) {
            std::memcpy(row, &pair[indices & 15], 8);
            std::memcpy(row + 8, &pair[(indices >> 4) & 15], 8);
        }
        return;
    }
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int r = 0; r < 4; ++r, row += pitch, indices >>= 8) {
        __m128i texels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pair[indices & 15])),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pair[(indices >> 4) & 15])));
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + 4 * r));
        if (build == CodecBuild::Pallix)
            texels = _mm_and_si128(texels, a);
        else
            texels = _mm_or_si128(_mm_and_si128(a, alphaByte), _mm_andnot_si128(alphaByte, texels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), texels);
    }
}

// A run of whole blocks without alpha: each block's colour half at colourOffset, blockBytes apart.
void DecodeColorRun(const BYTE* src, DWORD blocks, DWORD blockBytes, DWORD colourOffset, CodecBuild build, BYTE* first,
                    std::size_t pitch) {
    for (DWORD b = 0; b < blocks; ++b, src += blockBytes, first += 16) {
        DxtColorBlock color;
        std::memcpy(&color, src + colourOffset, sizeof color);
        WriteWholeBlock(ColorEntries(color.color0, color.color1, build), color.indices, nullptr, build, first, pitch);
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
    const std::size_t pitch = static_cast<std::size_t>(width) * 4;
    BlockGrid grid = BlockGridOf(width, height);
    for (DWORD by = 0; by < grid.down; ++by) {
        DWORD y = 4 * by;
        int rows = BlockSpan(height, by);
        DWORD bx = 0;
        if (rows == 4 && !hasAlpha) {
            DWORD whole = width / 4;
            DecodeColorRun(src, whole, blockBytes, blockBytes == 16 && alphaFirst ? 8 : 0, build,
                           dst + static_cast<std::size_t>(y) * pitch, pitch);
            src += static_cast<std::size_t>(whole) * blockBytes;
            bx = whole;
        }
        for (; bx < grid.across; ++bx, src += blockBytes) {
            DWORD x = 4 * bx;
            int cols = BlockSpan(width, bx);
            const BYTE* colorHalf = src + (blockBytes == 16 && alphaFirst ? 8 : 0);
            const BYTE* alphaHalf = src + (alphaFirst ? 0 : 8);
            DxtColorBlock color;
            std::memcpy(&color, colorHalf, sizeof color);
            __m128i entries = ColorEntries(color.color0, color.color1, build);
            DWORD alpha[16];
            if (hasAlpha) AlphaWords(alphaHalf, kind, alpha);
            BYTE* first = dst + (static_cast<std::size_t>(y) * width + x) * 4;
            if (rows == 4 && cols == 4) {
                WriteWholeBlock(entries, color.indices, hasAlpha ? alpha : nullptr, build, first, pitch);
                continue;
            }
            alignas(16) DWORD entry[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(entry), entries);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    int t = 4 * r + c;
                    DWORD texel = entry[(color.indices >> (2 * t)) & 3];
                    if (hasAlpha) {
                        if (build == CodecBuild::Pallix) texel &= alpha[t];
                        else texel = (alpha[t] & 0xFF000000u) | (texel & 0x00FFFFFFu);
                    }
                    std::memcpy(first + r * pitch + c * 4, &texel, 4);
                }
            }
        }
    }
}
