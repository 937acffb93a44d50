// The window procedure Glovan installs on the application's window: on focus loss it ends the
// scene, gives back video memory and leaves the display; on focus return it comes back.
#include "opengl/context.h"
#include "opengl/frx_device.h"
#include "opengl/texture_manager.h"
#include "opengl/transform.h"

namespace {

void LoseFocus() {
    GlovanContext& c = g_context;
    if (c.focus_lost) return;
    c.focus_lost = true;
    if (c.scene_open) {
        FrxEndScene();
        c.scene_open = false;
        c.scene_resumed_at_focus = true;
    }
    EvictAllTextures();
    FreeTexturePalettes();
    FrxSetDisplayState(c.width, c.height, kFrxDisplayLeave);
}

void RegainFocus() {
    GlovanContext& c = g_context;
    if (!c.focus_lost) return;
    c.focus_lost = false;
    FrxSetDisplayState(c.width, c.height, kFrxDisplayReenter);
    CreateTexturePalettes();
    if (c.scene_resumed_at_focus) c.scene_open = FrxBeginScene() != 0;
    ClearDueDepth();
}

}  // namespace

LRESULT CALLBACK GLWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const GlovanContext& c = g_context;
    if (c.context_exists && window == c.window && g_frx_device && c.device_ready) {
        if (message == WM_KILLFOCUS) LoseFocus();
        else if (message == WM_SETFOCUS) RegainFocus();
    }
    if (c.saved_window_proc) return CallWindowProcA(c.saved_window_proc, window, message, wparam, lparam);
    return DefWindowProcA(window, message, wparam, lparam);
}
