// The command buffer and the DMA buffer: size and memory type from the machine and the registry,
// the AGP and system-page paths, the page headers, the ring-3 selector, the release at exit.
#include <string>

#include "tests/common/fault_loop.h"
#include "tests/vxd/vexdrel/vexdrel_fixture.h"
#include "vxd/vexdrel/command_buffers.h"

namespace {

constexpr std::uint32_t kMB = 1u << 20;
// Prepare writes this key's `Current Setting` under HKEY_LOCAL_MACHINE, and only the exact string
// "1" enlarges the buffer: "0" and "10" leave a 128 MB machine at 0x400 pages.
constexpr const char* kMegaKey = "SOFTWARE\\Tarnwell\\Korv\\Options\\Mega Command Buffer";
// An AGP buffer starts at this address, and page n's header holds kAperture + n * 4096.
constexpr std::uint32_t kAperture = 0xD0000000;  // the stand-in's AGP aperture

enum class Path { System, Agp };

// One machine as the driver sees it at boot; Prepare applies it field by field.
struct Machine {
    std::uint32_t memory;     // bytes
    const char* mega;         // `Current Setting`, null: missing
    const char* dmacb;        // `DMACB`, null: missing
    bool cr37_bit6;
    std::uint32_t vmm_version;
};

class CommandBuffers : public VexdrelTest {
protected:
    // Must run after registry_reset and before boot(), because the driver reads all of these while
    // booting. A null string writes nothing, so the driver takes its path for a missing value.
    // CR37 is written whole, as 0x40 or 0.
    static void Prepare(const Machine& m) {
        vmm::set_physical_memory(m.memory);
        if (m.mega) win32::registry_set_string(HKEY_LOCAL_MACHINE, kMegaKey, "Current Setting", m.mega);
        if (m.dmacb) win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "DMACB", m.dmacb);
        set_crtc(0x37, m.cr37_bit6 ? 0x40 : 0x00);
        vmm::set_version(m.vmm_version);
    }
    // Page n's header sits at the start of the n-th 4096-byte page of the command buffer. There is
    // no bounds check, so callers keep page below CommandBufferPages.
    static const std::uint32_t* header(std::uint32_t page) {
        return pointer_of<const std::uint32_t>(CmdBuffers.CommandBufferLinear + page * 4096);
    }
};

struct BufferCase {
    const char* what;
    Machine machine;
    std::uint32_t pages;
    Path path;
    bool dma;
};

