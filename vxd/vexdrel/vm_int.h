// Software interrupts executed in the current VM (nested execution): the client's registers are
// set from `in`, the interrupt runs, and the client's registers as the handler left them come
// back; the client state is restored afterwards.
#pragma once

#include <cstdint>

#include "platform/vmm/vmm.h"

Client_Reg_Struc ExecVmInt(std::uint8_t number, const Client_Reg_Struc& in);
// The same with only AX (and optionally BX, CX, DX) set over the client's current registers.
Client_Reg_Struc ExecVmIntAx(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                             std::uint16_t dx = 0);
