// The Win32 kernel's snapshots of the running processes and of a process's modules.
#pragma once

#include "platform/win32/device_io.h"
#include "platform/win32/module.h"

constexpr DWORD TH32CS_SNAPPROCESS = 0x2;
constexpr DWORD TH32CS_SNAPMODULE = 0x8;
constexpr DWORD kMaxPathChars = 260;
constexpr DWORD kMaxModuleNameChars = 256;

// One process of a snapshot.
struct PROCESSENTRY32 {
    DWORD dwSize;                     // set by the caller before the first call
    DWORD th32ProcessID;
    DWORD th32ParentProcessID;
    DWORD cntThreads;
    CHAR szExeFile[kMaxPathChars];    // the program's full path
};

// One module of a process.
struct MODULEENTRY32 {
    DWORD dwSize;                     // set by the caller before the first call
    DWORD th32ProcessID;
    HMODULE hModule;
    CHAR szModule[kMaxModuleNameChars];  // the module's file name
    CHAR szExePath[kMaxPathChars];
};

// Snapshot of every process (TH32CS_SNAPPROCESS) or of the modules of process `process_id`
// (TH32CS_SNAPMODULE; 0 is the calling process). INVALID_HANDLE_VALUE on failure. Closed with
// CloseHandle.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD process_id);
BOOL WINAPI Process32First(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL WINAPI Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL WINAPI Module32First(HANDLE snapshot, MODULEENTRY32* entry);
BOOL WINAPI Module32Next(HANDLE snapshot, MODULEENTRY32* entry);
