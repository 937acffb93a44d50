// A fuzz target's seed corpus, read for a test that replays it through the target's entry
// function. The folder is found from the source tree (fuzz/<target>/seeds).
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

struct SeedFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The seeds in name order (empty when the folder cannot be read).
inline std::vector<SeedFile> ReadSeedCorpus(const std::string& target) {
    std::string here = __FILE__;
    const std::string root = here.substr(0, here.rfind("/tests/common/"));
    const std::string folder = root + "/fuzz/" + target + "/seeds";
    std::vector<SeedFile> seeds;
    // readdir64: the 32-bit readdir fails on file systems with 64-bit inode numbers.
    DIR* dir = opendir(folder.c_str());
    if (!dir) return seeds;
    while (const dirent64* entry = readdir64(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        std::ifstream file(folder + "/" + name, std::ios::binary);
        seeds.push_back({name, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {})});
    }
    closedir(dir);
    std::sort(seeds.begin(), seeds.end(), [](const SeedFile& a, const SeedFile& b) { return a.name < b.name; });
    return seeds;
}
