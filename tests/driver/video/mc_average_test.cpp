// McAverageBlocks and its MMX twin: coded blocks copied, blocks given twice averaged as
// (a + b) >> 1 on signed bytes; the twin writes the same bytes for every pair of values and
// every combination of coded and repeated blocks, and creation picks it when the processor has
// MMX.
#include "tests/driver/video/mc_fixture.h"

namespace {

// The input holds six 64-byte blocks and then six more (768 bytes); the output holds six blocks
// (384 bytes).
constexpr std::size_t kInput = 768, kOutput = 6 * 64;

TEST(McAverageBlocks, TheMmxTwinAveragesEveryPairAlike) {
    std::int8_t input[kInput];
    std::uint8_t plain[kOutput], mmx[kOutput];
    // Bits 0..5 mark all six blocks coded and bits 16..21 mark all six given twice, so every
    // output byte is an average of input[k] and input[384 + k].
    const std::uint32_t all = 0x3F | (0x3Fu << 16);
    // Each pass tries 384 byte pairs. The masked pair index wraps the last of the 171 passes back
    // to 0, so every 16-bit pair (first byte low, second high) is covered.
    for (std::uint32_t first = 0; first < 65536; first += 384) {
        for (std::uint32_t k = 0; k < 384; ++k) {
            const std::uint32_t pair = (first + k) & 0xFFFF;
            input[k] = static_cast<std::int8_t>(pair & 0xFF);
            input[384 + k] = static_cast<std::int8_t>(pair >> 8);
        }
        std::uint16_t n_plain = 0, n_mmx = 0;
        McAverageBlocks(plain, input, all, &n_plain);
        McAverageBlocksMmx(mmx, input, all, &n_mmx);
        ASSERT_EQ(n_plain, 384u);
        ASSERT_EQ(n_mmx, 384u);
        for (std::uint32_t k = 0; k < 384; ++k) {
            // Summing in int keeps the sum in range, e.g. -128 + -128 = -256 >> 1 = -128 and 127 +
            // 127 = 254 >> 1 = 127.
            const int expected = (int(input[k]) + int(input[384 + k])) >> 1;
            ASSERT_EQ(static_cast<std::int8_t>(plain[k]), expected) << int(input[k]) << " " << int(input[384 + k]);
            ASSERT_EQ(mmx[k], plain[k]) << int(input[k]) << " " << int(input[384 + k]);
        }
    }
}

TEST(McAverageBlocks, TheMmxTwinWritesTheSameForEveryBlockMask) {
    std::int8_t input[kInput];
    // Gives every block a different byte pattern, so a block taken from the wrong place shows up.
    for (std::size_t k = 0; k < kInput; ++k) input[k] = static_cast<std::int8_t>(k * 77 + k / 64);
    for (std::uint32_t coded = 0; coded < 64; ++coded)
        for (std::uint32_t twice = 0; twice < 64; ++twice) {
            // The 0xA5 fill and the 8 extra bytes put the bytes past the six blocks into the
            // comparison as well.
            std::uint8_t plain[kOutput + 8], mmx[kOutput + 8];
            std::memset(plain, 0xA5, sizeof plain);
            std::memset(mmx, 0xA5, sizeof mmx);
            const std::uint32_t mask = coded | (twice << 16) | 0x0000FFC0u;  // other bits ignored
            std::uint16_t n_plain = 0, n_mmx = 0;
            McAverageBlocks(plain, input, mask, &n_plain);
            McAverageBlocksMmx(mmx, input, mask, &n_mmx);
            // Counts 64 per coded block, e.g. coded 0b000101 gives 128.
            ASSERT_EQ(n_plain, 64u * static_cast<std::uint32_t>(__builtin_popcount(coded)));
            ASSERT_EQ(n_mmx, n_plain);
            ASSERT_EQ(std::memcmp(plain, mmx, sizeof plain), 0) << coded << " " << twice;
        }
}

TEST_F(McFixture, CreationTakesTheMmxTwinWhenTheProcessorHasMmx) {
    BeginMc();
    for (bool has : {false, true}) {
        // Only the HasMmx bit changes; the other hardware flags are kept.
        sdd::HardwareFlags.put(sd, (sdd::HardwareFlags.get(sd) & ~hwflag::HasMmx) | (has ? hwflag::HasMmx : 0));
        ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
        EXPECT_EQ(Mc.average_blocks, has ? &McAverageBlocksMmx : &McAverageBlocks);
        // The set is destroyed each pass so the next CreateMc makes a new one under the new flag.
        Destroy(surface);
        surface = nullptr;
    }
}

}  // namespace
