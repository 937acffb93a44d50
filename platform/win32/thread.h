// Threads as the system starts them.
#pragma once

#include "platform/win32/win32_types.h"

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// Starts `start(parameter)` on a new thread; its id goes to *id. Null on failure.
HANDLE WINAPI CreateThread(void* security, DWORD stack_size, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD id);
