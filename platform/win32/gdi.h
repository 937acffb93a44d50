// The screen's device context: display escapes to the display driver and the gamma ramp.
#pragma once

#include "platform/win32/window.h"

// The screen's device context when `window` is null.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
// Sends escape `code` to the display driver; its answer (0: not done).
int WINAPI ExtEscape(HDC dc, int code, int in_size, LPCSTR in, int out_size, LPSTR out);
// The ramp is 3 x 256 u16 (red, green, blue).
BOOL WINAPI GetDeviceGammaRamp(HDC dc, LPVOID ramp);
BOOL WINAPI SetDeviceGammaRamp(HDC dc, LPVOID ramp);
