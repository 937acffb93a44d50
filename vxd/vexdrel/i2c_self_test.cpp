// A check of the bus against the video decoder at address 88h (not called by the driver).
#include "vxd/vexdrel/i2c_bus.h"

namespace {

// Written from register 1 on: the decoder's registers cleared.
const std::uint8_t kDecoderSetup[27] = {};

void send(I2CControl& c, std::uint8_t byte, std::uint32_t flags) {
    c.Command = I2C_COMMAND_WRITE;
    c.Data = byte;
    c.Flags = flags;
    I2cAccess(0, &c);
}

}  // namespace

void I2cSelfTest() {
    I2CControl c{};
    c.ClockRate = 100000;
    I2cOpen(0, 1, &c);
    if (c.Status != I2C_STATUS_NOERROR) return;
    send(c, 0x88, I2C_FLAGS_START | I2C_FLAGS_ACK);
    send(c, 0x01, I2C_FLAGS_ACK);
    for (std::uint8_t byte : kDecoderSetup) send(c, byte, I2C_FLAGS_ACK);
    send(c, 0x88, I2C_FLAGS_DATACHAINING | I2C_FLAGS_ACK);
    send(c, 0x00, I2C_FLAGS_ACK);
    send(c, 0x89, I2C_FLAGS_DATACHAINING | I2C_FLAGS_ACK);
    c.Command = I2C_COMMAND_READ;
    c.Flags = I2C_FLAGS_ACK;
    I2cAccess(0, &c);
    c.Flags = I2C_FLAGS_HANDSHAKE | I2C_FLAGS_STOP;
    I2cAccess(0, &c);
    I2cOpen(0, 0, &c);
}
