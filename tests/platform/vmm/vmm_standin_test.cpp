// The VMM stand-in's own behaviour that the devices' tests rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fault/control.h"
#include "platform/vmm/control.h"

namespace {

class VmmStandIn : public testing::Test {
protected:
    void SetUp() override { vmm::reset(); }
};

TEST_F(VmmStandIn, PhysicalMappingsStayInsideTheirRegions) {
    // A mapping succeeds only if it fits inside one region; A0000h to BFFFFh maps as one block, so
    // B8000h lies 18000h past A0000h's linear address.
    EXPECT_NE(_MapPhysToLinear(0xA0000, 0x10000, 0), 0xFFFFFFFFu);
    EXPECT_EQ(_MapPhysToLinear(0xB8000, 0x8000, 0), _MapPhysToLinear(0xA0000, 1, 0) + 0x18000);
    // B8000h + 8001h ends at C0001h, one byte beyond the region's end.
    EXPECT_EQ(_MapPhysToLinear(0xB8000, 0x8001, 0), 0xFFFFFFFFu);  // past C0000h
    EXPECT_EQ(_MapPhysToLinear(0xC0000, 0x8000, 0), 0xFFFFFFFFu);  // no ROM yet
    vmm::set_video_rom({0x55, 0xAA});
    const std::uint32_t rom = _MapPhysToLinear(0xC0000, 0x8000, 0);
    ASSERT_NE(rom, 0xFFFFFFFFu);
    const auto* bytes = pointer_of<const std::uint8_t>(rom);
    EXPECT_EQ(bytes[1], 0xAA);
    // The ROM region is 8000h bytes, and bytes past the given ROM read as FFh.
    EXPECT_EQ(bytes[0x7FFF], 0xFF);  // padded; the next byte is a guard page
    fault::fail_call("_MapPhysToLinear");
    // The gate refuses this one call, logging it with its address, and the next identical call
    // succeeds.
    EXPECT_EQ(_MapPhysToLinear(0xA0000, 16, 0), 0xFFFFFFFFu);
    ASSERT_EQ(fault::failed_calls().size(), 1u);
    EXPECT_EQ(fault::describe(fault::failed_calls()[0]), "_MapPhysToLinear(A0000h) [service]");
    EXPECT_NE(_MapPhysToLinear(0xA0000, 16, 0), 0xFFFFFFFFu);
}

TEST_F(VmmStandIn, ControlBlockAreasAndVms) {
    const std::uint32_t a = _Allocate_Device_CB_Area(20, 0);
    const std::uint32_t b = _Allocate_Device_CB_Area(8, 0);
    // Areas are handed out after the control block's own fields and do not overlap: b starts at
    // least 20 bytes past a.
    EXPECT_GE(a, sizeof(VmControlBlock));
    EXPECT_GE(b, a + 20);
    const VMHANDLE vm = vmm::create_vm();
    EXPECT_EQ(vmm::control_block_bytes(vm), pointer_of<std::uint8_t>(vm));  // a handle is its address
    // Creating a VM does not make it current; the system VM stays current.
    EXPECT_NE(vm, Get_Sys_VM_Handle());
    EXPECT_EQ(Get_Cur_VM_Handle(), Get_Sys_VM_Handle());
    fault::fail_call("_Allocate_Device_CB_Area");
    EXPECT_EQ(_Allocate_Device_CB_Area(4, 0), 0u);
    // A refused allocation returns 0 and takes no room, so the next one still follows b's 8 bytes.
    EXPECT_GE(_Allocate_Device_CB_Area(4, 0), b + 8) << "the refused call took no room";
}

// Run as the restricted event: it stores the reference data from EDX in the current client's EBX
// and checks that the current VM is the one the event was scheduled for, passed in EBX.
void record_event(VxdRegs& r) {
    Get_Cur_Client_Regs()->Client_EBX = r.EDX;
    EXPECT_EQ(Get_Cur_VM_Handle(), r.EBX);
}

TEST_F(VmmStandIn, RestrictedEventsRunInTheirVm) {
    const VMHANDLE dos = vmm::create_vm();
    vmm::set_current_vm(dos);
    // The event is queued, not run, while dos is current; run_events runs it in the system VM and
    // then makes dos current again.
    Call_Restricted_Event(0, Get_Sys_VM_Handle(), 0, 0x4021, record_event, 0);
    EXPECT_EQ(vmm::pending_events(), 1u);
    EXPECT_EQ(vmm::run_events(), 1u);
    EXPECT_EQ(vmm::client_regs(Get_Sys_VM_Handle()).Client_EBX, 0x4021u);
    EXPECT_EQ(Get_Cur_VM_Handle(), dos);
}

TEST_F(VmmStandIn, NestedInterruptsAreLoggedAndAnswered) {
    // The responder answers INT 10h by writing EAX in the registers it is given.
    vmm::set_int_responder([](VMHANDLE, std::uint8_t n, Client_Reg_Struc& regs) {
        if (n == 0x10) regs.Client_EAX = 0x004F;
    });
    Get_Cur_Client_Regs()->Client_EAX = 0x4F15;
    Begin_Nest_Exec();
    Exec_Int(0x10);
    End_Nest_Exec();
    ASSERT_EQ(vmm::executed_ints().size(), 1u);
    EXPECT_TRUE(vmm::executed_ints()[0].nested);
    // The log keeps the registers as they were on entry, 4F15h, while the responder's answer shows
    // in the current client registers.
    EXPECT_EQ(vmm::executed_ints()[0].regs.Client_EAX, 0x4F15u);
    EXPECT_EQ(Get_Cur_Client_Regs()->Client_EAX, 0x004Fu);
}

TEST_F(VmmStandIn, ConfigurationManagerValues) {
    vmm::devnode_set_string(7, "Driver", "DISPLAY\\0000");
    char buffer[32];
    std::uint32_t length = sizeof buffer;
    // Value names match without regard to case, and the returned length of 13 counts the 12
    // characters plus the terminating zero.
    EXPECT_EQ(_CONFIGMG_Read_Registry_Value(7, nullptr, "driver", REG_SZ, buffer, &length, 0), CR_SUCCESS);
    EXPECT_EQ(length, 13u);
    EXPECT_STREQ(buffer, "DISPLAY\\0000");
    length = 4;
    // A 4-byte buffer is too small, asking for REG_BINARY on a string value is a type mismatch,
    // and an unknown name or devnode each give their own code.
    EXPECT_EQ(_CONFIGMG_Read_Registry_Value(7, nullptr, "Driver", REG_SZ, buffer, &length, 0), CR_BUFFER_SMALL);
    EXPECT_EQ(_CONFIGMG_Read_Registry_Value(7, nullptr, "Driver", REG_BINARY, buffer, &length, 0), CR_WRONG_TYPE);
    EXPECT_EQ(_CONFIGMG_Read_Registry_Value(7, nullptr, "Mfg", REG_SZ, buffer, &length, 0), 0x25u);  // CR_NO_SUCH_VALUE
    EXPECT_EQ(_CONFIGMG_Read_Registry_Value(8, nullptr, "Mfg", REG_SZ, buffer, &length, 0), CR_INVALID_DEVNODE);
    fault::fail_call("_CONFIGMG_Read_Registry_Value");
    length = sizeof buffer;
    buffer[0] = '#';
    // A refused read leaves both the buffer and the length as they were.
    EXPECT_EQ(_CONFIGMG_Read_Registry_Value(7, nullptr, "Driver", REG_SZ, buffer, &length, 0), CR_FAILURE);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(length, sizeof buffer);
}

TEST_F(VmmStandIn, MiniDispatchTableHasAGuard) {
    vmm::set_slot_count(49);
    VxdProc* table = nullptr;
    std::uint32_t slots = 0;
    // Slots 0 to 48 form the table; the entry at index 49 is the guard that slot_guard_intact
    // checks.
    ASSERT_TRUE(VDD_Get_Mini_Dispatch_Table(&table, &slots));
    EXPECT_EQ(slots, 49u);
    EXPECT_TRUE(vmm::slot_is_default(48));
    table[49] = table[0];  // a write past the table
    EXPECT_FALSE(vmm::slot_guard_intact());
}

// The display information service fills as much of the caller's record as its size word says,
// never more than the 74 bytes of the VDD's record, and reports the amount in the size word.
TEST_F(VmmStandIn, DisplayInfoFillsNoMoreThanTheCallersSizeWord) {
    std::uint8_t vdd_record[74];
    for (int i = 0; i < 74; ++i) vdd_record[i] = static_cast<std::uint8_t>(0x80 + i);
    // Fills the VDD's record with 80h + i so every copied byte can be told apart from the CCh
    // fill.
    std::memcpy(&vmm::display_info(), vdd_record, sizeof vdd_record);
    struct Case {
        std::uint16_t size_word;
        std::size_t filled;       // bytes of the VDD's record copied
        std::uint16_t size_back;  // the size word afterwards
    };
    // A size word of 1 comes back as 1 with nothing copied, and 75 or 200 come back as 74 with 74
    // bytes copied; a size of 2 covers only the size word itself.
    const Case cases[] = {
        {0, 0, 0},      {1, 0, 1},      {2, 2, 2},    {3, 3, 3},    {49, 49, 49},
        {50, 50, 50},   {51, 51, 51},   {73, 73, 73}, {74, 74, 74}, {75, 74, 74},
        {200, 74, 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size_word);
        std::uint8_t record[256];
        std::memset(record, 0xCC, sizeof record);
        record[0] = static_cast<std::uint8_t>(c.size_word);
        record[1] = static_cast<std::uint8_t>(c.size_word >> 8);
        VDD_Get_DISPLAYINFO(record);
        EXPECT_EQ(record[0] | record[1] << 8, c.size_back);
        // Bytes 0 and 1 are the size word, so copied data is checked from byte 2; everything past
        // the copied part must still be CCh.
        for (std::size_t i = 2; i < c.filled; ++i) EXPECT_EQ(record[i], vdd_record[i]) << i;
        for (std::size_t i = c.filled < 2 ? 2 : c.filled; i < sizeof record; ++i) EXPECT_EQ(record[i], 0xCC) << i;
    }
}

TEST_F(VmmStandIn, PagesAndSelectors) {
    std::uint32_t physical = 0;
    // An alignment mask of 0Fh asks for a physical page number that is a multiple of 16, a 64 KB
    // boundary, which the modulo check confirms.
    const std::uint32_t linear = _PageAllocate(3, PG_SYS, 0, 0x0F, 0, 0x10000, &physical, PAGE_FLAG_CONTIGUOUS);
    ASSERT_NE(linear, 0u);
    EXPECT_EQ(physical % 0x10000, 0u);
    std::uint32_t entries[3];
    ASSERT_TRUE(_CopyPageTable(linear / 4096, 3, entries, 0));
    EXPECT_EQ(entries[2] & 0xFFFFF000u, physical + 0x2000);
    // Page 10h was never allocated, so copying its entry fails.
    EXPECT_FALSE(_CopyPageTable(0x10, 1, entries, 0));
    // 270h pages cannot fit below the maximum page 10h.
    EXPECT_EQ(_PageAllocate(0x270, PG_SYS, 0, 0, 0, 0x10, &physical, 0), 0u);  // no room below the limit
    const std::uint32_t sel = _Allocate_GDT_Selector(0, 0, 0);
    EXPECT_EQ(vmm::gdt_selectors(), 1u);
    EXPECT_TRUE(_Free_GDT_Selector(static_cast<std::uint16_t>(sel), 0));
    EXPECT_TRUE(_PageFree(linear, 0));
    // Freeing the three pages leaves none allocated.
    EXPECT_EQ(vmm::allocated_pages(), 0u);
}

void some_hook(VxdRegs&) {}
std::uint32_t some_broadcast_hook(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return 1; }

// Each service that can refuse does so where the fault gate says, handing out nothing; what the
// services hand out is counted until it is given back.
TEST_F(VmmStandIn, ServicesFailWhereTheFaultGateSaysAndHandOutsAreCounted) {
    // A snapshot of every counted hand-out, compared after the refusals and again after everything
    // is given back.
    const auto before = fault::outstanding();
    std::uint32_t physical = 0, entry = 0;
    VxdProc* table = nullptr;
    std::uint32_t slots = 0;
    // Each fail_call refuses the next call of the named service; each refusal here hands out
    // nothing and is logged, giving eight failures.
    fault::fail_call("_PageAllocate");
    EXPECT_EQ(_PageAllocate(1, PG_SYS, 0, 0, 0, 0, &physical, 0), 0u);
    fault::fail_call("_Allocate_GDT_Selector");
    EXPECT_EQ(_Allocate_GDT_Selector(0, 0, 0), 0u);
    fault::fail_call("Install_IO_Handler");
    EXPECT_FALSE(Install_IO_Handler(0x4AE8, some_hook));
    fault::fail_call("Hook_V86_Int_Chain");
    EXPECT_FALSE(Hook_V86_Int_Chain(0x10, some_hook));
    fault::fail_call("_SHELL_HookSystemBroadcast");
    EXPECT_EQ(_SHELL_HookSystemBroadcast(some_broadcast_hook, 0, 0), 0u);
    fault::fail_call("VDD_Takeover_VGA_Port");
    EXPECT_FALSE(VDD_Takeover_VGA_Port(0x3C2, some_hook, nullptr));
    fault::fail_call("VDD_Get_Mini_Dispatch_Table");
    EXPECT_FALSE(VDD_Get_Mini_Dispatch_Table(&table, &slots));
    fault::fail_call("VDD_Register_Virtual_Port");
    EXPECT_FALSE(VDD_Register_Virtual_Port(0x9AE8, 2));
    EXPECT_TRUE(vmm::virtual_ports().empty());
    EXPECT_EQ(fault::outstanding(), before);
    EXPECT_EQ(fault::failed_calls().size(), 8u);

    const std::uint32_t linear = _PageAllocate(2, PG_SYS, 0, 0, 0, 0, &physical, 0);
    fault::fail_call("_CopyPageTable");
    // A refused copy hands out nothing, so it is absent from the difference below.
    EXPECT_FALSE(_CopyPageTable(linear / 4096, 1, &entry, 0));
    const std::uint32_t sel = _Allocate_GDT_Selector(0, 0, 0);
    ASSERT_TRUE(Install_IO_Handler(0x4AE8, some_hook));
    ASSERT_TRUE(Hook_V86_Int_Chain(0x10, some_hook));
    const std::uint32_t broadcast = _SHELL_HookSystemBroadcast(some_broadcast_hook, 0, 0);
    VxdProc old = nullptr;
    ASSERT_TRUE(VDD_Takeover_VGA_Port(0x3C2, some_hook, &old));
    ASSERT_TRUE(VDD_Get_Mini_Dispatch_Table(&table, &slots));
    const VxdProc slot_default = table[3];
    // Putting a non-default handler in a slot counts as a filled slot.
    table[3] = some_hook;
    EXPECT_EQ(fault::outstanding_difference(before, fault::outstanding()),
              "VDD ports taken over 0 -> 1, VDD slots filled 0 -> 1, VMM GDT selectors 0 -> 1, VMM I/O handlers 0 -> 1, "
              "VMM V86 interrupt hooks 0 -> 1, VMM broadcast hooks 0 -> 1, VMM pages 0 -> 2");
    table[3] = slot_default;
    // Handing back the old handler gives up the VGA port; each remaining call returns one
    // hand-out, so the count ends where it began.
    VDD_Takeover_VGA_Port(0x3C2, old, nullptr);
    _SHELL_UnhookSystemBroadcast(broadcast);
    Unhook_V86_Int_Chain(0x10, some_hook);
    Remove_IO_Handler(0x4AE8);
    _Free_GDT_Selector(static_cast<std::uint16_t>(sel), 0);
    _PageFree(linear, 0);
    EXPECT_EQ(fault::outstanding(), before);
}

}  // namespace
