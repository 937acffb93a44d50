// The device image's load-time state.
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/ioctl.h"
#include "vxd/vexdrel/kernel_video.h"
#include "vxd/vexdrel/mode_state.h"
#include "vxd/vexdrel/vip_bus.h"
#include "vxd/vexdrel/power_state.h"
#include "vxd/vexdrel/refresh_state.h"
#include <cstring>

void DisplayMiniResetState() {
    // Each state object is replaced by a freshly initialized one, so Power, for one, goes back to
    // D0 for both adapter and monitor, with no adapter image marked valid.
    Device = DeviceState{};
    Driver = DriverRecords{};
    ModeState = ModeHandlerState{};
    std::memset(MessageModeRecord, 0, sizeof MessageModeRecord);
    std::memset(ForcedPlanarRecord, 0, sizeof ForcedPlanarRecord);
    Power = PowerState{};
    Refresh = RefreshState{};
    Ddc = DdcState{};
    CmdBuffers = CommandBufferState{};
    PageBlocks = UserPageBlocks{};
    // Hooks, bus and kernel video state are reset by their own routines, after the records above.
    ResetInitHooks();
    ResetBusState();
    ResetKernelVideoState();
}
