// The seed corpus of the DrawPrimitives2 fuzz target: every seed is a valid stream that draws.
#include <gtest/gtest.h>

#include "fuzz/pallix_dp2/pallix_dp2_input.h"
#include "tests/common/seed_corpus.h"

namespace {

TEST(Dp2FuzzSeeds, EverySeedDrawsAndKeepsTheRules) {
    const std::vector<SeedFile> seeds = ReadSeedCorpus("pallix_dp2");
    ASSERT_GE(seeds.size(), 5u);
    for (const SeedFile& seed : seeds) {
        fuzz_dp2::Outcome outcome;
        const char* broken = fuzz_dp2::RunDp2Input(seed.bytes.data(), seed.bytes.size(), &outcome);
        EXPECT_EQ(broken, nullptr) << seed.name << ": " << broken;
        EXPECT_EQ(outcome.result, D3D_OK) << seed.name;
        EXPECT_GT(outcome.draw_packets, 0u) << seed.name;
    }
}

}  // namespace
