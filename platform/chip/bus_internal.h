// Register behaviours of the serial port and the VIP host (i2c_slave.cpp, vip_host.cpp) for the
// register block's table; not for the system's code.
#pragma once

#include <cstdint>

namespace chip::mm {

std::uint32_t serial_port_read(std::uint32_t offset, int size);
void serial_port_write(std::uint32_t offset, int size, std::uint32_t value);

std::uint32_t vip_fifo_status_read(std::uint32_t offset, int size);
void vip_address_write(std::uint32_t offset, int size, std::uint32_t value);
std::uint32_t vip_data_read(std::uint32_t offset, int size);
void vip_data_write(std::uint32_t offset, int size, std::uint32_t value);
std::uint32_t vip_fifo_read(std::uint32_t offset, int size);
void vip_fifo_write(std::uint32_t offset, int size, std::uint32_t value);

// The legacy window's register offset for a flat address, when the window is on and holds it.
bool legacy_window_offset(std::uint32_t address, int size, std::uint32_t* offset);

}  // namespace chip::mm
