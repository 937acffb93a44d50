// The mini-VDD table hookup by VMM version, adapter, chip and the table's slot count.
#include <cstring>
#include <set>
#include <utility>

#include "tests/vxd/vexdrel/vexdrel_fixture.h"

namespace {

// Slots filled on every adapter. The non-VGA cases expect only these, plus kPower on 0x0404 and
// 0x040A. Each member is also in kVgaCommon.
const std::set<std::uint32_t> kAlways = {0, 15, 26, 28, 29, 36, 41, 47, 49};
// Slots filled on the VGA path on every VMM version in the table. The 49-slot case drops 49 from
// this set, since 49 is no longer below the count.
const std::set<std::uint32_t> kVgaCommon = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18, 22,
                                            23, 26, 28, 29, 32, 33, 34, 36, 37, 39, 40, 41, 42, 44, 45, 46, 47, 49};
// Added on 0x0404 and 0x040A for both adapter kinds, but never on 0x0400, 0x0403 or 0x0500. A
// 56-slot table still holds them, because 52 to 55 are all below 56.
const std::set<std::uint32_t> kPower = {52, 53, 54, 55};
// Added only on the VGA path at 0x0404 and 0x040A. The 56-slot case loses them, because 57 to 60
// fall outside the table.
const std::set<std::uint32_t> kVgaNewer = {57, 58, 59, 60};

// Set union. The left set is taken by value, so the shared constants stay unchanged when cases
// combine them, as in kAlways + kPower.
std::set<std::uint32_t> operator+(std::set<std::uint32_t> a, const std::set<std::uint32_t>& b) {
    a.insert(b.begin(), b.end());
    return a;
}
// Set difference. Erasing a value the set does not hold does nothing.
std::set<std::uint32_t> operator-(std::set<std::uint32_t> a, const std::set<std::uint32_t>& b) {
    for (std::uint32_t x : b) a.erase(x);
    return a;
}

// Gathers every index below the table's current count whose entry is not the default handler.
// Indices at or above the count are never looked at, so a short table cannot report them.
std::set<std::uint32_t> filled_slots() {
    std::set<std::uint32_t> s;
    for (std::uint32_t i = 0; i < vmm::slot_count(); ++i)
        if (!vmm::slot_is_default(i)) s.insert(i);
    return s;
}

// One row of the table: the traced name, the VMM version, the adapter kind, the chip, the table
// size, whether the load succeeds, and the slots expected filled. The expected set is empty when
// the load is refused.
struct SlotCase {
    const char* what;
    std::uint32_t vmm_version;
    bool non_vga;
    ChipIdentity chip;
    std::uint32_t slots;
    bool accepted;
    std::set<std::uint32_t> expected;
};