// Sizes traced from the table. With no registry values the buffer is 0x400 pages (4 MB). "1" gives
// 0x2000 pages from 0x6E00 memory pages up, 0x800 from 0x3600 up, and 0x100 below that. A DMACB
// value sets the megabytes in hex, times 0x100 pages: "16" gives 0x1000 and "2A9" gives 0x200. A
// letter A or P picks the memory type, and CR37 bit 6 alone defaults to AGP. AGP is also refused
// below VMM 0x0403 and with bit 6 clear.
TEST_F(CommandBuffers, SizeAndMemoryTypeFromMemoryRegistryCr37AndVmm) {
    const std::uint32_t win98 = 0x040A, win95 = 0x0400;
    const BufferCase cases[] = {
        {"64 MB, no registry values", {64 * kMB, nullptr, nullptr, false, win98}, 0x400, Path::System, true},
        {"128 MB, Current Setting 1", {128 * kMB, "1", nullptr, false, win98}, 0x2000, Path::System, true},
        {"128 MB, Current Setting 0", {128 * kMB, "0", nullptr, false, win98}, 0x400, Path::System, true},
        {"128 MB, Current Setting 10 is not 1", {128 * kMB, "10", nullptr, false, win98}, 0x400, Path::System, true},
        {"110 MB with 1", {0x6E00 * 4096, "1", nullptr, false, win98}, 0x2000, Path::System, true},
        {"110 MB less a page with 1", {0x6DFF * 4096, "1", nullptr, false, win98}, 0x800, Path::System, true},
        {"110 MB less a page", {0x6DFF * 4096, nullptr, nullptr, false, win98}, 0x400, Path::System, true},
        {"54 MB", {0x3600 * 4096, nullptr, nullptr, false, win98}, 0x400, Path::System, true},
        {"54 MB with 1", {0x3600 * 4096, "1", nullptr, false, win98}, 0x800, Path::System, true},
        {"54 MB less a page with 1", {0x35FF * 4096, "1", nullptr, false, win98}, 0x100, Path::System, true},
        {"DMACB 16", {64 * kMB, nullptr, "16", false, win98}, 0x1000, Path::System, true},
        {"DMACB 16 beats Current Setting", {128 * kMB, "1", "16", false, win98}, 0x1000, Path::System, true},
        {"DMACB 8A, CR37 bit 6, Windows 98", {64 * kMB, nullptr, "8A", true, win98}, 0x800, Path::Agp, false},
        {"DMACB 8a, CR37 bit 6, VMM 4.03", {64 * kMB, nullptr, "8a", true, 0x0403}, 0x800, Path::Agp, false},
        {"DMACB 8A, CR37 bit 6, VMM 4.02", {64 * kMB, nullptr, "8A", true, 0x0402}, 0x800, Path::System, false},
        {"DMACB 8A, CR37 bit 6, Windows 95", {64 * kMB, nullptr, "8A", true, win95}, 0x800, Path::System, false},
        {"DMACB P, CR37 bit 6", {64 * kMB, nullptr, "P", true, win98}, 0x400, Path::System, false},
        {"DMACB 3p, CR37 bit 6", {64 * kMB, nullptr, "3p", true, win98}, 0x300, Path::System, false},
        {"DMACB A, CR37 bit 6", {64 * kMB, nullptr, "A", true, win98}, 0x400, Path::Agp, false},
        {"no DMACB, CR37 bit 6", {64 * kMB, nullptr, nullptr, true, win98}, 0x400, Path::Agp, false},
        {"DMACB A, CR37 bit 6 clear", {64 * kMB, nullptr, "A", false, win98}, 0x400, Path::System, true},
        {"DMACB 2A9: the letter ends the value", {64 * kMB, nullptr, "2A9", true, win98}, 0x200, Path::Agp, false},
        // Values that are ignored as a whole.
        {"DMACB 1234 (four characters)", {64 * kMB, nullptr, "1234", false, win98}, 0x400, Path::System, true},
        {"DMACB 1X", {64 * kMB, nullptr, "1X", false, win98}, 0x400, Path::System, true},
        {"DMACB 9 with a blank", {64 * kMB, nullptr, "9 ", false, win98}, 0x400, Path::System, true},
        {"DMACB empty", {64 * kMB, nullptr, "", false, win98}, 0x400, Path::System, true},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh fixture and an empty registry, so a value left by an
        // earlier case cannot leak in as a present value.
        SetUp();
        win32::registry_reset();
        Prepare(c.machine);
        ASSERT_TRUE(boot());
        EXPECT_EQ(CmdBuffers.CommandBufferPages, c.pages);
        ASSERT_NE(CmdBuffers.CommandBufferLinear, 0u);
        EXPECT_NE(CmdBuffers.CommandBufferSelector, 0u);
        // The memory type's high word follows CR37 bit 6 (3 or 1) and its low bits the path (3
        // AGP, 1 system). For example, "8A" with bit 6 on gives 0x30003.
        const std::uint32_t cr37 = c.machine.cr37_bit6 ? 0x30000 : 0x10000;
        if (c.path == Path::Agp) {
            EXPECT_EQ(CmdBuffers.CommandBufferMemoryType, cr37 | 3);
            // AGP commits exactly the buffer's pages at the aperture's start and takes no system
            // pages.
            EXPECT_EQ(vmm::gart_committed_pages(), c.pages);
            EXPECT_EQ(CmdBuffers.CommandBufferPhysical, kAperture);
        } else {
            EXPECT_EQ(CmdBuffers.CommandBufferMemoryType, cr37 | 1);
            EXPECT_EQ(vmm::gart_reserved_pages(), 0u);
            // System pages are one contiguous run, 64 KB aligned and wholly below 256 MB.
            EXPECT_EQ(CmdBuffers.CommandBufferPhysical % 0x10000, 0u);  // 64 KB aligned
            EXPECT_LE(CmdBuffers.CommandBufferPhysical + c.pages * 4096, 0x10000000u);
        }
        // The last page is checked, so every page, not only the first, must carry the whole
        // buffer's size; 0x400 pages give 0x400000.
        EXPECT_EQ(header(c.pages - 1)[1], c.pages * 4096);
        EXPECT_EQ(header(c.pages - 1)[2], c.path == Path::Agp ? 3u : 1u);
        // The DMA buffer exists only while CR37 bit 6 is clear, whatever the command buffer's
        // path.
        if (c.dma) {
            EXPECT_NE(CmdBuffers.DmaBufferLinear, 0u);
            EXPECT_LE(CmdBuffers.DmaBufferPhysical + 0x270 * 4096, 0x2700000u);
        } else {
            EXPECT_EQ(CmdBuffers.DmaBufferLinear, 0u);
            EXPECT_EQ(CmdBuffers.DmaBufferPhysical, 0u);
        }
        // Worked: 64 MB with no registry values gives 0x400 system pages plus 0x270 DMA pages, so
        // 0x670 in all.
        EXPECT_EQ(vmm::allocated_pages(), (c.path == Path::System ? c.pages : 0) + (c.dma ? 0x270u : 0u));
    }
}

