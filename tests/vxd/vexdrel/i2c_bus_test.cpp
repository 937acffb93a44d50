// The I2C bus: bytes to and from the simulated slave on the bit-banged lines, the missing device,
// clock stretching, the calibrated bit time, the owner's cookie, and the register window that the
// I2C and VIP buses share.
#include <string>
#include <vector>

#include "tests/vxd/vexdrel/bus_fixture.h"

namespace {

using Events = std::vector<std::string>;

class I2cBusTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        ASSERT_TRUE(boot());
    }
};

TEST_F(I2cBusTest, WriteWithAcknowledgeStoresTheBytes) {
    I2CControl c = open_bus();
    chip::i2c_clear_events();
    EXPECT_EQ(write_bytes(c, 0x10, {0x12, 0x34}), I2C_STATUS_NOERROR);
    EXPECT_EQ(chip::i2c_device_memory()[0x10], 0x12);
    EXPECT_EQ(chip::i2c_device_memory()[0x11], 0x34);
    EXPECT_EQ(chip::i2c_events(),
              (Events{"start", "addr A0 ack", "write 10 ack", "write 12 ack", "write 34 ack", "stop"}));
    close_bus(c);
}

TEST_F(I2cBusTest, ReadAnswersTheDevicesBytes) {
    chip::i2c_device_memory()[0x20] = 0x5A;
    chip::i2c_device_memory()[0x21] = 0xC3;
    chip::i2c_device_memory()[0x22] = 0x81;
    I2CControl c = open_bus();
    chip::i2c_clear_events();
    EXPECT_EQ(read_bytes(c, 0x20, 3), (std::vector<std::uint8_t>{0x5A, 0xC3, 0x81}));
    EXPECT_EQ(c.Status, I2C_STATUS_NOERROR);
    // The chained start is a stop and a start; the last byte is not acknowledged.
    EXPECT_EQ(chip::i2c_events(), (Events{"start", "addr A0 ack", "write 20 ack", "stop", "start", "addr A1 ack",
                                          "read 5A ack", "read C3 ack", "read 81 nack", "stop"}));
    close_bus(c);
}

TEST_F(I2cBusTest, NoDeviceAnsweringIsAnErrorOnAWrite) {
    chip::i2c_remove_device();
    I2CControl c = open_bus();
    // Flags 13h: start, stop, wait for the acknowledge.
    EXPECT_EQ(access(c, I2C_COMMAND_WRITE, 0x13, kEeprom), I2C_STATUS_ERROR);
    // Without waiting for the acknowledge the write itself succeeds.
    EXPECT_EQ(access(c, I2C_COMMAND_WRITE, I2C_FLAGS_START | I2C_FLAGS_STOP, kEeprom), I2C_STATUS_NOERROR);
    close_bus(c);
}

TEST_F(I2cBusTest, ClockStretchingIsWaitedFor) {
    for (std::uint8_t i = 0; i < 4; ++i) chip::i2c_device_memory()[0x40 + i] = static_cast<std::uint8_t>(0xA5 + i);
    chip::i2c_set_clock_stretch(200);  // 40 half bits at 100 kHz
    I2CControl c = open_bus();
    EXPECT_EQ(write_bytes(c, 0x30, {0x77, 0x88}), I2C_STATUS_NOERROR);
    EXPECT_EQ(chip::i2c_device_memory()[0x30], 0x77);
    EXPECT_EQ(chip::i2c_device_memory()[0x31], 0x88);
    EXPECT_EQ(read_bytes(c, 0x40, 4), (std::vector<std::uint8_t>{0xA5, 0xA6, 0xA7, 0xA8}));
    EXPECT_GE(chip::i2c_shortest_low_us(), 5u);
    // A slave that holds the clock past 25 ms fails the transfer.
    chip::i2c_set_clock_stretch(30000);
    EXPECT_EQ(write_bytes(c, 0x30, {0x99}), I2C_STATUS_ERROR);
    chip::i2c_set_clock_stretch(0);
    close_bus(c);
}

