// The seed corpus of the device I/O control fuzz target, replayed through its entry function.
#include <gtest/gtest.h>

#include "fuzz/tempane_ioctl/tempane_ioctl_input.h"
#include "tests/common/seed_corpus.h"

namespace {

TEST(TempaneIoctlFuzzSeeds, EverySeedKeepsTheRules) {
    const std::vector<SeedFile> seeds = ReadSeedCorpus("tempane_ioctl");
    ASSERT_GE(seeds.size(), 5u);
    for (const SeedFile& seed : seeds) {
        const char* broken = fuzz_tempane::RunTempaneIoctlInput(seed.bytes.data(), seed.bytes.size());
        EXPECT_EQ(broken, nullptr) << seed.name << ": " << broken;
    }
    EXPECT_EQ(fuzz_tempane::RunTempaneIoctlInput(nullptr, 0), nullptr);
}

}  // namespace
