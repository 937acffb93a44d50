// Message boxes.
#pragma once

#include "platform/win32/window.h"

// The MB_ flags go in MessageBoxA's type; IDOK is its default answer.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr int IDOK = 1;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
