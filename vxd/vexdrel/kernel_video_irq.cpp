// The chip's interrupt for kernel-mode video: which sources are ours, enabling them, the
// hardware-interrupt procedure and its event, and the interrupt enables kept across full-screen
// DOS VMs.
#include "platform/chip/mmio.h"
#include "platform/vmm/vmm.h"
#include "platform/vmm/vpicd_requests.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/kernel_video.h"
#include "vxd/vexdrel/register_block.h"

namespace {

constexpr std::uint32_t kOverlayAddress = 0x81D0, kVsyncControl = 0x8504, kBlockCrtcIndex = 0x83D4;
constexpr std::uint32_t kPortControl = 0xFF00, kPortStatus = 0xFF08;
constexpr std::uint32_t kDisplayVsync = 1u << 0;  // DDIRQ bits
constexpr std::uint32_t kPortVsync = 1u << 2;
constexpr std::uint32_t kVipSource = 1u << 31;    // the VIP bus's interrupt, handled by an event
constexpr std::uint32_t kVipStatus = 1u << 3, kVipEnable = 1u << 19;
constexpr std::uint32_t kPortVsyncEnable = 1u << 18;
constexpr std::uint32_t kSourceEnables = 0x000F0000;  // 0xFF08 bits 16-19
constexpr std::uint32_t kNotifyDosVmCreated = 0x4022, kNotifyFullScreenStarts = 0x4021;

bool display_vsync_refused() {
    const std::uint32_t id = Device.ChipId;
    return id == 0x890100 || id == 0x881140 || id == 0x881200 || id == 0x881400;
}

// True once the DOS-VM notification saved the enables (restoring needs a saved pair).
bool g_mask_saved = false;
// The client's sources when the pair was saved, and whether it has kept every one of them enabled
// since. A client that switched one off may have stopped the video port and freed the surfaces it
// captures into: the saved port control must not start the port again.
std::uint32_t g_saved_sources = 0;
bool g_sources_kept = false;

}  // namespace

void SetChipInterruptOutput(bool on) {
    if (!RegisterBlockKnown()) return;
    const std::uint32_t index = Driver.MmioBase + kBlockCrtcIndex;
    const std::uint8_t saved = chip::mmio_read8(index);
    chip::mmio_write8(index, 0x32);
    const std::uint8_t cr32 = chip::mmio_read8(index + 1);
    chip::mmio_write8(index + 1, on ? cr32 | 0x10 : cr32 & ~0x10);
    chip::mmio_write8(index, saved);
}

void KmIsOurIrq(VxdRegs& r) {
    KernelVideoState& kv = KernelVideo;
    const std::uint32_t status = ReadRegisterBlock(kPortStatus);
    std::uint32_t flags = 0;
    if ((status & kPortVsync) && (kv.IrqEnables & kPortVsync)) {
        flags |= kPortVsync;
        if (kv.LastTransferId) flags |= 2;
        kv.FieldState &= ~2u;
        if (ReadRegisterBlock(kPortControl) & (1u << 5)) {
            kv.FieldState ^= 1;
            if (!(kv.FieldState & 1)) kv.FieldState |= 2;
        }
    }
    std::uint32_t write_back = status | 0xFF;
    if (kv.VipCallback && (status & kVipStatus)) {
        flags |= kVipSource;
        write_back &= ~kVipEnable;
    }
    WriteRegisterBlock(kPortStatus, write_back);
    if (kv.IrqEnables & kDisplayVsync) {
        if (ReadRegisterBlock(kVsyncControl) & 1) {
            // The display's vertical sync is reported as the platform's display-vsync bit.
            if (kv.RequestedIrqEnables & kDisplayVsync) flags |= kDisplayVsync;
            if (kv.PendingFlipAddress) {
                WriteRegisterBlock(kOverlayAddress, kv.PendingFlipAddress);
                kv.PendingFlipAddress = 0;
            }
        }
        WriteRegisterBlock(kVsyncControl, 0x1EF);
    }
    r.EDI = flags;
    r.EAX = 0;
}

