// Bounded waits on the chip.
#include "vxd/vexdrel/chip_waits.h"

#include "platform/win32/processor.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/register_block.h"

namespace {
constexpr std::uint16_t kInputStatus1 = 0x3DA;
constexpr std::uint8_t kVerticalRetrace = 0x08;
// Input status reads before a retrace wait gives up: more than two frames at any scan rate the
// chip drives.
constexpr std::uint32_t kRetracePolls = 0x40000;
constexpr std::uint32_t kEnginePolls = 1000;
constexpr std::uint32_t kEngineDelay = 1000;

bool wait_retrace_is(bool in_retrace) {
    for (std::uint32_t i = 0; i < kRetracePolls; ++i)
        if (((_inp(kInputStatus1) & kVerticalRetrace) != 0) == in_retrace) return true;
    return false;
}

bool engine_idle() {
    if (Device.RegisterAccessFlags & kRegAccessRegisterBlock) {
        if (!RegisterBlockKnown()) return true;  // nothing to wait on before registration
        const std::uint16_t status = ReadRegisterBlock16(Device.EngineStatusRegister);
        return (Device.ChipClass & kClassCommandBuffers) ? (status & 0x2000) != 0 : (status & 0x0200) == 0;
    }
    return (_inp(0x9AE9) & 0x02) == 0;
}
}  // namespace

bool ScreenOff() { return (ReadSequencer(0x01) & 0x20) != 0; }

void WaitVerticalRetrace(bool end_first) {
    if (end_first && !wait_retrace_is(false)) return;
    wait_retrace_is(true);
}

void DelayLoop(std::uint32_t iterations) {
    volatile std::uint32_t steps = 0;
    for (std::uint32_t i = 0; i < iterations; ++i) steps = i;
    (void)steps;
}

void EngineIdleWait() {
    for (std::uint32_t i = 0; i < kEnginePolls; ++i) {
        if (engine_idle()) return;
        DelayLoop(kEngineDelay);
    }
}
