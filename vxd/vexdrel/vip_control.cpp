// VIP bus control: probe, open, close and device control, and the port's set-up.
#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/i2c_bus.h"
#include "vxd/vexdrel/vip_bus.h"
#include "vxd/vexdrel/vip_registers.h"

// State shared by bus control, bus access and the interrupt code: the eight slots, the cached
// timing value, the write-busy flag and the interface cookie.
VipBusState VipBus;

namespace {

// Bit 9 of VipStatus is written as 1 before an access and tested after it; finding it set means
// the device did not answer.
constexpr std::uint32_t kProbeTimeout = 1u << 9;
constexpr std::uint32_t kHighestDevice = 3;
constexpr std::uint32_t kSelectInputType = 0x100, kQueryBoard = 0x200;
constexpr std::uint32_t kShortDelays = 10000;

std::uint32_t finish(VipRequest* request, std::uint32_t status) {
    request->Status = status;
    return status;
}

// Probes device Port. VipInit runs first, then the time-out bit is cleared, then a write of 0 to
// register 0 is made, whose only visible effect is on that bit. On an answer, the two device ids
// go to Handle and Value.
void probe(VipRequest* request) {
    EnterHardwareAccess();
    VipInit();
    WindowWrite(Window.VipStatus, (WindowRead(Window.VipStatus) & 0xFFFF0000u) | kProbeTimeout);
    VipWriteRegister(request->Port, 0, 0);
    if (WindowRead(Window.VipStatus) & kProbeTimeout) {
        request->Status = kVipProbeTimeout;
    } else {
        VipReadDeviceIds(request->Port, &request->Handle, &request->Value);
        request->Status = kVipSuccess;
    }
    LeaveHardwareAccess();
}

// Takes the lowest free slot, 1 to 8. It records the caller's Handle and the device number from
// Port, and the callback and context start at 0. When all eight slots are taken, Slot is 0 and the
// register window is left at once.
void open(VipRequest* request) {
    EnterHardwareAccess();
    VipInit();
    for (std::uint32_t n = 1; n <= kVipSlots; ++n) {
        VipDeviceSlot& slot = VipBus.Slots[n - 1];
        if (slot.InUse) continue;
        slot = VipDeviceSlot{request->Handle, request->Port, 1, 0, 0};
        request->Slot = n;
        request->Flags = 0;
        request->Status = kVipSuccess;
        return;  // the register window stays entered until the close
    }
    request->Slot = 0;
    request->Status = kVipNoFreeSlot;
    LeaveHardwareAccess();
}

// Only a close with the slot's own Handle succeeds. Its LeaveHardwareAccess balances the Enter
// that the successful open left in place; a refused close leaves nothing.
void close(VipRequest* request) {
    VipDeviceSlot* slot = VipOpenSlot(request->Slot);
    if (!slot || slot->Handle != request->Handle) {
        request->Status = kVipSlotNotOpen;
        return;
    }
    // If this slot holds the only callback, the interrupt is switched off before the slot is
    // wiped.
    if (slot->Callback && VipCallbackCount() == 1) SetVipInterruptCallback(nullptr);
    *slot = VipDeviceSlot{};
    request->Status = kVipSuccess;
    LeaveHardwareAccess();
}

// A short delay: one read of the timer device's count.
void short_delays(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) VTD_Get_Real_Time();
}

// The video input type goes to the board as two bits clocked out on the I2C lines.
void select_input_type(std::uint32_t type) {
    WriteCrtc(0xA3, ReadCrtc(0xA3) & 0x7F);
    short_delays(kShortDelays);
    // The low bit goes first. For each bit, the data line is set while the clock is high, the
    // clock then pulses low and high, and both lines end high.
    for (int bit = 0; bit < 2; ++bit) {
        I2cSetClock(false);
        I2cSetData(false);
        I2cSetClock(true);
        I2cSetData(false);
        I2cSetData((type >> bit) & 1);
        I2cDelay();
        I2cSetClock(false);
        I2cDelay();
        I2cSetClock(true);
        I2cSetData(true);
    }
    WriteCrtc(0xA3, ReadCrtc(0xA3) | 0x80);
}

// Flags selects the sub-function: 0x100 clocks out the low two bits of Value, and 0x200 answers 1
// in Value when bit 6 of CRTC register 0x37 is set, otherwise 2.
void device_control(VipRequest* request) {
    // The input select drives the I2C lines: while another driver owns the bus they are its own.
    if (request->Flags == kSelectInputType && I2cBus.I2cOwned) {
        request->Status = kVipBusy;
        return;
    }
    EnterHardwareAccess();
    request->Status = kVipSuccess;
    if (request->Flags == kSelectInputType) {
        select_input_type(request->Value);
    } else if (request->Flags == kQueryBoard) {
        request->Value = (WindowReadIndexed(Window.CrtcIndex, 0x37) & 0x40) ? 1 : 2;
    } else {
        request->Status = kVipNoHandler;
    }
    LeaveHardwareAccess();
}

}  // namespace

// The timing value is cached in VipBus so that VipBusAccess can restore it when it differs. The
// control write clears bits 1-3 and then sets 0xD, so the low nibble always ends as 0xD.
void VipInit() {
    WindowWriteIndexed(Window.SequencerIndex, 0x08, 0x06);
    WindowWriteIndexed(Window.SequencerIndex, 0x0D, 0x00);
    VipBus.VipTiming = (WindowReadIndexed(Window.CrtcIndex, 0x37) & 0x40) ? 0x40F : 0x0F;
    WindowWrite(Window.VipTiming, VipBus.VipTiming);
    WindowWrite(Window.VipControl, (WindowRead(Window.VipControl) & ~0xEu) | 0xD);
}

// The time-out bit is cleared once, before both halves. Once a half times out, the bit stays set,
// so that half and any later half read as 0 and the function returns false. Example: register
// bytes 0x12, 0x34, 0x56, 0x78 give 0x34127856.
bool VipReadDeviceIds(std::uint32_t device, std::uint32_t* first, std::uint32_t* second) {
    std::uint32_t* ids[2] = {first, second};
    bool answered = true;
    WindowWrite(Window.VipStatus, (WindowRead(Window.VipStatus) & 0xFFFF0000u) | kProbeTimeout);
    for (std::uint32_t half = 0; half < 2; ++half) {
        std::uint8_t b[4];
        for (std::uint32_t i = 0; i < 4; ++i) b[i] = VipReadRegister(device, 4 * half + i);
        if (WindowRead(Window.VipStatus) & kProbeTimeout) {
            *ids[half] = 0;
            answered = false;
            continue;
        }
        *ids[half] = std::uint32_t(b[1]) << 24 | std::uint32_t(b[0]) << 16 | std::uint32_t(b[3]) << 8 | b[2];
    }
    return answered;
}

// Probe and open accept device numbers 0 to 3 only. The status is both stored in the request and
// returned.
std::uint32_t VipBusControl(std::uint32_t, VipRequest* request) {
    if (!request) return kVipBadParameter;
    switch (request->Command) {
        case kVipProbe:
        case kVipOpen:
            if (request->Port > kHighestDevice) return finish(request, kVipBadParameter);
            if (request->Command == kVipProbe) {
                probe(request);
            } else {
                open(request);
            }
            break;
        case kVipClose: close(request); break;
        case kVipDeviceControl: device_control(request); break;
        default: request->Status = kVipNoHandler; break;
    }
    return request->Status;
}
