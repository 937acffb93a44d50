// The VIP host's address words and the register and FIFO transfers built on them.
#pragma once

#include <cstdint>

#include "vxd/vexdrel/vip_bus.h"

// Address words written to the address register (0xFF14).
std::uint32_t VipRegisterReadWord(std::uint32_t device, std::uint32_t reg);
std::uint32_t VipRegisterWriteWord(std::uint32_t device, std::uint32_t reg);
std::uint32_t VipFifoReadWord(std::uint32_t device, std::uint32_t port);
std::uint32_t VipFifoWriteWord(std::uint32_t device, std::uint32_t port);

std::uint8_t VipReadRegister(std::uint32_t device, std::uint32_t reg);
void VipWriteRegister(std::uint32_t device, std::uint32_t reg, std::uint8_t value);

// The open slot numbered 1-8, or null.
VipDeviceSlot* VipOpenSlot(std::uint32_t number);
