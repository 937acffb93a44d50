// VIP address words and single register transfers.
#include "vxd/vexdrel/vip_registers.h"

#include "vxd/vexdrel/hardware_access.h"

// Register address words put the device at bit 14, the read flag at bit 13 and the register in
// bits 0-11. For example, a read of device 1, register 0x28A gives 0x628A.
std::uint32_t VipRegisterReadWord(std::uint32_t device, std::uint32_t reg) {
    return device << 14 | 0x2000 | (reg & 0xFFF);
}
std::uint32_t VipRegisterWriteWord(std::uint32_t device, std::uint32_t reg) { return device << 14 | (reg & 0xFFF); }
// FIFO words keep only two device bits, add 0x3000 for reads or 0x1000 for writes, and put the
// port in bits 8-11. For example, a read of device 0, port 0 gives 0x3000.
std::uint32_t VipFifoReadWord(std::uint32_t device, std::uint32_t port) {
    return (((device & 3) << 14) + 0x3000) | (port & 0xF) << 8;
}
std::uint32_t VipFifoWriteWord(std::uint32_t device, std::uint32_t port) {
    return (((device & 3) << 14) + 0x1000) | (port & 0xF) << 8;
}

std::uint8_t VipReadRegister(std::uint32_t device, std::uint32_t reg) {
    WindowWrite(Window.VipAddress, VipRegisterReadWord(device, reg));
    return static_cast<std::uint8_t>(WindowRead(Window.VipData));
}

void VipWriteRegister(std::uint32_t device, std::uint32_t reg, std::uint8_t value) {
    WindowWrite(Window.VipAddress, VipRegisterWriteWord(device, reg));
    WindowWrite(Window.VipData, value);
}

VipDeviceSlot* VipOpenSlot(std::uint32_t number) {
    // Slot number 0, numbers above 8 and slots not in use all yield null.
    if (number < 1 || number > kVipSlots || !VipBus.Slots[number - 1].InUse) return nullptr;
    return &VipBus.Slots[number - 1];
}
