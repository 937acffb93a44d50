// Vexdrel's descriptor block: the values the VMM reads when it loads the device.
#include "tests/vxd/vexdrel/vexdrel_fixture.h"
#include "vxd/vexdrel/handlers.h"

namespace {

TEST(VexdrelDescriptor, Fields) {
    const VxD_Desc_Block& d = ZqMINI_DDB;
    EXPECT_EQ(d.DDB_Next, 0u);
    EXPECT_EQ(d.DDB_SDK_Version, 0x0400);
    EXPECT_EQ(d.DDB_Req_Device_Number, 0x8889);
    EXPECT_EQ(d.DDB_Dev_Major_Version, 3);
    EXPECT_EQ(d.DDB_Dev_Minor_Version, 1);
    EXPECT_EQ(d.DDB_Flags, 0);
    // The name is padded with blanks to eight characters.
    EXPECT_EQ(vmm::device_name(&d), "ZqMINI  ");
    EXPECT_EQ(d.DDB_Init_Order, 0x28000000u);
    EXPECT_EQ(d.DDB_Control_Proc, DisplayMiniControl);
    // The OR is 0 only when all four API entries are 0, so one check covers all of them.
    EXPECT_EQ(d.DDB_V86_API_Proc | d.DDB_PM_API_Proc | d.DDB_V86_API_CSIP | d.DDB_PM_API_CSIP, 0u);
    EXPECT_EQ(d.DDB_Reference_Data, 0u);
    // ASSERT rather than EXPECT, so that reading entry [1] below never passes the table's end.
    ASSERT_EQ(d.DDB_Service_Table_Size, 2u);
    EXPECT_EQ(d.DDB_Service_Table_Ptr[0], ServiceInterfaceOpen);
    EXPECT_EQ(d.DDB_Service_Table_Ptr[1], ServiceInterfaceAccess);
    EXPECT_EQ(d.DDB_Win32_Service_Table, 0u);
    EXPECT_EQ(d.DDB_Size, 0x50u);
}

}  // namespace
