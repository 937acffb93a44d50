// Work run in the system VM, and the interrupt 2Fh notifications to the 16-bit display driver there.
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"

namespace {
// Priority boost passed to Call_Restricted_Event when the callback has to wait for the system VM.
constexpr std::uint32_t kNotifyPriorityBoost = 0x400000;
}

void ExecInt2fInSystemVm(VxdRegs& r) {
    Client_State_Buffer saved;
    Save_Client_State(&saved);
    Begin_Nest_Exec();
    Client_Reg_Struc* client = Get_Cur_Client_Regs();
    // Only AX changes, taking the low word of EDX, which holds the reference from RunInSystemVm
    // (the ax of NotifySystemVm). The saved client state is restored after the nested INT 2Fh.
    client->Client_EAX = (client->Client_EAX & 0xFFFF0000u) | (r.EDX & 0xFFFFu);
    Exec_Int(0x2F);
    End_Nest_Exec();
    Restore_Client_State(&saved);
}

void RunInSystemVm(VxdProc callback, std::uint32_t reference) {
    // Already in the system VM, the callback runs at once, with EBX and EDX set as the event would
    // set them.
    if (Get_Cur_VM_Handle() == Device.SystemVm) {
        VxdRegs r;
        r.EBX = Device.SystemVm;
        r.EDX = reference;
        callback(r);
        return;
    }
    Call_Restricted_Event(kNotifyPriorityBoost, Device.SystemVm, 0, reference, callback, 0);
}

void NotifySystemVm(std::uint32_t ax) { RunInSystemVm(ExecInt2fInSystemVm, ax); }
