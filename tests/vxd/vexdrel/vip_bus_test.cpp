// The VIP bus: address words, probe, the eight slots, register and FIFO transfers with the
// simulated devices, the interrupt callbacks and their re-entrancy guard.
#include <cstring>
#include <string>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/mmio.h"
#include "platform/fault/control.h"
#include "tests/vxd/vexdrel/bus_fixture.h"
#include "vxd/vexdrel/vip_registers.h"

namespace {

constexpr std::uint32_t kIrq = 11;

class VipBusTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        ASSERT_TRUE(boot());
        device1 = &chip::vip_attach_device(1, 0x12345678, 0x9ABCDEF0);
        device2 = &chip::vip_attach_device(2, 0x0A0B0C0D, 0x01020304);
    }
    chip::VipDevice* device1 = nullptr;
    chip::VipDevice* device2 = nullptr;
};

// Callbacks for the interrupt tests: each counts its calls and answers its context's low bit.
std::vector<std::uint32_t> g_called;
std::uint32_t count_callback(std::uint32_t context) {
    g_called.push_back(context);
    return context & 1;
}
std::uint32_t callback_address(std::uint32_t (*f)(std::uint32_t)) { return linear_of(reinterpret_cast<const void*>(f)); }

TEST(VipAddressWords, AreEncodedAsTheHostDecodesThem) {
    struct Case {
        std::uint32_t (*encode)(std::uint32_t, std::uint32_t);
        std::uint32_t device, reg, word;
    } const cases[] = {
        {VipRegisterReadWord, 0, 0x000, 0x2000},
        {VipRegisterReadWord, 1, 0x010, 0x6010},     // 1 << 14 = 4000h
        {VipRegisterReadWord, 3, 0x1FFF, 0xEFFF},    // register bits above 11 dropped
        {VipRegisterWriteWord, 2, 0x28A, 0x828A},
        {VipRegisterWriteWord, 3, 0xFFF, 0xCFFF},
        {VipFifoReadWord, 1, 0x0, 0x7000},
        {VipFifoReadWord, 2, 0x1F, 0xBF00},          // port bits above 3 dropped
        {VipFifoReadWord, 7, 0x3, 0xF300},           // device masked to 0-3
        {VipFifoWriteWord, 0, 0x5, 0x1500},
        {VipFifoWriteWord, 3, 0xF, 0xDF00},
    };
    for (const Case& c : cases) EXPECT_EQ(c.encode(c.device, c.reg), c.word) << std::hex << c.word;
}

TEST_F(VipBusTest, ProbeAnswersTheDeviceIdsOrATimeOut) {
    VipRequest r = request(kVipProbe, 0, 0, 1);
    EXPECT_EQ(VipBusControl(0, &r), kVipSuccess);
    EXPECT_EQ(r.Handle, 0x12345678u);
    EXPECT_EQ(r.Value, 0x9ABCDEF0u);
    // Registers 0-3 of the device are 34 12 78 56: byte 1 << 24 | byte 0 << 16 | byte 3 << 8 | byte 2.
    EXPECT_EQ(device1->registers[0], 0x34);
    EXPECT_EQ(device1->registers[1], 0x12);
    r = request(kVipProbe, 0, 0, 3);
    EXPECT_EQ(VipBusControl(0, &r), kVipProbeTimeout);
    EXPECT_EQ(r.Status, kVipProbeTimeout);
    r = request(kVipProbe, 0, 0, 4);
    EXPECT_EQ(VipBusControl(0, &r), kVipBadParameter);
    r = request(99);
    EXPECT_EQ(VipBusControl(0, &r), kVipNoHandler);
    EXPECT_EQ(HwAccess.Depth, 0u);
    // The port is enabled with the timing chosen by CR37 bit 6.
    EXPECT_EQ(chip::reg32(0xFF00) & 0xF, 0xDu);
    EXPECT_EQ(chip::reg32(0xFFA0), (crtc(0x37) & 0x40) ? 0x40Fu : 0x0Fu);
}

