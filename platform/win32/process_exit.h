// Ending the process.
#pragma once

#include "platform/win32/win32_types.h"

[[noreturn]] void WINAPI ExitProcess(UINT exit_code);
