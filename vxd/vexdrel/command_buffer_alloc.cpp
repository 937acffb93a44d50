// Allocation of the command buffer (AGP memory or locked system pages, a ring-3 selector over it
// and a header in every page) and of the DMA buffer.
#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/handlers.h"

namespace {

constexpr std::uint32_t kLockedContiguous = 0x8F;  // zero-filled, aligned, contiguous, fixed, locked
constexpr std::uint32_t kAlign64K = 0x0F;          // physical page alignment mask
constexpr std::uint32_t kBelow256MB = 0x10000;     // maximum physical page (exclusive)
constexpr std::uint32_t kDmaBelow = 0x2700;        // the DMA buffer lies below physical 2700000h
constexpr std::uint32_t kGartCommitFlags = 1;
constexpr std::uint8_t kRing3Data = 0xF2;          // present, privilege level 3, read/write data
constexpr std::uint8_t kPageGranular32 = 0xC0;     // 32-bit, 4 KB granular

// A ring-3 selector over the whole buffer; false when none can be allocated.
bool build_selector() {
    std::uint32_t low = 0, high = 0;
    _BuildDescriptorDWORDs(CmdBuffers.CommandBufferLinear, CmdBuffers.CommandBufferPages * kPageBytes - 1, kRing3Data,
                           kPageGranular32, BDD_EXPLICIT_DPL, &low, &high);
    CmdBuffers.CommandBufferSelector = _Allocate_GDT_Selector(low, high, 0);
    return CmdBuffers.CommandBufferSelector != 0;
}

void write_header(std::uint32_t page, std::uint32_t physical, std::uint32_t type) {
    auto* header = pointer_of<std::uint8_t>(CmdBuffers.CommandBufferLinear + page * kPageBytes);
    page_header::Physical.put(header, physical);
    page_header::BufferBytes.put(header, CmdBuffers.CommandBufferPages * kPageBytes);
    page_header::MemoryType.put(header, type);
}

void allocate_system_pages() {
    // Whatever was asked for, the buffer is now system pages.
    CmdBuffers.CommandBufferMemoryType = (CmdBuffers.CommandBufferMemoryType & ~kMemoryTypeMask) | kMemorySystemPages;
    const std::uint32_t pages = CmdBuffers.CommandBufferPages;
    std::uint32_t physical = 0;
    const std::uint32_t linear =
        _PageAllocate(pages, PG_SYS, 0, kAlign64K, 0, kBelow256MB, &physical, kLockedContiguous);
    if (linear == 0) return;
    CmdBuffers.CommandBufferPhysical = physical;
    CmdBuffers.CommandBufferLinear = linear;
    if (!build_selector()) return;
    for (std::uint32_t page = 0; page < pages; ++page) {
        // The pages are physically contiguous: when a page-table entry cannot be read, the
        // page's place in the run still gives its address.
        std::uint32_t entry = 0;
        const std::uint32_t address = _CopyPageTable(linear / kPageBytes + page, 1, &entry, 0)
                                          ? entry & 0xFFFFF000u
                                          : physical + page * kPageBytes;
        write_header(page, address, kMemorySystemPages);
    }
}

// AGP memory, write-combined or else uncached; false when none could be reserved and committed
// (nothing is kept then).
bool allocate_agp() {
    const std::uint32_t pages = CmdBuffers.CommandBufferPages;
    std::uint32_t device = 0;
    std::uint32_t linear = _GARTReserve(0, pages, 0, &device, GART_WRITE_COMBINED);
    if (linear == 0) linear = _GARTReserve(0, pages, 0, &device, GART_UNCACHED);
    if (linear == 0) return false;
    if (!_GARTCommit(linear, 0, pages, nullptr, kGartCommitFlags)) {
        _GARTFree(linear);
        return false;
    }
    CmdBuffers.CommandBufferPhysical = device;
    CmdBuffers.CommandBufferLinear = linear;
    if (!build_selector()) return true;
    for (std::uint32_t page = 0; page < pages; ++page) write_header(page, device + page * kPageBytes, kMemoryAgp);
    return true;
}

}  // namespace

void AllocateCommandBuffer() {
    // Allocated once: a second initialisation keeps the buffer and what describes it.
    if (CmdBuffers.CommandBufferLinear != 0) return;
    ChooseCommandBuffer();
    if (CmdBuffers.CommandBufferPages == 0) return;  // DMACB "0": the user wants none
    if (CmdBuffers.CommandBufferMemoryType == (kCr37Bit6 | kMemoryAgp) && allocate_agp()) return;
    allocate_system_pages();
}

void AllocateDmaBuffer() {
    if ((ReadCrtc(0x37) & 0x40) || CmdBuffers.DmaBufferLinear != 0) return;
    std::uint32_t physical = 0;
    const std::uint32_t linear = _PageAllocate(kDmaBufferPages, PG_SYS, 0, 0, 0, kDmaBelow, &physical, kLockedContiguous);
    if (linear == 0) return;
    CmdBuffers.DmaBufferPhysical = physical;
    CmdBuffers.DmaBufferLinear = linear;
}