// DMACB "0" is the user's way to have no command buffer: 0 pages, nothing allocated or reserved,
// no selector; the DMA buffer follows CR37 as always.
TEST_F(CommandBuffers, Dmacb0GivesNoCommandBuffer) {
    struct Case {
        const char* dmacb;
        bool cr37_bit6;
        std::uint32_t type;
    };
    // Without a letter the low bits stay 0 when bit 6 is clear, and become 3 when it is set. A
    // letter still sets them although no pages are taken.
    const Case cases[] = {
        {"0", false, 0x10000}, {"00", false, 0x10000}, {"0P", false, 0x10001},
        {"0", true, 0x30003},  {"0A", true, 0x30003},  {"0P", true, 0x30001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dmacb);
        SetUp();
        win32::registry_reset();
        Prepare({128 * kMB, "1", c.dmacb, c.cr37_bit6, 0x040A});
        ASSERT_TRUE(boot());
        EXPECT_EQ(CmdBuffers.CommandBufferPages, 0u);
        EXPECT_EQ(CmdBuffers.CommandBufferMemoryType, c.type);
        EXPECT_EQ(CmdBuffers.CommandBufferLinear, 0u);
        EXPECT_EQ(CmdBuffers.CommandBufferSelector, 0u);
        EXPECT_EQ(vmm::gart_reserved_pages(), 0u);
        EXPECT_EQ(vmm::allocated_pages(), c.cr37_bit6 ? 0u : 0x270u);
        EXPECT_EQ(CmdBuffers.DmaBufferLinear != 0, !c.cr37_bit6);
        // Device I/O control 0x0C reports no buffer; System_Exit has nothing to free.
        std::uint32_t info[3] = {1, 1, 1};
        EXPECT_EQ(vmm::device_io_control(&ZqMINI_DDB, 0x0C, nullptr, 0, info, sizeof info, nullptr).eax, 0u);
        EXPECT_EQ(info[1], 0u);
        // The page count does not move at System_Exit, so the 0x270 DMA pages stay allocated too.
        vmm::send_control(&ZqMINI_DDB, System_Exit, Get_Sys_VM_Handle());
        EXPECT_EQ(vmm::allocated_pages(), c.cr37_bit6 ? 0u : 0x270u);
    }
}

