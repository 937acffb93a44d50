// Vexdrel's descriptor block and control procedure.
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/handlers.h"

namespace {
const VxdProc kServices[] = {ServiceInterfaceOpen, ServiceInterfaceAccess};
}

const VxD_Desc_Block ZqMINI_DDB = {
    0,                                   // next
    DDK_VERSION,                         // SDK version
    0x8889,                              // device id
    3, 1,                                // version 3.1
    0,                                   // flags
    {'Z', 'q', 'M', 'I', 'N', 'I', ' ', ' '},
    0x28000000,                          // init order
    DisplayMiniControl,
    0, 0, 0, 0,                          // V86 and protected-mode API entries and addresses
    0,                                   // reference data
    kServices, 2,                        // services
    0,                                   // Win32 services
    0, sizeof(VxD_Desc_Block), 0, 0, 0,  // tail
};

void DisplayMiniControl(VxdRegs& r) {
    switch (r.EAX) {
        case Sys_Critical_Init:
            UnlockExtendedCrtc();
            clear_carry(r);
            return;
        case Device_Init:
        case Sys_Dynamic_Device_Init: DisplayMiniDeviceInit(r); return;
        case System_Exit: DisplayMiniSystemExit(r); return;
        case Create_VM: DisplayMiniCreateVm(r); return;
        case VM_Init: DisplayMiniVmInit(r); return;
        case Destroy_VM: DisplayMiniDestroyVm(r); return;
        case Sys_Dynamic_Device_Exit:
            // The device cannot leave while the VDD, the ports and the hooks still call into it.
            if (DeviceHooksLive()) set_carry(r);
            else clear_carry(r);
            return;
        case W32_DeviceIoControl: DisplayMiniIoctl(r); return;
        default: clear_carry(r); return;
    }
}
