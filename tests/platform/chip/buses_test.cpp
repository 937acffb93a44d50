// The chip's small buses as the stand-in models them: the legacy register window's gate, the
// serial port's open-drain lines, and the VIP host's time-out and FIFO timing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/bus_control.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/chip/vga.h"
#include "platform/win32/control.h"

namespace {

class ChipBuses : public testing::Test {
protected:
    void SetUp() override {
        win32::reset_all();
        chip::reset();
    }
    static std::uint32_t block(std::uint32_t offset) { return chip::register_block() + offset; }
};

TEST_F(ChipBuses, TheLegacyWindowReachesTheRegistersOnlyWhenTurnedOn) {
    std::vector<std::uint8_t> vga(0x10000);
    const std::uint32_t window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vga.data()));
    chip::set_legacy_window(window);
    struct Case {
        std::uint8_t cr40, cr53;
        bool on;
    } const cases[] = {{0x00, 0x00, false}, {0x01, 0x00, false}, {0x00, 0x10, false}, {0x01, 0x10, true}};
    for (const Case& c : cases) {
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, c.cr40);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, c.cr53);
        chip::set_reg32(0xFFA0, 0);
        chip::mmio_write32(window + 0xFFA0, 0x40F);
        EXPECT_EQ(chip::reg32(0xFFA0), c.on ? 0x40Fu : 0u);
        EXPECT_EQ(vga[0xFFA0], c.on ? 0 : 0x0F);
        vga[0xFFA0] = 0;
    }
    // Below 8000h the window stays memory.
    chip::mmio_write8(window + 0x7FFF, 0x12);
    EXPECT_EQ(vga[0x7FFF], 0x12);
}

TEST_F(ChipBuses, TheSerialPortsLinesAreOpenDrain) {
    const std::uint32_t port = block(0xFF20);
    chip::mmio_write32(port, 0x13);  // enabled, both released
    EXPECT_EQ(chip::mmio_read32(port) & 0x0C, 0x0Cu);
    chip::mmio_write32(port, 0x11);  // SDA pulled low
    EXPECT_EQ(chip::mmio_read32(port) & 0x0C, 0x04u);
    chip::mmio_write32(port, 0x02);  // port disabled: nothing pulled
    EXPECT_EQ(chip::mmio_read32(port) & 0x0C, 0x0Cu);
    // A slave stretching the clock keeps SCL low for its time on the virtual clock.
    chip::i2c_attach_device(0x50);
    chip::i2c_set_clock_stretch(30);
    chip::i2c_clear_events();  // the line changes above were a start and a stop
    const std::uint8_t address = 0x50;
    chip::mmio_write32(port, 0x13);
    chip::mmio_write32(port, 0x11);  // start: SDA falls while SCL is high
    chip::mmio_write32(port, 0x10);
    for (int bit = 7; bit >= 0; --bit) {
        const std::uint32_t sda = (address >> bit) & 1 ? 0x02 : 0;
        chip::mmio_write32(port, 0x10 | sda);
        chip::mmio_write32(port, 0x11 | sda);
        chip::mmio_write32(port, 0x10 | sda);
    }
    chip::mmio_write32(port, 0x12);  // release SDA: the slave pulls it for its acknowledge
    EXPECT_EQ(chip::mmio_read32(port) & 0x08, 0u);
    chip::mmio_write32(port, 0x13);
    chip::mmio_write32(port, 0x12);  // the acknowledge clock ends: the stretch starts
    chip::mmio_write32(port, 0x13);
    EXPECT_EQ(chip::mmio_read32(port) & 0x04, 0u);
    win32::clock_advance_us(30);
    EXPECT_EQ(chip::mmio_read32(port) & 0x04, 0x04u);
    EXPECT_EQ(chip::i2c_events(), (std::vector<std::string>{"start", "addr 50 ack"}));
}

