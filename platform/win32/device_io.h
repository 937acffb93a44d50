// Devices and files opened by path, device I/O controls and file writes, as the system's code
// calls them. Device paths ("\\.\NAME.VXD" for a virtual device's file, "\\.\NAME" for a loaded
// device's name) open the virtual devices the VMM stand-in answers for; any other path names a file
// on the stand-in's disk, which keeps its files in memory for tests to read.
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
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;

// Opens a device path or a file; INVALID_HANDLE_VALUE with the error in GetLastError on failure. A
// virtual device's file that is not loaded is loaded for the handle, and unloaded again when the
// last such handle opened with FILE_FLAG_DELETE_ON_CLOSE closes. A file opens for writing from its
// start: CREATE_ALWAYS empties or creates it, CREATE_NEW creates it only when it is missing,
// OPEN_EXISTING opens it only when it is there.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                          DWORD flags, HANDLE template_file);
// Sends a device I/O control; FALSE with the device's error in GetLastError when it refused.
BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
                            LPDWORD bytes_returned, LPOVERLAPPED overlapped);
// Appends to a file opened by CreateFileA; FALSE with ERROR_INVALID_HANDLE for another handle.
BOOL WINAPI WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
BOOL WINAPI CloseHandle(HANDLE handle);

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);
