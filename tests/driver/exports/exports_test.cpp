// The shared library loads with every reference resolved and exports DriverInit under its plain
// name, so the DirectDraw runtime finds it by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(PallixExports, DriverInitIsExported) {
    void* library = dlopen(PALLIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "DriverInit"), nullptr) << dlerror();
    dlclose(library);
}

}  // namespace
