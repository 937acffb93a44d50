// Register block reads for Vexdrel, through the chip's accessor layer.
#include "vxd/vexdrel/register_block.h"

#include "platform/chip/mmio.h"
#include "vxd/vexdrel/device_state.h"

// MmioBase stays 0 until the display driver registers, so 0 means the block is unknown.
bool RegisterBlockKnown() { return Driver.MmioBase != 0; }

std::uint32_t ReadRegisterBlock(std::uint32_t offset) {
    // Each access checks the base first. A read before registration gives 0, which a caller cannot
    // tell from a register that really holds 0.
    return RegisterBlockKnown() ? chip::mmio_read32(Driver.MmioBase + offset) : 0;
}
std::uint16_t ReadRegisterBlock16(std::uint32_t offset) {
    return RegisterBlockKnown() ? chip::mmio_read16(Driver.MmioBase + offset) : 0;
}
void WriteRegisterBlock(std::uint32_t offset, std::uint32_t value) {
    if (RegisterBlockKnown()) chip::mmio_write32(Driver.MmioBase + offset, value);
}
void WriteRegisterBlock16(std::uint32_t offset, std::uint16_t value) {
    if (RegisterBlockKnown()) chip::mmio_write16(Driver.MmioBase + offset, value);
}
