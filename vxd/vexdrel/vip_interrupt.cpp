// The VIP interrupt: switched on while a slot has a callback, dispatched to the slots' callbacks.
#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/chip_irq.h"
#include "platform/vmm/vxd_regs.h"
#include "vxd/vexdrel/hardware_access.h"
#include "vxd/vexdrel/vip_bus.h"

namespace {

constexpr std::uint32_t kVipInterrupt = 1u << 3;     // status, cleared by writing 1
constexpr std::uint32_t kInterruptEnable = 1u << 19;
constexpr std::uint8_t kCr32ChipInterrupt = 0x10;

// The upper half is kept, but the enable is taken from enable_bits. The low half carries only the
// acknowledge bits, so other status bits are not cleared.
void write_status(std::uint32_t enable_bits, std::uint32_t acknowledge) {
    const std::uint32_t high = WindowRead(Window.VipStatus) & 0xFFFF0000u & ~kInterruptEnable;
    WindowWrite(Window.VipStatus, high | enable_bits | acknowledge);
}

void set_cr32_interrupt(bool on) {
    const std::uint8_t cr32 = WindowReadIndexed(Window.CrtcIndex, 0x32);
    WindowWriteIndexed(Window.CrtcIndex, 0x32, on ? cr32 | kCr32ChipInterrupt : cr32 & ~kCr32ChipInterrupt);
}

}  // namespace

// Slots are tried in order from 1 to 8; the first callback that returns 1 stops the rest.
void VipDispatchCallbacks() {
    for (const VipDeviceSlot& slot : VipBus.Slots) {
        if (!slot.InUse || !slot.Callback) continue;
        if (pointer_of<std::uint32_t(std::uint32_t)>(slot.Callback)(slot.Context) == 1) return;
    }
}

// Every call first masks the chip interrupt, turns the VIP enable off, acknowledges any pending
// VIP interrupt and drops the stored callback. With a callback, the enable and the stored address
// return only if the IRQ can be virtualized. Without one, the IRQ is released unless the kernel
// still uses it, and any pending event is cancelled.
bool SetVipInterruptCallback(VipInterruptProc callback) {
    // Runs with interrupts disabled on the machine; here nothing else runs meanwhile.
    EnterHardwareAccess();
    set_cr32_interrupt(false);
    write_status(0, kVipInterrupt);
    KernelVideo.VipCallback = 0;
    if (callback) {
        if (VirtualizeChipIrq()) {
            write_status(kInterruptEnable, kVipInterrupt);
            KernelVideo.VipCallback = linear_of(reinterpret_cast<const void*>(callback));
        }
    } else {
        if (!KernelVideo.KernelIrqInUse) UnvirtualizeChipIrq();
        if (KernelVideo.PendingEvent) Cancel_Priority_VM_Event(KernelVideo.PendingEvent);
        KernelVideo.PendingEvent = 0;
    }
    // The chip interrupt in CRTC register 0x32 is unmasked again only while an IRQ handle exists.
    set_cr32_interrupt(KernelVideo.IrqHandle != 0);
    LeaveHardwareAccess();
    return callback == nullptr || KernelVideo.VipCallback != 0;
}
