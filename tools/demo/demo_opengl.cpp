// Demonstration path "opengl": Glovan creates a context on a stand-in game window, the window
// loses and regains the focus, a frame is swapped and the context is deleted; every Ferrox call
// is printed as the device received it.
#include <cstdio>
#include <string>
#include <vector>

#include "opengl/context.h"
#include "opengl/gl_entry_points.h"
#include "platform/ferrox/control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_window.h"
#include "tools/demo/demo.h"

namespace {

std::size_t g_calls_shown = 0;
std::size_t g_log_shown = 0;

// Prints the Ferrox calls and debug-log lines made since the last step.
void Show(const char* step) {
    std::printf("-- %s\n", step);
    const auto& calls = ferrox::calls();
    for (; g_calls_shown < calls.size(); ++g_calls_shown) std::printf("   ferrox: %s\n", calls[g_calls_shown].text.c_str());
    const auto& log = win32::debug_lines();
    for (; g_log_shown < log.size(); ++g_log_shown) {
        std::string line = log[g_log_shown];
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::printf("   log:    %s\n", line.c_str());
    }
}

}  // namespace

int demo_opengl() {
    win32::reset_all();
    win32::window_reset();
    ferrox::reset();
    ferrox::set_device_id(ferrox::kDeviceTwoUnitW);
    win32::processor_set(win32::processor_k6_2());
    win32::screen_set(640, 480);
    win32::desktop_bits_set(16);
    HWND window = win32::window_create(RECT{0, 0, 640, 480}, 640, 480);
    HDC dc = win32::window_dc(window);
    std::printf("A game window covering the 640 x 480 screen, 16-bit desktop, K6-2 processor,\n"
                "Ferrox device 0x%X with 8 MB.\n",
                ferrox::kDeviceTwoUnitW);

    PIXELFORMATDESCRIPTOR pfd{};
    wglDescribePixelFormat(dc, 1, sizeof pfd, &pfd);
    std::printf("Pixel format: %d colour bits (red %d at %d, green %d at %d, blue %d at %d), %d depth bits\n",
                pfd.cColorBits, pfd.cRedBits, pfd.cRedShift, pfd.cGreenBits, pfd.cGreenShift, pfd.cBlueBits,
                pfd.cBlueShift, pfd.cDepthBits);

    HGLRC context = wglCreateContext(dc);
    Show("wglCreateContext");
    if (!context) return 1;
    std::printf("   full screen %dx%d at %d bits, triple-buffered: %s, 3DNow! path: %s, primitive codes 0x%X/0x%X/0x%X\n",
                g_context.width, g_context.height, g_context.bits_per_pixel,
                ferrox::buffers_flags() == 0x17 ? "yes" : "no", g_context.has_3dnow ? "yes" : "no",
                g_context.primitive_list, g_context.primitive_strip, g_context.primitive_fan);
    std::printf("   glActiveTextureARB is %s\n", wglGetProcAddress("glActiveTextureARB") ? "available" : "not available");

    win32::window_send(window, WM_KILLFOCUS);
    Show("the window loses the focus (WM_KILLFOCUS)");
    wglSwapBuffers(dc);
    Show("wglSwapBuffers while the focus is away (nothing happens)");
    win32::window_send(window, WM_SETFOCUS);
    Show("the focus returns (WM_SETFOCUS)");
    wglSwapBuffers(dc);
    Show("wglSwapBuffers");
    glColor4d(0.5, 0.25, 1.0, 0.75);
    Show("glColor4d (an unsupported entry point)");
    std::printf("   the application's window procedure received %zu messages through Glovan's hook\n",
                win32::window_original_messages(window).size());
    BOOL deleted = wglDeleteContext(context);
    Show("wglDeleteContext");

    bool restored = GetWindowLongA(window, GWL_WNDPROC) ==
                    static_cast<LONG>(reinterpret_cast<std::uintptr_t>(win32::window_original_proc(window)));
    std::printf("Window procedure given back: %s; device open: %s; live textures %d, palettes %d\n",
                restored ? "yes" : "no", ferrox::device_open() ? "yes" : "no", ferrox::live_textures(),
                ferrox::live_palettes());
    for (const std::string& v : ferrox::violations()) std::printf("!! device misuse: %s\n", v.c_str());
    return deleted && restored && !ferrox::device_open() && ferrox::violations().empty() ? 0 : 1;
}
