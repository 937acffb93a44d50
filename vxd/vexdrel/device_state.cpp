// The single instances of Vexdrel's global state.
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/mode_state.h"

DeviceState Device{};
DriverRecords Driver{};
ModeHandlerState ModeState{};
CommandBufferState CmdBuffers{};