TEST_F(CommandBuffers, SystemPagesCarryTheirPhysicalAddressSizeAndType) {
    Prepare({64 * kMB, nullptr, nullptr, false, 0x040A});
    ASSERT_TRUE(boot());
    const std::uint32_t base = CmdBuffers.CommandBufferPhysical;
    for (std::uint32_t page = 0; page < 0x400; ++page) {
        std::uint32_t entry = 0;
        // One page-table entry is read per page, and masking off the low 12 flag bits leaves its
        // frame address. The next check requires that frame to follow the run contiguously.
        ASSERT_TRUE(_CopyPageTable(CmdBuffers.CommandBufferLinear / 4096 + page, 1, &entry, 0));
        EXPECT_EQ(header(page)[0], entry & 0xFFFFF000u) << page;
        EXPECT_EQ(header(page)[0], base + page * 4096) << page;
        EXPECT_EQ(header(page)[1], 0x400000u) << page;
        EXPECT_EQ(header(page)[2], 1u) << page;
        EXPECT_EQ(header(page)[3], 0u) << page;  // the rest of the page is left zero
    }
}

TEST_F(CommandBuffers, AgpPagesCarryTheirApertureAddress) {
    Prepare({64 * kMB, nullptr, "2", true, 0x040A});
    ASSERT_TRUE(boot());
    // Exactly one reservation and one commit: the first reservation, asked write-combined, is
    // granted at once.
    ASSERT_EQ(vmm::gart_calls().size(), 2u);
    EXPECT_STREQ(vmm::gart_calls()[0].call, "_GARTReserve");
    EXPECT_EQ(vmm::gart_calls()[0].flags, 2u);  // write-combined
    EXPECT_EQ(vmm::gart_calls()[0].pages, 0x200u);
    EXPECT_STREQ(vmm::gart_calls()[1].call, "_GARTCommit");
    EXPECT_EQ(vmm::gart_calls()[1].flags, 1u);
    for (std::uint32_t page = 0; page < 0x200; ++page) {
        EXPECT_EQ(header(page)[0], kAperture + page * 4096) << page;
        EXPECT_EQ(header(page)[1], 0x200000u) << page;
        EXPECT_EQ(header(page)[2], 3u) << page;
    }
    // Released with the AGP services at System_Exit.
    vmm::send_control(&ZqMINI_DDB, System_Exit, Get_Sys_VM_Handle());
    EXPECT_EQ(vmm::gart_reserved_pages(), 0u);
    EXPECT_EQ(vmm::gdt_selectors(), 0u);
    EXPECT_EQ(CmdBuffers.CommandBufferLinear, 0u);
}

