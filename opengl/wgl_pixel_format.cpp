// The WGL entry points around pixel formats and the current context: Glovan offers one format
// and one context.
#include <cstring>

#include "opengl/context.h"
#include "opengl/gl_entry_points.h"

BOOL wglMakeCurrent(HDC, HGLRC) { return TRUE; }
HGLRC wglGetCurrentContext() { return reinterpret_cast<HGLRC>(1); }
HDC wglGetCurrentDC() { return g_context.dc; }
int wglChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR*) { return 1; }
BOOL wglSetPixelFormat(HDC, int, const PIXELFORMATDESCRIPTOR*) { return TRUE; }
int wglGetPixelFormat(HDC) { return 1; }

// Describes the one format whatever number is asked; the record is filled only when the
// caller's size covers it.
int wglDescribePixelFormat(HDC dc, int, UINT size, LPPIXELFORMATDESCRIPTOR descriptor) {
    if (!descriptor || size < sizeof(PIXELFORMATDESCRIPTOR)) return 1;
    PIXELFORMATDESCRIPTOR& d = *descriptor;
    std::memset(&d, 0, sizeof d);
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_COPY;
    d.iPixelType = PFD_TYPE_RGBA;
    if (GetDeviceCaps(dc, BITSPIXEL) == 16) {
        d.cColorBits = 16;
        d.cRedBits = 5;
        d.cRedShift = 11;
        d.cGreenBits = 6;
        d.cGreenShift = 5;
        d.cBlueBits = 5;
        d.cBlueShift = 0;
        d.cAlphaBits = 0;
        d.cAlphaShift = 0;
    } else {
        d.cColorBits = 32;
        d.cRedBits = 8;
        d.cRedShift = 16;
        d.cGreenBits = 8;
        d.cGreenShift = 8;
        d.cBlueBits = 8;
        d.cBlueShift = 0;
        d.cAlphaBits = 8;
        d.cAlphaShift = 24;
    }
    d.cDepthBits = 16;
    d.iLayerType = PFD_MAIN_PLANE;
    return 1;
}
