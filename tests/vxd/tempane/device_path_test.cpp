// The display-configuration program's way to Tempane: opening its device path loads it, device
// I/O controls reach it, and closing the handle opened for deletion unloads it again.
#include <gtest/gtest.h>

#include "platform/vmm/control.h"
#include "platform/win32/device_io.h"
#include "platform/win32/device_provider.h"
#include "vxd/tempane/tempane.h"

namespace {

TEST(TempaneDevicePath, LoadedForTheHandleAndUnloadedWithIt) {
    vmm::reset();
    vmm::add_device_file("TEMPANE.VXD", &TEMPANE_DDB);
    ASSERT_FALSE(vmm::device_is_loaded(&TEMPANE_DDB));
    const HANDLE h = CreateFileA("\\\\.\\tempane.vxd", 0, 0, nullptr, 0, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(vmm::device_is_loaded(&TEMPANE_DDB));
    // A second handle by the device's name shares it.
    const HANDLE by_name = CreateFileA("\\\\.\\TEMPANE", 0, 0, nullptr, 0, 0, nullptr);
    ASSERT_NE(by_name, INVALID_HANDLE_VALUE);
    std::uint32_t version = 0;
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, DIOC_REFRESH_GET_VERSION, nullptr, 0, &version, 4, &returned, nullptr));
    EXPECT_EQ(version, 0x0100u);
    EXPECT_EQ(returned, 4u);
    EXPECT_FALSE(DeviceIoControl(by_name, 7, nullptr, 0, &version, 4, &returned, nullptr));
    EXPECT_EQ(GetLastError(), 0x32u);
    EXPECT_TRUE(CloseHandle(by_name));
    EXPECT_TRUE(vmm::device_is_loaded(&TEMPANE_DDB));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(vmm::device_is_loaded(&TEMPANE_DDB));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(win32::device_handle_count(), 0u);
    // Not a device path at all.
    EXPECT_EQ(CreateFileA("C:\\TEMPANE.VXD", 0, 0, nullptr, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
