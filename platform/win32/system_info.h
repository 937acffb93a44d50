// GetSystemInfo and GlobalMemoryStatus.
#pragma once

#include <cstddef>

#include "platform/win32/win32_types.h"

// Processor-type values and the two structures the system-information calls fill, laid out field
// for field as 32-bit callers read them.
constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_486 = 486;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
// Checked only when kPlatformLayout is set, because the two LPVOID fields take the host's pointer
// width: with 4-byte pointers the offsets run 0, 2, 4, 8, 12, 16, 20, 24, 28, 32, 34, giving 36.
static_assert(!kPlatformLayout || sizeof(SYSTEM_INFO) == 36);
static_assert(!kPlatformLayout || offsetof(SYSTEM_INFO, dwProcessorType) == 24);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
// MEMORYSTATUS holds only DWORDs, so its size holds on every host: 8 × 4 = 32, and dwTotalPhys is
// third at 8.
static_assert(sizeof(MEMORYSTATUS) == 32);
static_assert(offsetof(MEMORYSTATUS, dwTotalPhys) == 8);

void WINAPI GetSystemInfo(SYSTEM_INFO* info);
void WINAPI GlobalMemoryStatus(MEMORYSTATUS* status);
