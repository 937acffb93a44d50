// Control side of the VMM stand-in's interrupt services: the IRQ a device node was given, and
// what the hardware-interrupt procedures asked of the VPICD. Tests and the demonstration use it.
#pragma once

#include <cstdint>

#include "platform/vmm/configmg_alloc.h"
#include "platform/vmm/vmm.h"

namespace vmm {

// The allocated configuration of `devnode` lists `irq` (no entry: no IRQ allocated).
void devnode_set_irq(DEVNODE devnode, std::uint8_t irq);
void devnode_clear_irqs();
// End-of-interrupt and interrupt-request calls since the reset, per IRQ handle.
std::uint32_t vpicd_eoi_count(std::uint32_t irq_handle);
std::uint32_t vpicd_int_requests(std::uint32_t irq_handle);
VMHANDLE vpicd_last_request_vm();
void reset_vpicd_requests();

}  // namespace vmm
