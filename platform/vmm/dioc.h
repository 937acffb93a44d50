// The record a virtual device receives with the W32_DeviceIoControl message (pointer in ESI).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t DIOC_CLOSEHANDLE = 0xFFFFFFFFu;
constexpr std::uint32_t DIOC_OPEN = 0;

struct DIOCParams {
    std::uint32_t Reserved[3];  // the platform's own words
    std::uint32_t dwIoControlCode;
    std::uint32_t lpvInBuffer;
    std::uint32_t cbInBuffer;
    std::uint32_t lpvOutBuffer;
    std::uint32_t cbOutBuffer;
    std::uint32_t lpcbBytesReturned;
};
static_assert(offsetof(DIOCParams, dwIoControlCode) == 0x0C);
static_assert(offsetof(DIOCParams, lpvInBuffer) == 0x10);
static_assert(offsetof(DIOCParams, cbInBuffer) == 0x14);
static_assert(offsetof(DIOCParams, lpvOutBuffer) == 0x18);
static_assert(offsetof(DIOCParams, cbOutBuffer) == 0x1C);
static_assert(offsetof(DIOCParams, lpcbBytesReturned) == 0x20);
