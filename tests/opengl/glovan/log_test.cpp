// The debug log's line handling and SafeMalloc.
#include <string>

#include "opengl/log.h"
#include "tests/opengl/glovan/glovan_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// Let a failed allocation return null, as the C library does, instead of stopping the test.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

TEST_F(GlovanTest, LogPrintfWritesOneLineWithANewline) {
    LogPrintf("glHint %x, %x", 0x0C50u, 0x1102u);
    EXPECT_EQ(Log(), std::vector<std::string>{"glHint c50, 1102\n"});
}

TEST_F(GlovanTest, LogPrintfCutsOverlongTextAndKeepsTheNewline) {
    std::string long_text(5000, 'a');
    LogPrintf("%s", long_text.c_str());
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].size(), 4095u);
    EXPECT_EQ(Log()[0].back(), '\n');
}

TEST_F(GlovanTest, LogPrintfKeepsALineOfUpTo4094CharactersWhole) {
    // The 4096-byte buffer holds 4094 characters, the newline and the terminating zero.
    for (std::size_t length : {4094u, 4095u}) {
        SCOPED_TRACE(length);
        win32::debug_clear();
        const std::string text(length, 'b');
        LogPrintf("%s", text.c_str());
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_EQ(Log()[0], std::string(4094, 'b') + "\n");
    }
}

TEST_F(GlovanTest, SafeMallocReturnsUsableMemory) {
    void* block = SafeMalloc(64);
    ASSERT_NE(block, nullptr);
    std::free(block);
}

TEST(GlovanDeathTest, FailedAllocationEndsTheProcessWithCodeOne) {
    // Forked, not re-executed: the tests may run under a user-mode emulator.
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            SafeMalloc(0xFFFFFF00u);
        },
        testing::ExitedWithCode(1), "Malloc failed!");
}

}  // namespace