// The open answers in +0x14 the rate the bus runs at: the rate asked for up to 100 kHz, or the
// slowest the calibration reaches (used 0 below: more than 1 Hz, less than 1 kHz).
TEST_F(I2cBusTest, CalibrationGivesEveryHalfBitAtLeastHalfTheClockPeriod) {
    struct Case {
        std::uint32_t asked, used;
    } const cases[] = {
        {400000, 100000},  // above the highest rate
        {100000, 100000},
        {100001, 100000},
        {99999, 99999},
        {0, 100000},       // the default
        {50000, 50000},
        {10000, 10000},
        {9999, 9999},      // slow rates stay as slow as asked
        {1000, 1000},
        {1, 0},            // slower than the calibration goes
        {2, 0},            // just as slow: the same calibration
    };
    std::uint32_t slowest = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.asked);
        const std::uint32_t delay = I2cBus.I2cDelay;
        I2CControl c = open_bus(k.asked);
        if (k.used) {
            EXPECT_EQ(c.ClockRate, k.used);
        } else {
            EXPECT_GT(c.ClockRate, 1u);
            EXPECT_LT(c.ClockRate, 1000u);
            if (slowest) {
                EXPECT_EQ(c.ClockRate, slowest);
                EXPECT_EQ(I2cBus.I2cDelay, delay) << "not calibrated again";
            }
            slowest = c.ClockRate;
        }
        EXPECT_EQ(I2cBus.I2cClockCalibrated, c.ClockRate);
        chip::i2c_clear_events();
        EXPECT_EQ(write_bytes(c, 0x00, {0x01, 0x02}), I2C_STATUS_NOERROR);
        // Half a period of 1/rate seconds: 500000 / rate microseconds.
        const std::uint64_t half_period_us = (500000 + c.ClockRate - 1) / c.ClockRate;
        EXPECT_GE(chip::i2c_shortest_high_us(), half_period_us);
        EXPECT_GE(chip::i2c_shortest_low_us(), half_period_us);
        if (k.asked == 1000) {
            EXPECT_LT(chip::i2c_shortest_high_us(), 2 * half_period_us) << "driven at about the rate asked";
        }
        close_bus(c);
    }
}

TEST_F(I2cBusTest, TheCookieNamesTheOneOwner) {
    I2CControl first = open_bus();
    EXPECT_EQ(first.dwCookie, 1u);
    EXPECT_EQ(first.Status, I2C_STATUS_NOERROR);
    // A second open while owned: busy, no cookie, the call itself succeeds.
    I2CControl second{};
    EXPECT_EQ(I2cOpen(0, 1, &second), 0u);
    EXPECT_EQ(second.Status, I2C_STATUS_BUSY);
    EXPECT_EQ(second.dwCookie, 0u);
    // Accesses and closes with cookie 0 or another cookie fail.
    for (std::uint32_t cookie : {0u, 2u}) {
        I2CControl other{};
        other.dwCookie = cookie;
        other.Command = I2C_COMMAND_STATUS;
        EXPECT_EQ(I2cAccess(0, &other), 0xC000000Du);
        EXPECT_EQ(other.Status, I2C_STATUS_BUSY);
        EXPECT_EQ(I2cOpen(0, 0, &other), 0xC000000Du);
        EXPECT_EQ(other.Status, I2C_STATUS_BUSY);
    }
    EXPECT_EQ(I2cBus.I2cOwned, 1u);
    // Command 4 answers status 0 and leaves the bus alone; a command without a handler fails.
    const std::uint64_t writes = chip::i2c_port_writes();
    EXPECT_EQ(access(first, I2C_COMMAND_STATUS, 0), I2C_STATUS_NOERROR);
    EXPECT_EQ(chip::i2c_port_writes(), writes);
    first.Command = 3;
    EXPECT_EQ(I2cAccess(0, &first), 0xC000000Du);
    EXPECT_EQ(first.Status, I2C_STATUS_ERROR);
    // Closed, the old cookie is stale; the next owner gets the next cookie.
    I2CControl stale = first;
    close_bus(first);
    EXPECT_EQ(first.dwCookie, 0u);
    stale.Command = I2C_COMMAND_STATUS;
    EXPECT_EQ(I2cAccess(0, &stale), 0xC000000Du);
    EXPECT_EQ(I2cOpen(0, 0, &stale), 0xC000000Du);
    I2CControl again = open_bus();
    EXPECT_EQ(again.dwCookie, 2u);
    close_bus(again);
    // The counter skips 0.
    I2cBus.I2cCookie = 0xFFFFFFFF;
    I2CControl wrapped = open_bus();
    EXPECT_EQ(wrapped.dwCookie, 1u);
    close_bus(wrapped);
    // No record at all.
    EXPECT_EQ(I2cOpen(0, 1, nullptr), 0xC000000Du);
    EXPECT_EQ(I2cAccess(0, nullptr), 0xC000000Du);
}

