// Thread message queues as the system uses them: a thread's loop takes messages until WM_QUIT;
// another thread posts to it by its id.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/window.h"

constexpr UINT WM_QUIT = 0x0012;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    LONG pt_x, pt_y;
};

// Waits for the next message of the calling thread's queue: FALSE for WM_QUIT, TRUE otherwise.
BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
// Posts to a thread's queue; FALSE for a thread without one: a thread that does not exist, has
// ended, or has not yet asked for a message (GetMessageA makes a thread's queue).
BOOL WINAPI PostThreadMessageA(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);

// Multimedia timer capabilities.
struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
typedef UINT MMRESULT;
MMRESULT WINAPI timeGetDevCaps(TIMECAPS* caps, UINT size);
