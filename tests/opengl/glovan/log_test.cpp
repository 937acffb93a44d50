// The debug log's line handling and SafeMalloc.
#include <string>

#include "opengl/log.h"
#include "tests/opengl/glovan/glovan_fixture.h"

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

TEST_F(GlovanTest, SafeMallocReturnsUsableMemory) {
    void* block = SafeMalloc(64);
    ASSERT_NE(block, nullptr);
    std::free(block);
}

TEST(GlovanDeathTest, ProcessExitCodeReachesTheParent) {
    // Forked, not re-executed: the tests may run under a user-mode emulator.
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(ExitProcess(1), testing::ExitedWithCode(1), "");
}

}  // namespace