TEST_F(I2cBusTest, TheVddsSlotsTakeStackArguments) {
    I2CControl c{};
    c.ClockRate = 100000;
    std::uint32_t open_args[3] = {0, 1, linear_of(&c)};
    VxdRegs r;
    r.ESP = linear_of(open_args);
    EXPECT_EQ(vmm::call_slot(57, r).EAX, 0u);
    EXPECT_EQ(c.dwCookie, 1u);
    c.Command = I2C_COMMAND_WRITE;
    c.Flags = I2C_FLAGS_START | I2C_FLAGS_ACK | I2C_FLAGS_STOP;
    c.Data = kEeprom;
    std::uint32_t access_args[2] = {0, linear_of(&c)};
    r.ESP = linear_of(access_args);
    EXPECT_EQ(vmm::call_slot(58, r).EAX, 0u);
    EXPECT_EQ(c.Status, I2C_STATUS_NOERROR);
    open_args[1] = 0;
    r.ESP = linear_of(open_args);
    EXPECT_EQ(vmm::call_slot(57, r).EAX, 0u);
    EXPECT_EQ(I2cBus.I2cOwned, 0u);
    // Without an argument list there is no record.
    EXPECT_EQ(vmm::call_slot(57, VxdRegs{}).EAX, 0xC000000Du);
    EXPECT_EQ(vmm::call_slot(58, VxdRegs{}).EAX, 0xC000000Du);
    EXPECT_EQ(vmm::call_slot(59, VxdRegs{}).EAX, 0xC000000Du);
    EXPECT_EQ(vmm::call_slot(60, VxdRegs{}).EAX, 0xC000000Du);
}

TEST_F(I2cBusTest, NestedAccessRestoresCr40AndCr53Exactly) {
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, 0xA4);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x62);
    chip::vip_attach_device(1, 0x11223344, 0x55667788);
    I2CControl c = open_bus();
    // The legacy window is on: CR40 bit 0, CR53 bit 4.
    EXPECT_EQ(crtc(0x40), 0xA5);
    EXPECT_EQ(crtc(0x53), 0x72);
    const std::uint32_t slot = open_device(1);
    VipRequest absent = request(kVipProbe, 0, 0, 3);
    EXPECT_EQ(VipBusControl(0, &absent), kVipProbeTimeout);  // a timed-out probe leaves the count as it was
    EXPECT_EQ(close_device(slot), kVipSuccess);
    EXPECT_EQ(crtc(0x40), 0xA5);  // the I2C bus still holds the window
    EXPECT_EQ(write_bytes(c, 0x00, {0x42}), I2C_STATUS_NOERROR);
    close_bus(c);
    EXPECT_EQ(crtc(0x40), 0xA4);
    EXPECT_EQ(crtc(0x53), 0x62);
    EXPECT_EQ(HwAccess.Depth, 0u);
    // A probe that times out alone restores them too.
    EXPECT_EQ(VipBusControl(0, &absent), kVipProbeTimeout);
    EXPECT_EQ(crtc(0x40), 0xA4);
    EXPECT_EQ(crtc(0x53), 0x62);
}

TEST_F(I2cBusTest, WhatTheDisplayDriverSetsMeanwhileStays) {
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, 0x00);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x00);
    I2CControl c = open_bus();
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, 0x09);  // the driver's own bits, set while the bus is open
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x18);
    close_bus(c);
    EXPECT_EQ(crtc(0x40), 0x08);  // the window's bits as they were before: off
    EXPECT_EQ(crtc(0x53), 0x08);
}

