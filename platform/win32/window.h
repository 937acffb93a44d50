// Windows and device contexts as the system sees them: window and client rectangles, screen
// metrics, the desktop's colour depth, and the window-procedure slot for subclassing.
#pragma once

#include "platform/win32/win32_types.h"

struct HWND__;
typedef HWND__* HWND;
struct HDC__;
typedef HDC__* HDC;

struct RECT {
    LONG left, top, right, bottom;
};
static_assert(sizeof(RECT) == 16);
typedef RECT* LPRECT;

typedef LRESULT(CALLBACK* WNDPROC)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

constexpr int GWL_WNDPROC = -4;

constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr int BITSPIXEL = 12;

HWND WINAPI WindowFromDC(HDC dc);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
int WINAPI GetSystemMetrics(int index);
int WINAPI GetDeviceCaps(HDC dc, int index);
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
