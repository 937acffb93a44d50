// 16:16 addresses of 16-bit code and their flat equivalents.
#pragma once

#include "platform/win32/win32_types.h"

// Flat address of a 16:16 (selector:offset) address; null for an unknown selector or an offset
// past the selector's limit.
LPVOID WINAPI MapSL(DWORD segmented);
