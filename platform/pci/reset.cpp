// Puts the PCI stand-in back to its start state: bridges with empty register files, no backend on
// the port pair, an empty log. Every platform reset runs it.
#include "common/reset.h"
#include "platform/pci/control.h"
#include "platform/pci/port_pair.h"

namespace pci {

void reset() {
    sim_device(kHostBridge) = SimDevice{};
    sim_device(kAgpBridge) = SimDevice{};
    detail::reset_port_pair();
}

}  // namespace pci

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Platform, pci::reset};
}  // namespace
