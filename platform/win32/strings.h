// The string helpers of the Win32 kernel the system calls.
#pragma once

#include "platform/win32/win32_types.h"

// Characters before the terminating zero; 0 for a null string.
int WINAPI lstrlenA(LPCSTR text);
// Compares two strings without regard to case: <0, 0, >0. A null string sorts first.
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
