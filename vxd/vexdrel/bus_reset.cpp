// The buses' load-time state.
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/i2c_bus.h"
#include "vxd/vexdrel/vip_bus.h"

// Puts the bus, window, hardware-access and kernel-video state back to default-constructed values.
void ResetBusState() {
    I2cBus = I2cBusState{};
    VipBus = VipBusState{};
    Window = BusWindow{};
    HwAccess = HardwareAccessState{};
    KernelVideo = KernelVideoState{};
    // Set after KernelVideo is reset, which would otherwise overwrite it.
    KernelVideo.TransferChunk = kDefaultTransferChunk;
}
