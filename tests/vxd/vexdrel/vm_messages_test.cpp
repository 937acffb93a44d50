// VM messages: interrupt 2Fh notifications to the system VM, the VM count of the memory-clock
// workaround, and System_Exit's release of the command buffer.
#include "tests/vxd/vexdrel/vexdrel_fixture.h"
#include "vxd/vexdrel/command_buffers.h"
#include "platform/chip/chip_control.h"
#include "vxd/vexdrel/mode_state.h"

namespace {

// Returns the low 16 bits of Client_EAX (the AX value) for each INT 2Fh executed in the given VM,
// in execution order. It also checks that every executed interrupt, whatever its number or VM, ran
// nested.
std::vector<std::uint16_t> int2f_ax_in(VMHANDLE vm) {
    std::vector<std::uint16_t> ax;
    for (const vmm::ExecutedInt& i : vmm::executed_ints()) {
        EXPECT_TRUE(i.nested);
        if (i.number == 0x2F && i.vm == vm) ax.push_back(static_cast<std::uint16_t>(i.regs.Client_EAX));
    }
    return ax;
}

// When the current VM is the system VM, Create_VM issues the INT 2Fh notification at once (AX
// 4022h) and returns with carry clear. Afterwards the nesting is fully unwound and
// PendingIntRestore and VmNotifyCount are both left at 1.
TEST_F(VexdrelTest, CreateVmNotifiesAtOnceFromTheSystemVm) {
    ASSERT_TRUE(boot());
    const VMHANDLE sys = Get_Sys_VM_Handle();
    // A marker value: if the nested interrupt did not restore the client registers, this value
    // would be lost.
    vmm::client_regs(sys).Client_EAX = 0x12345678;
    const VMHANDLE dos = vmm::create_vm();
    EXPECT_FALSE(carry(vmm::send_control(&ZqMINI_DDB, Create_VM, dos)));
    EXPECT_EQ(int2f_ax_in(sys), std::vector<std::uint16_t>{0x4022});
    EXPECT_EQ(vmm::client_regs(sys).Client_EAX, 0x12345678u);  // client state restored
    EXPECT_EQ(vmm::nest_depth(), 0);
    EXPECT_EQ(ModeState.PendingIntRestore, 1);
    EXPECT_EQ(Device.VmNotifyCount, 1);
}

// From a non-system VM nothing runs at once. Create_VM schedules 4022h and VM_Init of a
// full-screen VM schedules 4021h, each as an event for the system VM with boost 400000h, no flags
// and the AX value as its reference.
TEST_F(VexdrelTest, NotificationsFromAnotherVmWaitForTheSystemVm) {
    ASSERT_TRUE(boot());
    const VMHANDLE sys = Get_Sys_VM_Handle();
    const VMHANDLE dos = vmm::create_vm();
    vmm::set_current_vm(dos);
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    vmm::send_control(&ZqMINI_DDB, VM_Init, dos);  // full screen
    EXPECT_TRUE(vmm::executed_ints().empty());
    const std::vector<vmm::ScheduledEvent> events = vmm::scheduled_events();
    ASSERT_EQ(events.size(), 2u);
    const std::uint32_t ax[] = {0x4022, 0x4021};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i].vm, sys);
        EXPECT_EQ(events[i].priority_boost, 0x400000u);
        EXPECT_EQ(events[i].flags, 0u);
        EXPECT_EQ(events[i].reference, ax[i]);
    }
    // run_events returns how many events ran. Running both issues the interrupts in scheduling
    // order, and VmNotifyCount drops back to 0.
    EXPECT_EQ(vmm::run_events(), 2u);
    EXPECT_EQ(int2f_ax_in(sys), (std::vector<std::uint16_t>{0x4022, 0x4021}));
    EXPECT_EQ(Device.VmNotifyCount, 0);
}

// Covers two cases that issue nothing: VM_Init of a windowed VM, and, after a fresh boot on a chip
// without VM notifications, both Create_VM and VM_Init, which also schedule no events.
TEST_F(VexdrelTest, WindowedVmAndChipsWithoutNotificationsStayQuiet) {
    ASSERT_TRUE(boot());
    const VMHANDLE dos = vmm::create_vm();
    vmm::set_vm_info(dos, SVMI_WINDOWED);
    vmm::send_control(&ZqMINI_DDB, VM_Init, dos);
    EXPECT_TRUE(vmm::executed_ints().empty());

    // Both the simulated VMM and the device state are cleared so that the second boot starts
    // clean.
    vmm::reset();
    DisplayMiniResetState();
    use_chip({0xE1, 0x88, 0xB0, 0x00});  // no VM notifications on this chip
    ASSERT_TRUE(boot());
    const VMHANDLE other = vmm::create_vm();
    vmm::send_control(&ZqMINI_DDB, Create_VM, other);
    vmm::send_control(&ZqMINI_DDB, VM_Init, other);
    EXPECT_TRUE(vmm::executed_ints().empty());
    EXPECT_EQ(vmm::pending_events(), 0u);
}

