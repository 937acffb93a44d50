// Heaps and global memory as the system calls them.
#pragma once

#include "platform/win32/win32_types.h"

constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
constexpr DWORD HEAP_SHARED = 0x04000000;  // Windows 9x: the heap lives in the shared arena

HANDLE WINAPI HeapCreate(DWORD options, DWORD initial_size, DWORD maximum_size);
BOOL WINAPI HeapDestroy(HANDLE heap);
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, DWORD bytes);
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID block);
DWORD WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

typedef HANDLE HGLOBAL;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

HGLOBAL WINAPI GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL WINAPI GlobalFree(HGLOBAL memory);  // null on success
LPVOID WINAPI GlobalLock(HGLOBAL memory);
BOOL WINAPI GlobalUnlock(HGLOBAL memory);
DWORD WINAPI GlobalSize(HGLOBAL memory);
