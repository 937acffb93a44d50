// The single instances of Vexdrel's global state.
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/mode_state.h"
#include "vxd/vexdrel/power_state.h"
#include "vxd/vexdrel/refresh_state.h"

// These instances are zero-initialised when the image loads. initialise overwrites Device with a
// fresh DeviceState on every initialisation attempt.
DeviceState Device{};
DriverRecords Driver{};
ModeHandlerState ModeState{};
CommandBufferState CmdBuffers{};
std::uint8_t MessageModeRecord[vm_area::kBytes]{};
std::uint8_t ForcedPlanarRecord[vm_area::kBytes]{};
PowerState Power{};
RefreshState Refresh{};
DdcState Ddc{};
