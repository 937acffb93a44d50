// The I2C bus on the chip's serial port, offered to other drivers through the VDD's I2C slots:
// one owner at a time, known by a cookie; the bits are driven by software with a calibrated delay.
#pragma once

#include <cstdint>

#include "platform/vmm/vdd_i2c.h"

struct I2cBusState {
    std::uint32_t I2cOwned;
    std::uint32_t I2cLastAccess;       // system time of the last call
    std::uint32_t I2cCookie;           // the owner's cookie; a counter that skips 0
    std::uint32_t I2cDelay;            // delay-loop count for half a bit
    std::uint32_t I2cClockCalibrated;  // the clock rate of the last calibration
    std::uint32_t SerialOut;           // the clock and data bits last written to the serial port
    std::uint32_t LineFault;           // a slave held the clock low past the limit
};

extern I2cBusState I2cBus;

constexpr std::uint32_t kI2cDefaultClock = 100000;  // also the highest rate

constexpr std::uint32_t kStatusSuccess = 0;
constexpr std::uint32_t kStatusInvalidParameter = 0xC000000D;
constexpr std::uint32_t kStatusNotSupported = 0xC0000002;

// Slot 57 (open nonzero: open; zero: close) and slot 58, as typed calls; the answer goes to EAX.
std::uint32_t I2cOpen(std::uint32_t context, std::uint32_t open, I2CControl* control);
std::uint32_t I2cAccess(std::uint32_t context, I2CControl* control);

void I2cPortSetup();
void I2cTransfer(I2CControl* control);
// Calibrates the half-bit delay for a clock rate; answers the rate the bus then runs at: the rate
// asked for, or the slowest the calibration reaches when it cannot go that slow.
std::uint32_t I2cCalibrateClock(std::uint32_t rate);
// Half a bit: one pass of the calibrated delay loop.
void I2cDelay();
// Opens the bus, writes a fixed sequence to the device at 88h, reads two bytes back and closes.
void I2cSelfTest();

// ---- Line primitives ----
void I2cSetClock(bool high);  // raising the clock waits while a slave stretches it
void I2cSetData(bool high);
bool I2cReadData();
void I2cStart();
void I2cStop();
void I2cSendByte(std::uint8_t byte);
bool I2cWaitAck();
std::uint8_t I2cReceiveByte();
void I2cSendAck();
void I2cFinalHandshake();
void I2cResetBus();