// The port's timing: 0x40F when CR37 bit 6 is set, else 0x0F.
TEST_F(VipBusTest, ThePortsTimingFollowsCr37Bit6) {
    const struct {
        std::uint8_t cr37;
        std::uint32_t timing;
    } cases[] = {{0x40, 0x40F}, {0xFF, 0x40F}, {0xBF, 0x0F}, {0x00, 0x0F}};
    for (const auto& c : cases) {
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x37, c.cr37);
        VipRequest r = request(kVipProbe, 0, 0, 1);
        EXPECT_EQ(VipBusControl(0, &r), kVipSuccess);
        EXPECT_EQ(chip::reg32(0xFFA0), c.timing) << std::hex << int(c.cr37);
    }
}

TEST_F(VipBusTest, TheNinthOpenIsRefusedAndClosedSlotsAreNotServed) {
    for (std::uint32_t n = 1; n <= 8; ++n) EXPECT_EQ(open_device(1, 0x100 + n), n);
    VipRequest ninth = request(kVipOpen, 0, 0, 1);
    ninth.Slot = 5;
    EXPECT_EQ(VipBusControl(0, &ninth), kVipNoFreeSlot);
    EXPECT_EQ(ninth.Slot, 0u);
    EXPECT_EQ(HwAccess.Depth, 8u);  // the refused open holds nothing
    // A close with another slot's handle fails; with its own it frees the slot for the next open.
    EXPECT_EQ(close_device(3, 0x104), kVipSlotNotOpen);
    EXPECT_EQ(close_device(3, 0x103), kVipSuccess);
    EXPECT_EQ(close_device(3, 0x103), kVipSlotNotOpen);
    for (std::uint32_t slot : {0u, 3u, 9u, 0xFFFFFFFFu}) {
        VipRequest r = request(kVipRead, slot, kVipRegisterSpace, 8);
        EXPECT_EQ(VipBusAccess(0, &r), kVipSlotNotOpen) << slot;
        EXPECT_EQ(r.Status, kVipSlotNotOpen);
    }
    EXPECT_EQ(open_device(2, 0x200), 3u);
    VipRequest r = request(kVipOpen, 0, 0, 4);
    EXPECT_EQ(VipBusControl(0, &r), kVipBadParameter);
    for (std::uint32_t n = 1; n <= 8; ++n) EXPECT_EQ(close_device(n, n == 3 ? 0x200 : 0x100 + n), kVipSuccess);
    EXPECT_EQ(HwAccess.Depth, 0u);
}