TEST_F(CommandBuffers, AgpFallsBackToUncachedThenToSystemPages) {
    struct Case {
        const char* what;
        const char* fail;  // the call that fails
        int times;
        std::uint32_t reserve_flags_last;
        bool agp;
    };
    // A refused write-combined reservation is retried uncached (flags 1). A second refusal, or a
    // refused commit, falls back to system pages. After a refused commit no uncached retry
    // follows, so the last reservation keeps flags 2. The high word 0x30000 stays in every case.
    const Case cases[] = {
        {"write-combined refused: uncached", "_GARTReserve", 1, 1, true},
        {"both refused: system pages", "_GARTReserve", 2, 1, false},
        {"commit refused: the reservation is freed, system pages", "_GARTCommit", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Prepare({64 * kMB, nullptr, "2", true, 0x040A});
        fault::fail_call(c.fail, 0, c.times);
        ASSERT_TRUE(boot());
        std::uint32_t last_reserve = 0;
        for (const vmm::GartCall& g : vmm::gart_calls())
            if (std::string(g.call) == "_GARTReserve") last_reserve = g.flags;
        EXPECT_EQ(last_reserve, c.reserve_flags_last);
        EXPECT_EQ(vmm::gart_reserved_pages(), c.agp ? 0x200u : 0u);
        EXPECT_EQ(CmdBuffers.CommandBufferMemoryType, c.agp ? 0x30003u : 0x30001u);
        EXPECT_EQ(header(0)[2], c.agp ? 3u : 1u);
        EXPECT_EQ(vmm::allocated_pages(), c.agp ? 0u : 0x200u);
        // Clears the injected failure so the next case's boot is not refused as well.
        fault::reset();
    }
}

TEST_F(CommandBuffers, SelectorDescribesTheWholeBufferForRing3) {
    Prepare({64 * kMB, nullptr, nullptr, false, 0x040A});
    ASSERT_TRUE(boot());
    std::uint32_t low = 0, high = 0;
    ASSERT_TRUE(vmm::gdt_descriptor(static_cast<std::uint16_t>(CmdBuffers.CommandBufferSelector), &low, &high));
    const std::uint32_t base = CmdBuffers.CommandBufferLinear;
    // Limit 3FFFFFh in 4 KB units: 3FFh; access byte F2h; flags nibble C (4 KB granular, 32-bit).
    EXPECT_EQ(low, (base & 0xFFFF) << 16 | 0x03FF);
    EXPECT_EQ(high, (base & 0xFF000000u) | 0x00C0F200u | ((base >> 16) & 0xFF));
}

TEST_F(CommandBuffers, WithoutASelectorNoHeadersAreWritten) {
    Prepare({64 * kMB, nullptr, nullptr, false, 0x040A});
    fault::fail_call("_Allocate_GDT_Selector");
    ASSERT_TRUE(boot());
    ASSERT_NE(CmdBuffers.CommandBufferLinear, 0u);
    // The buffer is still allocated, yet its pages stay zero: headers are written only once a
    // selector exists.
    EXPECT_EQ(CmdBuffers.CommandBufferSelector, 0u);
    EXPECT_EQ(header(0)[0], 0u);
    EXPECT_EQ(header(0)[1], 0u);
    EXPECT_EQ(header(0)[2], 0u);
}

TEST_F(CommandBuffers, AnUnreadablePageTableEntryStillGivesThePagesPlaceInTheRun) {
    Prepare({64 * kMB, nullptr, "1", false, 0x040A});
    // DMACB "1" gives 0x100 pages. The argument 2 skips two calls, so the third page's read fails.
    fault::fail_call("_CopyPageTable", 2);  // the third page
    ASSERT_TRUE(boot());
    // Shows the failing call was really reached, so the header check below tests the failed read.
    ASSERT_TRUE(fault::fired());
    // The address comes from the page's place in the run, base + 2 * 4096, not from the page
    // table.
    EXPECT_EQ(header(2)[0], CmdBuffers.CommandBufferPhysical + 2 * 4096);
    EXPECT_EQ(header(2)[2], 1u);
}

// The DMA buffer's 0x270 pages lie wholly below physical address 0x2700000: a free run that ends
// there is taken, one that would end a page above it is not. Pages from 400h (above the stand-in's
// system memory) up to the run are taken beforehand, and DMACB "0" keeps the command buffer out.
TEST_F(CommandBuffers, TheDmaBufferEndsBelowPhysical2700000) {
    struct Case {
        std::uint32_t first_free_page, physical;
    } const cases[] = {{0x2490, 0x2490000}, {0x2491, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_free_page);
        SetUp();
        win32::registry_reset();
        Prepare({64 * kMB, nullptr, "0", false, 0x040A});
        std::uint32_t taken = 0;
        ASSERT_NE(_PageAllocate(c.first_free_page - 0x400, PG_SYS, 0, 0, 0, 0, &taken, PAGE_FLAG_CONTIGUOUS), 0u);
        // The block must start at page 0x400, so it ends exactly at first_free_page.
        ASSERT_EQ(taken, 0x400000u);
        ASSERT_TRUE(boot());
        EXPECT_EQ(CmdBuffers.DmaBufferPhysical, c.physical);
        EXPECT_EQ(CmdBuffers.DmaBufferLinear != 0, c.physical != 0);
    }
}

TEST_F(CommandBuffers, NoBuffersOnTheEnginePortChips) {
    // On kVgaPathChip, boot allocates neither buffer and takes no pages at all.
    use_chip(kVgaPathChip);
    ASSERT_TRUE(boot());
    EXPECT_EQ(CmdBuffers.CommandBufferLinear, 0u);
    EXPECT_EQ(CmdBuffers.DmaBufferLinear, 0u);
    EXPECT_EQ(vmm::allocated_pages(), 0u);
}

}  // namespace
