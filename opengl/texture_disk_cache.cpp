// The disk cache of compressed textures: file names from the texel checksum, the file's layout,
// and reading and writing it with the C library's streams.
#include "opengl/texture_disk_cache.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "codec/codec.h"
#include "opengl/log.h"
#include "opengl/texture_images.h"

namespace {

// Base-42 digits. The static_assert ties the string's length to the % 42 in MakeCacheFileName.
constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwzyz_-!#$%";
static_assert(sizeof kAlphabet - 1 == 42);
constexpr char kCacheFolder[] = "zqtex";
// The eight X are replaced by the name characters.
char g_cache_path[] = "zqtex/XXXXXXXX.ZqT";
// sizeof counts the terminating NUL, so this is 6: the index just past "zqtex/", where the Xs
// start.
constexpr std::size_t kNameOffset = sizeof kCacheFolder;
// Moves both level characters 10 places along the alphabet.
constexpr int kNameFlagShift = 10;
constexpr char kTemporarySuffix[] = ".tmp";

// A short read or write counts as failure.
bool ReadAll(std::FILE* file, void* buffer, std::size_t size) { return std::fread(buffer, 1, size, file) == size; }
bool WriteAll(std::FILE* file, const void* buffer, std::size_t size) {
    return std::fwrite(buffer, 1, size, file) == size;
}

}  // namespace

void MakeCacheFileName(const void* texels, int width, int height, int name_flag, char* name) {
    const int shift = name_flag ? kNameFlagShift : 0;
    // For example, a width of 256 gives LevelsFor = 9, which is '9', or 'j' with the name flag.
    name[0] = kAlphabet[LevelsFor(width) + shift];
    name[1] = kAlphabet[LevelsFor(height) + shift];
    DWORD checksum = TextureChecksum(static_cast<const DWORD*>(texels),
                                     static_cast<DWORD>(width) * static_cast<DWORD>(height));
    // Six base-42 digits give 42^6, about 5.49 billion names, more than the 2^32 checksums, so
    // each checksum gets its own name. Exactly eight characters are written, with no terminator.
    for (int digit = 2; digit < 8; ++digit) {
        name[digit] = kAlphabet[checksum % 42];
        checksum /= 42;
    }
}

const char* CacheFilePath(const std::uint8_t* texels, int width, int height, bool name_flag) {
    // Only the eight Xs are overwritten; "zqtex/" and ".ZqT" stay in place.
    MakeCacheFileName(texels, width, height, name_flag ? 1 : 0, g_cache_path + kNameOffset);
    return g_cache_path;
}

// The result is ignored.
void MakeCacheFolder() { mkdir(kCacheFolder, 0777); }

std::uint8_t* ReadCachedTexture(std::FILE* file, int width, int height, int* level_count) {
    TextureCacheFile head;
    if (!ReadAll(file, &head, sizeof head)) return nullptr;
    const DDSURFACEDESC& desc = head.descriptor;
    const std::uint32_t size = head.data_size;
    const DWORD type = desc.ddpfPixelFormat.dwRGBBitCount;
    const DWORD levels = desc.dwMipMapCount;
    if (desc.dwWidth != static_cast<DWORD>(width) || desc.dwHeight != static_cast<DWORD>(height)) return nullptr;
    // The level count may not exceed the chain of the larger side. For example, 256x64 allows at
    // most 9 levels.
    if (levels < 1 || levels > static_cast<DWORD>(LevelsFor(width > height ? width : height))) return nullptr;
    // The bit-count field carries the encode type here, so only the two types the encoder writes
    // are accepted.
    if (desc.ddpfPixelFormat.dwFourCC != kEncodedFourCC ||
        (type != kTransparencyOpaque && type != kTransparencyAlphaCompare))
        return nullptr;
    // The stored size must match the size recomputed from the header before anything is allocated
    // or read.
    if (size != CompressedChainSize(width, height, static_cast<int>(levels))) return nullptr;
    auto* data = static_cast<std::uint8_t*>(SafeMalloc(size));
    if (!ReadAll(file, data, size)) {
        std::free(data);
        return nullptr;
    }
    *level_count = static_cast<int>(levels);
    return data;
}

std::uint8_t* LoadCachedTexture(const std::uint8_t* texels, int width, int height, bool name_flag, int* level_count) {
    const char* path = CacheFilePath(texels, width, height, name_flag);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    LogPrintf("Found/opened texture %s", path);
    std::uint8_t* data = ReadCachedTexture(file, width, height, level_count);
    std::fclose(file);
    if (data) LogPrintf("ZQTC Texture loaded from cache: %dx%d, %d levels", width, height, *level_count);
    return data;
}

void WriteCachedTexture(const std::uint8_t* texels, int width, int height, bool name_flag, const DDSURFACEDESC& encoded,
                        const std::uint8_t* data, std::uint32_t size) {
    const char* path = CacheFilePath(texels, width, height, name_flag);
    LogPrintf("Dumping ZQTC file %s, %dx%d, %d miplevels", path, width, height, static_cast<int>(encoded.dwMipMapCount));
    // The path is 18 characters plus a NUL, and the suffix is 4 more plus its own NUL. That gives
    // 24 bytes, one more than the 23 needed.
    char temporary[sizeof g_cache_path + sizeof kTemporarySuffix];
    std::strcpy(temporary, path);
    std::strcat(temporary, kTemporarySuffix);
    std::FILE* file = std::fopen(temporary, "wb");
    if (!file) return;
    TextureCacheFile head{0, encoded, size};
    // The surface address means nothing in a file.
    head.descriptor.lpSurface = nullptr;
    bool written = WriteAll(file, &head, sizeof head) && WriteAll(file, data, size);
    // A failing fclose also counts, since buffered data may not have reached the file.
    written = std::fclose(file) == 0 && written;
    // On any failure the temporary file is deleted, and any earlier file under the real name
    // stays.
    if (!written || std::rename(temporary, path) != 0) std::remove(temporary);
}
