// The I2C bit primitives on the serial port (bit 0 SCL out, bit 1 SDA out, bit 2 SCL in, bit 3
// SDA in, bit 4 port enable, set with every write), the delay and its calibration.
#include <algorithm>

#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/i2c_bus.h"

namespace {

constexpr std::uint32_t kSclOut = 0x01, kSdaOut = 0x02, kSclIn = 0x04, kSdaIn = 0x08, kPortEnable = 0x10;
constexpr std::uint64_t kRealTimeHz = 1193182;  // the ticks of VTD_Get_Real_Time
// A slave may hold the clock low for up to 25 ms.
constexpr std::uint64_t kStretchLimitTicks = kRealTimeHz / 40;
// The calibration stops at this loop count, half a bit of about 2 ms (a pass reads the timer once,
// about a microsecond): its cost grows with the square of the count. A clock slower than about
// 250 Hz runs at the rate this count gives.
constexpr std::uint32_t kLargestDelay = 2000;

void write_port() { WindowWrite(Window.SerialPort, kPortEnable | I2cBus.SerialOut); }

// One pass of the delay loop: the timer device's count is read once, which gives the loop its
// pace on every processor.
void delay_loop(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) VTD_Get_Real_Time();
}

void wait_clock_released() {
    if (WindowRead(Window.SerialPort) & kSclIn) return;
    const std::uint64_t start = VTD_Get_Real_Time();
    while (!(WindowRead(Window.SerialPort) & kSclIn)) {
        if (VTD_Get_Real_Time() - start > kStretchLimitTicks) {
            I2cBus.LineFault = 1;
            return;
        }
        I2cDelay();
    }
}

}  // namespace

void I2cDelay() { delay_loop(I2cBus.I2cDelay); }

void I2cSetClock(bool high) {
    I2cBus.SerialOut = high ? I2cBus.SerialOut | kSclOut : I2cBus.SerialOut & ~kSclOut;
    write_port();
    if (high) wait_clock_released();
}

void I2cSetData(bool high) {
    I2cBus.SerialOut = high ? I2cBus.SerialOut | kSdaOut : I2cBus.SerialOut & ~kSdaOut;
    write_port();
}

bool I2cReadData() { return (WindowRead(Window.SerialPort) & kSdaIn) != 0; }

void I2cStart() {
    I2cSetClock(false);
    I2cDelay();
    I2cSetData(true);
    I2cSetClock(true);
    I2cDelay();
    I2cSetData(false);
    I2cDelay();
    I2cSetClock(false);
}

// The clock low, then the reset sequence: data rising while the clock is high.
void I2cStop() {
    I2cSetClock(false);
    I2cDelay();
    I2cResetBus();
}

void I2cSendByte(std::uint8_t byte) {
    I2cSetClock(false);
    for (int bit = 7; bit >= 0; --bit) {
        I2cDelay();
        I2cSetData((byte >> bit) & 1);
        I2cSetClock(true);
        I2cDelay();
        I2cSetClock(false);
    }
}

bool I2cWaitAck() {
    I2cSetClock(false);
    I2cDelay();
    I2cSetData(true);
    I2cSetClock(true);
    bool ack = false;
    for (std::uint32_t i = 0; i < 3 * I2cBus.I2cDelay + 1 && !ack; ++i) ack = !I2cReadData();
    I2cDelay();  // the clock stays high for half a bit, as for every other bit
    I2cSetClock(false);
    return ack;
}

std::uint8_t I2cReceiveByte() {
    std::uint8_t byte = 0;
    I2cSetClock(false);
    for (int bit = 0; bit < 8; ++bit) {
        I2cDelay();
        I2cSetClock(true);
        I2cDelay();
        byte = static_cast<std::uint8_t>(byte << 1 | (I2cReadData() ? 1 : 0));
        I2cSetClock(false);
    }
    return byte;
}

void I2cSendAck() {
    I2cSetClock(false);
    I2cDelay();
    I2cSetData(false);
    I2cSetClock(true);
    I2cDelay();
    I2cSetClock(false);
    I2cDelay();
    I2cSetData(true);
}

// The acknowledge clock left high: the slave sends no further byte. Its phases last half a bit
// each, as every other clock's.
void I2cFinalHandshake() {
    I2cSetClock(false);
    I2cSetData(true);
    I2cDelay();
    I2cSetClock(true);
    I2cDelay();
    I2cSetClock(false);
    I2cSetData(true);
}

void I2cResetBus() {
    I2cSetData(false);
    I2cSetClock(true);
    I2cDelay();
    I2cSetData(true);
    I2cDelay();
    I2cSetClock(false);
}

std::uint32_t I2cCalibrateClock(std::uint32_t rate) {
    // A slower rate than the slowest calibration gives keeps that calibration.
    const bool slowest = I2cBus.I2cDelay >= kLargestDelay * 11 / 10;
    if (I2cBus.I2cDelay != 0 && (rate == I2cBus.I2cClockCalibrated || (slowest && rate < I2cBus.I2cClockCalibrated)))
        return I2cBus.I2cClockCalibrated;
    // Half a bit period in microseconds, as ticks of the real-time count (about 1.19 per us).
    const std::uint64_t target = static_cast<std::uint64_t>((2 * rate + 999999) / (2 * rate)) * 10 / 8;
    std::uint32_t count = 0;
    std::uint64_t elapsed = 0;
    for (;;) {
        count += 10;
        const std::uint64_t start = VTD_Get_Real_Time();
        delay_loop(count);
        elapsed = VTD_Get_Real_Time() - start;
        if (elapsed >= target || count >= kLargestDelay) break;
    }
    I2cBus.I2cDelay = count * 11 / 10;
    // Short of the target: the rate whose half period the delay lasts, rounded up.
    const std::uint64_t half_bit = elapsed * 11 / 10;
    std::uint32_t reached = rate;
    if (half_bit < target && half_bit != 0)
        reached = std::max(rate, static_cast<std::uint32_t>((kRealTimeHz + 2 * half_bit - 1) / (2 * half_bit)));
    I2cBus.I2cClockCalibrated = reached;
    return reached;
}
