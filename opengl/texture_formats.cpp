// The internal-format table and the conversion of an application's texels into the source
// layouts the device reads.
#include <cstring>

#include "codec/codec.h"
#include "opengl/log.h"
#include "opengl/texture_images.h"
#include "opengl/texture_manager.h"

namespace {

// 4 and 3 are the plain component counts OpenGL accepts as internal formats.
bool AlphaFormat(GLint f) { return f == 4 || f == GL_RGBA2 || f == GL_RGBA4 || f == GL_RGBA8 || f == GL_RGB5_A1; }
bool OpaqueFormat(GLint f) { return f == 3 || f == GL_R3_G3_B2 || f == GL_RGB4 || f == GL_RGB5 || f == GL_RGB8; }
bool CompressedFormat(GLint f) { return f == GL_RGB_ZQTC || f == GL_RGB4_ZQTC; }

// Bytes of one pixel of an unsigned-byte format, 0 for a format Glovan does not read.
int PixelBytes(GLenum format) {
    switch (format) {
        case GL_COLOR_INDEX:
        case GL_RED:
        case GL_ALPHA:
        case GL_LUMINANCE: return 1;
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_RGB: return 3;
        case GL_RGBA: return 4;
        default: return 0;
    }
}

// One pixel as bytes R, G, B, A.
void ToRgba(GLenum format, const std::uint8_t* p, std::uint8_t* out) {
    switch (format) {
        case GL_RED: out[0] = p[0], out[1] = 0, out[2] = 0, out[3] = 255; break;
        case GL_ALPHA: out[0] = 0, out[1] = 0, out[2] = 0, out[3] = p[0]; break;
        case GL_LUMINANCE: out[0] = out[1] = out[2] = p[0], out[3] = 255; break;
        case GL_LUMINANCE_ALPHA: out[0] = out[1] = out[2] = p[0], out[3] = p[1]; break;
        case GL_RGB: out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255; break;
        // Reached for GL_RGBA; colour indices are expanded before this is called.
        default: std::memcpy(out, p, 4);
    }
}

}  // namespace

bool ChooseTextureFormat(GLint internal_format, GLenum format, TextureFormat* out) {
    const bool name_flag = AlphaFormat(internal_format) || CompressedFormat(internal_format);
    // Colour-index data is checked first, so it is stored palettised whatever the internal format.
    // The name flag still follows the internal format.
    if (format == GL_COLOR_INDEX || internal_format == GL_COLOR_INDEX8_EXT)
        *out = {kFormatPalettised, kPixelsIndex, 1.0f, AutoCompression::kOpaque, name_flag};
    else if (internal_format == 1)
        *out = {4, kPixelsOneComponent, 1.0f, AutoCompression::kNever, false};
    else if (OpaqueFormat(internal_format))
        *out = {kFormatRgb, kPixelsRgba, 4.0f, AutoCompression::kOpaque, false};
    else if (internal_format == GL_RGB5_A1)
        *out = {kFormatAlphaCompare, kPixelsRgba, 4.0f, AutoCompression::kAlphaCompare, true};
    else if (AlphaFormat(internal_format))
        *out = {kFormatRgba, kPixelsRgba, 4.0f, AutoCompression::kAlphaCompare, true};
    else if (CompressedFormat(internal_format))
        *out = {kFormatCompressed, kPixelsBlocks, 0.5f, AutoCompression::kAlways, true};
    else
        return false;
    return true;
}

// Answers 1 + floor(log2 n). For example, 256 gives 9 and 255 gives 8; any n below 2 gives 1.
int LevelsFor(int n) {
    int levels = 1;
    while (n >= 2) {
        n >>= 1;
        ++levels;
    }
    return levels;
}

// 0 and negative values are not powers of two.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

std::uint32_t CompressedChainSize(int width, int height, int levels) {
    std::uint32_t total = 0;
    DDSURFACEDESC level{};
    for (int l = 0; l < levels; ++l) {
        level.dwWidth = static_cast<DWORD>(width);
        level.dwHeight = static_cast<DWORD>(height);
        // Each level is sized by the codec with the opaque type, and sizes round up on odd sides.
        // For example, 8x4 with 3 levels sums 8x4, 4x2 and 2x1.
        total += GetEncodedSize(&level, kTransparencyOpaque);
        width = (width + 1) >> 1;
        height = (height + 1) >> 1;
    }
    return total;
}

std::uint8_t* ExpandIndexedTexels(const std::uint8_t* indices, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Every texel takes its colour from the shared palette and gets alpha 255.
    auto* texels = static_cast<std::uint8_t*>(SafeMalloc(count * 4));
    for (std::size_t i = 0; i < count; ++i) {
        const PALETTEENTRY& e = g_palettes.shared[indices[i]];
        texels[4 * i] = e.peRed;
        texels[4 * i + 1] = e.peGreen;
        texels[4 * i + 2] = e.peBlue;
        texels[4 * i + 3] = 255;
    }
    return texels;
}

std::uint8_t* ConvertTexels(GLenum format, GLenum type, const void* pixels, int width, int height,
                            std::uint32_t pixel_flags) {
    const int bytes = PixelBytes(format);
    // Answers a new SafeMalloc buffer, or null for a type other than unsigned byte or a format
    // PixelBytes does not know.
    if (type != GL_UNSIGNED_BYTE || bytes == 0) return nullptr;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const auto* in = static_cast<const std::uint8_t*>(pixels);
    if (pixel_flags == kPixelsRgba) {
        if (format == GL_COLOR_INDEX) return ExpandIndexedTexels(in, width, height);
        auto* out = static_cast<std::uint8_t*>(SafeMalloc(count * 4));
        for (std::size_t i = 0; i < count; ++i) ToRgba(format, in + i * bytes, out + 4 * i);
        return out;
    }
    // 8-bit layouts: palette indices only from indices; one component from the pixel's first.
    if ((pixel_flags == kPixelsIndex) != (format == GL_COLOR_INDEX)) return nullptr;
    auto* out = static_cast<std::uint8_t*>(SafeMalloc(count));
    // A one-component layout keeps each pixel's first byte. For example, red for GL_RGB and
    // luminance for GL_LUMINANCE_ALPHA.
    for (std::size_t i = 0; i < count; ++i) out[i] = in[i * bytes];
    return out;
}
