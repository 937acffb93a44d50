// The virtual-machine messages and System_Exit.
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_state.h"
#include "vxd/vexdrel/register_block.h"

namespace {
constexpr std::uint32_t kDosVmCreated = 0x4022;
constexpr std::uint32_t kFullScreenVmStarts = 0x4021;
constexpr std::uint32_t kLastDosVmBack = 0x4023;

// The streams FIFO value is saved only once the display driver's records are known and the
// driver does not own the hardware state.
void save_streams_fifo() {
    if (!Driver.DisplayStateRecord || Driver.MmioBase == 0) return;
    if (Driver.DisplayStateRecord[kDisplayStateHwOwnedOffset] & kDisplayStateHwOwnedBit) return;
    const std::uint32_t fifo = ReadRegisterBlock(Device.StreamsFifoRegister);
    if (fifo & 0x0F) ModeState.SavedStreamsFifo = fifo;
}
}  // namespace

void DisplayMiniCreateVm(VxdRegs& r) {
    UnlockExtendedCrtc();
    if (Device.MemoryClockWorkaround) ++Device.VmCount;
    if (Device.ChipFlags & kChipFlagVmNotify) {
        ModeState.PendingIntRestore = 1;
        ++Device.DosVmCount;
        ++Device.VmNotifyCount;
        save_streams_fifo();
        NotifySystemVm(kDosVmCreated);
        if (Device.VmNotifyCount == 1) SaveRestoreChipIrqMask(kDosVmCreated);
    }
    clear_carry(r);
}

void DisplayMiniVmInit(VxdRegs& r) {
    UnlockExtendedCrtc();
    if ((Device.ChipFlags & kChipFlagVmNotify) && (SHELL_GetVMInfo(r.EBX) & SVMI_WINDOWED) == 0) {
        NotifySystemVm(kFullScreenVmStarts);
        Device.VmNotifyCount = 0;
        SaveRestoreChipIrqMask(kFullScreenVmStarts);
    }
    clear_carry(r);
}

void DisplayMiniDestroyVm(VxdRegs& r) {
    UnlockExtendedCrtc();
    // A VM created before the device counted it must not wrap the count.
    if (Device.MemoryClockWorkaround && Device.VmCount > 0) {
        --Device.VmCount;
        if (Device.VmCount == 0 && ModeState.MemoryClockLowered) {
            RestoreMemoryClock();
            ModeState.MemoryClockLowered = 0;
        }
    }
    // The last DOS VM gone: nothing kept for it may outlive it (a VM created before the device
    // counted it must not wrap the count).
    if ((Device.ChipFlags & kChipFlagVmNotify) && Device.DosVmCount > 0 && --Device.DosVmCount == 0) LastDosVmLeft();
    clear_carry(r);
}

void LastDosVmLeft() {
    if (Device.VmNotifyCount >= 1) NotifySystemVm(kLastDosVmBack);
    Device.VmNotifyCount = 0;
    RestoreChipIrqMask();
}

void DisplayMiniSystemExit(VxdRegs& r) {
    if ((Device.ChipId == 0x890400 || (Device.ChipClass & kClassCommandBuffers)) && CmdBuffers.CommandBufferLinear)
        ReleaseCommandBuffer();
    clear_carry(r);
}
