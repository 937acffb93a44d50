// Automatic compression: an RGB or RGBA image (or a palettised one) encoded with the codec into
// 8-byte blocks, its mipmaps reduced 2:1 and encoded after it, and the result saved to the disk
// cache.
#include <algorithm>
#include <cstdlib>

#include "codec/codec.h"
#include "opengl/context.h"
#include "opengl/log.h"
#include "opengl/texture_disk_cache.h"
#include "opengl/texture_images.h"
#include "opengl/texture_manager.h"

namespace {

// Per-channel weights passed to every EncodeImage call, for level 0 and for the mipmaps alike.
constexpr float kRedWeight = 0.3086f;
constexpr float kGreenWeight = 0.6094f;
constexpr float kBlueWeight = 0.0820f;
// Set as the codec's alpha reference before any alpha-compare encoding.
constexpr int kAlphaReference = 170;

// A 32-bit source as the codec reads it: bytes R, G, B, A in memory.
void DescribeRgba(DDSURFACEDESC* desc, const std::uint8_t* texels, int width, int height) {
    *desc = DDSURFACEDESC{};
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    desc->dwHeight = static_cast<DWORD>(height);
    desc->dwWidth = static_cast<DWORD>(width);
    // Four bytes per texel and a single level. The masks put red in the lowest byte, matching the
    // R, G, B, A byte order.
    desc->lPitch = width * 4;
    desc->dwMipMapCount = 1;
    desc->lpSurface = const_cast<std::uint8_t*>(texels);
    DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    pf.dwRGBBitCount = 32;
    pf.dwRBitMask = 0xFF;
    pf.dwGBitMask = 0xFF00;
    pf.dwBBitMask = 0xFF0000;
    pf.dwRGBAlphaBitMask = 0xFF000000u;
}

std::uint32_t ChannelAverage(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                             const std::uint8_t* d, int k) {
    // Four bytes sum to at most 1020, so there is no overflow, and the shift truncates. For
    // example, 10, 11, 12 and 13 give 46 >> 2 = 11.
    return static_cast<std::uint32_t>(a[k] + b[k] + c[k] + d[k]) >> 2;
}

}  // namespace

void HalveImageBox(const std::uint8_t* source, std::uint8_t* destination, int width, int height) {
    // Odd sizes round up. For example, 5x3 halves to 3x2.
    const int out_width = (width + 1) >> 1;
    const int out_height = (height + 1) >> 1;
    auto texel = [&](int x, int y) {
        // Coordinates are clamped, so the output column past an odd edge reuses the last input
        // texel.
        return source + (static_cast<std::size_t>(std::min(y, height - 1)) * width + std::min(x, width - 1)) * 4;
    };
    for (int y = 0; y < out_height; ++y) {
        for (int x = 0; x < out_width; ++x) {
            std::uint8_t* out = destination + (static_cast<std::size_t>(y) * out_width + x) * 4;
            const std::uint8_t* a = texel(2 * x, 2 * y);
            const std::uint8_t* b = texel(2 * x + 1, 2 * y);
            const std::uint8_t* c = texel(2 * x, 2 * y + 1);
            const std::uint8_t* d = texel(2 * x + 1, 2 * y + 1);
            for (int k = 0; k < 4; ++k) {
                // A 1x1 image is copied, a one-texel-wide or one-texel-tall image averages two
                // texels, and otherwise a 2x2 box is averaged.
                if (width == 1 && height == 1)
                    out[k] = a[k];
                else if (width == 1)
                    out[k] = static_cast<std::uint8_t>((a[k] + c[k]) >> 1);
                else if (height == 1)
                    out[k] = static_cast<std::uint8_t>((a[k] + b[k]) >> 1);
                else
                    out[k] = static_cast<std::uint8_t>(ChannelAverage(a, b, c, d, k));
            }
        }
    }
}

// `output` already holds the encoded level 0. Each smaller level is halved from the previous
// level's uncompressed RGBA in `scratch` and encoded after it. The answer is the byte count of
// every level, level 0 included.
std::uint32_t BuildCompressedMipmaps(const std::uint8_t* texels, std::uint8_t* output, int width, int height,
                                     int level_count, std::uint32_t encode_type) {
    auto* scratch = static_cast<std::uint8_t*>(SafeMalloc(static_cast<std::size_t>(width) * height * 4));
    const std::uint8_t* previous = texels;
    std::uint8_t* next = scratch;
    std::uint8_t* position = output;
    for (int level = 1; level < level_count; ++level) {
        HalveImageBox(previous, next, width, height);
        // Moving past the level just written, which is the previous size, places the new level
        // right after it.
        position += CompressedChainSize(width, height, 1);
        width = (width + 1) >> 1;
        height = (height + 1) >> 1;
        DDSURFACEDESC source;
        DescribeRgba(&source, next, width, height);
        DDSURFACEDESC encoded{};
        EncodeImage(&source, nullptr, &encoded, position, encode_type, kRedWeight, kGreenWeight, kBlueWeight);
        previous = next;
        // The halved levels are laid out one after another in scratch, so `previous` stays valid
        // for the next halving.
        next += static_cast<std::size_t>(width) * height * 4;
    }
    // Adds the size of the last level encoded, completing the total. For example, 8x8 with 4
    // levels gives the sizes of 8x8, 4x4, 2x2 and 1x1.
    position += CompressedChainSize(width, height, 1);
    std::free(scratch);
    return static_cast<std::uint32_t>(position - output);
}

std::uint32_t AutoCompressTexture(const std::uint8_t* texels, int width, int height, int* level_count,
                                  float bytes_per_texel, std::uint8_t** out, bool alpha_compare, bool palettised) {
    LogPrintf("Autocompressing %dx%d %d-level texture", width, height, *level_count);
    // Palettised images are encoded without mipmaps, since the halving works only on 32-bit
    // texels.
    if (palettised) *level_count = 1;

    DDSURFACEDESC source;
    DescribeRgba(&source, texels, width, height);
    // The pitch follows the source layout. For example, 8-bit indices at 1.0 bytes per texel give
    // a pitch equal to the width.
    source.lPitch = static_cast<LONG>(static_cast<float>(width) * bytes_per_texel);
    if (palettised) {
        source.ddpfPixelFormat = DDPIXELFORMAT{};
        source.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        source.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
        source.ddpfPixelFormat.dwRGBBitCount = 8;
    }

    *out = static_cast<std::uint8_t*>(SafeMalloc(CompressedChainSize(width, height, *level_count)));
    const std::uint32_t type = alpha_compare ? kTransparencyAlphaCompare : kTransparencyOpaque;
    if (alpha_compare) SetAlphaReference(kAlphaReference);
    DDSURFACEDESC encoded{};
    EncodeImage(&source, palettised ? g_palettes.shared : nullptr, &encoded, *out, type, kRedWeight, kGreenWeight,
                kBlueWeight);

    std::uint32_t size = CompressedChainSize(width, height, 1);
    if (*level_count > 1) {
        LogPrintf("Automipmapping in texture write");
        // The smaller levels keep the transparency of level 0.
        size = BuildCompressedMipmaps(texels, *out, width, height, *level_count, type);
    }
    // The file takes alpha_compare as its name flag and records the level count in the descriptor,
    // which ReadCachedTexture checks.
    if (g_options.zqtc_disk_cache && !palettised) {
        encoded.dwSize = sizeof(DDSURFACEDESC);
        encoded.dwMipMapCount = static_cast<DWORD>(*level_count);
        WriteCachedTexture(texels, width, height, alpha_compare, encoded, *out, size);
    }
    return size;
}
