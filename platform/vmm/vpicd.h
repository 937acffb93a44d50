// The virtual programmable interrupt controller device (VPICD) as a device driver sees it:
// virtualising a hardware IRQ with a descriptor, unmasking it, giving it back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vmm/vxd_regs.h"

// The descriptor of an IRQ to virtualise (32 bytes).
struct VPICD_IRQ_Descriptor {
    std::uint16_t VID_IRQ_Number;
    std::uint16_t VID_Options;
    std::uint32_t VID_Hw_Int_Proc;    // the hardware-interrupt procedure (a VxdProc)
    std::uint32_t VID_Virt_Int_Proc;
    std::uint32_t VID_EOI_Proc;
    std::uint32_t VID_Mask_Change_Proc;
    std::uint32_t VID_IRET_Proc;
    std::uint32_t VID_IRET_Time_Out;  // milliseconds
    std::uint32_t VID_Hw_Int_Ref;
};
static_assert(sizeof(VPICD_IRQ_Descriptor) == 32);
static_assert(offsetof(VPICD_IRQ_Descriptor, VID_Hw_Int_Proc) == 4);
static_assert(offsetof(VPICD_IRQ_Descriptor, VID_IRET_Time_Out) == 24);
constexpr std::uint16_t VPICD_OPT_CAN_SHARE = 0x0002;

// The IRQ handle, 0 when the IRQ cannot be virtualised (taken without sharing, or refused).
std::uint32_t VPICD_Virtualize_IRQ(const VPICD_IRQ_Descriptor* descriptor);
void VPICD_Physically_Unmask(std::uint32_t irq_handle);
// Gives the IRQ back to the VPICD's default handling; the handle is no longer valid.
void VPICD_Force_Default_Behavior(std::uint32_t irq_handle);
