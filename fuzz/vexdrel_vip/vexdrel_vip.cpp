// Fuzz target: the VIP bus's control and access entry points and the I2C slots as a capture
// driver calls them, with requests whose fields (commands, slots, flags, ports, lengths, handles,
// cookies) are arbitrary and whose buffers are as long as their lengths say.
//
// Input: byte 0 = set-up (bit 0: the register block is on, else the legacy window is used; bit 1:
// the chip's IRQ is known); then calls of 16 bytes: entry (0 bus control, 1 bus access, 2 I2C
// open/close, 3 I2C access), command, slot, flags, port (u16), length (u16), value (u32),
// callback (0 none, else a counting callback), buffer (0 none, else one of the length), handle or
// cookie (u16).
//
// Rules: every status is one the bus documents; the register window is entered exactly once per
// open slot and once for the I2C owner; no write stays marked busy; the host FIFO never overruns;
// an I2C open answers the clock rate the bus runs at, at most 100 kHz and never slower than asked;
// once everything is closed CR40 and CR53 hold their values from before.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/chip/access_log.h"
#include "platform/chip/bus_control.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/vga.h"
#include "platform/vmm/control.h"
#include "platform/win32/control.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/i2c_bus.h"
#include "vxd/vexdrel/vip_bus.h"

namespace {

constexpr std::size_t kCallBytes = 16;
constexpr int kMaxCalls = 64;
std::uint8_t gCallerBuffer[0xFFFF * 4 + 4];

std::uint32_t count_callback(std::uint32_t) { return 0; }

bool known_vip_status(std::uint32_t s) {
    switch (s) {
        case kVipSuccess: case kVipDone: case kVipProbeTimeout: case kVipNoHandler: case kVipBusy:
        case kVipNoFreeSlot: case kVipSlotNotOpen: case kVipNotSupported: case kVipBadParameter:
        case kVipCallbackRefused: return true;
        default: return false;
    }
}

std::uint32_t open_slots() {
    std::uint32_t n = 0;
    for (const VipDeviceSlot& s : VipBus.Slots) n += s.InUse ? 1 : 0;
    return n;
}

template <typename T>
T take(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

const char* run(const std::uint8_t* data, std::size_t size) {
    win32::reset_all();
    chip::reset();
    vmm::reset();
    DisplayMiniResetState();
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, 0x52);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x21);
    Device.ChipId = 0x8A2200;
    Device.VgaGraphicsWindow = _MapPhysToLinear(0xA0000, 0x10000, 0);
    chip::set_legacy_window(Device.VgaGraphicsWindow);
    chip::i2c_attach_device(0xA0);
    chip::vip_attach_device(0, 0x11112222, 0x33334444).fifo_out[0] = {1, 2, 3};
    chip::vip_attach_device(2, 0x55556666, 0x77778888);
    const std::uint8_t setup = size ? data[0] : 0;
    if (size) ++data, --size;
    if (setup & 1) {
        Driver.MmioBase = chip::register_block();
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x29);
    }
    if (setup & 2) KernelVideo.ChipIrq = 10;
    const std::uint8_t cr40 = chip::vga_reg(chip::VgaFile::Crtc, 0x40), cr53 = chip::vga_reg(chip::VgaFile::Crtc, 0x53);

    I2CControl i2c{};
    for (int n = 0; n < kMaxCalls && size >= kCallBytes; ++n, data += kCallBytes, size -= kCallBytes) {
        const std::uint8_t entry = data[0] & 3;
        VipRequest r{};
        r.Command = data[1];
        r.Slot = data[2];
        r.Flags = data[3];
        r.Port = take<std::uint16_t>(data + 4);
        r.Length = take<std::uint16_t>(data + 6);
        r.Value = take<std::uint32_t>(data + 8);
        r.Callback = data[12] ? linear_of(reinterpret_cast<const void*>(&count_callback)) : 0;
        r.Handle = take<std::uint16_t>(data + 14);
        // The caller's buffer holds what its length says (a register list: that many dwords). Its
        // bytes end where the one buffer ends, so a read past them leaves the array: a fresh block of
        // up to 256 KB per call wore out the 32-bit address space under qemu after a few thousand
        // executions.
        const std::size_t length = data[13] ? std::size_t(r.Length) * 4 + 4 : 0;
        std::uint8_t* buffer = gCallerBuffer + sizeof gCallerBuffer - length;
        std::memset(buffer, 0x5A, length);
        r.Buffer = length ? linear_of(buffer) : 0;
        if (entry == 0 || entry == 1) {
            const std::uint32_t status = entry == 0 ? VipBusControl(0, &r) : VipBusAccess(0, &r);
            if (!known_vip_status(status) && !(entry == 1 && status == r.Flags)) return "an unknown VIP status";
            if (status != r.Status) return "the status word and the result differ";
        } else {
            i2c.Command = data[1];
            i2c.Flags = data[3];
            i2c.Data = data[9];
            i2c.ClockRate = r.Value;
            if (data[2] & 1) i2c.dwCookie = r.Handle;  // a made-up cookie
            const std::uint32_t eax = entry == 2 ? I2cOpen(0, data[2] & 2, &i2c) : I2cAccess(0, &i2c);
            if (eax != 0 && eax != 0xC000000D) return "an unknown I2C result";
            if (i2c.Status > I2C_STATUS_ERROR) return "an unknown I2C status";
            if (I2cBus.I2cOwned && (I2cBus.I2cClockCalibrated == 0 || I2cBus.I2cClockCalibrated > kI2cDefaultClock))
                return "the bus runs outside the clock rates it allows";
            const bool opened = entry == 2 && (data[2] & 2) && i2c.Status == I2C_STATUS_NOERROR;
            if (opened && (i2c.ClockRate != I2cBus.I2cClockCalibrated ||
                           (r.Value != 0 && i2c.ClockRate < std::min(r.Value, kI2cDefaultClock))))
                return "an open answers another rate than the bus runs at, or a slower one than asked";
        }
        if (VipBus.VipBusy) return "a write stayed marked busy";
        if (HwAccess.Depth != open_slots() + I2cBus.I2cOwned) return "the register window is not entered once per user";
        if (chip::vip_fifo_overruns()) return "the host FIFO overran";
    }
    // Everything closed: the window is left and CR40/CR53 are as they were.
    for (std::uint32_t n = 1; n <= kVipSlots; ++n) {
        if (!VipBus.Slots[n - 1].InUse) continue;
        VipRequest close{};
        close.Command = kVipClose;
        close.Slot = n;
        close.Handle = VipBus.Slots[n - 1].Handle;
        if (VipBusControl(0, &close) != kVipSuccess) return "an open slot could not be closed";
    }
    if (I2cBus.I2cOwned) {
        i2c.dwCookie = I2cBus.I2cCookie;
        if (I2cOpen(0, 0, &i2c) != 0) return "the I2C owner could not close";
    }
    if (HwAccess.Depth != 0) return "the register window is still entered";
    if (chip::vga_reg(chip::VgaFile::Crtc, 0x40) != cr40 || chip::vga_reg(chip::VgaFile::Crtc, 0x53) != cr53)
        return "CR40 or CR53 changed";
    if (KernelVideo.VipCallback || vmm::vpicd_handle(10)) return "the VIP interrupt stayed on";
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* broken = run(data, size)) {
        std::fprintf(stderr, "VIP and I2C buses: %s\n", broken);
        std::abort();
    }
    return 0;
}
