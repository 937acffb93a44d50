// Register block reads for Vexdrel, through the chip's accessor layer.
#include "vxd/vexdrel/register_block.h"

#include "platform/chip/mmio.h"
#include "vxd/vexdrel/device_state.h"

std::uint32_t ReadRegisterBlock(std::uint32_t offset) { return chip::mmio_read32(Driver.MmioBase + offset); }
