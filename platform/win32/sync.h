// Kernel objects as the system uses them: events, thread handles and the waits on them.
#pragma once

#include "platform/win32/win32_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// An event: manual-reset events stay signalled until reset; auto-reset events release one waiter.
HANDLE WINAPI CreateEventA(void* security, BOOL manual_reset, BOOL initial_state, LPCSTR name);
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
// Waits until the object is signalled (an event set, a thread ended) or `milliseconds` have
// passed: WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a handle that names no object.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
// CloseHandle (device_io.h) closes events and threads too.
// Lets a thread created with CREATE_SUSPENDED run; answers its previous suspend count, or
// 0xFFFFFFFF for a handle that names no thread.
DWORD WINAPI ResumeThread(HANDLE thread);
DWORD WINAPI GetCurrentThreadId();
