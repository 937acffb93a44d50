// Demonstration path "codec": encodes a test image with each encode type, decodes it again and
// reports sizes, the texel checksum and the per-channel error.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "codec/codec.h"
#include "tools/demo/demo.h"

namespace {

// Both sizes are multiples of 4, so the image splits into whole 4x4 blocks: 16 across and 12 down,
// 192 in all.
constexpr DWORD kWidth = 64, kHeight = 48;  // 16 x 12 blocks

// A test image: a colour ramp, a hard-edged checker and soft alpha with fully clear and fully
// opaque areas.
std::vector<std::uint32_t> MakeTestImage() {
    std::vector<std::uint32_t> texels(kWidth * kHeight);
    for (DWORD y = 0; y < kHeight; ++y) {
        for (DWORD x = 0; x < kWidth; ++x) {
            // The ramp stays within 0..255 without masking. At (63, 47), r = 252, g = 235 and b =
            // 255 - 110 * 2 = 35.
            unsigned r = x * 4, g = y * 5, b = 255 - (x + y) * 2;
            // The checker cells are 4x4 and start at x = 40, a multiple of 4, so each cell fills
            // exactly one block. At y = 0, x = 40 gives 10 + 0 (even) and keeps the ramp, while x
            // = 44 gives 11 (odd) and turns red.
            if (x >= 40 && ((x / 4 + y / 4) & 1)) r = 250, g = 30, b = 40;
            // Columns 0-15 are opaque and columns 16-23 are fully clear. From column 24 on, alpha
            // ramps down the rows as (y * 255) / 47: 0 at y = 0, 130 at y = 24 and 255 at y = 47.
            unsigned a = x < 16 ? 255 : (x < 24 ? 0 : (y * 255) / (kHeight - 1));
            // Packs A8R8G8B8 with alpha in the top byte, matching the shifts the error loop uses
            // to pull channels back out.
            texels[y * kWidth + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return texels;
}

struct TypeRow {
    EncodeType type;
    const char* what;
};

// Each row is encoded and decoded in turn. Types with any bit in 0xFF00 are treated below as
// having an alpha block: their first block prints 16 bytes instead of 8, and their alpha is
// compared against the source.
const TypeRow kTypes[] = {
    {0x00000, "opaque colour (DXT1)"},
    {0x00001, "colour key 0x000000-0x0F0F0F transparent"},
    {0x00002, "alpha compare, reference 170"},
    {0x00100, "explicit 4-bit alpha (DXT3)"},
    {0x00200, "interpolated alpha (DXT5)"},
    {0x30200, "interpolated alpha, keep 0 and 255"},
};

}  // namespace

// Returns the number of types whose encoded pixel format lacked the expected FourCC, or did not
// carry the type in dwRGBBitCount; 0 means every row matched.
int demo_codec() {
    std::vector<std::uint32_t> texels = MakeTestImage();
    DDSURFACEDESC src{};
    src.dwSize = sizeof src;
    src.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    src.dwWidth = kWidth;
    src.dwHeight = kHeight;
    // Texels are tightly packed, so the pitch is 64 * 4 = 256 bytes.
    src.lPitch = kWidth * 4;
    src.lpSurface = texels.data();
    // The colour key is set here for all rows, but only the colour-key row's label refers to it.
    src.ddckCKSrcBlt = {0x000000, 0x0F0F0F};
    SetArgb32PixelFormat(&src.ddpfPixelFormat);

    DWORD checksum = TextureChecksum(texels.data(), kWidth * kHeight);
    std::printf("test image %lux%lu A8R8G8B8, %lu bytes, texel checksum 0x%08lX\n", (unsigned long)kWidth,
                (unsigned long)kHeight, (unsigned long)(kWidth * kHeight * 4), (unsigned long)checksum);
    std::printf("%-8s %-42s %7s %6s  %-22s %-22s %s\n", "type", "", "bytes", "ratio", "mean error A R G B",
                "max error A R G B", "decoded checksum");

    // Set once before the loop; the alpha-compare row's label gives 170 as its reference.
    SetAlphaReference(170);
    int failures = 0;
    for (const TypeRow& row : kTypes) {
        // The output buffer is sized from GetEncodedSize before EncodeImage writes into it.
        DWORD size = GetEncodedSize(&src, row.type);
        std::vector<std::uint8_t> encoded(size);
        DDSURFACEDESC enc{};
        EncodeImage(&src, nullptr, &enc, encoded.data(), row.type, 0.3086f, 0.6094f, 0.0820f);
        // The encoded descriptor must echo the encode type in dwRGBBitCount and carry this FourCC;
        // any mismatch counts as a failure but does not stop the loop.
        if (enc.ddpfPixelFormat.dwFourCC != 0x12345678 || enc.ddpfPixelFormat.dwRGBBitCount != row.type) ++failures;

        // GetDecodedSize is in bytes, so dividing by 4 gives texels; the loop below reads
        // decoded[i] for every source texel index.
        std::vector<std::uint32_t> decoded(GetDecodedSize(&enc) / 4);
        DDSURFACEDESC dec{};
        DecodeImage(&enc, &dec, decoded.data());

        // Per-channel error over the texels the type keeps as coloured (transparent texels decode
        // to alpha 0 by design).
        double sum[4] = {};
        int worst[4] = {};
        int counted = 0, transparent = 0;
        for (std::size_t i = 0; i < texels.size(); ++i) {
            // Only types without an alpha block treat a decoded alpha of 0 as transparent, leaving
            // those texels out of the error sums.
            if ((row.type & 0xFF00) == 0 && (decoded[i] >> 24) == 0) {
                ++transparent;
                continue;
            }
            ++counted;
            for (int ch = 0; ch < 4; ++ch) {
                int shift = 24 - 8 * ch;
                int a = (texels[i] >> shift) & 0xFF, b = (decoded[i] >> shift) & 0xFF;
                // For these types the source alpha varies across the image, so kept texels are
                // compared against fully opaque instead.
                if (ch == 0 && (row.type & 0xFF00) == 0) a = 255;  // no alpha block: coloured texels are opaque
                int err = std::abs(a - b);
                sum[ch] += err;
                if (err > worst[ch]) worst[ch] = err;
            }
        }
        char mean[64], maxe[64];
        std::snprintf(mean, sizeof mean, "%.2f %.2f %.2f %.2f", sum[0] / counted, sum[1] / counted,
                      sum[2] / counted, sum[3] / counted);
        std::snprintf(maxe, sizeof maxe, "%d %d %d %d", worst[0], worst[1], worst[2], worst[3]);
        // The ratio is source bytes over encoded bytes. With 192 blocks, 8-byte blocks give 12288
        // / 1536 = 8.0:1 and 16-byte blocks give 12288 / 3072 = 4.0:1.
        std::printf("0x%05lX  %-42s %7lu %5.1f:1  %-22s %-22s 0x%08lX\n", (unsigned long)row.type, row.what,
                    (unsigned long)size, double(texels.size() * 4) / size, mean, maxe,
                    (unsigned long)TextureChecksum(decoded.data(), (DWORD)decoded.size()));
        std::printf("         first block:");
        // The loop stops at `size` so a smaller encoding is never read past its end.
        for (DWORD i = 0; i < size && i < ((row.type & 0xFF00) ? 16u : 8u); ++i) std::printf(" %02X", encoded[i]);
        if (transparent > 0) std::printf("; %d texels decoded transparent", transparent);
        std::printf("\n");
    }
    return failures;
}
