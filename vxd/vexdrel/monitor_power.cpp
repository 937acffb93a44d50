// The monitor's power states through VBE power management.
#include "platform/win32/processor.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/power_state.h"
#include "vxd/vexdrel/vm_int.h"

bool SetDpmsState(std::uint32_t state) {
    const auto bh = static_cast<std::uint16_t>((state >> 1) & 0xFF);
    const Client_Reg_Struc out = ExecVmIntAx(0x10, 0x4F10, static_cast<std::uint16_t>(bh << 8 | 0x01));
    return static_cast<std::uint16_t>(out.Client_EAX) == 0x004F;
}

void SetMonitorPowerState(VxdRegs& r) {
    _outp(0x80, 0x52);
    const std::uint32_t state = stack_arg(r, 1);
    // The state is kept only once the monitor took it, so a refused change is tried again.
    if (state != Power.MonitorPowerState && SetDpmsState(state)) Power.MonitorPowerState = state;
    _outp(0x80, 0x53);
    r.EAX = 1;
    clear_carry(r);
}

void GetMonitorPowerCaps(VxdRegs& r) {
    r.EAX = 0x0F;
    clear_carry(r);
}
