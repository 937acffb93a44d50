// A library reset forgets the context and the device, as a fresh load would.
#include "common/reset.h"
#include "opengl/frx_device.h"
#include "tests/opengl/glovan/glovan_fixture.h"

namespace {

TEST_F(GlovanTest, LibraryResetForgetsTheContextAndTheDevice) {
    FullScreen();
    ASSERT_TRUE(Create());
    ASSERT_TRUE(GlovanActive());
    ASSERT_NE(g_frx_device, nullptr);

    zq::reset_libraries();

    EXPECT_FALSE(GlovanActive());
    EXPECT_FALSE(g_context.context_exists);
    EXPECT_EQ(g_context.saved_window_proc, nullptr);
    EXPECT_EQ(g_frx_device, nullptr);
}

}  // namespace