TEST_F(VexdrelTest, FilledSlotsByVersionAdapterChipAndSlotCount) {
    // The two identities starting 0xE1, 0x8A, 0x22 differ only in the last byte. Revisions 2 and 3
    // get no slots 50 and 51, unlike the revision-1 kClass4Chip cases at 0x040A and 0x0404.
    const ChipIdentity chip80{0x81, 0, 0, 0};
    const ChipIdentity chip8a2200_rev3{0xE1, 0x8A, 0x22, 0x03};
    const ChipIdentity chip8a2200_rev2{0xE1, 0x8A, 0x22, 0x02};
    // Worked example from the slot-count rows: with 56 slots and a VGA chip at 0x040A, kVgaCommon
    // + kPower is filled and kVgaNewer is dropped. With 48 slots the load is refused and nothing
    // is filled.
    const SlotCase cases[] = {
        {"Windows 98, VGA", 0x040A, false, kVgaPathChip, 64, true, kVgaCommon + kPower + kVgaNewer},
        {"Windows 95, VGA", 0x0400, false, kVgaPathChip, 64, true, kVgaCommon},
        {"VMM 4.03, VGA", 0x0403, false, kVgaPathChip, 64, true, kVgaCommon},
        {"Windows 98, non-VGA", 0x040A, true, kVgaPathChip, 64, true, kAlways + kPower},
        {"Windows 95, non-VGA", 0x0400, true, kVgaPathChip, 64, true, kAlways},
        {"chip 0x80 gets SET_HIRES_MODE", 0x0400, false, chip80, 64, true, kVgaCommon + std::set<std::uint32_t>{38}},
        {"0x8A2200 revision 1 turns VGA off", 0x040A, false, kClass4Chip, 64, true,
         kVgaCommon + kPower + kVgaNewer + std::set<std::uint32_t>{50, 51}},
        {"0x8A2200 revision 3", 0x040A, false, chip8a2200_rev3, 64, true, kVgaCommon + kPower + kVgaNewer},
        {"0x8A2200 on VMM 4.03", 0x0403, false, kClass4Chip, 64, true, kVgaCommon},
        {"VMM 4.04, VGA", 0x0404, false, kVgaPathChip, 64, true, kVgaCommon + kPower + kVgaNewer},
        {"VMM 4.04, non-VGA", 0x0404, true, kVgaPathChip, 64, true, kAlways + kPower},
        {"0x8A2200 on VMM 4.04", 0x0404, false, kClass4Chip, 64, true,
         kVgaCommon + kPower + kVgaNewer + std::set<std::uint32_t>{50, 51}},
        {"0x8A2200 revision 2", 0x040A, false, chip8a2200_rev2, 64, true, kVgaCommon + kPower + kVgaNewer},
        {"0x8A2200 revision 1, non-VGA", 0x040A, true, kClass4Chip, 64, true, kAlways + kPower},
        // Above 4.03 but minor version 0: slots 50 and 51 only.
        {"0x8A2200 on VMM 5.00", 0x0500, false, kClass4Chip, 64, true, kVgaCommon + std::set<std::uint32_t>{50, 51}},
        {"49 slots: only below the count", 0x040A, false, kClass4Chip, 49, true, kVgaCommon - std::set<std::uint32_t>{49}},
        {"56 slots", 0x040A, false, kVgaPathChip, 56, true, kVgaCommon + kPower},
        {"48 slots refuse the load", 0x040A, false, kVgaPathChip, 48, false, {}},
    };
    // Chip, VMM and mini-VDD state are all reset for each case, so no filled slot carries over
    // from an earlier row. The version, slot count, adapter kind and chip are all set before
    // boot().
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.what);
        chip::reset();
        vmm::reset();
        DisplayMiniResetState();
        vmm::set_version(c.vmm_version);
        vmm::set_slot_count(c.slots);
        set_non_vga(c.non_vga);
        use_chip(c.chip);
        // ASSERT ends the loop at the first wrong load result, so later rows are not checked
        // against a device in an unexpected state.
        ASSERT_EQ(boot(), c.accepted);
        EXPECT_EQ(filled_slots(), c.expected);
        // Checked for refused loads too, such as the 48-slot row.
        EXPECT_TRUE(vmm::slot_guard_intact());
    }
}

// Each placeholder slot must clear carry even when it is entered with carry set.
TEST_F(VexdrelTest, PlaceholderHandlersDecline) {
    ASSERT_TRUE(boot());
    // Carry set would tell the VDD that the mini-VDD took the request.
    for (std::uint32_t slot : {0u, 1u, 46u, 49u, 52u}) {
        VxdRegs r;
        // Only CF is set on entry, so a handler that left EFLAGS untouched would fail the check.
        r.EFLAGS = CF_MASK;
        EXPECT_FALSE(carry(vmm::call_slot(slot, r))) << slot;
    }
    // Slot 46 is entered with the direction flag cleared.
    VxdRegs r;
    r.EFLAGS = DF_MASK;
    EXPECT_EQ(vmm::call_slot(46, r).EFLAGS & DF_MASK, 0u);
}

