// The running process and its modules: file name, process id, library entry notifications.
#pragma once

#include "platform/win32/win32_types.h"

typedef HANDLE HMODULE;
typedef HANDLE HINSTANCE;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);
// Full path of the module's file (null module: the process's program); the length copied, 0 on failure.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD WINAPI GetCurrentProcessId();
// A module loaded in the process, found by its file name (case-insensitive); null when none.
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
