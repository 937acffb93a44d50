// End of interrupt and virtual interrupt requests, counted per IRQ handle.
#include "platform/vmm/vpicd_requests.h"

#include <map>

#include "common/reset.h"
#include "platform/vmm/control_irq.h"

namespace {
// Counts end-of-interrupt and interrupt-request calls per IRQ handle and remembers the VM of the
// latest request. The platform reset layer clears the counts and the devnode IRQs together.
struct Requests {
    std::map<std::uint32_t, std::uint32_t> eoi, requests;
    VMHANDLE last_vm = 0;
};
Requests& st() {
    static Requests r;
    return r;
}
}  // namespace

namespace vmm {
// Looking up a handle never counted inserts a zero entry and answers 0.
std::uint32_t vpicd_eoi_count(std::uint32_t irq_handle) { return st().eoi[irq_handle]; }
std::uint32_t vpicd_int_requests(std::uint32_t irq_handle) { return st().requests[irq_handle]; }
VMHANDLE vpicd_last_request_vm() { return st().last_vm; }
void reset_vpicd_requests() {
    st() = Requests{};
    devnode_clear_irqs();
}
}  // namespace vmm

void VPICD_Phys_EOI(std::uint32_t irq_handle) { ++st().eoi[irq_handle]; }
void VPICD_Set_Int_Request(std::uint32_t irq_handle, VMHANDLE vm) {
    ++st().requests[irq_handle];
    st().last_vm = vm;
}

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, vmm::reset_vpicd_requests};
}  // namespace
