// The context's life: wglCreateContext, wglDeleteContext and wglSwapBuffers.
#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/extension_procs.h"
#include "opengl/fast_paths.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/log.h"
#include "opengl/matrices.h"
#include "opengl/texture_manager.h"
#include "opengl/transform.h"

// The one context state that every entry point reads and writes; only one context exists at a
// time.
GlovanContext g_context;

// True only between a successful InitDevice in wglCreateContext and the start of wglDeleteContext,
// which clears device_ready first so that entry points stop acting before the device is torn down.
bool GlovanActive() { return g_context.device_ready && g_frx_device != nullptr; }

namespace {

constexpr const char* kErrorCaption = "Hollin error";

// Window procedures travel through the 32-bit window long; ProcFrom widens through uint32_t so a
// value with its top bit set is zero-extended, not sign-extended, into the pointer.
LONG ProcValue(WNDPROC proc) { return static_cast<LONG>(reinterpret_cast<std::uintptr_t>(proc)); }
WNDPROC ProcFrom(LONG value) {
    return reinterpret_cast<WNDPROC>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value)));
}

// Gives the window its own procedure back and forgets it: GLWindowProc must never call a
// procedure saved for a context that is gone.
void RestoreWindowProc() {
    // Nothing is saved when HookWindow found GLWindowProc already installed, and the window then
    // keeps GLWindowProc.
    if (g_context.saved_window_proc)
        SetWindowLongA(g_context.window, GWL_WNDPROC, ProcValue(g_context.saved_window_proc));
    g_context.saved_window_proc = nullptr;
}

// Reads the window's size and the desktop depth into the context.
void ReadDisplay(HDC dc) {
    GlovanContext& c = g_context;
    RECT window_rect{};
    GetWindowRect(c.window, &window_rect);
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    // Any desktop deeper than 16 bits counts as 32, so a 24-bit desktop gives 32.
    c.bits_per_pixel = GetDeviceCaps(dc, BITSPIXEL) > 16 ? 32 : 16;
    // A window exactly the size of the screen is full screen and takes the screen's size; any
    // other window takes its client area, without borders or caption.
    if (window_rect.right - window_rect.left == screen_width && window_rect.bottom - window_rect.top == screen_height) {
        c.full_screen = true;
        c.width = screen_width;
        c.height = screen_height;
    } else {
        RECT client{};
        GetClientRect(c.window, &client);
        c.full_screen = false;
        c.width = client.right - client.left;
        c.height = client.bottom - client.top;
    }
}

// Subclasses the window with GLWindowProc. A window that already has GLWindowProc saves
// nothing: its messages then go to the default procedure.
void HookWindow() {
    GlovanContext& c = g_context;
    // Cleared first so that the early return for an already-hooked window leaves no stale
    // procedure behind.
    c.saved_window_proc = nullptr;
    WNDPROC current = ProcFrom(GetWindowLongA(c.window, GWL_WNDPROC));
    if (current == GLWindowProc) return;
    c.saved_window_proc = current;
    SetWindowLongA(c.window, GWL_WNDPROC, ProcValue(GLWindowProc));
}

// The vertex paths, chosen once by processor and vertex layout.
void ChooseVertexPaths() {
    GlovanContext& c = g_context;
    const bool w = c.w_layout;
    // The W layout uses one vertex writer on every processor; the Z layout takes the 3DNow!
    // writer, which also sets offset 12, only when the processor has 3DNow!.
    g_fast_paths.vertex3fv = w ? Vertex3fvW : (c.has_3dnow ? Vertex3fvZ3DNow : Vertex3fvZ);
    g_fast_paths.vertex3f = w ? Vertex3fW : (c.has_3dnow ? Vertex3fZ3DNow : Vertex3fZ);
    g_fast_paths.texcoord2f = w ? TexCoord2fW : TexCoord2fZ;
    g_fast_paths.color4f = c.has_3dnow ? Color4f3DNow : (c.has_cmov ? Color4fCmov : Color4fC);
    // The 3DNow! flag is added to all three primitive codes alike, or to none.
    const std::uint32_t flag = c.has_3dnow ? kFrxPrimitive3DNow : 0;
    c.primitive_list = kFrxPrimitiveList | flag;
    c.primitive_strip = kFrxPrimitiveStrip | flag;
    c.primitive_fan = kFrxPrimitiveFan | flag;
    if (w)
        g_interpolate_vertex = c.two_texture_units ? InterpolateVertexWTwoUnits : InterpolateVertexW;
    else
        g_interpolate_vertex = c.two_texture_units ? InterpolateVertexZTwoUnits : InterpolateVertexZ;
}

