// The VDD's I2C slots: opening and closing the bus by cookie, and the accesses of its owner.
#include "platform/vmm/vmm.h"
#include "platform/win32/processor.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/i2c_bus.h"

// One bus state shared by open, close, access and the line primitives: a single owner at a time.
I2cBusState I2cBus;

namespace {

std::uint32_t next_cookie() {
    // Skips 0 when the counter wraps, so 0xFFFFFFFF is followed by 1. 0 is what a refused or
    // closed caller is handed, so it never names an owner.
    if (++I2cBus.I2cCookie == 0) ++I2cBus.I2cCookie;
    return I2cBus.I2cCookie;
}

// A cookie from an earlier ownership fails, because each open hands out a new one.
bool owner(const I2CControl* control) { return I2cBus.I2cOwned && control->dwCookie == I2cBus.I2cCookie; }

// Sets bits 0-1 of a sequencer register through the VGA ports (index restored).
void set_sequencer_low_bits(std::uint8_t index, std::uint8_t bits) {
    const std::uint8_t saved = _inp(0x3C4);
    _outp(0x3C4, index);
    _outp(0x3C5, static_cast<std::uint8_t>((_inp(0x3C5) & ~0x03) | bits));
    _outp(0x3C4, saved);
}

// At most 100 kHz; 0 asks for nothing in particular and gets the default.
std::uint32_t clamp_rate(std::uint32_t rate) { return rate == 0 || rate > kI2cDefaultClock ? kI2cDefaultClock : rate; }

}  // namespace

void I2cPortSetup() {
    if (Device.ChipId == 0x8A2200) return;
    const std::uint32_t family = Device.ChipId & 0xFFF000;
    // The choice reads HwAccess.MmioWasOn, so this must run after EnterHardwareAccess, as in
    // I2cOpen.
    const bool serial_on_sr0d = family == 0x8A1000 || family == 0x8C0000 || (family == 0x8A2000 && !HwAccess.MmioWasOn);
    set_sequencer_low_bits(0x0D, serial_on_sr0d ? 0x01 : 0x00);
    set_sequencer_low_bits(0x1C, 0x02);
    WriteCrtc(0x5C, static_cast<std::uint8_t>((ReadCrtc(0x5C) & ~0x03) | (serial_on_sr0d ? 0x00 : 0x02)));
}

std::uint32_t I2cOpen(std::uint32_t, std::uint32_t open, I2CControl* control) {
    if (!control) return kStatusInvalidParameter;
    if (open) {
        // A busy bus still answers success: the caller must look at Status and the zero cookie.
        if (I2cBus.I2cOwned) {
            control->Status = I2C_STATUS_BUSY;
            control->dwCookie = 0;
            return kStatusSuccess;
        }
        // Hardware access is held for the whole ownership and left again only by the matching
        // close.
        EnterHardwareAccess();
        I2cPortSetup();
        // The rate the calibration reached is written back, so the caller sees the clock it
        // actually gets.
        control->ClockRate = I2cCalibrateClock(clamp_rate(control->ClockRate));
        I2cBus.I2cOwned = 1;
        I2cBus.LineFault = 0;
        control->dwCookie = next_cookie();
        control->Status = I2C_STATUS_NOERROR;
        I2cBus.I2cLastAccess = Get_System_Time();
        return kStatusSuccess;
    }
    // A close without the owner's cookie leaves the bus owned and answers invalid parameter.
    if (!owner(control)) {
        control->Status = I2C_STATUS_BUSY;
        return kStatusInvalidParameter;
    }
    LeaveHardwareAccess();
    I2cBus.I2cOwned = 0;
    control->dwCookie = 0;
    control->Status = I2C_STATUS_NOERROR;
    return kStatusSuccess;
}

void I2cTransfer(I2CControl* control) {
    // Cleared for each transfer, so only faults raised during this call set the error status.
    I2cBus.LineFault = 0;
    // Data chaining puts a stop and a new start ahead of the optional START flag's own start.
    if (control->Flags & I2C_FLAGS_DATACHAINING) {
        I2cStop();
        I2cStart();
    }
    if (control->Flags & I2C_FLAGS_START) I2cStart();
    bool failed = false;
    if (control->Command == I2C_COMMAND_WRITE) {
        I2cSendByte(control->Data);
        if ((control->Flags & I2C_FLAGS_ACK) && !I2cWaitAck()) failed = true;
    } else if (control->Command == I2C_COMMAND_READ) {
        control->Data = I2cReceiveByte();
        if (control->Flags & I2C_FLAGS_ACK) I2cSendAck();
        if (control->Flags & I2C_FLAGS_HANDSHAKE) I2cFinalHandshake();
    }
    if (control->Flags & I2C_FLAGS_STOP) I2cStop();
    // Only errors are written here: I2cAccess set NOERROR before calling.
    if (failed || I2cBus.LineFault) control->Status = I2C_STATUS_ERROR;
}

std::uint32_t I2cAccess(std::uint32_t, I2CControl* control) {
    if (!control) return kStatusInvalidParameter;
    if (!owner(control)) {
        control->Status = I2C_STATUS_BUSY;
        return kStatusInvalidParameter;
    }
    std::uint32_t result = kStatusSuccess;
    control->Status = I2C_STATUS_NOERROR;
    switch (control->Command) {
        // A null command still goes through I2cTransfer, so its start and stop flags act without a
        // byte being sent.
        case I2C_COMMAND_NULL:
        case I2C_COMMAND_READ:
        case I2C_COMMAND_WRITE: I2cTransfer(control); break;
        case I2C_COMMAND_STATUS: break;
        case I2C_COMMAND_RESET: I2cResetBus(); break;
        default:
            control->Status = I2C_STATUS_ERROR;
            result = kStatusInvalidParameter;
            break;
    }
    // Updated on every owner call, failed commands included.
    I2cBus.I2cLastAccess = Get_System_Time();
    return result;
}

// Slot 57: (context, open, control) on the stack.
void I2cOpenHandler(VxdRegs& r) {
    // Stack arguments 0 to 2 become the typed call, and its status is returned in EAX.
    r.EAX = I2cOpen(stack_arg(r, 0), stack_arg(r, 1), pointer_of<I2CControl>(stack_arg(r, 2)));
    clear_carry(r);
}

// Slot 58: (context, control) on the stack.
void I2cAccessHandler(VxdRegs& r) {
    r.EAX = I2cAccess(stack_arg(r, 0), pointer_of<I2CControl>(stack_arg(r, 1)));
    clear_carry(r);
}
