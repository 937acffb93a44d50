// Demonstration path "opengl": Glovan creates a context on a stand-in game window and names its
// device and extensions, the window loses and regains the focus, a frame is cleared and drawn (a
// strip, a fan, a polygon crossing the view's edge, two quads in depth, a scissored clear of one
// corner) and swapped, and the context is deleted; every Ferrox call is printed as the device
// received it, with the triangles it drew, and the frame is written as a PNG file. Then two more
// contexts draw a textured frame with automatic compression and the disk cache on: the first
// compresses the texture and writes its cache file, the second loads it from the file without
// encoding and must show the same picture.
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
    while (g_calls_shown < calls.size()) {
        // The ring of 256 palettes made or given back is shown by its ends.
        const int slot = calls[g_calls_shown].slot;
        std::size_t end = g_calls_shown + 1;
        while (end < calls.size() && calls[end].slot == slot) ++end;
        if ((slot == ferrox::kCreatePalette || slot == ferrox::kFreePalette) && end - g_calls_shown > 3) {
            std::printf("   ferrox: %s\n   ferrox: ... %zu calls in all ...\n   ferrox: %s\n",
                        calls[g_calls_shown].text.c_str(), end - g_calls_shown, calls[end - 1].text.c_str());
            g_calls_shown = end;
            continue;
        }
        for (; g_calls_shown < end; ++g_calls_shown) std::printf("   ferrox: %s\n", calls[g_calls_shown].text.c_str());
    }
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

// Summarises the shown frame and writes it as a PNG file in the temporary folder; false when the
// picture could not be written.
bool ShowFrame(const char* file_name, std::vector<std::uint32_t>* pixels = nullptr) {
    const std::string picture = (std::filesystem::temp_directory_path() / file_name).string();
    const std::string png_error = ferrox::write_png(picture, ferrox::ColourBuffer::kFront);
    const ferrox::Surface& front = ferrox::colour_buffer(ferrox::ColourBuffer::kFront);
    std::map<std::uint32_t, int> covered;
    for (int y = 0; y < front.height; ++y)
        for (int x = 0; x < front.width; ++x) {
            const std::uint32_t argb = ferrox::argb(front, x, y);
            ++covered[argb];
            if (pixels) pixels->push_back(argb);
        }
    std::printf("   the frame shown: %d x %d at %d bits, %d of %d pixels drawn, %zu colours\n", front.width,
                front.height, front.bits, front.width * front.height - covered[0xFF000000u],
                front.width * front.height, covered.size());
    if (png_error.empty())
        std::printf("   picture of the frame: %s\n", picture.c_str());
    else
        std::printf("!! the picture could not be written: %s\n", png_error.c_str());
    return png_error.empty();
}

// The texture: 64 x 64 RGB texels, squares of 8 x 8 in a checker of warm and cool colours that
// change across the image, with a white frame one square wide.
std::vector<std::uint8_t> CheckerTexels() {
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int cx = x / 8;
            const int cy = y / 8;
            std::uint8_t r = 255, g = 255, b = 255;
            if (cx > 0 && cx < 7 && cy > 0 && cy < 7) {
                const bool warm = (cx + cy) % 2 == 0;
                r = static_cast<std::uint8_t>(warm ? 255 : 32 * cx);
                g = static_cast<std::uint8_t>(warm ? 32 * cy : 96);
                b = static_cast<std::uint8_t>(warm ? 40 : 255);
            }
            texels.insert(texels.end(), {r, g, b, 255});
        }
    return texels;
}

// A square of `size` pixels with its top-left corner at window pixel (left, top), the texture
// `repeats` times across it.
void TexturedSquare(float left, float top, float size, float repeats) {
    const float y = 480.0f - top;
    glBegin(GL_QUADS);
    glColor4ub(255, 255, 255, 255);
    glTexCoord2f(0, 0);
    glVertex3f(left, y, 0);
    glTexCoord2f(repeats, 0);
    glVertex3f(left + size, y, 0);
    glTexCoord2f(repeats, repeats);
    glVertex3f(left + size, y - size, 0);
    glTexCoord2f(0, repeats);
    glVertex3f(left, y - size, 0);
    glEnd();
}

// One context that specifies the texture and draws it; the shown frame's pixels come back.
bool DrawTexturedFrame(HDC dc, const char* run, const char* file_name, std::vector<std::uint32_t>* pixels) {
    std::printf("\n%s\n", run);
    HGLRC context = wglCreateContext(dc);
    // The creation calls were shown for the first context.
    g_calls_shown = ferrox::calls().size();
    g_log_shown = win32::debug_lines().size();
    std::printf("-- wglCreateContext (its calls as before)\n");
    if (!context) return false;

    const std::vector<std::uint8_t> texels = CheckerTexels();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    Show("glGenTextures, glBindTexture, glTexImage2D (64 x 64 RGB)");

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Show("glClear, glOrtho (one unit a pixel), glEnable (GL_TEXTURE_2D), glTexParameterf (GL_TEXTURE_MAG_FILTER, "
         "GL_NEAREST)");
    TexturedSquare(64, 112, 256, 1);
    TexturedSquare(384, 144, 192, 3);
    Show("two textured squares: the texture once across 256 pixels, and three times across 192");
    wglSwapBuffers(dc);
    Show("wglSwapBuffers");
    const bool shown = ShowFrame(file_name, pixels);

    glDeleteTextures(1, &name);
    const BOOL deleted = wglDeleteContext(context);
    Show("glDeleteTextures, wglDeleteContext");
    return shown && deleted;
}

// The textured frames: automatic compression fills the disk cache, the next context draws from it.
bool TexturedFrames(HDC dc) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq_demo_opengl";
    std::filesystem::create_directories(folder);
    std::filesystem::remove_all(folder / "zqtex");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    win32::registry_set_dword(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", "AutoZQTC", 1);
    win32::registry_set_dword(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", "ZQTCDiskCache", 1);
    std::printf("\nOptions AutoZQTC and ZQTCDiskCache on; the disk cache is %s\n", (folder / "zqtex").c_str());

    std::vector<std::uint32_t> first, second;
    bool ok = DrawTexturedFrame(dc, "A textured frame: the texture is compressed and written to the disk cache",
                                "zq_demo_opengl_textured.png", &first);
    for (const auto& entry : std::filesystem::directory_iterator(folder / "zqtex"))
        std::printf("   cache file %s, %ju bytes\n", entry.path().filename().c_str(),
                    static_cast<std::uintmax_t>(entry.file_size()));
    ok = DrawTexturedFrame(dc, "The same frame in a new context: the texture comes from the disk cache",
                           "zq_demo_opengl_textured_cached.png", &second) &&
         ok;
    const bool same = !first.empty() && first == second;
    std::printf("   the two textured frames are %s\n", same ? "the same, pixel for pixel" : "DIFFERENT");
    std::filesystem::current_path(previous);
    return ok && same;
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

    const bool frame_written = ShowFrame("zq_demo_opengl_frame.png");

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
    const bool textured = TexturedFrames(dc);
    std::printf("Device open: %s; live textures %d, palettes %d\n", ferrox::device_open() ? "yes" : "no",
                ferrox::live_textures(), ferrox::live_palettes());
    for (const std::string& v : ferrox::violations()) std::printf("!! device misuse: %s\n", v.c_str());
    return deleted && restored && frame_written && textured && !ferrox::device_open() && ferrox::violations().empty()
               ? 0
               : 1;
}