// On the VGA path, boot replaces the 3C2h handler and keeps the previous one, hooks INT 10h once,
// and copies both special VM handles into Device.
TEST_F(VexdrelTest, VgaPathHooksAndEnginePorts) {
    use_chip(kVgaPathChip);
    vmm::set_special_vms(0x1111, 0x2222);
    ASSERT_TRUE(boot());
    EXPECT_NE(vmm::vga_port_handler(0x3C2), Device.OldMiscOutputHandler);
    EXPECT_NE(Device.OldMiscOutputHandler, nullptr);
    EXPECT_EQ(vmm::v86_hook_count(0x10), 1u);
    EXPECT_EQ(Device.SpecialVm1, 0x1111u);
    EXPECT_EQ(Device.SpecialVm2, 0x2222u);
    // Registration order is checked index by index, so reordering the registrations breaks the
    // test even if the set of ports is unchanged.
    const std::uint16_t order[] = {0x9AE8, 0xE2E8, 0xBEE8, 0x96E8, 0x86E8, 0x82E8, 0x8EE8, 0x8AE8,
                                   0xB6E8, 0xBAE8, 0xAAE8, 0xAEE8, 0xA2E8, 0xA6E8, 0x92E8, 0xB2E8};
    ASSERT_EQ(vmm::virtual_ports().size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(vmm::virtual_ports()[i].first, order[i]);
        EXPECT_EQ(vmm::virtual_ports()[i].second, 2);
    }
    // Handlers for 4AE8h and 4AE9h are installed with trapping off.
    for (std::uint16_t port : {0x4AE8, 0x4AE9}) {
        EXPECT_TRUE(vmm::io_handler_installed(port));
        EXPECT_FALSE(vmm::io_trapping_enabled(port));
    }
}

TEST_F(VexdrelTest, NonVgaAdapterSkipsVgaWork) {
    use_chip(kVgaPathChip);
    set_non_vga(true);
    // On the VGA path, "64" gives 0x10000 reserve bytes, so the 0 checked below shows the setting
    // was skipped.
    vmm::set_profile("Display", "VDDReserve", "64");
    // Captured before boot, to show that boot leaves the 3C2h handler as it found it.
    const VxdProc misc_before = vmm::vga_port_handler(0x3C2);
    ASSERT_TRUE(boot());
    EXPECT_EQ(Device.NonVgaAdapter, 1);
    EXPECT_EQ(Device.VddReserveBytes, 0u);  // SYSTEM.INI not read
    EXPECT_EQ(vmm::v86_hook_count(0x10), 0u);
    EXPECT_EQ(vmm::vga_port_handler(0x3C2), misc_before);
    EXPECT_TRUE(vmm::virtual_ports().empty());
    EXPECT_EQ(vmm::io_handler_count(), 0u);
}

// Information flags bit 0x0800 alone decides the path.
TEST_F(VexdrelTest, NonVgaAdapterIsInformationFlagBit0800) {
    // 0xF7FF is every bit except 0x0800, and 0x0400 and 0x1000 are its neighbours. All of these
    // give 0, so no other bit counts.
    const std::pair<std::uint16_t, std::uint8_t> cases[] = {
        {0x0800, 1}, {0xFFFF, 1}, {0xF7FF, 0}, {0x0400, 0}, {0x1000, 0}, {0x0000, 0}};
    for (const auto& [flags, non_vga] : cases) {
        vmm::reset();
        DisplayMiniResetState();
        vmm::display_info().diInfoFlags = flags;
        ASSERT_TRUE(boot());
        EXPECT_EQ(Device.NonVgaAdapter, non_vga) << flags;
    }
}

