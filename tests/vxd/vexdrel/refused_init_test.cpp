// A refused Device_Init leaves no hook behind; a repeated one hooks nothing twice; the device
// cannot be unloaded while its hooks are live.
#include "tests/vxd/vexdrel/vexdrel_fixture.h"

namespace {

// True only when every slot is back at its default, no broadcast, 10h V86 or I/O hooks remain, and
// port 3C2h still has the handler taken before boot.
bool no_hooks_left(VxdProc misc_default) {
    for (std::uint32_t i = 0; i < vmm::slot_count(); ++i)
        if (!vmm::slot_is_default(i)) return false;
    return vmm::broadcast_hook_count() == 0 && vmm::v86_hook_count(0x10) == 0 && vmm::io_handler_count() == 0 &&
           vmm::vga_port_handler(0x3C2) == misc_default;
}

struct RefusalCase {
    const char* what;
    const char* failed_call;  // the call the fault gate refused (null: none)
    void (*arrange)();
};

TEST_F(VexdrelTest, RefusedInitLeavesNoHook) {
    // Each case makes one step of Device_Init fail; the 48-slot case refuses through the slot
    // count rather than a faulted call.
    const RefusalCase cases[] = {
        {"A0000h cannot be mapped", "_MapPhysToLinear(A0000h) [service]", [] { fault::fail_call("_MapPhysToLinear"); }},
        {"B8000h cannot be mapped", "_MapPhysToLinear(B8000h) [service]", [] { fault::fail_call("_MapPhysToLinear", 1); }},
        {"no control-block area", "_Allocate_Device_CB_Area [allocation]",
         [] { fault::fail_call("_Allocate_Device_CB_Area"); }},
        {"48 slots", nullptr, [] { vmm::set_slot_count(48); }},
        {"trap on 4AE8h refused", "Install_IO_Handler(4AE8h) [hook]", [] { fault::fail_call("Install_IO_Handler"); }},
        {"trap on 4AE9h refused", "Install_IO_Handler(4AE9h) [hook]", [] { fault::fail_call("Install_IO_Handler", 1); }},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The resets come before use_chip and arrange so no case inherits another's hooks, faults
        // or chip.
        chip::reset();
        vmm::reset();
        fault::reset();
        DisplayMiniResetState();
        use_chip(kVgaPathChip);
        vmm::set_version(0x0400);  // Windows 95: the broadcast hook is installed early
        // Read before arrange and boot, so it is the handler the device must restore.
        const VxdProc misc_default = vmm::vga_port_handler(0x3C2);
        c.arrange();
        EXPECT_FALSE(boot());
        // A null failed_call means no gated call was refused, so the count check is skipped.
        if (c.failed_call) {
            ASSERT_EQ(fault::failed_calls().size(), 1u);
            EXPECT_EQ(fault::describe(fault::failed_calls()[0]), c.failed_call);
        }
        EXPECT_TRUE(no_hooks_left(misc_default));
        EXPECT_TRUE(vmm::slot_guard_intact());
        EXPECT_FALSE(DeviceHooksLive());
        // With no hooks live, unloading must succeed; SecondInitHooksNothingTwice shows it refused
        // while hooks are live.
        EXPECT_TRUE(vmm::unload_dynamic_device(&ZqMINI_DDB));
    }
}

TEST_F(VexdrelTest, SecondInitHooksNothingTwice) {
    use_chip(kVgaPathChip);
    vmm::set_version(0x0400);
    ASSERT_TRUE(boot());
    // A second Sys_Dynamic_Device_Init on an already booted device must succeed without adding to
    // the hook counts checked below.
    const VxdRegs again = vmm::send_control(&ZqMINI_DDB, Sys_Dynamic_Device_Init, Get_Sys_VM_Handle());
    EXPECT_FALSE(carry(again));
    EXPECT_EQ(again.EAX, 0x881140u);
    EXPECT_EQ(vmm::v86_hook_count(0x10), 1u);
    EXPECT_EQ(vmm::broadcast_hook_count(), 1u);
    EXPECT_EQ(vmm::io_handler_count(), 2u);
    EXPECT_EQ(vmm::virtual_ports().size(), 16u);
    EXPECT_FALSE(vmm::unload_dynamic_device(&ZqMINI_DDB));  // hooks are live
}

TEST_F(VexdrelTest, InitAfterARefusalSucceeds) {
    use_chip(kVgaPathChip);
    // Only the first boot must fail; after disarm() the same device must boot and hook normally.
    fault::fail_call("_Allocate_Device_CB_Area", 0, -1);
    ASSERT_FALSE(boot());
    fault::disarm();
    ASSERT_TRUE(boot());
    EXPECT_EQ(vmm::v86_hook_count(0x10), 1u);
    EXPECT_EQ(vmm::io_handler_count(), 2u);
}

}  // namespace