// Runs only after device_ready is set, because glViewport returns early unless GlovanActive holds;
// ResetTransformDefaults comes first so the viewport call lands on freshly reset fields.
void SetDefaultState() {
    const GlovanContext& c = g_context;
    ResetTransformDefaults();
    glViewport(0, 0, c.width, c.height);
    ResetGLStateDefaults(c.width, c.height);
    UpdateClipRect();
    ResetBatchDefaults();
    ResetTextureObjectDefaults();
    ResetMatrices();
}

}  // namespace

HGLRC wglCreateContext(HDC dc) {
    GlovanContext& c = g_context;
    // A second create fails until wglDeleteContext clears context_exists.
    if (c.context_exists) return nullptr;
    LogPrintf("Starting Zqvarn Driver");
    if (!DetectCPU()) {
        MessageBoxA(c.window, "Processor type not supported", kErrorCaption, MB_ICONHAND);
        return nullptr;
    }
    ReadRegistryOptions();

    HWND window = WindowFromDC(dc);
    if (!window) {
        LogPrintf("wglCreateContext: no window for the device context");
        return nullptr;
    }
    c.dc = dc;
    c.window = window;
    ReadDisplay(dc);

    c.focus_lost = false;
    // The hook goes in before the device opens, so every failure path after this point calls
    // RestoreWindowProc to undo it.
    HookWindow();
    // Kept false while InitDevice runs so GlovanActive stays false until the device is known to
    // work.
    c.device_ready = false;

    if (!InitDevice()) {
        RestoreWindowProc();
        return nullptr;
    }
    c.device_ready = true;
    ChooseVertexPaths();
    SetMultitextureExtensionProcs(c.w_layout, c.two_texture_units);

    // InitTextureManager returns an error message or null; on a message, setup is undone in
    // reverse order before the message is shown.
    if (const char* message = InitTextureManager()) {
        c.device_ready = false;
        CloseDevice();
        RestoreWindowProc();
        MessageBoxA(c.window, message, kErrorCaption, MB_ICONHAND);
        return nullptr;
    }

    SetDefaultState();
    FrxSetState(kFrxStateCreation1C, 0);
    FrxSetState(kFrxStateCreation31, 1);
    FrxSetState(kFrxStateCreation4F, 0);
    // The scene is open only when Ferrox began it: a refused begin must not be ended later.
    c.scene_open = FrxBeginScene() != 0;
    EmptyVertexBatch();
    c.context_exists = true;
    // The handle is the constant 1, the same value wglGetCurrentContext reports.
    return reinterpret_cast<HGLRC>(1);
}

BOOL wglDeleteContext(HGLRC) {
    GlovanContext& c = g_context;
    if (!c.context_exists) return FALSE;
    c.device_ready = false;
    // With focus lost, LoseFocus has already ended the scene and left the display, so the display
    // is re-entered instead of ending a scene.
    if (c.focus_lost) {
        FrxSetDisplayState(c.width, c.height, kFrxDisplayReenter);
    } else if (c.scene_open) {
        FrxEndScene();
        c.scene_open = false;
    }
    ShutdownTextureManager();
    CloseDevice();
    RestoreWindowProc();
    c.context_exists = false;
    return TRUE;
}

BOOL wglSwapBuffers(HDC) {
    GlovanContext& c = g_context;
    // While focus is lost or no device is ready, a swap does nothing and still reports success.
    if (c.focus_lost || !GlovanActive()) return TRUE;
    AgeTexturesAtSwap();
    if (c.scene_open) FrxEndScene();
    c.scene_open = false;
    FlipBuffers();
    FrxBeginScene();
    c.scene_open = true;
    return TRUE;
}
