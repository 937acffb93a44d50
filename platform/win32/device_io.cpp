// Device paths and device I/O controls: a table of open device handles, each naming the device
// that the installed device calls opened; the thread's last error.
#include "platform/win32/device_io.h"

#include <cstring>
#include <map>

#include "platform/fault/gate.h"
#include "platform/win32/device_provider.h"
#include "platform/win32/memory_internal.h"
#include "platform/win32/files_internal.h"
#include "platform/win32/scheduler_internal.h"

namespace {

// Paths beginning with this prefix go to the installed device calls; any other non-null path is a
// file.
constexpr char kDevicePrefix[] = "\\\\.\\";
constexpr std::uintptr_t kFirstHandle = 0x0D00;  // device handles step by 4 from here

struct DeviceState {
    win32::DeviceCalls calls{};
    std::map<std::uintptr_t, std::uint32_t> handles;  // handle -> device id
    std::uintptr_t next = kFirstHandle;
};

DeviceState& st() {
    static DeviceState s;
    return s;
}

// Per thread, as GetLastError is in Win32.
thread_local DWORD last_error = 0;

[[maybe_unused]] const bool kCounted = fault::count_outstanding("Win32 device handles", win32::device_handle_count);

}  // namespace

namespace win32 {

void set_device_calls(const DeviceCalls& calls) { st().calls = calls; }
std::size_t device_handle_count() { return st().handles.size(); }
void device_handles_reset() {
    st().handles.clear();
    st().next = kFirstHandle;
}

}  // namespace win32

DWORD WINAPI GetLastError() { return last_error; }
void WINAPI SetLastError(DWORD error) { last_error = error; }

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD flags, HANDLE) {
    DeviceState& s = st();
    const std::size_t prefix = sizeof kDevicePrefix - 1;
    if (name && std::strncmp(name, kDevicePrefix, prefix) != 0) {
        DWORD error = 0;
        const HANDLE file = win32::file_open(name, creation, &error);
        if (file == INVALID_HANDLE_VALUE) SetLastError(error);
        return file;
    }
    // A null name, or no installed device calls, fails with ERROR_FILE_NOT_FOUND.
    if (!name || !s.calls.open) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (fault::fails(fault::Kind::Handle, "CreateFileA", name)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Preset so that a device refusing without setting an error still reports file-not-found.
    DWORD error = ERROR_FILE_NOT_FOUND;
    // The device sees only the part after the prefix.
    const std::uint32_t id = s.calls.open(name + prefix, flags, &error);
    if (id == 0) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // Handles go 0x0D00, 0x0D04, 0x0D08 and so on. They are not reused until device_handles_reset.
    const std::uintptr_t handle = s.next;
    s.next += 4;
    s.handles[handle] = id;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
                            LPDWORD bytes_returned, LPOVERLAPPED) {
    DeviceState& s = st();
    auto it = s.handles.find(reinterpret_cast<std::uintptr_t>(device));
    if (it == s.handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD error = 0;
    // Whatever error the device set is what GetLastError reports.
    if (!s.calls.control(it->second, code, in, in_size, out, out_size, bytes_returned, &error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED) {
    // Zeroed first, so a failed write reports 0 bytes written.
    if (written) *written = 0;
    if (!win32::file_write(file, data, size)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (written) *written = size;
    return TRUE;
}

// Events and threads are the scheduler's, files the disk's; every other handle is a device's.
BOOL WINAPI CloseHandle(HANDLE handle) {
    // Owners are tried in order: kernel objects, files, devices, then toolhelp snapshots. The
    // first one that owns the handle closes it.
    if (win32::detail::close_kernel_object(handle)) return TRUE;
    DeviceState& s = st();
    if (win32::file_close(handle)) return TRUE;
    auto it = s.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == s.handles.end()) {
        if (win32::detail::toolhelp_close(handle)) return TRUE;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::uint32_t id = it->second;
    // The handle is erased before the device is told, so it is gone from the table whatever close
    // does.
    s.handles.erase(it);
    s.calls.close(id);
    return TRUE;
}
