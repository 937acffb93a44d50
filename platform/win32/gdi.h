// Device contexts of a display device and the escapes sent to its driver.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/window.h"

// A device context for the display device named `driver` ("DISPLAY"); null for any other name
// or when the platform refuses one.
HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init_data);
BOOL WINAPI DeleteDC(HDC dc);
// Sends an escape to the display driver of the device context: `in_size` bytes in, up to
// `out_size` bytes out. Answers the driver's result (0 when it does not implement the escape),
// -1 for a device context that is not open.
int WINAPI ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out);

// The screen's device context when `window` is null; given back with ReleaseDC.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
// The screen's gamma ramp: 3 x 256 u16 (red, green, blue).
BOOL WINAPI GetDeviceGammaRamp(HDC dc, LPVOID ramp);
BOOL WINAPI SetDeviceGammaRamp(HDC dc, LPVOID ramp);
