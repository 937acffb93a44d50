// Linear to physical translation through the page tables.
#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/handlers.h"

bool LinearToPhysical(std::uint32_t linear, std::uint32_t* physical) {
    std::uint32_t entry = 0;
    if (!_CopyPageTable(linear >> 12, 1, &entry, 0)) return false;
    *physical = (entry & 0xFFFFF000u) | (linear & 0xFFFu);
    return true;
}
