// The VPICD services a hardware-interrupt procedure calls once it has handled its interrupt:
// end of interrupt at the controller and a virtual interrupt request for a VM.
#pragma once

#include <cstdint>

#include "platform/vmm/vmm.h"

void VPICD_Phys_EOI(std::uint32_t irq_handle);
void VPICD_Set_Int_Request(std::uint32_t irq_handle, VMHANDLE vm);
