// Placeholders for the routines of handlers.h that the device frame plugs in before they are
// built. A placeholder slot or trap handler declines the call (carry clear: not taken) so the VDD
// does its own work; a placeholder interrupt hook passes the interrupt on (carry set); the bus
// handlers and services answer "not implemented";
// the other placeholders do nothing harmful.
#include "vxd/vexdrel/handlers.h"

namespace {
constexpr std::uint32_t kStatusNotImplemented = 0xC0000002u;
}

// Declines a bus or service call with the kernel-style status code in EAX.
#define NOT_IMPLEMENTED(name)           \
    void name(VxdRegs& r) {             \
        r.EAX = kStatusNotImplemented;  \
        clear_carry(r);                 \
    }

NOT_IMPLEMENTED(I2cOpenHandler)
NOT_IMPLEMENTED(I2cAccessHandler)
NOT_IMPLEMENTED(InterfaceOpenHandler)
NOT_IMPLEMENTED(InterfaceAccessHandler)
NOT_IMPLEMENTED(ServiceInterfaceOpen)
NOT_IMPLEMENTED(ServiceInterfaceAccess)

// Placeholder until the video interface port bus is built: no devices.
void VipEnumerateDevices(std::uint32_t) {}