// The serial port pulls the bus lines only when routed to the board's pin pair: SR1C bits 0-1 =
// 10b, then SR0D 01b with CR5C 00b on the 8A1xxx and 8C0xxx boards (8A2xxx ones too while the
// legacy window is on), SR0D 00b with CR5C 10b on the others; 8A2200 boards always.
TEST_F(ChipBuses, TheSerialPortReachesTheBusOnlyAsRouted) {
    std::vector<std::uint8_t> vga(0x10000);
    chip::set_legacy_window(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vga.data())));
    struct Case {
        std::uint8_t cr2d, cr2e;
        bool legacy_window;
        std::uint8_t sr1c, sr0d, cr5c;
        bool routed;
    } const cases[] = {
        {0x8A, 0x10, false, 0xFE, 0xFD, 0xFC, true},  {0x8A, 0x10, false, 0x02, 0x00, 0x02, false},
        {0x8A, 0x10, false, 0x03, 0x01, 0x00, false}, {0x8A, 0x10, false, 0x02, 0x01, 0x01, false},
        {0x8C, 0x05, false, 0x02, 0x01, 0x00, true},  {0x8A, 0x20, true, 0x02, 0x01, 0x00, true},
        {0x8A, 0x20, false, 0x02, 0x01, 0x00, false}, {0x8A, 0x23, false, 0x02, 0x00, 0x02, true},
        {0x88, 0x11, false, 0x02, 0x00, 0x02, true},  {0x88, 0x11, false, 0x02, 0x00, 0x00, false},
        {0x88, 0x11, false, 0x00, 0x00, 0x02, false}, {0x8A, 0x22, false, 0x00, 0x03, 0x03, true},
    };
    const std::uint32_t port = block(0xFF20);
    for (const Case& c : cases) {
        chip::vga_set_identity(0xE1, c.cr2d, c.cr2e, 0);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, c.legacy_window ? 0x01 : 0x00);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, c.legacy_window ? 0x10 : 0x00);
        chip::vga_set_reg(chip::VgaFile::Sequencer, 0x1C, c.sr1c);
        chip::vga_set_reg(chip::VgaFile::Sequencer, 0x0D, c.sr0d);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x5C, c.cr5c);
        chip::mmio_write32(port, 0x13);
        chip::mmio_write32(port, 0x10);  // both pulled low
        EXPECT_EQ(chip::mmio_read32(port) & 0x0C, c.routed ? 0u : 0x0Cu)
            << std::hex << int(c.cr2d) << int(c.cr2e) << " SR1C " << int(c.sr1c) << " SR0D " << int(c.sr0d) << " CR5C "
            << int(c.cr5c) << (c.legacy_window ? " legacy window" : "");
        chip::mmio_write32(port, 0x13);
    }
}

TEST_F(ChipBuses, TheVipHostTimesOutOnAnAbsentDeviceAndFillsItsFifoOverTime) {
    chip::set_reg32(0xFF00, 0xD);
    chip::vip_attach_device(1, 0, 0).fifo_out[2] = {10, 20, 30, 40, 50};
    chip::mmio_write32(block(0xFF14), 0x2000 | 3 << 14);  // register read of device 3
    EXPECT_EQ(chip::mmio_read32(block(0xFF18)), 0xFFu);
    EXPECT_EQ(chip::reg32(0xFF08) & 0x200, 0x200u);
    chip::mmio_write32(block(0xFF08), 0x200);  // a 1 clears the bit
    EXPECT_EQ(chip::reg32(0xFF08) & 0x200, 0u);
    chip::mmio_write32(block(0xFF14), 0x3000 | 1 << 14 | 2 << 8);  // FIFO read of device 1, port 2
    // Each status read takes 1 us; an entry arrives each microsecond until the four entries are full.
    EXPECT_EQ(chip::mmio_read32(block(0xFF04)) & 0xF, 3u);
    EXPECT_EQ(chip::mmio_read32(block(0xFF04)) & 0xF, 2u);
    win32::clock_advance_us(10);
    EXPECT_EQ(chip::mmio_read32(block(0xFF04)) & 0xF, 0u);
    EXPECT_EQ(chip::mmio_read32(block(0xFF40)), 10u);
    EXPECT_EQ(chip::mmio_read32(block(0xFF40)), 20u);
    EXPECT_EQ(chip::reg32(0xFF08) & 0x200, 0u);
}

// A device slower than the host's polls: an entry still goes to it each entry time (10 us here),
// whatever number of status reads (1 us each) fall in between.
TEST_F(ChipBuses, ASlowVipDeviceTakesAnEntryEachEntryTime) {
    chip::set_reg32(0xFF00, 0xD);
    chip::VipDevice& device = chip::vip_attach_device(1, 0, 0);
    chip::vip_set_entry_us(10);
    chip::mmio_write32(block(0xFF14), 0x1000 | 1 << 14 | 2 << 8);  // FIFO write to device 1, port 2
    chip::mmio_write32(block(0xFF40), 0x44332211);
    chip::mmio_write32(block(0xFF40), 0x88776655);
    for (int us = 1; us <= 20; ++us) {
        const std::uint32_t free_entries = us < 10 ? 2 : us < 20 ? 3 : 4;
        EXPECT_EQ(chip::mmio_read32(block(0xFF04)) & 0xF, free_entries) << us << " us";
    }
    EXPECT_EQ(device.fifo_in[2], (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
}

}  // namespace
