// Release of the command buffer at System_Exit.
#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/command_buffers.h"

void ReleaseCommandBuffer() {
    // A zero linear address means nothing is held, so a second call does nothing.
    if (CmdBuffers.CommandBufferLinear == 0) return;
    if (CmdBuffers.CommandBufferSelector != 0)
        _Free_GDT_Selector(static_cast<std::uint16_t>(CmdBuffers.CommandBufferSelector), 0);
    // The memory type in the low word picks the release path. AGP memory is uncommitted before it
    // is freed, the reverse of reserve then commit.
    if ((CmdBuffers.CommandBufferMemoryType & kMemoryTypeMask) == kMemoryAgp) {
        _GARTUnCommit(CmdBuffers.CommandBufferLinear, 0, CmdBuffers.CommandBufferPages);
        _GARTFree(CmdBuffers.CommandBufferLinear);
    } else {
        _PageFree(CmdBuffers.CommandBufferLinear, 0);
    }
    CmdBuffers.CommandBufferSelector = 0;
    // CommandBufferPages and CommandBufferMemoryType are kept. A zero linear address alone marks
    // the buffer as gone.
    CmdBuffers.CommandBufferLinear = 0;
}
