// The DirectDraw runtime stand-in's video-memory heaps: blocks, and frees that give back no block.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ddraw/ddraw_control.h"

namespace {

// Sets up heap 0 as 64 KiB of video memory over a vector, with its start rounded up to 32 bytes,
// and calls ddraw::reset first so no blocks or bad frees carry over from an earlier test. The
// tests check three things. Blocks take width times height bytes and are placed first fit. A
// request that cannot be met returns 0. Frees that name no live block are recorded by kind in
// bad_frees and leave live_blocks unchanged.
class Heaps : public testing::Test {
protected:
    // The 32 spare bytes leave room for the whole heap after its start is moved up to the next
    // 32-byte boundary.
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x10000 + 32);
    FLATPTR base = 0;
    void SetUp() override {
        ddraw::reset();
        // Adds 31 and clears the low five bits; an address ending 0x1005 becomes 0x1020, one
        // already ending 0x1020 stays put.
        base = (static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(memory.data())) + 31) & ~FLATPTR(31);
        ddraw::heap_setup(0, base, 0x10000);
    }
};

}  // namespace

TEST_F(Heaps, BlocksAreWidthTimesHeightFirstFit) {
    // The next block starting at base + 320 shows that a 300-byte block takes a whole multiple of
    // 32 bytes.
    const FLATPTR a = DDHAL32_VidMemAlloc(nullptr, 0, 100, 3);  // 300 bytes, to 320
    const FLATPTR b = DDHAL32_VidMemAlloc(nullptr, 0, 32, 1);
    EXPECT_EQ(a, base);
    EXPECT_EQ(b, base + 320);
    // 352 bytes are already taken, so no free run of the whole 0x10000 bytes is left.
    EXPECT_EQ(DDHAL32_VidMemAlloc(nullptr, 0, 0x10000, 1), 0u) << "no room left for the whole heap";
    EXPECT_EQ(DDHAL32_VidMemAlloc(nullptr, 1, 32, 1), 0u) << "no such heap";
    DDHAL32_VidMemFree(nullptr, 0, a);
    // The 320 bytes that a gave back are exactly enough, so first fit returns base and does not
    // move past b.
    EXPECT_EQ(DDHAL32_VidMemAlloc(nullptr, 0, 320, 1), base) << "the freed space is found first";
    // Only b and the block just placed at base are live.
    ASSERT_EQ(ddraw::live_blocks().size(), 2u);
    EXPECT_TRUE(ddraw::bad_frees().empty());
}

TEST_F(Heaps, FreesThatGiveBackNoBlockAreCaught) {
    const FLATPTR a = DDHAL32_VidMemAlloc(nullptr, 0, 256, 1);
    // Each case is a free that must not release a: a heap that does not exist, an address inside
    // a, and an address where no block starts.
    const struct {
        int heap;
        FLATPTR memory;
        ddraw::BadFree kind;
    } cases[] = {{3, a, ddraw::BadFree::UnknownHeap},
                 {0, a + 64, ddraw::BadFree::Interior},
                 {0, a + 0x1000, ddraw::BadFree::NotABlock}};
    for (const auto& c : cases) {
        DDHAL32_VidMemFree(nullptr, c.heap, c.memory);
        ASSERT_FALSE(ddraw::bad_frees().empty());
        EXPECT_EQ(ddraw::bad_frees().back().kind, c.kind);
    }
    // a is still live after all three bad frees.
    EXPECT_EQ(ddraw::live_blocks().size(), 1u) << "bad frees change nothing";
    DDHAL32_VidMemFree(nullptr, 0, a);
    const std::size_t bad = ddraw::bad_frees().size();
    // a was already given back on the line above, so this free adds exactly one entry, of kind
    // Double.
    DDHAL32_VidMemFree(nullptr, 0, a);
    ASSERT_EQ(ddraw::bad_frees().size(), bad + 1);
    EXPECT_EQ(ddraw::bad_frees().back().kind, ddraw::BadFree::Double);
    EXPECT_TRUE(ddraw::live_blocks().empty());
}
