// The control side of the window, message-box and process-exit stand-ins: tests and the
// demonstration create windows, send them messages and read what was shown.
// The system's code never includes this header.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/message_box.h"
#include "platform/win32/window.h"

namespace win32 {

// Forgets every window and message box; screen 640 x 480, desktop 16 bits per pixel.
void window_reset();

void screen_set(int width, int height);
void desktop_bits_set(int bits_per_pixel);  // what GetDeviceCaps(BITSPIXEL) answers

// A window with the given rectangles (screen coordinates; the client rectangle's origin is
// always 0, 0 as Win32 reports it). Its first window procedure records every message it gets.
HWND window_create(const RECT& window_rect, int client_width, int client_height);
HDC window_dc(HWND window);  // the window's device context
// Sends a message to the window's current procedure (what the window manager does on a focus
// change); returns the procedure's result.
LRESULT window_send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
WNDPROC window_original_proc(HWND window);
struct WindowMessage {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
// The messages the window's original procedure has received, in order.
const std::vector<WindowMessage>& window_original_messages(HWND window);
// Messages DefWindowProcA has received.
const std::vector<WindowMessage>& default_proc_messages();

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
const std::vector<MessageBoxRecord>& message_boxes();
void message_box_set_answer(int answer);  // default IDOK
void message_box_reset();

}  // namespace win32
