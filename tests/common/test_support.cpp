// Every test starts from a clean platform: empty registry, clock at zero, default processor.
#include <gtest/gtest.h>

#include "platform/win32/control.h"

namespace {

class ResetPlatform : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { win32::reset_all(); }
};

struct Install {
    Install() { testing::UnitTest::GetInstance()->listeners().Append(new ResetPlatform); }
} install;

}  // namespace
