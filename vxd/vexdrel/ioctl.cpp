// DisplayMiniIoctl: the device I/O controls of Win32 programs. Every code's input and output
// must be at least as large as its records (and present); a refused call writes nothing, a
// successful one that produces output reports its size through the bytes-returned word.
#include "platform/vmm/dioc.h"
#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/ioctl.h"

namespace {

constexpr std::uint32_t kLastEmptyCode = 9;  // codes 1-9 succeed and do nothing
constexpr std::uint32_t kLegacyAreaStart = 0xA0000;
constexpr std::uint32_t kLegacyAreaEnd = 0x100000;

void fail(VxdRegs& r, std::uint32_t error) {
    r.EAX = error;
    set_carry(r);
}

void succeed(VxdRegs& r) {
    r.EAX = 0;
    clear_carry(r);
}

// A device's memory: the legacy video and ROM area below 1 MB, or anything above the machine's
// memory. System memory is never mapped for a caller.
bool device_range(std::uint32_t physical, std::uint32_t bytes) {
    const std::uint64_t end = static_cast<std::uint64_t>(physical) + bytes;
    if (physical >= kLegacyAreaStart && end <= kLegacyAreaEnd) return true;
    DemandInfoStruc info;
    _GetDemandPageInfo(&info, 0);
    return physical >= static_cast<std::uint64_t>(info.PhysicalPages) * kPageBytes;
}

std::uint32_t map_phys_to_linear(IoctlCall& call) {
    const std::uint32_t physical = in_word(call, 0), bytes = in_word(call, 1);
    if (bytes == 0 || physical + (bytes - 1) < physical) return ERROR_INVALID_PARAMETER;
    if (!device_range(physical, bytes)) return ERROR_ACCESS_DENIED;
    const std::uint32_t linear = _MapPhysToLinear(physical, bytes, 0);
    if (linear == 0xFFFFFFFFu) return ERROR_GEN_FAILURE;
    out_word(call, 0, linear);
    call.returned = 4;
    return 0;
}

std::uint32_t linear_to_phys(IoctlCall& call) {
    const std::uint32_t linear = in_word(call, 0);
    std::uint32_t physical = 0;
    if (!LinearToPhysical(linear, &physical)) return ERROR_NOT_SUPPORTED;
    out_word(call, 0, physical);
    call.returned = 4;
    return 0;
}

std::uint32_t get_command_buffer(IoctlCall& call) {
    command_buffer_info::Physical.put(call.out, CmdBuffers.CommandBufferPhysical);
    command_buffer_info::Linear.put(call.out, CmdBuffers.CommandBufferLinear);
    command_buffer_info::HandedOut.put(call.out, CmdBuffers.CommandBufferHandedOut);
    CmdBuffers.CommandBufferHandedOut = 1;
    call.returned = command_buffer_info::kBytes;
    return 0;
}

std::uint32_t get_dma_buffer(IoctlCall& call) {
    dma_buffer_info::Physical.put(call.out, CmdBuffers.DmaBufferPhysical);
    dma_buffer_info::Linear.put(call.out, CmdBuffers.DmaBufferLinear);
    call.returned = dma_buffer_info::kBytes;
    return 0;
}

std::uint32_t identify(IoctlCall& call) {
    out_word(call, 0, kVexdrelIdentification);
    call.returned = 4;
    return 0;
}

std::uint32_t debugger_present(IoctlCall& call) {
    out_word(call, 0, Test_Debug_Installed() ? 1 : 0);
    call.returned = 4;
    return 0;
}

std::uint32_t get_real_time(IoctlCall& call) {
    const std::uint64_t now = VTD_Get_Real_Time();
    out_word(call, 0, static_cast<std::uint32_t>(now));
    out_word(call, 1, static_cast<std::uint32_t>(now >> 32));
    call.returned = 8;
    return 0;
}

struct IoctlEntry {
    std::uint32_t code;
    std::uint32_t in_bytes;   // the input record's size (0: none read)
    std::uint32_t out_bytes;  // the output record's size (0: none written)
    IoctlHandler run;
    std::uint32_t short_output = ERROR_INVALID_PARAMETER;  // the answer to a smaller output buffer
};

const IoctlEntry kIoctls[] = {
    {DIOC_MAP_PHYS_TO_LINEAR, 8, 4, map_phys_to_linear},
    {DIOC_LINEAR_TO_PHYS, 4, 4, linear_to_phys},
    {DIOC_GET_COMMAND_BUFFER, 0, command_buffer_info::kBytes, get_command_buffer},
    {DIOC_GET_DMA_BUFFER, 0, dma_buffer_info::kBytes, get_dma_buffer},
    {DIOC_SET_PAGE_USER, 4, 4, IoctlSetPageUser},
    {DIOC_SET_PAGE_BITS, 8, 4, IoctlSetPageBits},
    {DIOC_IDENTIFY, 0, 4, identify},
    {DIOC_LOCK_PAGE, 4, 0, IoctlLockPage},
    {DIOC_DEBUGGER_PRESENT, 0, 4, debugger_present},
    {DIOC_GET_REAL_TIME, 0, 8, get_real_time},
    {DIOC_ALLOC_PAGES, 8, 4, IoctlAllocPages},
    {DIOC_FREE_PAGES, 4, 4, IoctlFreePages},
    // Its callers expect "not supported" for a buffer too small for the table.
    {DIOC_GET_KERNEL_VIDEO_TABLE, 0, 64, GetKernelVideoTable, ERROR_NOT_SUPPORTED},
};

const IoctlEntry* find(std::uint32_t code) {
    for (const IoctlEntry& e : kIoctls)
        if (e.code == code) return &e;
    return nullptr;
}

}  // namespace

void DisplayMiniIoctl(VxdRegs& r) {
    UnlockExtendedCrtc();
    if (r.ESI == 0) return fail(r, ERROR_INVALID_PARAMETER);
    const DIOCParams& p = *pointer_of<const DIOCParams>(r.ESI);
    const std::uint32_t code = p.dwIoControlCode;
    if (code == DIOC_CLOSEHANDLE || code <= kLastEmptyCode) return succeed(r);
    const IoctlEntry* e = find(code);
    if (!e) return fail(r, ERROR_NOT_SUPPORTED);
    if (p.cbOutBuffer < e->out_bytes) return fail(r, e->short_output);
    if (p.cbInBuffer < e->in_bytes || (e->in_bytes != 0 && p.lpvInBuffer == 0) || p.cbOutBuffer < e->out_bytes ||
        (e->out_bytes != 0 && p.lpvOutBuffer == 0))
        return fail(r, ERROR_INVALID_PARAMETER);
    IoctlCall call{pointer_of<const std::uint8_t>(p.lpvInBuffer), p.cbInBuffer, pointer_of<std::uint8_t>(p.lpvOutBuffer),
                   p.cbOutBuffer, 0};
    if (const std::uint32_t error = e->run(call)) return fail(r, error);
    if (call.returned != 0 && p.lpcbBytesReturned != 0) *pointer_of<std::uint32_t>(p.lpcbBytesReturned) = call.returned;
    succeed(r);
}
