// The per-VM register area and the special VMs' records.
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/mode_state.h"

std::uint8_t* VmArea(VMHANDLE vm) {
    if (vm == 0 || Device.VmCbOffset == 0) return nullptr;
    return pointer_of<std::uint8_t>(vm) + Device.VmCbOffset;
}

std::uint8_t* VmRegisterSource(VMHANDLE vm) {
    if (vm != 0 && vm == Device.SpecialVm2) return MessageModeRecord;
    if (vm != 0 && vm == Device.SpecialVm1) return ForcedPlanarRecord;
    return VmArea(vm);
}