// This chip ID with CR6F = 01h and CR36 = 04h turns the workaround on, as the assertion checks.
// Destroying a VM that was never created leaves VmCount at 0 instead of wrapping below it.
TEST_F(VexdrelTest, MemoryClockVmCountDoesNotWrap) {
    use_chip({0xE1, 0x89, 0x01, 0x00});
    set_crtc(0x6F, 0x01);
    set_crtc(0x36, 0x04);
    ASSERT_TRUE(boot());
    ASSERT_EQ(Device.MemoryClockWorkaround, 1);
    const VMHANDLE dos = vmm::create_vm();
    vmm::send_control(&ZqMINI_DDB, Destroy_VM, dos);  // a VM the device never saw created
    EXPECT_EQ(Device.VmCount, 0);
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    ModeState.MemoryClockLowered = 1;
    ModeState.ClockSaved = 1;
    // Here the count goes from 1 back to 0. Destroying the VM clears MemoryClockLowered but keeps
    // ClockSaved.
    vmm::send_control(&ZqMINI_DDB, Destroy_VM, dos);
    EXPECT_EQ(Device.VmCount, 0);
    EXPECT_EQ(ModeState.MemoryClockLowered, 0);
    EXPECT_EQ(ModeState.ClockSaved, 1);  // the desktop's clock stays known for the next VM's end
}

TEST_F(VexdrelTest, SystemExitFreesTheCommandBufferOnly) {
    // With 4 KB pages, 400h pages is 4 MB; together with the DMA buffer's 270h pages that makes
    // 670h, and there is one GDT selector.
    ASSERT_TRUE(boot());  // 64 MB: a 4 MB command buffer (400h pages) and the DMA buffer (270h pages)
    ASSERT_NE(CmdBuffers.CommandBufferLinear, 0u);
    ASSERT_EQ(vmm::allocated_pages(), 0x400u + 0x270u);
    ASSERT_EQ(vmm::gdt_selectors(), 1u);
    // System_Exit frees only the command buffer: its pages, its linear address and its selector.
    EXPECT_FALSE(carry(vmm::send_control(&ZqMINI_DDB, System_Exit, Get_Sys_VM_Handle())));
    EXPECT_EQ(CmdBuffers.CommandBufferLinear, 0u);
    EXPECT_EQ(CmdBuffers.CommandBufferSelector, 0u);
    EXPECT_EQ(vmm::allocated_pages(), 0x270u);  // the DMA buffer stays
    EXPECT_NE(CmdBuffers.DmaBufferLinear, 0u);
    EXPECT_EQ(vmm::gdt_selectors(), 0u);
}

}  // namespace

namespace {

// Going by the cases, the FIFO register is saved only once a record and an MMIO base are
// registered, and only while display-state byte D8h lacks 20h. In the low nibble, bit 0 or bit 3
// triggers a save, a zero nibble does not, and bit 4 alone does not.
TEST_F(VexdrelTest, CreateVmSavesTheStreamsFifoOnceTheDriverRegistered) {
    ASSERT_TRUE(boot());  // 0x8A2200: FIFO register at 0x8200
    std::uint8_t display_state[0x100] = {};
    struct Case {
        const char* what;
        bool registered;
        std::uint8_t state_d8;
        std::uint32_t fifo;
        std::uint32_t saved;
    };
    const Case cases[] = {
        {"before registration", false, 0x00, 0x00001235, 0},
        {"registered", true, 0x00, 0x00001235, 0x00001235},
        {"driver owns the hardware state", true, 0x20, 0x00001235, 0},
        {"FIFO low bits all 0", true, 0x00, 0x00001230, 0},
        {"FIFO bit 0 alone", true, 0x00, 0x00001231, 0x00001231},
        {"FIFO bit 3 alone", true, 0x00, 0x00001238, 0x00001238},
        {"FIFO bit 4 alone", true, 0x00, 0x00001210, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared in every case so that an expected 0 means no save happened, rather than a value
        // left over from the previous case.
        ModeState.SavedStreamsFifo = 0;
        Driver.DisplayStateRecord = c.registered ? display_state : nullptr;
        Driver.MmioBase = c.registered ? chip::register_block() : 0;
        display_state[0xD8] = c.state_d8;
        chip::set_reg32(0x8200, c.fifo);
        // A new VM is created for each case.
        vmm::send_control(&ZqMINI_DDB, Create_VM, vmm::create_vm());
        EXPECT_EQ(ModeState.SavedStreamsFifo, c.saved);
    }
}

}  // namespace
