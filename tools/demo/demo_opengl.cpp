// Demonstration path "opengl": Glovan creates a context on a stand-in game window and names its
// device and extensions, the window loses and regains the focus, a frame is cleared and drawn (a
// strip, a fan, a polygon crossing the view's edge, two quads in depth, a scissored clear of one
// corner) and swapped, and the context is deleted; every Ferrox call is printed as the device
// received it, with the triangles it drew, and the frame is written as a PNG file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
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
std::size_t g_triangles_shown = 0;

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

// Prints the triangles Ferrox assembled since the last step: window x, y and reciprocal w of each
// corner, and the first corner's colour.
void ShowTriangles() {
    const auto& triangles = ferrox::triangles();
    for (; g_triangles_shown < triangles.size(); ++g_triangles_shown) {
        const ferrox::DrawnTriangle& t = triangles[g_triangles_shown];
        std::printf("   triangle");
        for (const ferrox::DrawnVertex& v : t.v) std::printf(" (%6.1f, %6.1f, 1/w %.4f)", v.x, v.y, v.reciprocal_w);
        std::printf(" colour 0x%08X\n", t.v[0].colour);
    }
}

void Vertex(float x, float y, float z, std::uint32_t rgb) {
    glColor4ub(static_cast<GLubyte>(rgb >> 16), static_cast<GLubyte>(rgb >> 8), static_cast<GLubyte>(rgb), 0xFF);
    glVertex3f(x, y, z);
}

void Quad(float left, float bottom, float right, float top, float z, std::uint32_t rgb) {
    glBegin(GL_QUADS);
    Vertex(left, bottom, z, rgb);
    Vertex(right, bottom, z, rgb);
    Vertex(right, top, z, rgb);
    Vertex(left, top, z, rgb);
    glEnd();
}

// The frame: a perspective view 2 wide and 1.5 high at distance 1, objects 2.5 to 5 away.
void DrawFrame() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Show("glClearColor (black), glClear of colour and depth: between scenes, through the device");
    glDepthRange(0, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -0.75, 0.75, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    Show("glDepthRange (0, 1), glEnable (GL_DEPTH_TEST), glDepthFunc (GL_LEQUAL), glFrustum (-1, 1, -0.75, 0.75, 1, 20)");

    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < 10; ++i) {
        const float x = -2.6f + 5.2f * static_cast<float>(i / 2) / 4.0f;
        Vertex(x, (i % 2) ? -1.4f : -1.9f, -3, (i % 2) ? 0x00C0C0 : 0x00A000);
    }
    glEnd();
    Show("a strip of 10 vertices along the bottom, 3 away, green to cyan");
    ShowTriangles();

    glBegin(GL_TRIANGLE_FAN);
    Vertex(-1.6f, 1.0f, -3.5f, 0xFFFFFF);
    for (int k = 0; k <= 6; ++k) {
        const double a = 2 * 3.14159265358979 * k / 6;
        Vertex(-1.6f + 0.7f * static_cast<float>(std::cos(a)), 1.0f + 0.7f * static_cast<float>(std::sin(a)),
               -3.5f, (k % 2) ? 0xFFD000 : 0xE000E0);
    }
    glEnd();
    Show("a fan of 8 vertices: a hexagon at the top left, 3.5 away, white at its centre");
    ShowTriangles();

    glBegin(GL_POLYGON);
    for (int k = 0; k < 8; ++k) {
        const double a = 2 * 3.14159265358979 * (k + 0.5) / 8;
        Vertex(3.2f + 1.6f * static_cast<float>(std::cos(a)), 0.6f + 1.6f * static_cast<float>(std::sin(a)), -4,
               k < 4 ? 0xFF8000 : 0xFFC040);
    }
    glEnd();
    Show("a polygon of 8 vertices, 4 away, reaching past the right edge: clipped whole");
    ShowTriangles();

    Quad(-0.8f, -0.9f, 0.4f, 0.3f, -2.5f, 0xE00000);
    Quad(-0.5f, -1.2f, 2.0f, 1.3f, -5.0f, 0x2040FF);
    Show("a red quad 2.5 away, then a larger blue one 5 away behind it: the depth test keeps the red in front");
    ShowTriangles();

    glScissor(500, 0, 140, 100);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    Show("glScissor (500, 0, 140, 100), glClear of colour and depth in grey: the bottom-right corner is drawn over "
         "as a quad at the far depth, and the states it changed are put back");
    ShowTriangles();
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
    std::printf("   renderer \"%s\", version %s\n   extensions \"%s\"\n", glGetString(GL_RENDERER),
                glGetString(GL_VERSION), glGetString(GL_EXTENSIONS));

    win32::window_send(window, WM_KILLFOCUS);
    Show("the window loses the focus (WM_KILLFOCUS)");
    wglSwapBuffers(dc);
    Show("wglSwapBuffers while the focus is away (nothing happens)");
    win32::window_send(window, WM_SETFOCUS);
    Show("the focus returns (WM_SETFOCUS)");
    wglSwapBuffers(dc);
    Show("wglSwapBuffers");
    DrawFrame();
    wglSwapBuffers(dc);
    Show("wglSwapBuffers shows the frame");

    const std::string picture = (std::filesystem::temp_directory_path() / "zq_demo_opengl_frame.png").string();
    const std::string png_error = ferrox::write_png(picture, ferrox::ColourBuffer::kFront);
    const ferrox::Surface& front = ferrox::colour_buffer(ferrox::ColourBuffer::kFront);
    std::map<std::uint32_t, int> covered;
    for (int y = 0; y < front.height; ++y)
        for (int x = 0; x < front.width; ++x) ++covered[ferrox::argb(front, x, y)];
    std::printf("   the frame shown: %d x %d at %d bits, %d of %d pixels drawn, %zu colours\n", front.width,
                front.height, front.bits, front.width * front.height - covered[0xFF000000u],
                front.width * front.height, covered.size());
    if (png_error.empty())
        std::printf("   picture of the frame: %s\n", picture.c_str());
    else
        std::printf("!! the picture could not be written: %s\n", png_error.c_str());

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
    return deleted && restored && png_error.empty() && !ferrox::device_open() && ferrox::violations().empty() ? 0
                                                                                                          : 1;
}
