// The system-broadcast hook (Windows 95): a suspend request waits until Pallix has released the
// command buffer's lock byte and the drawing engine is idle; and the output switch check.
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_internal.h"
#include "vxd/vexdrel/register_block.h"

namespace {

constexpr std::uint32_t WM_POWERBROADCAST = 0x218;
constexpr std::uint32_t WM_DEVICECHANGE = 0x219;
constexpr std::uint32_t kQuerySuspend = 0;
constexpr std::uint32_t kOutputsChanged = 0x1B;
constexpr std::uint32_t kEngineStatus = 0x48C00;
constexpr std::uint32_t kEngineIdle = 0x5E000000;
// Each wait gives the lock byte's holder up to two seconds, in time slices of 10 ms; after that
// the suspend is granted as it would have been without the wait.
constexpr std::uint32_t kWaitSlices = 200;
constexpr std::uint32_t kSliceMs = 10;

template <typename Ready>
void wait_bounded(Ready ready) {
    for (std::uint32_t i = 0; i < kWaitSlices && !ready(); ++i) Time_Slice_Sleep(kSliceMs);
}

}  // namespace

std::uint32_t SystemBroadcastHook(std::uint32_t message, std::uint32_t wparam, std::uint32_t, std::uint32_t) {
    if (DisplayState() && message == WM_POWERBROADCAST && wparam == kQuerySuspend) {
        wait_bounded([] { return LockByte() != 0xFF; });
        if (RegisterBlockKnown()) wait_bounded([] { return ReadRegisterBlock(kEngineStatus) == kEngineIdle; });
    }
    return 1;
}

void CheckOutputSwitch() {
    std::uint8_t* state = DisplayState();
    if (!state) return;
    UnlockExtendedCrtc();
    const std::uint8_t outputs = ReadCrtc(0x6B);
    if (outputs == display_state::ActiveOutputs.get(state)) return;
    const std::uint8_t which = outputs & 0x07;
    if (which == 0 || which == 7) return;  // no output named: nothing to switch to
    display_state::ActiveOutputs.put(state, outputs);
    if (which >= 4) return;
    const bool forbidden = (display_state::StateFlags.get(state) & (1u << 21)) || StreamsOn(ReadCrtc(0x67)) ||
                           CurrentDisplayInfo().diXRes != (GetPanelSize() & 0xFFFF);
    if (forbidden) return;
    display_state::OutputFlags.set_bits(state, 1);
    _SHELL_BroadcastSystemMessage(WM_DEVICECHANGE, kOutputsChanged, 0);
}