void KmEnableIrq(VxdRegs& r) {
    const std::uint8_t* input = km_pointer(r.ESI);
    const std::uint32_t request = kmin::Object.get(input);
    KernelVideoState& kv = KernelVideo;
    UnlockExtendedCrtc();
    kv.PendingFlipAddress = 0;
    SetChipInterruptOutput(false);
    bool failed = false;
    if (request != kv.IrqEnables) {
        if (!display_vsync_refused()) WriteRegisterBlock(kVsyncControl, 0xEF | ((request & kDisplayVsync) ? 0x100 : 0));
        else if (request & kDisplayVsync) failed = true;
    }
    if (!failed) {
        kv.IrqEnables = kv.RequestedIrqEnables = request;
        const std::uint32_t status = ReadRegisterBlock(kPortStatus);
        WriteRegisterBlock(kPortStatus, (status & 0xFFF8FFFFu) | 7 | ((request & kPortVsync) ? kPortVsyncEnable : 0));
        kv.KernelIrqInUse = request != 0;
        if (request) {
            if (!VirtualizeChipIrq()) {
                failed = true;
                kv.IrqEnables = kv.RequestedIrqEnables = 0;
                kv.KernelIrqInUse = 0;
            }
        } else if (!kv.VipCallback) {
            UnvirtualizeChipIrq();
        }
    }
    if (g_saved_sources & ~kv.IrqEnables) g_sources_kept = false;
    kv.IrqCallback = kmin::WordC.get(input);
    kv.IrqContext = kmin::Word10.get(input);
    SetChipInterruptOutput(kv.IrqHandle != 0);
    r.EAX = failed ? 1 : 0;
}

void ChipInterruptHandler(VxdRegs& r) {
    VxdRegs probe;
    KmIsOurIrq(probe);
    std::uint32_t flags = probe.EDI;
    if (!flags) {
        set_carry(r);
        return;
    }
    KernelVideoState& kv = KernelVideo;
    if (flags & kVipSource) {
        kv.PendingEvent = Call_Priority_VM_Event(0x400000, Get_Sys_VM_Handle(), 1, kv.IrqHandle, ChipInterruptEvent, 10);
        flags &= ~kVipSource;
    }
    VPICD_Phys_EOI(kv.IrqHandle);
    VPICD_Set_Int_Request(kv.IrqHandle, r.EBX);
    if (flags && kv.IrqCallback) {
        VxdRegs call;
        call.EAX = flags;
        call.EBX = kv.IrqContext;
        pointer_of<void(VxdRegs&)>(kv.IrqCallback)(call);
    }
    clear_carry(r);
}

void ChipInterruptEvent(VxdRegs&) {
    KernelVideoState& kv = KernelVideo;
    kv.PendingEvent = 0;
    if (!kv.VipCallback) return;
    pointer_of<void()>(kv.VipCallback)();
    // A callback may have switched the VIP interrupt off (its slot closed or its callback taken
    // back): it then stays off.
    if (kv.VipCallback) WriteRegisterBlock(kPortStatus, ReadRegisterBlock(kPortStatus) | kVipStatus | kVipEnable);
}

void SaveRestoreChipIrqMask(std::uint32_t notification) {
    KernelVideoState& kv = KernelVideo;
    if (!kv.IrqEnables) return;
    if (notification == kNotifyDosVmCreated) {
        // The sources are masked for every DOS VM, but a saved pair not yet restored (a full-screen
        // VM starts the count again) holds the client's values, which the masked ones must not replace.
        const std::uint32_t status = ReadRegisterBlock(kPortStatus);
        WriteRegisterBlock(kPortStatus, status & 0xFFFF);
        if (!g_mask_saved) {
            kv.SavedIrqStatus = status;
            kv.SavedVideoPortControl = ReadRegisterBlock(kPortControl);
            g_mask_saved = true;
            g_saved_sources = kv.IrqEnables;
            g_sources_kept = true;
        }
    } else if (notification == kNotifyFullScreenStarts && g_mask_saved) {
        WriteRegisterBlock(kPortControl, kv.SavedVideoPortControl & ~1u);
    }
}

void RestoreChipIrqMask() {
    if (!g_mask_saved) return;
    // The enables saved when the first DOS VM came may be stale: the client may have switched a
    // source off since, and the VIP bus's callbacks may have gone. Only what they enable now returns,
    // and the video port's control only while the client kept its sources (see g_sources_kept).
    const KernelVideoState& kv = KernelVideo;
    std::uint32_t enables = 0;
    if (kv.IrqEnables & kPortVsync) enables |= kPortVsyncEnable;
    if (kv.VipCallback) enables |= kVipEnable;
    WriteRegisterBlock(kPortStatus, (kv.SavedIrqStatus & ~kSourceEnables) | enables);
    if (g_sources_kept) WriteRegisterBlock(kPortControl, kv.SavedVideoPortControl);
    g_mask_saved = false;
    g_saved_sources = 0;
}

void ResetKernelVideoState() {
    KernelVideo = KernelVideoState{};
    KernelVideo.TransferChunk = kDefaultTransferChunk;
    g_mask_saved = false;
    g_saved_sources = 0;
}
