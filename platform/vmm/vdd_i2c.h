// The VDD's I2C interface for other drivers: the record its open and access calls pass to the
// mini-VDD's I2C slots (57 open and close, 58 access; stack arguments, status in EAX).
#pragma once

#include <cstddef>
#include <cstdint>

struct I2CControl {
    std::uint32_t Command;  // I2C_COMMAND_*
    std::uint32_t dwCookie;
    std::uint8_t Data;
    std::uint8_t Reserved[3];
    std::uint32_t Flags;    // I2C_FLAGS_*
    std::uint32_t Status;   // I2C_STATUS_*
    std::uint32_t ClockRate;  // Hz
};
static_assert(sizeof(I2CControl) == 0x18);
static_assert(offsetof(I2CControl, dwCookie) == 0x04);
static_assert(offsetof(I2CControl, Data) == 0x08);
static_assert(offsetof(I2CControl, Flags) == 0x0C);
static_assert(offsetof(I2CControl, Status) == 0x10);
static_assert(offsetof(I2CControl, ClockRate) == 0x14);

constexpr std::uint32_t I2C_COMMAND_NULL = 0;
constexpr std::uint32_t I2C_COMMAND_READ = 1;
constexpr std::uint32_t I2C_COMMAND_WRITE = 2;
constexpr std::uint32_t I2C_COMMAND_STATUS = 4;
constexpr std::uint32_t I2C_COMMAND_RESET = 8;

constexpr std::uint32_t I2C_FLAGS_START = 0x01;
constexpr std::uint32_t I2C_FLAGS_STOP = 0x02;
constexpr std::uint32_t I2C_FLAGS_DATACHAINING = 0x04;
constexpr std::uint32_t I2C_FLAGS_ACK = 0x10;
constexpr std::uint32_t I2C_FLAGS_HANDSHAKE = 0x20;

constexpr std::uint32_t I2C_STATUS_NOERROR = 0;
constexpr std::uint32_t I2C_STATUS_BUSY = 1;
constexpr std::uint32_t I2C_STATUS_ERROR = 2;
