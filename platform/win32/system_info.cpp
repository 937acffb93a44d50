// GetSystemInfo (processor type from the processor seam) and GlobalMemoryStatus.
#include <cstring>

#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"
#include "platform/win32/memory_internal.h"

namespace {
// 128 << 20 is 134217728 bytes (128 MiB), the physical memory reported until the test sets another
// size.
DWORD& total_phys() {
    static DWORD t = 128u << 20;
    return t;
}

// Windows 98 reports 586 for every processor from the Pentium on and 486 without CPUID.
DWORD processor_type() {
    const win32::FakeProcessor& p = win32::processor_current();
    if (!p.has_cpuid) return PROCESSOR_INTEL_486;
    int info[4];
    // The instruction runs on the host processor, so the family comes from the real chip; the fake
    // processor only decides whether CPUID exists. The family is bits 8 to 11 of EAX, so EAX
    // 0x000306A9 gives (0x306A9 >> 8) & 0xF = 6, a Pentium.
    __cpuid(info, 1);
    const unsigned family = (static_cast<unsigned>(info[0]) >> 8) & 0xF;
    return family >= 5 ? PROCESSOR_INTEL_PENTIUM : PROCESSOR_INTEL_486;
}
}  // namespace

namespace win32::detail {
// Must match the starting value in total_phys so a reset looks like a fresh start.
void system_info_reset() { total_phys() = 128u << 20; }
}  // namespace win32::detail

namespace win32 {
void system_set_total_phys(DWORD bytes) { total_phys() = bytes; }
}  // namespace win32

void WINAPI GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    // Zeroed first, so every field not set below reads as zero.
    std::memset(info, 0, sizeof *info);
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x00400000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
    info->dwActiveProcessorMask = 1;
    info->dwNumberOfProcessors = 1;
    info->dwProcessorType = processor_type();
    info->dwAllocationGranularity = 0x10000;
    // The level follows the type: 5 for a Pentium, 4 otherwise.
    info->wProcessorLevel = info->dwProcessorType == PROCESSOR_INTEL_PENTIUM ? 5 : 4;
}

void WINAPI GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status) return;
    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof *status;
    status->dwMemoryLoad = 50;
    status->dwTotalPhys = total_phys();
    // Half the total is free, in line with the fixed 50 percent load: 128 MiB total reports 64 MiB
    // available.
    status->dwAvailPhys = total_phys() / 2;
    status->dwTotalPageFile = 0x7FFFFFFF;
    status->dwAvailPageFile = 0x7FFFFFFF;
    status->dwTotalVirtual = 0x7FFE0000;
    status->dwAvailVirtual = 0x7F000000;
}
