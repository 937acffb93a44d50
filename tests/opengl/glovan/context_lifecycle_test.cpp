// Context creation and deletion, the window hook, swaps, and the exact Ferrox calls they make.
#include "tests/opengl/glovan/glovan_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// The calls of the texture manager: the ring of 256 palettes made (palette `first` then loaded
// with every entry when `load`) and selected, or given back.
Calls CreatePalettes(int first, bool load) {
    // Palette handles do not appear in the creation text, so `first` only shapes the entries and
    // selection calls; the first ring at context creation starts at 1, and the ring rebuilt after
    // a focus regain starts at 257, as the lifecycle test expects.
    Calls calls(256, "FrxCreatePalette(1, 256)");
    // Only the rebuilt ring loads entries. At context creation `load` is false, so no
    // FrxSetPaletteEntries call appears in the creation sequence.
    if (load) calls.push_back("FrxSetPaletteEntries(" + std::to_string(first) + ", 0, 256)");
    // The selection call carries the first handle of the ring, e.g. "FrxSetState(0xB, 257)" after
    // one focus regain.
    calls.push_back("FrxSetState(0xB, " + std::to_string(first) + ")");
    return calls;
}
// Frees handles first through first + 255 in ascending order; for example, first = 257 gives
// FrxFreePalette(257) up to FrxFreePalette(512).
Calls FreePalettes(int first) {
    Calls calls;
    for (int handle = first; handle < first + 256; ++handle)
        calls.push_back("FrxFreePalette(" + std::to_string(handle) + ")");
    return calls;
}
// `a` is taken by value, so the caller's list stays untouched and expected sequences can be
// written as sums of pieces.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// GetWindowLongA returns a signed LONG. Casting it through uint32_t zero-extends rather than
// sign-extends, so an address with its top bit set does not widen into a different pointer.
WNDPROC CurrentProc(HWND window) {
    return reinterpret_cast<WNDPROC>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(
        GetWindowLongA(window, GWL_WNDPROC))));
}

