// DIOC_GET_KERNEL_VIDEO_TABLE: the kernel-mode video callbacks for the platform's kernel-mode
// DirectDraw support, with the register block as their context.
#include "platform/vmm/dxapi.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/ioctl.h"

namespace {

// The table's entries are 32-bit words, so each callback's address is narrowed to std::uint32_t
// and is whole only where pointers are 32 bits wide.
std::uint32_t address_of(VxdProc callback) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(callback)); }

// Writes one 32-bit word at its offset in the caller's output buffer; any offset never passed
// keeps whatever bytes the caller had there.
void put(IoctlCall& call, std::size_t offset, std::uint32_t value) { rec::put<std::uint32_t>(call.out, offset, value); }

}  // namespace

// Always returns 0. The callbacks get Driver.MmioBase as their context, the register block they
// read and write.
std::uint32_t GetKernelVideoTable(IoctlCall& call) {
    // Every entry but the reserved one, which keeps what the caller had there.
    put(call, offsetof(DDMINIVDDTABLE, Context), Driver.MmioBase);
    put(call, offsetof(DDMINIVDDTABLE, GetIRQInfo), address_of(KmGetIrqInfo));
    put(call, offsetof(DDMINIVDDTABLE, IsOurIRQ), address_of(KmIsOurIrq));
    put(call, offsetof(DDMINIVDDTABLE, EnableIRQ), address_of(KmEnableIrq));
    put(call, offsetof(DDMINIVDDTABLE, SkipNextField), address_of(KmSkipNextField));
    put(call, offsetof(DDMINIVDDTABLE, BobNextField), address_of(KmBobNextField));
    put(call, offsetof(DDMINIVDDTABLE, SetState), address_of(KmSetState));
    put(call, offsetof(DDMINIVDDTABLE, Lock), address_of(KmLock));
    put(call, offsetof(DDMINIVDDTABLE, FlipOverlay), address_of(KmFlipOverlay));
    put(call, offsetof(DDMINIVDDTABLE, FlipVideoPort), address_of(KmFlipVideoPort));
    put(call, offsetof(DDMINIVDDTABLE, GetPolarity), address_of(KmGetPolarity));
    put(call, offsetof(DDMINIVDDTABLE, GetCurrentAutoflip), address_of(KmGetCurrentAutoflip));
    put(call, offsetof(DDMINIVDDTABLE, GetPreviousAutoflip), address_of(KmGetPreviousAutoflip));
    put(call, offsetof(DDMINIVDDTABLE, Transfer), address_of(KmTransfer));
    put(call, offsetof(DDMINIVDDTABLE, GetTransferStatus), address_of(KmGetTransferStatus));
    // The whole table's size is reported, reserved entry included, even though that entry was not
    // written.
    call.returned = sizeof(DDMINIVDDTABLE);
    return 0;
}
