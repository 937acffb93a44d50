// Devices opened by path and their device I/O controls, as the system's code calls them. Only
// device paths ("\\.\NAME.VXD" for a virtual device's file, "\\.\NAME" for a loaded device's
// name) open; the VMM stand-in answers for the virtual devices behind them.
#pragma once

#include "platform/win32/win32_types.h"

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;

// Opens a device path; INVALID_HANDLE_VALUE with the error in GetLastError on failure. A virtual
// device's file that is not loaded is loaded for the handle, and unloaded again when the last such
// handle opened with FILE_FLAG_DELETE_ON_CLOSE closes.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                          DWORD flags, HANDLE template_file);
// Sends a device I/O control; FALSE with the device's error in GetLastError when it refused.
BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
                            LPDWORD bytes_returned, LPOVERLAPPED overlapped);
BOOL WINAPI CloseHandle(HANDLE handle);

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);
