// The disk's files as the device-path calls reach them: CreateFileA hands a path that names no
// device here, WriteFile and CloseHandle a handle that is no device's. Inside the stand-in only.
#pragma once

#include "platform/win32/win32_types.h"

namespace win32 {

// Opens `name` by `creation`; INVALID_HANDLE_VALUE with *error on failure.
HANDLE file_open(const char* name, DWORD creation, DWORD* error);
// False when `handle` is no open file.
bool file_write(HANDLE handle, const void* data, DWORD size);
bool file_close(HANDLE handle);

}  // namespace win32
