// Allocated configurations of device nodes: which IRQ each device was given.
#include "platform/vmm/configmg_alloc.h"

#include <cstring>
#include <map>

#include "platform/fault/gate.h"
#include "platform/vmm/control_irq.h"

namespace {
// The IRQ each devnode was given by devnode_set_irq; one per devnode, a later call replacing the
// earlier one.
std::map<DEVNODE, std::uint8_t>& irqs() {
    static std::map<DEVNODE, std::uint8_t> m;
    return m;
}
}  // namespace

namespace vmm {
void devnode_set_irq(DEVNODE devnode, std::uint8_t irq) { irqs()[devnode] = irq; }
void devnode_clear_irqs() { irqs().clear(); }
}  // namespace vmm

CONFIGRET _CONFIGMG_Get_Alloc_Log_Conf(CMCONFIG* config, DEVNODE devnode, std::uint32_t) {
    if (!config) return CR_INVALID_POINTER;
    if (fault::fails(fault::Kind::Service, "_CONFIGMG_Get_Alloc_Log_Conf")) return CR_FAILURE;
    // The whole record is zeroed before the devnode is checked, so even CR_INVALID_DEVNODE leaves
    // it all zero.
    std::memset(config, 0, sizeof *config);
    auto it = irqs().find(devnode);
    if (devnode == 0) return CR_INVALID_DEVNODE;
    // A known devnode without a stored IRQ still succeeds, with wNumIRQs 0.
    if (it != irqs().end()) {
        config->wNumIRQs = 1;
        config->bIRQRegisters[0] = it->second;
    }
    return CR_SUCCESS;
}
