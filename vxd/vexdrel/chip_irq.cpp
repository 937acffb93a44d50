// Virtualising the chip's IRQ with the VPICD.
#include "vxd/vexdrel/chip_irq.h"

#include "platform/vmm/vxd_regs.h"
#include "vxd/vexdrel/handlers.h"

// All fields start at zero except TransferChunk, which starts at kDefaultTransferChunk (640).
// ChipIrq therefore starts unknown and IrqHandle starts not virtualised.
KernelVideoState KernelVideo = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, kDefaultTransferChunk, 0, 0, 0};

namespace {
// Passed to the VPICD as the descriptor's IRET time-out, in milliseconds.
constexpr std::uint32_t kIretTimeOutMs = 500;
}

bool VirtualizeChipIrq() {
    // A handle already held means the work is done, so repeated calls succeed without virtualising
    // twice.
    if (KernelVideo.IrqHandle) return true;
    if (KernelVideo.ChipIrq == 0) {
        std::uint32_t output[2] = {0, 0};
        VxdRegs r;
        r.EDI = linear_of(output);
        KmGetIrqInfo(r);
        // Success needs both EAX 0 from the call and a nonzero ChipIrq afterwards.
        if (r.EAX != 0 || KernelVideo.ChipIrq == 0) return false;
    }
    VPICD_IRQ_Descriptor& d = KernelVideo.IrqDescriptor;
    d = VPICD_IRQ_Descriptor{};
    d.VID_IRQ_Number = static_cast<std::uint16_t>(KernelVideo.ChipIrq);
    // The IRQ may be shared with other devices.
    d.VID_Options = VPICD_OPT_CAN_SHARE;
    d.VID_Hw_Int_Proc = linear_of(reinterpret_cast<const void*>(&ChipInterruptHandler));
    d.VID_IRET_Time_Out = kIretTimeOutMs;
    KernelVideo.IrqHandle = VPICD_Virtualize_IRQ(&d);
    // The line is unmasked only once a handle exists.
    if (KernelVideo.IrqHandle) VPICD_Physically_Unmask(KernelVideo.IrqHandle);
    return KernelVideo.IrqHandle != 0;
}

void UnvirtualizeChipIrq() {
    // Returns the IRQ to default handling. The handle is cleared even when none was held.
    if (KernelVideo.IrqHandle) VPICD_Force_Default_Behavior(KernelVideo.IrqHandle);
    KernelVideo.IrqHandle = 0;
}
