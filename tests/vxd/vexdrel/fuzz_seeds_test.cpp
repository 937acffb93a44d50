// The seed corpus of the device I/O control fuzz target, replayed through its entry function.
#include <gtest/gtest.h>

#include "fuzz/vexdrel_ioctl/vexdrel_ioctl_input.h"
#include "tests/common/seed_corpus.h"

namespace {

TEST(VexdrelIoctlFuzzSeeds, EverySeedKeepsTheRules) {
    const std::vector<SeedFile> seeds = ReadSeedCorpus("vexdrel_ioctl");
    ASSERT_GE(seeds.size(), 10u);
    for (const SeedFile& seed : seeds) {
        const char* broken = fuzz_vexdrel::RunVexdrelIoctlInput(seed.bytes.data(), seed.bytes.size());
        EXPECT_EQ(broken, nullptr) << seed.name << ": " << broken;
    }
    // The empty input and a truncated header are inputs too.
    EXPECT_EQ(fuzz_vexdrel::RunVexdrelIoctlInput(nullptr, 0), nullptr);
    const std::uint8_t partial[5] = {0x0C, 0, 0, 0, 0};
    EXPECT_EQ(fuzz_vexdrel::RunVexdrelIoctlInput(partial, sizeof partial), nullptr);
}

}  // namespace
