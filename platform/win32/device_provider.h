// How the Win32 stand-in reaches the virtual devices behind device paths: the VMM stand-in
// installs these calls. Stand-in to stand-in only; the system's code never includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/win32_types.h"

namespace win32 {

struct DeviceCalls {
    // Opens the device named after the "\\.\" prefix; answers an id (not 0), or 0 with *error.
    std::uint32_t (*open)(const char* name, DWORD flags, DWORD* error);
    // Sends a device I/O control; false with *error when the device refused it.
    bool (*control)(std::uint32_t id, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
                    LPDWORD bytes_returned, DWORD* error);
    // Closes an id that open answered.
    void (*close)(std::uint32_t id);
};
void set_device_calls(const DeviceCalls& calls);

// Device handles open now (for leak checks and resets).
std::size_t device_handle_count();
// Forgets every handle without closing it (part of the Win32 reset).
void device_handles_reset();

}  // namespace win32