TEST_F(GlovanTest, CreateDeleteAndCreateAgain) {
    FullScreen();
    ASSERT_TRUE(Create());
    EXPECT_TRUE(Logged("Starting Zqvarn Driver"));
    // Create hooks the window by installing GLWindowProc as its procedure.
    EXPECT_EQ(CurrentProc(window), GLWindowProc);
    // A second create while a context exists is refused with null.
    EXPECT_EQ(wglCreateContext(dc), nullptr);  // one context per process

    // Delete ignores its handle argument. It succeeds while a context exists, puts the window's
    // own procedure back and closes the device.
    EXPECT_EQ(wglDeleteContext(nullptr), TRUE);
    EXPECT_EQ(CurrentProc(window), win32::window_original_proc(window));
    EXPECT_FALSE(ferrox::device_open());
    // With no context left, a second delete reports FALSE.
    EXPECT_EQ(wglDeleteContext(nullptr), FALSE);

    // A full teardown leaves nothing behind that blocks a new create, and the reopened device
    // records no protocol violations.
    ASSERT_TRUE(Create());
    EXPECT_TRUE(ferrox::device_open());
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(GlovanTest, FerroxCallsForCreateFocusSwapAndDelete) {
    FullScreen();
    ASSERT_TRUE(Create());
    // Two info queries come first. Then come the mode set, triple buffers (0x17), three clears
    // with the two set-up flips, the states that only device 0x8A22 gets, the palette ring, the
    // points texture and the clip rectangle. The clip rectangle is written twice, once from the
    // viewport and once from the defaults.
    const Calls creation = Calls{
                                        "FrxGetInfo(0x10A)",
                                        "FrxGetInfo(0x10B)",
                                        "FrxSetFullscreenMode(" + WindowText() + ", 0x3)",
                                        "FrxCreateBuffers(0x17)",
                                        "FrxActivateBuffers(1)",
                                        "FrxClear(0x12)",
                                        "FrxFlip()",
                                        "FrxClear(0x12)",
                                        "FrxFlip()",
                                        "FrxClear(0x12)",
                                        "FrxSetState(0x109, 987)",
                                        "FrxSetState(0x28, 16)",
                                    } + CreatePalettes(1, false) +
                                        Calls{
                                            // the points texture: 16 x 16 A4R4G4B4 texels
                                            "FrxCreateTexture(0x5, 16, 32, 16, 1, 0x60, 1)",
                                            "FrxSetState(0x11, 1)",
                                            // the clip rectangle, by the viewport and by the defaults
                                            "FrxSetState(0x2D, 0)",
                                            "FrxSetState(0x2E, 0)",
                                            "FrxSetState(0x2F, 639)",
                                            "FrxSetState(0x30, 479)",
                                            "FrxSetState(0x2D, 0)",
                                            "FrxSetState(0x2E, 0)",
                                            "FrxSetState(0x2F, 639)",
                                            "FrxSetState(0x30, 479)",
                                            "FrxSetState(0x1C, 0)",
                                            "FrxSetState(0x31, 1)",
                                            "FrxSetState(0x4F, 0)",
                                            "FrxBeginScene()",
                                        };
    // Exact equality, so any extra, missing or reordered call fails the test.
    EXPECT_EQ(ferrox::call_texts(), creation);

    ferrox::clear_calls();
    // Losing focus ends the open scene and frees all 256 palettes before the display state call
    // with 1. The points texture survives until delete.
    win32::window_send(window, WM_KILLFOCUS);
    EXPECT_EQ(ferrox::call_texts(),
              (Calls{"FrxEndScene()"} + FreePalettes(1) + Calls{"FrxSetDisplayState(640, 480, 1)"}));
    EXPECT_TRUE(g_context.focus_lost);

    ferrox::clear_calls();
    // While focus is lost, a swap still reports TRUE but reaches no Ferrox call.
    EXPECT_EQ(wglSwapBuffers(dc), TRUE);  // nothing while the focus is away
    EXPECT_TRUE(ferrox::call_texts().empty());

    // The calls were cleared before the swap and the swap made none, so the list holds only the
    // regain: display state 2, a new ring from 257 with its entries loaded, then a new scene.
    win32::window_send(window, WM_SETFOCUS);
    EXPECT_EQ(ferrox::call_texts(),
              (Calls{"FrxSetDisplayState(640, 480, 2)"} + CreatePalettes(257, true) + Calls{"FrxBeginScene()"}));

    ferrox::clear_calls();
    // A normal swap closes the scene, flips and immediately opens the next scene, so a scene is
    // always open between swaps.
    EXPECT_EQ(wglSwapBuffers(dc), TRUE);
    EXPECT_EQ(ferrox::call_texts(), (Calls{"FrxEndScene()", "FrxFlip()", "FrxBeginScene()"}));

    ferrox::clear_calls();
    // Delete ends the scene, frees texture 1 and the current ring from 257, restores the display
    // and releases the device, in that order.
    EXPECT_EQ(wglDeleteContext(nullptr), TRUE);
    EXPECT_EQ(ferrox::call_texts(), (Calls{"FrxEndScene()", "FrxFreeTexture(1)"} + FreePalettes(257) +
                                     Calls{"FrxRestoreDisplay()", "FrxRelease()"}));
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(GlovanTest, OneUnitDeviceSkipsWBufferStates) {
    // Any device other than 0x8A22 gets neither the w layout nor two texture units, and states
    // 0x109 and 0x28 are never set.
    ferrox::set_device_id(0x8A01);  // any device but 0x8A22
    FullScreen();
    ASSERT_TRUE(Create());
    EXPECT_FALSE(g_context.w_layout);
    EXPECT_FALSE(g_context.two_texture_units);
    EXPECT_FALSE(ferrox::state_was_set(0x109));
    EXPECT_FALSE(ferrox::state_was_set(0x28));
}

TEST_F(GlovanTest, DeleteWhileFocusLostReentersTheDisplay) {
    FullScreen();
    ASSERT_TRUE(Create());
    win32::window_send(window, WM_KILLFOCUS);
    ferrox::clear_calls();
    // No EndScene and no palette frees appear here, since the focus loss already did both.
    // Re-entering the display with state 2 comes first.
    EXPECT_EQ(wglDeleteContext(nullptr), TRUE);
    // The palettes went with the focus; the points texture goes now.
    EXPECT_EQ(ferrox::call_texts(), (Calls{"FrxSetDisplayState(640, 480, 2)", "FrxFreeTexture(1)",
                                           "FrxRestoreDisplay()", "FrxRelease()"}));
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(GlovanTest, EveryRegainAfterALossThatEndedASceneBeginsOne) {
    FullScreen();
    ASSERT_TRUE(Create());
    // Three rounds check that each loss leaves the scene and the display and each regain restores
    // both, with no drift between rounds.
    for (int round = 0; round < 3; ++round) {
        win32::window_send(window, WM_KILLFOCUS);
        EXPECT_FALSE(ferrox::in_scene());
        EXPECT_TRUE(ferrox::display_left());
        win32::window_send(window, WM_SETFOCUS);
        EXPECT_TRUE(ferrox::in_scene());
        EXPECT_FALSE(ferrox::display_left());
    }
    // A repeated focus message changes nothing.
    ferrox::clear_calls();
    // A focus message while focus is already held is ignored entirely.
    win32::window_send(window, WM_SETFOCUS);
    EXPECT_TRUE(ferrox::call_texts().empty());
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(GlovanTest, MessagesReachTheApplicationsProcedure) {
    FullScreen();
    ASSERT_TRUE(Create());
    // GLWindowProc handles WM_KILLFOCUS itself but still forwards it to the application's
    // procedure with wparam and lparam intact.
    win32::window_send(window, WM_KILLFOCUS, 7, 9);
    win32::window_send(window, 0x0400, 1, 2);
    const auto& got = win32::window_original_messages(window);
    // Only the two messages sent here are recorded; creating the context forwarded none.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_KILLFOCUS);
    EXPECT_EQ(got[0].wparam, 7u);
    EXPECT_EQ(got[0].lparam, 9);
    EXPECT_EQ(got[1].message, 0x0400u);
}

TEST_F(GlovanTest, DeleteForgetsTheSavedProcedure) {
    FullScreen();
    ASSERT_TRUE(Create());
    ASSERT_EQ(g_context.saved_window_proc, win32::window_original_proc(window));
    ASSERT_EQ(wglDeleteContext(nullptr), TRUE);
    EXPECT_EQ(CurrentProc(window), win32::window_original_proc(window));
    // Delete clears the saved procedure as well as unhooking the window.
    EXPECT_EQ(g_context.saved_window_proc, nullptr);

    // A message that still reaches Glovan's procedure goes to the default one, never to the
    // procedure of the context that is gone.
    GLWindowProc(window, 0x0400, 5, 6);
    EXPECT_TRUE(win32::window_original_messages(window).empty());
    ASSERT_EQ(win32::default_proc_messages().size(), 1u);
    EXPECT_EQ(win32::default_proc_messages()[0].wparam, 5u);
}

TEST_F(GlovanTest, WindowAlreadyHookedSavesNothing) {
    FullScreen();
    ASSERT_TRUE(Create());
    ASSERT_EQ(wglDeleteContext(nullptr), TRUE);
    // The application puts Glovan's procedure back on the window itself.
    SetWindowLongA(window, GWL_WNDPROC, static_cast<LONG>(reinterpret_cast<std::uintptr_t>(GLWindowProc)));
    ASSERT_TRUE(Create());
    // Create does not save its own procedure as the previous one, which keeps messages from
    // looping back into GLWindowProc.
    EXPECT_EQ(g_context.saved_window_proc, nullptr);  // GLWindowProc is not saved as the previous one
    // With nothing saved, messages fall back to the default procedure.
    win32::window_send(window, 0x0400);
    EXPECT_TRUE(win32::window_original_messages(window).empty());
    EXPECT_EQ(win32::default_proc_messages().size(), 1u);
    wglDeleteContext(nullptr);
    EXPECT_EQ(CurrentProc(window), GLWindowProc);  // nothing was saved, so nothing is put back
}

TEST_F(GlovanTest, WithoutASavedProcedureMessagesGoToTheDefault) {
    FullScreen();
    // A window with a zero procedure leaves nothing to save, so forwarded messages take the
    // default path.
    SetWindowLongA(window, GWL_WNDPROC, 0);
    ASSERT_TRUE(Create());
    win32::window_send(window, 0x0400, 3, 4);
    ASSERT_EQ(win32::default_proc_messages().size(), 1u);
    EXPECT_EQ(win32::default_proc_messages()[0].wparam, 3u);
}

TEST_F(GlovanTest, FocusMessagesForAnotherWindowAreOnlyPassedOn) {
    FullScreen();
    ASSERT_TRUE(Create());
    HWND other = win32::window_create(RECT{0, 0, 10, 10}, 10, 10);
    ferrox::clear_calls();
    // GLWindowProc reacts to focus messages only for the context's window. For another window it
    // returns 0, makes no Ferrox call and leaves focus_lost alone.
    EXPECT_EQ(GLWindowProc(other, WM_KILLFOCUS, 0, 0), 0);
    EXPECT_TRUE(ferrox::call_texts().empty());
    EXPECT_FALSE(g_context.focus_lost);
}

TEST_F(GlovanTest, UnsupportedProcessorShowsAMessageAndTouchesNothing) {
    struct Case {
        const char* name;
        win32::FakeProcessor cpu;
    };
    win32::FakeProcessor cyrix = win32::processor_pentium();
    cyrix.leaves[0] = {1, 0x69727943, 0x736e4978, 0x64616574};  // "CyrixInstead"
    const Case cases[] = {{"486", win32::processor_486()}, {"other vendor", cyrix}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case so every case starts from fresh fakes.
        SetUp();
        FullScreen();
        win32::processor_set(c.cpu);
        EXPECT_FALSE(Create());
        ASSERT_EQ(win32::message_boxes().size(), 1u);
        EXPECT_EQ(win32::message_boxes()[0].text, "Processor type not supported");
        EXPECT_EQ(win32::message_boxes()[0].caption, "Hollin error");
        EXPECT_EQ(win32::message_boxes()[0].type, MB_ICONHAND);
        // The processor check runs before anything is touched: the window stays unhooked, no ZqGL
        // registry key is created and Ferrox is never called.
        EXPECT_EQ(CurrentProc(window), win32::window_original_proc(window));
        EXPECT_FALSE(win32::registry_key_exists(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL"));
        EXPECT_TRUE(ferrox::calls().empty());
    }
}

TEST_F(GlovanTest, FailedDeviceSetUpGivesTheWindowBack) {
    FullScreen();
    // Only the fullscreen mode call is made to fail, with error 13.
    fault::fail_call("FrxSetFullscreenMode", 0, 1, 13);
    EXPECT_FALSE(Create());
    EXPECT_EQ(CurrentProc(window), win32::window_original_proc(window));
    // The failure logs a general line first, then the Ferrox error with its code.
    EXPECT_TRUE(Logged("Mode rejected; display setup failed"));
    EXPECT_TRUE(Logged("Ferrox Error: error 13"));
    EXPECT_FALSE(ferrox::device_open());
    // After a failed create, no context flag and no saved procedure remain, so the later create
    // starts clean.
    EXPECT_FALSE(g_context.context_exists);
    EXPECT_EQ(g_context.saved_window_proc, nullptr);
    EXPECT_TRUE(Create());  // and a later attempt works
}

TEST_F(GlovanTest, SwapAndDeleteWithoutAContextDoNothing) {
    FullScreen();
    // Without a context, swap still reports TRUE, while delete reports FALSE; neither calls Ferrox
    // or logs.
    EXPECT_EQ(wglSwapBuffers(dc), TRUE);
    EXPECT_EQ(wglDeleteContext(nullptr), FALSE);
    EXPECT_TRUE(ferrox::calls().empty());
    EXPECT_TRUE(Log().empty());
}

TEST_F(GlovanTest, DeviceContextWithoutAWindowIsRefused) {
    FullScreen();
    // A device context that belongs to no window is refused before any Ferrox call.
    EXPECT_EQ(wglCreateContext(reinterpret_cast<HDC>(0x1234)), nullptr);
    EXPECT_TRUE(ferrox::calls().empty());
}

}  // namespace
