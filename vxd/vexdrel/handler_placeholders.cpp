// Placeholders for the routines of handlers.h that the device frame plugs in before they are
// built. A placeholder slot or trap handler declines the call (carry clear: not taken) so the VDD
// does its own work; a placeholder interrupt hook passes the interrupt on (carry set); the bus
// handlers and services answer "not implemented"; a kernel-mode video callback fails (EAX = 1);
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
// Placeholder until the chip interrupt handling is built.
void SaveRestoreChipIrqMask(std::uint32_t) {}
void RestoreChipIrqMask() {}

// Placeholders until the kernel-mode video callbacks are built: every callback fails.
#define KM_FAILS(name) \
    void name(VxdRegs& r) { r.EAX = 1; }
KM_FAILS(KmGetIrqInfo)
KM_FAILS(KmIsOurIrq)
KM_FAILS(KmEnableIrq)
KM_FAILS(KmSkipNextField)
KM_FAILS(KmBobNextField)
KM_FAILS(KmSetState)
KM_FAILS(KmLock)
KM_FAILS(KmFlipOverlay)
KM_FAILS(KmFlipVideoPort)
KM_FAILS(KmGetPolarity)
KM_FAILS(KmGetCurrentAutoflip)
KM_FAILS(KmGetPreviousAutoflip)
KM_FAILS(KmTransfer)
KM_FAILS(KmGetTransferStatus)
