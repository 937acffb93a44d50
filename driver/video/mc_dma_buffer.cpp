// VddGetDmaBuffer: asks Vexdrel, through its device path, where its DMA buffer lies.
#include "driver/video/mc_state.h"
#include "platform/win32/device_io.h"

namespace {
constexpr DWORD kGetDmaBuffer = 13;
}

std::uint32_t VddGetDmaBuffer(std::uint32_t* physical) {
    HANDLE device = CreateFileA("\\\\.\\Vexdrel.VXD", 0, 0, nullptr, 0, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (device == INVALID_HANDLE_VALUE) return 0;
    std::uint32_t in = 0;
    std::uint32_t info[2] = {0, 0};  // DmaBufferInfo: physical address, linear address
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(device, kGetDmaBuffer, &in, sizeof in, info, sizeof info, &returned, nullptr);
    CloseHandle(device);
    if (!ok || returned < sizeof info || info[1] == 0) return 0;
    if (physical) *physical = info[0];
    return info[1];
}
