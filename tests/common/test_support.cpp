// Every test starts from a clean platform and freshly loaded libraries: each stand-in and each
// library linked into the test program registers its reset, and this listener runs them all
// before each test (empty registry, clock at zero, default processor, chip and VMM at start...).
#include <gtest/gtest.h>

#include "common/reset.h"

namespace {

class ResetPlatform : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        zq::reset_platform();
        zq::reset_libraries();
    }
};

struct Install {
    Install() { testing::UnitTest::GetInstance()->listeners().Append(new ResetPlatform); }
} install;

}  // namespace
