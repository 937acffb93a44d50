// Nested execution of software interrupts in the current VM.
#include "vxd/vexdrel/vm_int.h"

// Runs a software interrupt in the current VM by nested execution and returns the registers its
// handler left; ExecVmIntAx keeps the client's current registers except the low words of EAX to
// EDX.
Client_Reg_Struc ExecVmInt(std::uint8_t number, const Client_Reg_Struc& in) {
    Client_State_Buffer saved;
    Save_Client_State(&saved);
    Begin_Nest_Exec();
    Client_Reg_Struc* client = Get_Cur_Client_Regs();
    *client = in;
    Exec_Int(number);
    // The copy has to be taken here, before End_Nest_Exec and Restore_Client_State put the saved
    // client state back.
    const Client_Reg_Struc out = *client;
    End_Nest_Exec();
    Restore_Client_State(&saved);
    return out;
}

Client_Reg_Struc ExecVmIntAx(std::uint8_t number, std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
    Client_Reg_Struc in = *Get_Cur_Client_Regs();
    in.Client_EAX = (in.Client_EAX & 0xFFFF0000u) | ax;
    in.Client_EBX = (in.Client_EBX & 0xFFFF0000u) | bx;
    in.Client_ECX = (in.Client_ECX & 0xFFFF0000u) | cx;
    in.Client_EDX = (in.Client_EDX & 0xFFFF0000u) | dx;
    return ExecVmInt(number, in);
}
