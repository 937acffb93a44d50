// Texture images: the device format of each internal format, the application's texels turned into
// the source layout, automatic compression with its mipmaps, and the entry points' bodies.
#pragma once

#include <cstdint>

#include "opengl/gl_types.h"

// How an image of an internal format is compressed when automatic compression is on.
enum class AutoCompression {
    kNever,
    kOpaque,        // type 0
    kAlphaCompare,  // type 2, when every texel's alpha is 0 or 255
    kAlways,        // the compressed internal formats: compressed at once
};

// The device format chosen for an internal format (and the image's format).
struct TextureFormat {
    int format_code;
    std::uint32_t pixel_flags;
    float bytes_per_texel;
    AutoCompression compression;
    bool name_flag;  // the internal format has alpha: marks its cache file's name
};

// Pixel flags: the source layouts.
constexpr std::uint32_t kPixelsBlocks = 0x10;
constexpr std::uint32_t kPixelsIndex = 0x20;
constexpr std::uint32_t kPixelsOneComponent = 0x70;
constexpr std::uint32_t kPixelsRgba = 0x90;
constexpr std::uint32_t kPixelsSubRectangle = 0x40000000;
// Format codes.
constexpr int kFormatCompressed = 0;
constexpr int kFormatPalettised = 1;
constexpr int kFormatRgb = 2;
constexpr int kFormatAlphaCompare = 4;
constexpr int kFormatRgba = 5;
// Placement flags of Ferrox's create-texture call.
constexpr std::uint32_t kPlacementSource = 0x80000000u;
constexpr std::uint32_t kPlacementSecond = 0xC0000000u;

constexpr int kLargestTexture = 2048;
constexpr int kLargestLevel = 11;  // the last level of a 2048 texture's chain

// False for an internal format Glovan refuses.
bool ChooseTextureFormat(GLint internal_format, GLenum format, TextureFormat* out);
// L(n) = 1 + floor(log2 n) for n >= 2, 1 for 0 and 1: the levels of a full chain of size n.
int LevelsFor(int n);
bool IsPowerOfTwo(int n);
// Bytes of `levels` compressed levels of a width x height image, each level half the one
// before (rounded up), by block count.
std::uint32_t CompressedChainSize(int width, int height, int levels);

// Converts an application's texels, given as format and type, into the source layout of the
// pixel flags (32-bit R, G, B, A; 8-bit indices; 8-bit one component) in a new buffer of
// SafeMalloc; null (nothing allocated) for a combination Glovan does not read. 32-bit texels of
// palette indices come through the shared palette.
std::uint8_t* ConvertTexels(GLenum format, GLenum type, const void* pixels, int width, int height,
                            std::uint32_t pixel_flags);
// Palette indices as 32-bit texels through the shared palette, opaque (a new SafeMalloc buffer).
std::uint8_t* ExpandIndexedTexels(const std::uint8_t* indices, int width, int height);

// Compresses a 32-bit or palettised source with the codec, with mipmaps for a level count above 1
// (a palettised source gets one level), into a new buffer of SafeMalloc; writes the disk cache
// file when the cache is on and the source is not palettised. Answers the data size.
std::uint32_t AutoCompressTexture(const std::uint8_t* texels, int width, int height, int* level_count,
                                  float bytes_per_texel, std::uint8_t** out, bool alpha_compare, bool palettised);
// Encodes levels 1 .. level count - 1 of a 32-bit image after level 0's blocks, each from a 2:1
// reduction of the one before, with the encode type given; answers the size of all the levels.
std::uint32_t BuildCompressedMipmaps(const std::uint8_t* texels, std::uint8_t* output, int width, int height,
                                     int level_count, std::uint32_t encode_type);
// One 2:1 box reduction of 32-bit texels into ((width + 1) >> 1) x ((height + 1) >> 1); samples
// beyond an odd edge are held at the edge.
void HalveImageBox(const std::uint8_t* source, std::uint8_t* destination, int width, int height);

// The bodies of glTexImage2D and glTexSubImage2D on a handle: 1 when the texture's device copy
// was released or its device textures replaced (the texture state must be sent again), else 0.
int TexImage2D(GLint level, GLint internal_format, GLsizei width, GLsizei height, GLenum format, GLenum type,
               const void* pixels, int handle);
int TexSubImage2D(GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  const void* pixels, int handle);
