// A debugging aid: keeps a TGA picture of each texture beside the disk cache and checks that the
// same texture always has the same texels.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "opengl/image_files.h"
#include "opengl/log.h"
#include "opengl/texture_manager.h"

namespace {

bool FileExists(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Does not return: the message is limited to 64 bytes and passed to FatalError.
[[noreturn]] void DumpFail(const char* reason) {
    char message[64];
    std::snprintf(message, sizeof message, "Dump fail: %s", reason);
    FatalError(message);
}

}  // namespace

// The texels must be width x height 32-bit values, as both the checksum and the comparison read
// them.
void DumpCompareTextureImage(const std::uint8_t* texels, int width, int height, int name_flag) {
    char name[8];
    MakeCacheFileName(texels, width, height, name_flag, name);
    char cache_path[32], image_path[32];
    // The name has no terminator, so %.8s limits each path to its eight characters.
    std::snprintf(cache_path, sizeof cache_path, "zqtex/%.8s.ZqT", name);
    std::snprintf(image_path, sizeof image_path, "zqtex/%.8s.TGA", name);
    // Nothing is dumped once a compressed file exists. The first call writes the picture, and
    // every later call compares against it.
    if (FileExists(cache_path)) {
        LogPrintf("ZQTC file already exists");
        return;
    }
    if (!FileExists(image_path)) {
        LogPrintf("Dumping image %s", image_path);
        WriteTGA(image_path, width, height, texels);
        return;
    }
    int stored_width = 0, stored_height = 0;
    std::uint8_t* stored = ReadTGA(image_path, &stored_width, &stored_height);
    if (stored_width != width || stored_height != height) DumpFail("Size Different - internal fail");
    // The comparison is byte for byte over width x height x 4 bytes. Any difference, like a size
    // mismatch, ends the program.
    const bool same = std::memcmp(stored, texels, static_cast<std::size_t>(width) * height * 4) == 0;
    std::free(stored);
    if (!same) {
        LogPrintf("Image %s compared and found different", image_path);
        DumpFail("Compare fail");
    }
    LogPrintf("Image %s compared and found same", image_path);
}
