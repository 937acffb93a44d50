// Page services for user-mode callers: blocks of locked pages with the physical address of each
// page, their permissions, and page locks. A caller changes permissions only on pages Vexdrel
// gave it (its blocks, and for user access the command and DMA buffers), frees only its blocks
// and locks only pages of the user address range.
#include <cstring>

#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/ioctl.h"

UserPageBlocks PageBlocks{};

namespace {

constexpr std::uint32_t kUserPermissions = 0x60000;    // user-accessible and writable
constexpr std::uint32_t kStaticPage = 0x20000000;
constexpr std::uint32_t kLockFlags = 0x40000000;
constexpr std::uint32_t kLockedScattered = 0x8B;      // zero-filled, aligned, fixed, locked
constexpr std::uint32_t kBelow256MB = 0x10000;
constexpr std::uint32_t kUserRangeStart = 0x00400000;  // the private and shared arenas
constexpr std::uint32_t kUserRangeEnd = 0xC0000000;
// Page-table entry bits (the processor's): present, writable, open to ring 3.
constexpr std::uint32_t kEntryPresentWritableUser = 0x07;

bool inside(std::uint32_t linear, std::uint32_t base, std::uint32_t pages) {
    return base != 0 && linear >= base && linear - base < pages * kPageBytes;
}

// The slot of the block holding `linear` (or, with exact, starting there); -1 when none.
int block_of(std::uint32_t linear, bool exact) {
    for (std::uint32_t i = 0; i < kMaxUserBlocks; ++i) {
        const std::uint32_t handle = PageBlocks.handle[i];
        if (exact ? handle != 0 && handle == linear : inside(linear, handle, PageBlocks.pages[i])) return static_cast<int>(i);
    }
    return -1;
}

int free_slot() {
    for (std::uint32_t i = 0; i < kMaxUserBlocks; ++i)
        if (PageBlocks.handle[i] == 0) return static_cast<int>(i);
    return -1;
}

std::uint32_t modify(IoctlCall& call, std::uint32_t and_mask, std::uint32_t or_mask) {
    out_word(call, 0, _PageModifyPermissions(in_word(call, 0) >> 12, 1, and_mask, or_mask));
    call.returned = 4;
    return 0;
}

// Whether the caller may write [linear, linear + bytes) itself: every page present, writable and
// open to ring 3. System memory, pages it may only read, missing pages and ranges that wrap are
// not its own to write.
bool callers_writable_memory(std::uint32_t linear, std::uint32_t bytes) {
    if (linear + (bytes - 1) < linear) return false;
    const std::uint32_t first = linear / kPageBytes, count = (linear + (bytes - 1)) / kPageBytes - first + 1;
    std::uint32_t entries[2];
    static_assert(kMaxUserBlockPages * 4 <= kPageBytes, "an array spans at most two pages");
    if (!_CopyPageTable(first, count, entries, 0)) return false;
    for (std::uint32_t i = 0; i < count; ++i)
        if ((entries[i] & kEntryPresentWritableUser) != kEntryPresentWritableUser) return false;
    return true;
}

}  // namespace

std::uint32_t IoctlSetPageUser(IoctlCall& call) {
    const std::uint32_t linear = in_word(call, 0);
    if (block_of(linear, false) < 0 &&
        !inside(linear, CmdBuffers.CommandBufferLinear, CmdBuffers.CommandBufferPages) &&
        !inside(linear, CmdBuffers.DmaBufferLinear, kDmaBufferPages))
        return ERROR_ACCESS_DENIED;
    return modify(call, kUserPermissions, kStaticPage | kUserPermissions);
}

std::uint32_t IoctlSetPageBits(IoctlCall& call) {
    if (block_of(in_word(call, 0), false) < 0) return ERROR_ACCESS_DENIED;
    const std::uint32_t bits = in_word(call, 1) & kUserPermissions;
    return modify(call, bits, kStaticPage | bits);
}

std::uint32_t IoctlLockPage(IoctlCall& call) {
    const std::uint32_t linear = in_word(call, 0);
    if (linear < kUserRangeStart || linear >= kUserRangeEnd) return ERROR_ACCESS_DENIED;
    return _LinPageLock(linear >> 12, 1, kLockFlags) ? 0 : ERROR_GEN_FAILURE;
}

// in[0] pages, in[1] where the physical address of each page goes: anywhere in memory the caller
// may write itself, so that the control writes nothing a program could not. out[0] = the block's
// handle, 0 when it could not be allocated.
std::uint32_t IoctlAllocPages(IoctlCall& call) {
    const std::uint32_t pages = in_word(call, 0), array = in_word(call, 1);
    const std::uint32_t out = linear_of(call.out);
    if (pages == 0 || pages > kMaxUserBlockPages) return ERROR_INVALID_PARAMETER;
    if (!callers_writable_memory(array, 4 * pages)) return ERROR_INVALID_PARAMETER;
    // An array in the output after out[0] counts among the bytes returned.
    const bool in_output = array >= out + 4 && array - out <= call.out_size && (call.out_size - (array - out)) / 4 >= pages;
    PageBlocks.LastPages = pages;
    out_word(call, 0, 0);
    call.returned = 4;
    const int slot = free_slot();
    if (slot < 0) return 0;
    std::uint32_t physical = 0;
    const std::uint32_t handle = _PageAllocate(pages, PG_SYS, 0, 0, 0, kBelow256MB, &physical, kLockedScattered);
    if (handle == 0) return 0;
    std::uint8_t* entries = pointer_of<std::uint8_t>(array);
    for (std::uint32_t i = 0; i < pages; ++i) {
        std::uint32_t entry = 0;
        if (!_CopyPageTable(handle / kPageBytes + i, 1, &entry, 0)) {
            _PageFree(handle, 0);
            return 0;
        }
        rec::put<std::uint32_t>(entries, 4 * i, entry & 0xFFFFF000u);
    }
    PageBlocks.handle[slot] = handle;
    PageBlocks.pages[slot] = pages;
    PageBlocks.LastHandle = handle;
    out_word(call, 0, handle);
    call.returned = in_output ? array - out + 4 * pages : 4;
    return 0;
}

std::uint32_t IoctlFreePages(IoctlCall& call) {
    const int slot = block_of(in_word(call, 0), true);
    if (slot < 0) return ERROR_INVALID_HANDLE;
    const bool freed = _PageFree(PageBlocks.handle[slot], 0);
    if (freed) PageBlocks.handle[slot] = PageBlocks.pages[slot] = 0;
    out_word(call, 0, freed ? 1 : 0);
    call.returned = 4;
    return 0;
}
