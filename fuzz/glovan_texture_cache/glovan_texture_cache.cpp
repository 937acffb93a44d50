// Fuzz target: Glovan's reader of disk-cache files on arbitrary file bytes. The texture asked for
// has the size the file's descriptor names (when it is one Glovan takes), then a size one texel
// wider. A file that is taken must hold a level count the size allows and exactly the blocks of
// that many levels, returned as the file holds them; the wider size must never be taken.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "opengl/texture_disk_cache.h"
#include "opengl/texture_images.h"

namespace {

std::uint8_t* Read(const std::uint8_t* data, std::size_t size, int width, int height, int* levels) {
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return nullptr;
    std::uint8_t* blocks = ReadCachedTexture(file, width, height, levels);
    std::fclose(file);
    return blocks;
}

int Dimension(DWORD value) {
    return value >= 1 && value <= static_cast<DWORD>(kLargestTexture) ? static_cast<int>(value) : 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // a memory stream needs a byte; the empty file is the tests' case
    int width = 4;
    int height = 4;
    if (size >= sizeof(TextureCacheFile)) {
        TextureCacheFile head;
        std::memcpy(&head, data, sizeof head);
        width = Dimension(head.descriptor.dwWidth);
        height = Dimension(head.descriptor.dwHeight);
    }

    int levels = -1;
    std::uint8_t* blocks = Read(data, size, width, height, &levels);
    if (blocks) {
        if (levels < 1 || levels > LevelsFor(width > height ? width : height)) std::abort();
        const std::uint32_t bytes = CompressedChainSize(width, height, levels);
        if (size < sizeof(TextureCacheFile) + bytes) std::abort();
        if (std::memcmp(blocks, data + sizeof(TextureCacheFile), bytes) != 0) std::abort();
        std::free(blocks);
    }

    if (width < kLargestTexture) {
        std::uint8_t* wider = Read(data, size, width + 1, height, &levels);
        if (wider) std::abort();
    }
    return 0;
}
