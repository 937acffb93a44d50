// Replays a fuzz target's seed corpus (ZQ_FUZZ_SEEDS) through its entry function: each seed
// whole and cut short at every length.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Declared with C linkage so that it binds to the fuzz target's entry function, which must return
// 0 for every input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Collects the full path of every entry in ZQ_FUZZ_SEEDS whose name does not start with a dot,
// which skips "." and "..". An unopenable directory gives an empty list.
std::vector<std::string> SeedFiles() {
    std::vector<std::string> files;
    DIR* dir = opendir(ZQ_FUZZ_SEEDS);
    if (!dir) return files;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') files.push_back(std::string(ZQ_FUZZ_SEEDS) + "/" + entry->d_name);
    closedir(dir);
    return files;
}

TEST(FuzzSeeds, EverySeedAndEachOfItsPrefixesRunsThroughTheTarget) {
    const std::vector<std::string> files = SeedFiles();
    ASSERT_FALSE(files.empty()) << "no seeds in " << ZQ_FUZZ_SEEDS;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(seed.empty());
        // Lengths run from 0 to size inclusive, so a 3-byte seed makes four calls: 0, 1, 2 and 3
        // bytes, starting with an empty input.
        for (std::size_t length = 0; length <= seed.size(); ++length)
            EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), length), 0) << length;
    }
}

}  // namespace
