// The VMM stand-in's memory services that the buffers and device I/O controls rely on: where
// pages come from, AGP memory, selectors and client mappings, the MTRR device, the real-time count.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fault/control.h"
#include "platform/vmm/control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"

namespace {

class MemoryServices : public testing::Test {
protected:
    void SetUp() override { vmm::reset(); }
    static std::uint32_t physical_of(std::uint32_t linear) {
        std::uint32_t entry = 0;
        EXPECT_TRUE(_CopyPageTable(linear / 4096, 1, &entry, 0));
        return entry & 0xFFFFF000u;
    }
};

TEST_F(MemoryServices, PagesComeFromTheMachinesMemoryWithinTheLimits) {
    vmm::set_physical_memory(16u << 20);  // 4000h pages; the first 400h are the system's
    std::uint32_t physical = 0;
    // Contiguous: aligned, from 4 MB up, ending below the maximum page (exclusive).
    const std::uint32_t a = _PageAllocate(0x100, PG_SYS, 0, 0x0F, 0, 0x600, &physical, PAGE_FLAG_CONTIGUOUS);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(physical, 0x00400000u);
    EXPECT_EQ(physical_of(a + 0xFF * 4096), 0x004FF000u);
    EXPECT_NE(_PageAllocate(0x100, PG_SYS, 0, 0, 0, 0x600, &physical, PAGE_FLAG_CONTIGUOUS), 0u);  // 500h-5FFh
    EXPECT_EQ(_PageAllocate(1, PG_SYS, 0, 0, 0, 0x600, &physical, PAGE_FLAG_CONTIGUOUS), 0u);    // full below 600h
    // Scattered: single pages from the top of memory down.
    const std::uint32_t b = _PageAllocate(2, PG_SYS, 0, 0, 0, 0, &physical, 0);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(physical_of(b), 0x00FFF000u);
    EXPECT_EQ(physical_of(b + 4096), 0x00FFE000u);
    // Freed pages come back.
    EXPECT_TRUE(_PageFree(a, 0));
    EXPECT_NE(_PageAllocate(0x100, PG_SYS, 0, 0, 0, 0x600, &physical, PAGE_FLAG_CONTIGUOUS), 0u);
    EXPECT_EQ(physical, 0x00400000u);
    DemandInfoStruc info;
    _GetDemandPageInfo(&info, 0);
    EXPECT_EQ(info.PhysicalPages, 0x1000u);
}

TEST_F(MemoryServices, AgpMemoryIsTouchedOnlyOnceCommitted) {
    std::uint32_t device = 0;
    const std::uint32_t linear = _GARTReserve(0, 4, 0, &device, GART_WRITE_COMBINED);
    ASSERT_NE(linear, 0u);
    EXPECT_EQ(device, 0xD0000000u);
    std::uint32_t entry = 0;
    EXPECT_FALSE(_CopyPageTable(linear / 4096, 1, &entry, 0));  // reserved only
    ASSERT_TRUE(_GARTCommit(linear, 0, 4, nullptr, 1));
    EXPECT_EQ(vmm::gart_committed_pages(), 4u);
    EXPECT_EQ(physical_of(linear + 3 * 4096), 0xD0003000u);
    pointer_of<std::uint8_t>(linear)[4 * 4096 - 1] = 1;
    std::uint32_t second = 0;
    EXPECT_NE(_GARTReserve(0, 1, 0, &second, GART_UNCACHED), 0u);
    EXPECT_EQ(second, 0xD0004000u);
    EXPECT_EQ(_GARTReserve(0, 0x4000, 0, &second, GART_UNCACHED), 0u);  // more than the aperture has left
    EXPECT_TRUE(_GARTUnCommit(linear, 0, 4));
    EXPECT_TRUE(_GARTFree(linear));
    EXPECT_EQ(vmm::gart_reserved_pages(), 1u);
}

TEST_F(MemoryServices, SelectorsMapToTheirBase) {
    std::uint32_t low = 0, high = 0;
    _BuildDescriptorDWORDs(0x12345000, 0x1FFF, 0xF2, 0xC0, BDD_EXPLICIT_DPL, &low, &high);
    EXPECT_EQ(low, 0x50000001u);
    EXPECT_EQ(high, 0x12C0F234u);
    const std::uint32_t gdt = _Allocate_GDT_Selector(low, high, 0);
    EXPECT_EQ(gdt & 3, 3u);  // privilege level 3
    EXPECT_EQ(_SelectorMapFlat(Get_Sys_VM_Handle(), gdt, 0), 0x12345000u);
    EXPECT_EQ(_SelectorMapFlat(Get_Sys_VM_Handle(), 0, 0), 0xFFFFFFFFu);

    std::uint8_t data[0x100];
    const auto ldt = static_cast<std::uint16_t>(win32::selector_publish(data, 0xFF) >> 16);
    EXPECT_EQ(_SelectorMapFlat(Get_Sys_VM_Handle(), ldt, 0), linear_of(data));
    Client_Reg_Struc c{};
    c.Client_DS = ldt;
    c.Client_EDX = 0x00F00010;  // DX = 10h, high word F0h
    const auto ds = static_cast<std::uint8_t>(offsetof(Client_Reg_Struc, Client_DS));
    const auto dx = static_cast<std::uint8_t>(offsetof(Client_Reg_Struc, Client_EDX));
    EXPECT_EQ(Map_Flat(&c, ds, dx), linear_of(data + 0x10));
    EXPECT_EQ(Map_Flat(&c, ds, dx + 2), linear_of(data + 0xF0));
    c.Client_EDX = 0x0100;  // past the limit
    EXPECT_EQ(Map_Flat(&c, ds, dx), 0xFFFFFFFFu);
    c.Client_DS = 0;
    EXPECT_EQ(Map_Flat(&c, ds, dx), 0xFFFFFFFFu);

    // Descriptors: a GDT selector's own words; an LDT selector's as a ring-3 data segment, its
    // limit in bytes up to 1 MB and else in whole pages (rounded down); none for an unknown one.
    std::uint32_t words[2] = {1, 1};
    _GetDescriptor(gdt, Get_Sys_VM_Handle(), 0, &words[0], &words[1]);
    EXPECT_EQ(words[0], 0x50000001u);
    EXPECT_EQ(words[1], 0x12C0F234u);
    const std::uint32_t base = linear_of(data);
    _GetDescriptor(ldt, Get_Sys_VM_Handle(), 0, &words[0], &words[1]);
    EXPECT_EQ(words[0], base << 16 | 0x00FF);
    EXPECT_EQ(words[1], (base & 0xFF000000u) | 0xF200 | (base >> 16 & 0xFF));
    const auto big = static_cast<std::uint16_t>(win32::selector_publish(data, 0x123456) >> 16);
    _GetDescriptor(big, Get_Sys_VM_Handle(), 0, &words[0], &words[1]);
    EXPECT_EQ(words[0], base << 16 | 0x0122);
    EXPECT_EQ(words[1], (base & 0xFF000000u) | 0x80F200 | (base >> 16 & 0xFF));
    const auto edge = static_cast<std::uint16_t>(win32::selector_publish(data, 0x100FFF) >> 16);
    _GetDescriptor(edge, Get_Sys_VM_Handle(), 0, &words[0], &words[1]);
    EXPECT_EQ(words[0], base << 16 | 0x0100);
    EXPECT_EQ(words[1], (base & 0xFF000000u) | 0x80F200 | (base >> 16 & 0xFF));
    // One byte short of 0x102000 bytes: 0x101 whole pages, the limit field 0x100.
    const auto short_page = static_cast<std::uint16_t>(win32::selector_publish(data, 0x101FFE) >> 16);
    _GetDescriptor(short_page, Get_Sys_VM_Handle(), 0, &words[0], &words[1]);
    EXPECT_EQ(words[0], base << 16 | 0x0100);
    _GetDescriptor(0x7FF7, Get_Sys_VM_Handle(), 0, &words[0], &words[1]);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
}

TEST_F(MemoryServices, PermissionsAndLocksOnlyOnPresentPages) {
    vmm::map_pages(0x00500000, 0x2000, 0x00345000);
    // The entries' low bits: present 1, writable 2, user 4. Mapped pages are ring-0 pages;
    // permissions 20000h and 40000h are the writable and user bits.
    std::uint32_t entry = 0;
    ASSERT_TRUE(_CopyPageTable(0x501, 1, &entry, 0));
    EXPECT_EQ(entry & 7, 3u);
    EXPECT_NE(_PageModifyPermissions(0x500, 2, 0x60000, 0x20060000), 0u);
    EXPECT_EQ(vmm::page_permissions(0x501), 0x20060000u);
    ASSERT_TRUE(_CopyPageTable(0x501, 1, &entry, 0));
    EXPECT_EQ(entry, 0x00346000u | 0x67u);
    EXPECT_NE(_PageModifyPermissions(0x501, 1, 0x40000, 0x20040000), 0u);
    ASSERT_TRUE(_CopyPageTable(0x501, 1, &entry, 0));
    EXPECT_EQ(entry & 7, 5u);
    EXPECT_EQ(_PageModifyPermissions(0x501, 2, 0, 0), 0u);  // 502h is not there
    ASSERT_TRUE(_CopyPageTable(0x501, 1, &entry, 0));
    EXPECT_EQ(entry & 7, 5u) << "nothing changed";
    EXPECT_TRUE(_LinPageLock(0x500, 1, 0));
    EXPECT_FALSE(_LinPageLock(0x502, 1, 0));
    EXPECT_EQ(vmm::page_lock_count(0x500), 1u);
    EXPECT_TRUE(_LinPageUnLock(0x500, 1, 0));
    EXPECT_FALSE(_LinPageUnLock(0x500, 1, 0));
}

TEST_F(MemoryServices, MtrrDeviceAndRealTime) {
    std::uint32_t version = 0;
    EXPECT_FALSE(MTRR_Get_Version(&version));
    EXPECT_FALSE(MTRR_Set_Physical_Cache_Type_Range(0xE8000000, 0, 0x400000, 2));
    vmm::set_mtrr_device(true);
    EXPECT_TRUE(MTRR_Get_Version(&version));
    EXPECT_TRUE(MTRR_Set_Physical_Cache_Type_Range(0xE8000000, 0, 0x400000, 2));
    EXPECT_EQ(vmm::mtrr_requests(), (std::vector<vmm::MtrrRequest>{{0xE8000000, 0, 0x400000, 2}}));
    win32::clock_advance_us(1500000);
    EXPECT_EQ(VTD_Get_Real_Time(), 1789773u);  // 1.5 s at 1,193,182 Hz
}

}  // namespace
