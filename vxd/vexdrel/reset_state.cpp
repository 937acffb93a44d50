// The device image's load-time state.
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/ioctl.h"
#include "vxd/vexdrel/kernel_video.h"
#include "vxd/vexdrel/mode_state.h"

void DisplayMiniResetState() {
    Device = DeviceState{};
    Driver = DriverRecords{};
    ModeState = ModeHandlerState{};
    CmdBuffers = CommandBufferState{};
    PageBlocks = UserPageBlocks{};
    ResetInitHooks();
    ResetKernelVideoState();
}
