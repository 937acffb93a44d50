// Debugger output.
#pragma once

#include "platform/win32/win32_types.h"

// Records non-null text as one captured line, echoed when enabled.
void WINAPI OutputDebugStringA(LPCSTR text);