// Device_Init asks for the whole 74-byte record: every byte of the VDD's record arrives.
TEST_F(VexdrelTest, DisplayInfoIsTheWhole74ByteRecord) {
    // Each byte is distinct (0x40 + i), so a shifted or short copy shows up as a mismatch.
    std::uint8_t vdd_record[74];
    for (int i = 0; i < 74; ++i) vdd_record[i] = static_cast<std::uint8_t>(0x40 + i);
    vdd_record[3] = 0;  // flags 0x0042: the VGA path
    std::memcpy(&vmm::display_info(), vdd_record, sizeof vdd_record);
    ASSERT_TRUE(boot());
    std::uint8_t got[74];
    static_assert(sizeof Device.DisplayInfo == 74);
    std::memcpy(got, &Device.DisplayInfo, sizeof got);
    // The first two bytes come back as the little-endian size 74, not as the VDD's 0x40 and 0x41,
    // so only bytes 2 onward are compared.
    EXPECT_EQ(got[0] | got[1] << 8, 74);
    for (int i = 2; i < 74; ++i) EXPECT_EQ(got[i], vdd_record[i]) << i;
    EXPECT_EQ(Device.NonVgaAdapter, 0);
}

// Every VM's control block holds a 20-byte area of Vexdrel's.
TEST_F(VexdrelTest, ControlBlockAreaIsTwentyBytes) {
    ASSERT_TRUE(boot());
    EXPECT_NE(Device.VmCbOffset, 0u);
    // The next 4-byte area begins exactly 20 bytes past Vexdrel's offset.
    EXPECT_EQ(_Allocate_Device_CB_Area(4, 0), Device.VmCbOffset + 20);
}

TEST_F(VexdrelTest, VddReserveFromSystemIni) {
    // No entry, "32" and "48" all give 0x8000; only "64" gives 0x10000.
    const std::pair<const char*, std::uint32_t> cases[] = {{nullptr, 0x8000}, {"64", 0x10000}, {"32", 0x8000}, {"48", 0x8000}};
    for (const auto& [value, bytes] : cases) {
        vmm::reset();
        DisplayMiniResetState();
        if (value) vmm::set_profile("Display", "VDDReserve", value);
        ASSERT_TRUE(boot());
        EXPECT_EQ(Device.VddReserveBytes, bytes) << (value ? value : "(none)");
    }
}

// The broadcast hook is installed on VMM 4.03 and lower only.
TEST_F(VexdrelTest, BroadcastHookUpToVmm403) {
    const std::pair<std::uint32_t, std::size_t> cases[] = {
        {0x0400, 1}, {0x0403, 1}, {0x0404, 0}, {0x040A, 0}, {0x0500, 0}};
    for (const auto& [version, hooks] : cases) {
        vmm::reset();
        DisplayMiniResetState();
        vmm::set_version(version);
        ASSERT_TRUE(boot());
        EXPECT_EQ(vmm::broadcast_hook_count(), hooks) << version;
        // The handle is nonzero exactly when one hook was installed.
        EXPECT_EQ(Device.BroadcastHookHandle != 0, hooks == 1) << version;
    }
}

// The first boot runs without the PCI key. After the reset, the key is created and the version is
// set to 0x0400, so the flag and the broadcast hook both appear.
TEST_F(VexdrelTest, Pci0486KeyAndWindows95BroadcastHook) {
    ASSERT_TRUE(boot());
    EXPECT_EQ(Device.Pci0486Present, 0);
    EXPECT_EQ(vmm::broadcast_hook_count(), 0u);

    vmm::reset();
    DisplayMiniResetState();
    win32::registry_create_key(HKEY_LOCAL_MACHINE, "ENUM\\PCI\\VEN_8086&DEV_0486");
    vmm::set_version(0x0400);
    ASSERT_TRUE(boot());
    EXPECT_EQ(Device.Pci0486Present, 1);
    // Every registry key opened during boot is closed again.
    EXPECT_EQ(win32::registry_open_handles(), 0u);
    EXPECT_EQ(vmm::broadcast_hook_count(), 1u);
    EXPECT_NE(Device.BroadcastHookHandle, 0u);
}

}  // namespace
