// The command buffer and the DMA buffer that Vexdrel owns on the chips that use them.
#pragma once

#include <cstdint>

struct CommandBufferState {
    std::uint32_t CommandBufferPages;
    std::uint32_t CommandBufferPhysical;
    std::uint32_t CommandBufferLinear;    // 0 when there is no buffer
    std::uint32_t CommandBufferSelector;  // GDT selector in the low word, 0 when none
    std::uint32_t CommandBufferHandedOut;
    std::uint32_t CommandBufferMemoryType;
    std::uint32_t DmaBufferPhysical;
    std::uint32_t DmaBufferLinear;
};

extern CommandBufferState CmdBuffers;

// Frees the command buffer's selector and memory (the DMA buffer lives until the system stops).
void ReleaseCommandBuffer();
