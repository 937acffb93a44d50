// Vexdrel booted on Windows 98 with the legacy register window known to the chip, an EEPROM-like
// I2C slave at A0h and helpers for the buses' typed entry points.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/chip/bus_control.h"
#include "platform/chip/chip_control.h"
#include "tests/vxd/vexdrel/vexdrel_fixture.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/i2c_bus.h"
#include "vxd/vexdrel/vip_bus.h"

class BusTest : public VexdrelTest {
protected:
    static constexpr std::uint8_t kEeprom = 0xA0;

    void SetUp() override {
        VexdrelTest::SetUp();
        chip::set_legacy_window(linear_of(vmm::add_physical_region(0xA0000, 0x20000)));
        chip::i2c_attach_device(kEeprom);
    }

    static std::uint8_t crtc(std::uint8_t index) { return chip::vga_reg(chip::VgaFile::Crtc, index); }

    // ---- I2C ----
    static I2CControl open_bus(std::uint32_t rate = 100000) {
        I2CControl c{};
        c.ClockRate = rate;
        EXPECT_EQ(I2cOpen(0, 1, &c), 0u);
        return c;
    }
    static void close_bus(I2CControl& c) { EXPECT_EQ(I2cOpen(0, 0, &c), 0u); }
    // One access of the owner; answers the status word.
    static std::uint32_t access(I2CControl& c, std::uint32_t command, std::uint32_t flags, std::uint8_t data = 0) {
        c.Command = command;
        c.Flags = flags;
        c.Data = data;
        EXPECT_EQ(I2cAccess(0, &c), 0u);
        return c.Status;
    }
    // Writes `bytes` from register `reg` on: address, pointer, data, stop.
    static std::uint32_t write_bytes(I2CControl& c, std::uint8_t reg, const std::vector<std::uint8_t>& bytes) {
        std::uint32_t status = access(c, I2C_COMMAND_WRITE, I2C_FLAGS_START | I2C_FLAGS_ACK, kEeprom);
        status |= access(c, I2C_COMMAND_WRITE, I2C_FLAGS_ACK, reg);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            status |= access(c, I2C_COMMAND_WRITE, I2C_FLAGS_ACK | (i + 1 == bytes.size() ? I2C_FLAGS_STOP : 0), bytes[i]);
        return status;
    }
    // Reads `count` bytes from register `reg` on: address and pointer written, a chained start with
    // the read address, bytes acknowledged but the last, which ends with the handshake and a stop.
    static std::vector<std::uint8_t> read_bytes(I2CControl& c, std::uint8_t reg, std::size_t count) {
        access(c, I2C_COMMAND_WRITE, I2C_FLAGS_START | I2C_FLAGS_ACK, kEeprom);
        access(c, I2C_COMMAND_WRITE, I2C_FLAGS_ACK, reg);
        access(c, I2C_COMMAND_WRITE, I2C_FLAGS_DATACHAINING | I2C_FLAGS_ACK, kEeprom | 1);
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < count; ++i) {
            const bool last = i + 1 == count;
            access(c, I2C_COMMAND_READ, last ? I2C_FLAGS_HANDSHAKE | I2C_FLAGS_STOP : I2C_FLAGS_ACK);
            out.push_back(c.Data);
        }
        return out;
    }

    // ---- VIP ----
    static VipRequest request(std::uint32_t command, std::uint32_t slot = 0, std::uint32_t flags = 0,
                              std::uint32_t port = 0, std::uint32_t value = 0) {
        VipRequest r{};
        r.Command = command;
        r.Slot = slot;
        r.Flags = flags;
        r.Port = port;
        r.Value = value;
        return r;
    }
    // Opens device `device` with handle `handle`; answers the slot number.
    static std::uint32_t open_device(std::uint32_t device, std::uint32_t handle = 0x1234) {
        VipRequest r = request(kVipOpen, 0, 0, device);
        r.Handle = handle;
        EXPECT_EQ(VipBusControl(0, &r), kVipSuccess);
        return r.Slot;
    }
    static std::uint32_t close_device(std::uint32_t slot, std::uint32_t handle = 0x1234) {
        VipRequest r = request(kVipClose, slot);
        r.Handle = handle;
        return VipBusControl(0, &r);
    }
};
