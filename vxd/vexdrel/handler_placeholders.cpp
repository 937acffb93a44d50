// Placeholders for the routines of handlers.h that the device frame plugs in before they are
// built. A placeholder slot or trap handler declines the call (carry clear: not taken) so the VDD
// does its own work; a placeholder interrupt hook passes the interrupt on (carry set); a
// kernel-mode video callback fails (EAX = 1);
// the other placeholders do nothing harmful.
#include "vxd/vexdrel/handlers.h"

// Placeholders until the chip interrupt handling is built.
void SaveRestoreChipIrqMask(std::uint32_t) {}
void RestoreChipIrqMask() {}
// The interrupt is not the chip's.
void ChipInterruptHandler(VxdRegs& r) { set_carry(r); }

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