TEST_F(I2cBusTest, WithTheRegisterBlockOnCr40AndCr53AreLeftAlone) {
    Driver.MmioBase = chip::register_block();
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, 0x00);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x08);
    chip::clear_access_log();
    I2CControl c = open_bus();
    EXPECT_EQ(write_bytes(c, 0x05, {0x66}), I2C_STATUS_NOERROR);
    close_bus(c);
    EXPECT_EQ(chip::i2c_device_memory()[0x05], 0x66);
    for (const auto& [index, value] : crtc_writes()) {
        EXPECT_NE(index, 0x40);
        EXPECT_NE(index, 0x53);
    }
    EXPECT_EQ(crtc(0x40), 0x00);
    EXPECT_EQ(crtc(0x53), 0x08);
}

// The serial port reaches the bus pins only as the port set-up routes it: SR1C bits 0-1 = 10b,
// and SR0D bits 0-1 = 01b with CR5C bits 0-1 = 00b on the 8A1xxx and 8C0xxx chips (and 8A2xxx
// through the legacy window), SR0D 00b with CR5C 10b on the others; 8A2200 is wired directly.
TEST(I2cPortSetup, RoutesTheSerialPortToTheBusOnEveryChip) {
    struct Case {
        const char* what;
        ChipIdentity chip;
        bool register_block_on;
        std::uint8_t sr0d, sr1c, cr5c;  // bits 0-1 after the open
    };
    const Case cases[] = {
        {"8A1000", {0xE1, 0x8A, 0x10, 0x00}, false, 1, 2, 0},
        {"8A1200", {0xE1, 0x8A, 0x12, 0x00}, true, 1, 2, 0},
        {"8C0100", {0xE1, 0x8C, 0x01, 0x00}, false, 1, 2, 0},
        {"8A2000 through the legacy window", {0xE1, 0x8A, 0x20, 0x00}, false, 1, 2, 0},
        {"8A2300 through the register block", {0xE1, 0x8A, 0x23, 0x00}, true, 0, 2, 2},
        {"881140", {0xE1, 0x88, 0x11, 0x40}, false, 0, 2, 2},
        {"8A2200: left as it is", {0xE1, 0x8A, 0x22, 0x01}, false, 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chip::reset();
        vmm::reset();
        DisplayMiniResetState();
        chip::set_legacy_window(linear_of(vmm::add_physical_region(0xA0000, 0x20000)));
        chip::i2c_attach_device(0xA0);
        chip::vga_set_identity(c.chip.cr30, c.chip.cr2d, c.chip.cr2e, c.chip.cr2f);
        if (c.chip.cr2d == 0x8A && (c.chip.cr2e >> 4) == 0) chip::vga_set_reg(chip::VgaFile::Crtc, 0x6C, 0x01);
        ASSERT_TRUE(vmm::boot_device(&ZqMINI_DDB));
        if (c.register_block_on) {
            Driver.MmioBase = chip::register_block();
            chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x08);
        }
        // Routing bits the port set-up must replace (the others stay).
        chip::vga_set_reg(chip::VgaFile::Sequencer, 0x0D, 0xA3);
        chip::vga_set_reg(chip::VgaFile::Sequencer, 0x1C, 0x51);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x5C, 0x71);
        I2CControl control{};
        control.ClockRate = 100000;
        ASSERT_EQ(I2cOpen(0, 1, &control), 0u);
        EXPECT_EQ(chip::vga_reg(chip::VgaFile::Sequencer, 0x0D), 0xA0 | c.sr0d);
        EXPECT_EQ(chip::vga_reg(chip::VgaFile::Sequencer, 0x1C), 0x50 | c.sr1c);
        EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x5C), 0x70 | c.cr5c);
        // A byte written to the device arrives.
        control.Command = I2C_COMMAND_WRITE;
        control.Flags = I2C_FLAGS_START | I2C_FLAGS_ACK;
        control.Data = 0xA0;
        ASSERT_EQ(I2cAccess(0, &control), 0u);
        EXPECT_EQ(control.Status, I2C_STATUS_NOERROR);
        control.Flags = I2C_FLAGS_ACK | I2C_FLAGS_STOP;
        control.Data = 0x42;
        I2cAccess(0, &control);
        EXPECT_EQ(control.Status, I2C_STATUS_NOERROR);
        EXPECT_EQ(chip::i2c_events().size(), 4u);  // start, address, pointer, stop
        EXPECT_EQ(I2cOpen(0, 0, &control), 0u);
        DisplayMiniResetState();
    }
}

}  // namespace
