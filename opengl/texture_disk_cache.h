// The disk cache of compressed textures: one file per texture in the folder "zqtex" of the current
// directory, named by the texture's size and texel checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/ddraw/ddraw.h"

// The head of a cache file (little-endian, as the i686 library lays it out): a leading 0 (ignored
// when read), the encoded image's descriptor, the data size; the blocks of every level follow,
// level 0 first.
struct TextureCacheFile {
    std::uint32_t zero;
    DDSURFACEDESC descriptor;
    std::uint32_t data_size;
};
static_assert(sizeof(TextureCacheFile) == 116);
static_assert(offsetof(TextureCacheFile, descriptor) == 4);
static_assert(offsetof(TextureCacheFile, data_size) == 112);

// Fills the eight name characters of a texture's cache file: its width's and height's level
// counts (moved up by 10 with the name flag) and the checksum of its width x height 32-bit texels
// in base 42, least significant digit first.
void MakeCacheFileName(const void* texels, int width, int height, int name_flag, char* name);
// The path of a texture's cache file: one static buffer, rewritten by each call.
const char* CacheFilePath(const std::uint8_t* texels, int width, int height, bool name_flag);

// Creates the cache folder (an existing one is fine).
void MakeCacheFolder();

// The cached blocks of a texture (a new SafeMalloc buffer) and their level count, or null when the
// cache has no usable file for it.
std::uint8_t* LoadCachedTexture(const std::uint8_t* texels, int width, int height, bool name_flag, int* level_count);
// Reads a cache file from an open stream for a texture of width x height: null (a miss) unless
// the file describes an image of that size whose level count and data size agree with it.
std::uint8_t* ReadCachedTexture(std::FILE* file, int width, int height, int* level_count);
// Writes a texture's cache file under a temporary name and renames it into place, so that the
// real name never holds a partial file. `encoded` is the descriptor the encoder filled.
void WriteCachedTexture(const std::uint8_t* texels, int width, int height, bool name_flag, const DDSURFACEDESC& encoded,
                        const std::uint8_t* data, std::uint32_t size);
