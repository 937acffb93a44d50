// The library entry point and DriverInit, the library's one export.
#pragma once

#include "platform/win32/win32.h"

BOOL WINAPI DllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved);
// The number of processes attached (the attach count word).
LONG DllAttachCount();
// The attach count word itself: -1 while a process holds it.
extern volatile LONG AttachCount;

#if defined(ZQ_PALLIX_EXPORTS)
#define PALLIX_EXPORT __attribute__((visibility("default")))
#else
#define PALLIX_EXPORT
#endif

// Binds the library to the display driver's SharedDriverData (16:16 address) and fills it;
// answers the record's flat address, or 0.
extern "C" PALLIX_EXPORT DWORD WINAPI DriverInit(DWORD segmented);