TEST_F(VipBusTest, RegisterSpaceReadsAndWrites) {
    const std::uint32_t slot = open_device(2);
    for (std::uint8_t i = 0; i < 8; ++i) device2->registers[0x10 + i] = static_cast<std::uint8_t>(0xB0 + i);
    struct Case {
        std::uint32_t flags, value, length;
    } const reads[] = {
        {0x44, 0xB3B2B1B0, 4},  // four consecutive registers
        {0x42, 0x0000B1B0, 2},
        {0x40, 0x000000B0, 1},
    };
    for (const Case& c : reads) {
        VipRequest r = request(kVipRead, slot, c.flags, 0x10);
        EXPECT_EQ(VipBusAccess(0, &r), kVipDone);
        EXPECT_EQ(r.Value, c.value);
        EXPECT_EQ(r.Length, c.length);
    }
    VipRequest w = request(kVipWrite, slot, 0x44, 0x100, 0x44332211);
    EXPECT_EQ(VipBusAccess(0, &w), kVipDone);
    EXPECT_EQ(std::vector<std::uint8_t>(device2->registers + 0x100, device2->registers + 0x104),
              (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
    // A block to consecutive registers, a register list, and a block read back.
    std::uint8_t block[3] = {0xAA, 0xBB, 0xCC};
    w = request(kVipWrite, slot, kVipRegisterSpace | kVipBlock, 0x28A);
    w.Buffer = linear_of(block);
    w.Length = 3;
    EXPECT_EQ(VipBusAccess(0, &w), kVipDone);
    EXPECT_EQ(device2->registers[0x28C], 0xCC);
    const std::uint32_t list[2] = {0x0300 | 0x55u << 16, 0x0FFF | 0x66u << 16};
    w = request(kVipWrite, slot, kVipRegisterSpace | kVipRegisterList);
    w.Buffer = linear_of(list);
    w.Length = 2;
    EXPECT_EQ(VipBusAccess(0, &w), kVipDone);
    EXPECT_EQ(device2->registers[0x300], 0x55);
    EXPECT_EQ(device2->registers[0xFFF], 0x66);
    std::uint8_t back[3] = {};
    VipRequest r = request(kVipRead, slot, kVipRegisterSpace | kVipBlock, 0x28A);
    r.Buffer = linear_of(back);
    r.Length = 3;
    EXPECT_EQ(VipBusAccess(0, &r), kVipDone);
    EXPECT_EQ(std::memcmp(back, block, 3), 0);
    // Null buffers are refused.
    for (std::uint32_t flags : {0x48u, 0x50u}) {
        VipRequest bad = request(flags & kVipRegisterList ? kVipWrite : kVipRead, slot, flags, 0x10);
        bad.Length = 4;
        EXPECT_EQ(VipBusAccess(0, &bad), kVipBadParameter);
    }
    // Commands the bus does not support, and unknown ones.
    for (std::uint32_t command : {5u, 6u, 8u, 9u}) {
        VipRequest u = request(command, slot);
        EXPECT_EQ(VipBusAccess(0, &u), kVipNotSupported);
    }
    VipRequest u = request(11, slot);
    EXPECT_EQ(VipBusAccess(0, &u), kVipNoHandler);
    close_device(slot);
}

TEST_F(VipBusTest, FifoSpaceReadsAndWrites) {
    const std::uint32_t slot = open_device(1);
    // One dword each way through the data register.
    device1->fifo_out[2] = {0xCAFEF00D};
    VipRequest r = request(kVipRead, slot, 0, 2);
    EXPECT_EQ(VipBusAccess(0, &r), kVipDone);
    EXPECT_EQ(r.Value, 0xCAFEF00Du);
    EXPECT_EQ(r.Length, 4u);
    VipRequest w = request(kVipWrite, slot, 0, 3, 0x04030201);
    EXPECT_EQ(VipBusAccess(0, &w), kVipDone);
    EXPECT_EQ(device1->fifo_in[3], (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // A block of 11 bytes: two dwords, then a 16-bit and an 8-bit part, each after waiting for room.
    std::uint8_t data[11];
    for (int i = 0; i < 11; ++i) data[i] = static_cast<std::uint8_t>(0x10 + i);
    w = request(kVipWrite, slot, kVipBlock, 4);
    w.Buffer = linear_of(data);
    w.Length = sizeof data;
    EXPECT_EQ(VipBusAccess(0, &w), kVipBlock);  // a FIFO block write answers its flags
    win32::clock_advance_us(20);                // the host FIFO drains to the device
    chip::mmio_read32(chip::register_block() + 0xFF04);
    EXPECT_EQ(device1->fifo_in[4], std::vector<std::uint8_t>(data, data + 11));
    EXPECT_EQ(chip::vip_fifo_overruns(), 0u);
    // A block read of six dwords, more than the host FIFO holds at once.
    device1->fifo_out[5] = {1, 2, 3, 4, 5, 6};
    std::uint32_t in[6] = {};
    r = request(kVipRead, slot, kVipBlock, 5);
    r.Buffer = linear_of(in);
    r.Length = sizeof in;
    EXPECT_EQ(VipBusAccess(0, &r), kVipDone);
    EXPECT_EQ(std::vector<std::uint32_t>(in, in + 6), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    // A device that sends less than asked for ends the read with a time-out and the bytes it sent.
    device1->fifo_out[5] = {7, 8};
    r.Length = sizeof in;
    EXPECT_EQ(VipBusAccess(0, &r), kVipProbeTimeout);
    EXPECT_EQ(r.Length, 8u);
    EXPECT_EQ(in[1], 8u);
    // Block reads that are not whole dwords, or have no buffer, are refused.
    r.Length = 6;
    EXPECT_EQ(VipBusAccess(0, &r), kVipBadParameter);
    r.Length = 8;
    r.Buffer = 0;
    EXPECT_EQ(VipBusAccess(0, &r), kVipBadParameter);
    close_device(slot);
}

// A slow device: the host FIFO's four entries go to the device one per entry time, and a wait for
// room gives up after 4000 reads of the FIFO status (1 us each here). A block write that runs out
// of room ends with the bus's time-out and, in +0x1C, the bytes the host took; no more are sent.
TEST_F(VipBusTest, ABlockWriteThatFindsNoRoomTimesOut) {
    struct Case {
        const char* what;
        std::uint32_t entry_us, length, status, taken;
    } const cases[] = {
        {"32 bytes at 1 ms an entry", 1000, 32, kVipBlock, 32},
        {"32 bytes at 10 ms an entry", 10000, 32, kVipProbeTimeout, 16},
        {"16 bytes fill the empty FIFO", 10000, 16, kVipBlock, 16},
        {"the 16-bit part finds no room", 10000, 18, kVipProbeTimeout, 16},
        {"the last byte finds no room", 10000, 17, kVipProbeTimeout, 16},
    };
    const std::uint32_t slot = open_device(1);
    std::uint8_t data[32];
    for (int i = 0; i < 32; ++i) data[i] = static_cast<std::uint8_t>(0x20 + i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chip::vip_set_entry_us(c.entry_us);
        device1->fifo_in[4].clear();
        VipRequest w = request(kVipWrite, slot, kVipBlock, 4);
        w.Buffer = linear_of(data);
        w.Length = c.length;
        EXPECT_EQ(VipBusAccess(0, &w), c.status);
        EXPECT_EQ(w.Status, c.status);
        EXPECT_EQ(w.Length, c.taken);
        EXPECT_EQ(VipBus.VipBusy, 0u);
        win32::clock_advance_us(8 * c.entry_us);  // what the host holds goes to the device
        chip::mmio_read32(chip::register_block() + 0xFF04);
        EXPECT_EQ(device1->fifo_in[4], std::vector<std::uint8_t>(data, data + c.taken));
    }
    EXPECT_EQ(chip::vip_fifo_overruns(), 0u);
    close_device(slot);
}

TEST_F(VipBusTest, AWriteFromACallbackDuringAWriteFindsTheBusBusy) {
    KernelVideo.ChipIrq = kIrq;
    const std::uint32_t slot = open_device(1);
    VipRequest cb = request(kVipSetCallback, slot, 0, 0, 7);
    cb.Callback = callback_address(count_callback);
    ASSERT_EQ(VipBusAccess(0, &cb), kVipSuccess);
    EXPECT_TRUE(chip::reg32(0xFF08) & (1u << 19));
    // An interrupt arriving in the middle of a write: its callback writes in turn.
    std::uint32_t inner_status = 0, enable_during = 1;
    chip::vip_on_register_write([&](std::uint32_t, std::uint32_t reg, std::uint8_t) {
        if (reg != 0x40) return;
        enable_during = chip::reg32(0xFF08) & (1u << 19);
        VipDispatchCallbacks();
        VipRequest inner = request(kVipWrite, slot, kVipRegisterSpace, 0x41, 0x99);
        inner_status = VipBusAccess(0, &inner);
    });
    VipRequest outer = request(kVipWrite, slot, kVipRegisterSpace, 0x40, 0x42);
    EXPECT_EQ(VipBusAccess(0, &outer), kVipDone);
    EXPECT_EQ(inner_status, kVipBusy);
    EXPECT_EQ(enable_during, 0u);  // no VIP interrupt while a write is in progress
    EXPECT_EQ(device1->registers[0x40], 0x42);
    EXPECT_EQ(device1->registers[0x41], 0x00);
    EXPECT_EQ(VipBus.VipBusy, 0u);
    EXPECT_TRUE(chip::reg32(0xFF08) & (1u << 19));  // on again afterwards
    chip::vip_on_register_write(nullptr);
    close_device(slot);
}

TEST_F(VipBusTest, CallbacksSwitchTheInterruptAndAreDispatchedInSlotOrder) {
    KernelVideo.ChipIrq = kIrq;
    g_called.clear();
    const std::uint32_t a = open_device(1, 0xA), b = open_device(2, 0xB), c = open_device(1, 0xC);
    const std::uint32_t contexts[] = {0x10, 0x21, 0x30};  // the second answers 1: handled
    const std::uint32_t slots[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        VipRequest r = request(kVipSetCallback, slots[i], 0, 0, contexts[i]);
        r.Callback = callback_address(count_callback);
        EXPECT_EQ(VipBusAccess(0, &r), kVipSuccess);
    }
    const std::uint32_t handle = vmm::vpicd_handle(kIrq);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(vmm::vpicd_unmasked(handle));
    EXPECT_EQ(vmm::vpicd_descriptor(handle)->VID_Options, VPICD_OPT_CAN_SHARE);
    EXPECT_EQ(vmm::vpicd_descriptor(handle)->VID_IRET_Time_Out, 500u);
    EXPECT_EQ(crtc(0x32) & 0x10, 0x10);
    EXPECT_EQ(KernelVideo.VipCallback, linear_of(reinterpret_cast<const void*>(&VipDispatchCallbacks)));
    chip::vip_raise_interrupt(1);
    EXPECT_TRUE(chip::vip_interrupt_line());
    VipDispatchCallbacks();
    EXPECT_EQ(g_called, (std::vector<std::uint32_t>{0x10, 0x21}));
    // Taking callbacks away: the interrupt stays on until the last one goes.
    for (std::uint32_t slot : {a, c}) {
        VipRequest r = request(kVipSetCallback, slot);
        EXPECT_EQ(VipBusAccess(0, &r), kVipSuccess);
    }
    EXPECT_NE(vmm::vpicd_handle(kIrq), 0u);
    EXPECT_EQ(close_device(b, 0xB), kVipSuccess);  // closing the last callback's slot switches it off
    EXPECT_EQ(vmm::vpicd_handle(kIrq), 0u);
    EXPECT_EQ(crtc(0x32) & 0x10, 0);
    EXPECT_EQ(KernelVideo.VipCallback, 0u);
    EXPECT_FALSE(chip::reg32(0xFF08) & (1u << 19));
    close_device(a, 0xA);
    close_device(c, 0xC);
}

TEST_F(VipBusTest, ACallbackThatCannotBeRegisteredLeavesTheSlotWithout) {
    const std::uint32_t slot = open_device(1);
    // The IRQ is not known (and cannot be asked for yet): nothing to virtualise.
    VipRequest r = request(kVipSetCallback, slot, 0, 0, 5);
    r.Callback = callback_address(count_callback);
    EXPECT_EQ(VipBusAccess(0, &r), kVipCallbackRefused);
    EXPECT_EQ(VipBus.Slots[slot - 1].Callback, 0u);
    EXPECT_EQ(VipCallbackCount(), 0u);
    // Known, but the VPICD refuses it.
    KernelVideo.ChipIrq = kIrq;
    fault::fail_call("VPICD_Virtualize_IRQ");
    EXPECT_EQ(VipBusAccess(0, &r), kVipCallbackRefused);
    fault::disarm();
    EXPECT_EQ(VipBus.Slots[slot - 1].Callback, 0u);
    EXPECT_EQ(KernelVideo.VipCallback, 0u);
    EXPECT_EQ(crtc(0x32) & 0x10, 0);
    // Once the VPICD agrees it works.
    EXPECT_EQ(VipBusAccess(0, &r), kVipSuccess);
    EXPECT_EQ(VipBus.Slots[slot - 1].Callback, r.Callback);
    close_device(slot);
}

TEST_F(VipBusTest, DeviceControlAnswersTheBoardAndSelectsTheInput) {
    struct Case {
        std::uint8_t cr37;
        std::uint32_t answer;
    } const cases[] = {{0x40, 1}, {0xBF, 2}};
    for (const Case& c : cases) {
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x37, c.cr37);
        VipRequest r = request(kVipDeviceControl, 0, 0x200);
        EXPECT_EQ(VipBusControl(0, &r), kVipSuccess);
        EXPECT_EQ(r.Value, c.answer);
    }
    chip::vga_set_reg(chip::VgaFile::Crtc, 0xA3, 0x00);
    VipRequest r = request(kVipDeviceControl, 0, 0x100, 0, 2);
    EXPECT_EQ(VipBusControl(0, &r), kVipSuccess);
    EXPECT_EQ(crtc(0xA3) & 0x80, 0x80);
    r = request(kVipDeviceControl, 0, 0x300);
    EXPECT_EQ(VipBusControl(0, &r), kVipNoHandler);
    EXPECT_EQ(HwAccess.Depth, 0u);
}

// The input select clocks its two bits on the I2C lines: while another driver owns the I2C bus it
// answers busy and leaves CRA3 and the lines alone, so the owner's transfer goes on undisturbed.
// With the bus free it runs. The board query is not refused.
TEST_F(VipBusTest, InputSelectLeavesTheI2cLinesToTheirOwner) {
    I2CControl c = open_bus();
    chip::i2c_clear_events();
    EXPECT_EQ(access(c, I2C_COMMAND_WRITE, I2C_FLAGS_START | I2C_FLAGS_ACK, kEeprom), I2C_STATUS_NOERROR);
    EXPECT_EQ(access(c, I2C_COMMAND_WRITE, I2C_FLAGS_ACK, 0x20), I2C_STATUS_NOERROR);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0xA3, 0x80);
    chip::clear_access_log();
    VipRequest r = request(kVipDeviceControl, 0, 0x100, 0, 2);
    EXPECT_EQ(VipBusControl(0, &r), kVipBusy);
    EXPECT_EQ(r.Status, kVipBusy);
    for (const chip::Access& a : chip::access_log()) EXPECT_NE(a.address, 0xFF20u) << "the serial port was written";
    EXPECT_EQ(crtc(0xA3), 0x80);
    // The board query drives no line: it answers while the bus is owned.
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x37, 0x40);
    r = request(kVipDeviceControl, 0, 0x200);
    EXPECT_EQ(VipBusControl(0, &r), kVipSuccess);
    EXPECT_EQ(r.Value, 1u);
    EXPECT_EQ(access(c, I2C_COMMAND_WRITE, I2C_FLAGS_ACK | I2C_FLAGS_STOP, 0x5A), I2C_STATUS_NOERROR);
    EXPECT_EQ(chip::i2c_device_memory()[0x20], 0x5A);
    EXPECT_EQ(chip::i2c_events(),
              (std::vector<std::string>{"start", "addr A0 ack", "write 20 ack", "write 5A ack", "stop"}));
    close_bus(c);
    EXPECT_EQ(HwAccess.Depth, 0u);

    chip::vga_set_reg(chip::VgaFile::Crtc, 0xA3, 0x00);
    r = request(kVipDeviceControl, 0, 0x100, 0, 2);
    EXPECT_EQ(VipBusControl(0, &r), kVipSuccess);
    EXPECT_EQ(crtc(0xA3) & 0x80, 0x80);
    EXPECT_EQ(HwAccess.Depth, 0u);
}

}  // namespace

namespace {

// The bus check against device 0: register writes, reads, a block and a list at 28Ah, and a FIFO
// step (a dword each way through port 0), then the slot is closed again.
TEST_F(VipBusTest, SelfTestRunsItsRegisterAndFifoSequenceOnDevice0) {
    chip::VipDevice& device0 = chip::vip_attach_device(0, 0x11111111, 0x22222222);
    device0.fifo_out[0] = {0x600DF00D};
    VipSelfTest();
    EXPECT_EQ(device0.registers[0x28A], 0x55);
    EXPECT_EQ(device0.registers[0x28B], 0x66);
    EXPECT_EQ(device0.registers[0x28C], 0x77);
    EXPECT_EQ(device0.fifo_in[0], (std::vector<std::uint8_t>{0xDD, 0, 0, 0}));
    EXPECT_TRUE(device0.fifo_out[0].empty());  // read
    // Every slot free again: eight opens succeed.
    for (int i = 0; i < 8; ++i) EXPECT_NE(open_device(1, 0x100 + i), 0u);
}

}  // namespace
