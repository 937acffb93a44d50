// Register block reads for Vexdrel.
#include "vxd/vexdrel/register_block.h"

// Placeholder until the chip's register-block accessor exists: reads as 0. Only reached once the
// display driver has registered a register block.
std::uint32_t ReadRegisterBlock(std::uint32_t) { return 0; }
