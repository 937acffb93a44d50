// Access to the display driver's records for the mode handlers.
#include "vxd/vexdrel/driver_access.h"

#include "platform/vmm/vxd_regs.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_records.h"

// A stored linear address of 0 means the driver has not registered; otherwise the pointer is
// rebuilt from that address on each call.
std::uint8_t* CmdBufRecord() { return Driver.CmdBufStateAddress ? pointer_of<std::uint8_t>(Driver.CmdBufStateAddress) : nullptr; }
std::uint8_t* DisplayState() { return Driver.DisplayStateRecord; }

bool DriverOwnsHardwareState() {
    const std::uint8_t* state = DisplayState();
    return state && (display_state::HardwareState.get(state) & kDisplayStateHwOwnedBit);
}

bool ActiveOutputBit2() {
    const std::uint8_t* state = DisplayState();
    return state && (display_state::ActiveOutputs.get(state) & 0x04);
}

// For example, 0x03 becomes 0x8F when display state +6 bit 2 is set.
std::uint8_t MiscOutputBits(std::uint8_t value) { return ActiveOutputBit2() ? static_cast<std::uint8_t>(value | 0x8C) : value; }

// The volatile read fetches the byte afresh on every call.
std::uint8_t LockByte() { return Driver.LockBytePointer ? *pointer_of<volatile std::uint8_t>(Driver.LockBytePointer) : 0; }

std::uint8_t* EngineModeWord() {
    return Driver.EngineModeWordAddress ? pointer_of<std::uint8_t>(Driver.EngineModeWordAddress) : nullptr;
}

// p[0] is the value and p[1] is the mask; when false is returned, neither output is written.
bool Cr53ValueMask(std::uint8_t* value, std::uint8_t* mask) {
    if (!Driver.Cr53ValueMaskAddress) return false;
    const std::uint8_t* p = pointer_of<std::uint8_t>(Driver.Cr53ValueMaskAddress);
    *value = p[0];
    *mask = p[1];
    return true;
}

// Queries the VDD afresh on each call and returns the result by value.
DISPLAYINFO CurrentDisplayInfo() {
    DISPLAYINFO info{};
    info.diHdrSize = sizeof(DISPLAYINFO);
    VDD_Get_DISPLAYINFO(&info);
    return info;
}
