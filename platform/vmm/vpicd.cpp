// The VPICD stand-in: virtualised IRQs with their descriptors and masks.
#include "platform/vmm/vpicd.h"

#include <map>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"

namespace {

// Virtualises hardware IRQs 0 to 15. Each descriptor is stored under a fresh handle, with its mask
// state starting as masked. vpicd_interrupt finds an IRQ's handle and calls the descriptor's
// hardware-interrupt procedure with EAX = handle, EBX = current VM and EDX = the descriptor's
// reference. Giving an IRQ back deletes its entry, so its handle then matches nothing.
struct VirtualIrq {
    VPICD_IRQ_Descriptor descriptor;
    bool unmasked;
};

struct VpicdState {
    std::map<std::uint32_t, VirtualIrq> irqs;  // by handle
    // Each virtualisation moves this on by 0x20, so handles are not reused before a reset.
    std::uint32_t next_handle = 0xC1000010;
};

VpicdState& st() {
    static VpicdState s;
    return s;
}

std::size_t virtualised() { return st().irqs.size(); }
[[maybe_unused]] const bool kCounted = fault::count_outstanding("virtualised IRQs", virtualised);

}  // namespace

namespace vmm {

void reset_vpicd() { st() = VpicdState{}; }

// Scans in ascending handle order. Since the same IRQ can be virtualised more than once, the
// lowest matching handle wins, and 0 means none.
std::uint32_t vpicd_handle(std::uint16_t irq) {
    for (const auto& [handle, v] : st().irqs)
        if (v.descriptor.VID_IRQ_Number == irq) return handle;
    return 0;
}
bool vpicd_unmasked(std::uint32_t handle) {
    auto it = st().irqs.find(handle);
    return it != st().irqs.end() && it->second.unmasked;
}
const VPICD_IRQ_Descriptor* vpicd_descriptor(std::uint32_t handle) {
    auto it = st().irqs.find(handle);
    return it == st().irqs.end() ? nullptr : &it->second.descriptor;
}
VxdRegs vpicd_interrupt(std::uint16_t irq) {
    VxdRegs r;
    const std::uint32_t handle = vpicd_handle(irq);
    if (!handle) {
        set_carry(r);
        return r;
    }
    const VPICD_IRQ_Descriptor& d = st().irqs[handle].descriptor;
    r.EAX = handle;
    r.EBX = Get_Cur_VM_Handle();
    r.EDX = d.VID_Hw_Int_Ref;
    pointer_of<void(VxdRegs&)>(d.VID_Hw_Int_Proc)(r);
    return r;
}

}  // namespace vmm

std::uint32_t VPICD_Virtualize_IRQ(const VPICD_IRQ_Descriptor* descriptor) {
    // A null descriptor or IRQ 16 and above is refused before the fault gate is consulted.
    if (!descriptor || descriptor->VID_IRQ_Number >= 16) return 0;
    if (fault::fails(fault::Kind::Hook, "VPICD_Virtualize_IRQ", vmm::hex(descriptor->VID_IRQ_Number).c_str())) return 0;
    VpicdState& s = st();
    const std::uint32_t handle = s.next_handle;
    s.next_handle += 0x20;
    s.irqs[handle] = VirtualIrq{*descriptor, false};
    return handle;
}

void VPICD_Physically_Unmask(std::uint32_t irq_handle) {
    auto it = st().irqs.find(irq_handle);
    if (it != st().irqs.end()) it->second.unmasked = true;
}

void VPICD_Force_Default_Behavior(std::uint32_t irq_handle) { st().irqs.erase(irq_handle); }
