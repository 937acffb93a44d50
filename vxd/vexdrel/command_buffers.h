// The command buffer and the DMA buffer that Vexdrel owns on the chips that use them.
#pragma once

#include <cstdint>

#include "common/record.h"

struct CommandBufferState {
    std::uint32_t CommandBufferPages;
    std::uint32_t CommandBufferPhysical;  // first page: physical address, or AGP device address
    std::uint32_t CommandBufferLinear;    // 0 when there is no buffer
    std::uint32_t CommandBufferSelector;  // GDT selector in the low word, 0 when none
    std::uint32_t CommandBufferHandedOut;
    std::uint32_t CommandBufferMemoryType;  // low word: memory type; bits 16-17: CR37 (below)
    std::uint32_t DmaBufferPhysical;
    std::uint32_t DmaBufferLinear;
};

extern CommandBufferState CmdBuffers;

// Memory types: the low word of CommandBufferMemoryType and the page headers' type word.
constexpr std::uint32_t kMemorySystemPages = 1;  // locked system pages
constexpr std::uint32_t kMemoryAgp = 3;
constexpr std::uint32_t kMemoryTypeMask = 0xFFFF;
// Bits 16-17 of CommandBufferMemoryType: 01b, or 11b when CR37 bit 6 is set.
constexpr std::uint32_t kCr37Clear = 0x10000;
constexpr std::uint32_t kCr37Bit6 = 0x30000;

constexpr std::uint32_t kPageBytes = 4096;
constexpr std::uint32_t kDmaBufferPages = 0x270;

// CommandBufferPageHeader: the first 12 bytes of every 4 KB page of the command buffer, which the
// display driver reads.
namespace page_header {
constexpr rec::Field<std::uint32_t, 0> Physical{};     // of this page (AGP: device address)
constexpr rec::Field<std::uint32_t, 4> BufferBytes{};
constexpr rec::Field<std::uint32_t, 8> MemoryType{};
}  // namespace page_header

// Chooses the command buffer's size and memory type (CommandBufferPages, CommandBufferMemoryType)
// from the machine's memory, the registry values `Current Setting` and `DMACB`, CR37 and the VMM
// version.
void ChooseCommandBuffer();
// Frees the command buffer's selector and memory (the DMA buffer lives until the system stops).
void ReleaseCommandBuffer();
