// Fake windows and device contexts: handles are small numbers looked up in a table, so a stale
// or foreign handle is simply not found.
#include <map>

#include "platform/fault/gate.h"
#include "platform/win32/control_window.h"

namespace {

// Every window lives in one map keyed by its handle value. window_create hands out 0x00010010,
// 0x00010020, and so on, and gives each window this file's original_proc, which records the
// messages it receives. A window's DC is its handle plus 0x00100000, and WindowFromDC subtracts
// that again and checks the map. The Win32 calls read rectangles, metrics, colour depth and the
// GWL_WNDPROC slot from this state. window_send calls whatever procedure the slot holds, so a
// subclassing procedure sees each message first. Each window whose slot no longer holds
// original_proc counts as outstanding with the fault gate.
struct FakeWindow {
    RECT window_rect{};
    int client_width = 0;
    int client_height = 0;
    // Kept as the LONG that GetWindowLongA and SetWindowLongA exchange; proc_from turns it back
    // into a pointer by zero-extending the 32 bits.
    LONG window_proc = 0;
    // What original_proc received for this window, in order.
    std::vector<win32::WindowMessage> original_messages;
};

struct WindowState {
    // The screen defaults to 640 × 480 at 16 bits until screen_set or desktop_bits_set changes it.
    int screen_width = 640;
    int screen_height = 480;
    int desktop_bits = 16;
    std::map<std::uintptr_t, FakeWindow> windows;  // by HWND value
    std::uintptr_t next_window = 0x00010010;
    // One list for every DefWindowProcA call, whichever window it names.
    std::vector<win32::WindowMessage> default_messages;
};

WindowState& state() {
    static WindowState s;
    return s;
}

constexpr std::uintptr_t kDcOffset = 0x00100000;  // a window's DC is its handle plus this

std::uintptr_t value(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

FakeWindow* find(HWND window) {
    auto it = state().windows.find(value(window));
    return it == state().windows.end() ? nullptr : &it->second;
}

LRESULT CALLBACK original_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // A message for a window no longer in the map is dropped, and 0 is still returned.
    if (FakeWindow* w = find(window)) w->original_messages.push_back({window, message, wparam, lparam});
    return 0;
}

LONG proc_value(WNDPROC proc) { return static_cast<LONG>(reinterpret_cast<std::uintptr_t>(proc)); }
WNDPROC proc_from(LONG value) {
    return reinterpret_cast<WNDPROC>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value)));
}

// Windows whose procedure is not their own: a subclassing someone has not undone.
std::size_t subclassed_windows() {
    std::size_t n = 0;
    // The comparison adds 1 per window whose slot holds anything other than original_proc.
    for (const auto& [handle, w] : state().windows) n += w.window_proc != proc_value(original_proc);
    return n;
}
[[maybe_unused]] const bool kCounted = fault::count_outstanding("subclassed windows", subclassed_windows);

}  // namespace

HWND WINAPI WindowFromDC(HDC dc) {
    std::uintptr_t v = value(dc);
    // Values below the offset cannot be DCs; for larger ones, 0x00110010 maps back to 0x00010010,
    // and the result is null unless that window exists.
    if (v < kDcOffset) return nullptr;
    HWND window = reinterpret_cast<HWND>(v - kDcOffset);
    return find(window) ? window : nullptr;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    FakeWindow* w = find(window);
    if (!w || !rect) return FALSE;
    *rect = w->window_rect;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    FakeWindow* w = find(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->client_width, w->client_height};
    return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
    if (index == SM_CXSCREEN) return state().screen_width;
    if (index == SM_CYSCREEN) return state().screen_height;
    return 0;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    // Only a DC whose window exists is answered, and BITSPIXEL is the only index with a value.
    if (!WindowFromDC(dc)) return 0;
    return index == BITSPIXEL ? state().desktop_bits : 0;
}

LONG WINAPI GetWindowLongA(HWND window, int index) {
    FakeWindow* w = find(window);
    // Indexes other than GWL_WNDPROC, and unknown windows, give 0 and change nothing.
    if (!w || index != GWL_WNDPROC) return 0;
    return w->window_proc;
}

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
    FakeWindow* w = find(window);
    if (!w || index != GWL_WNDPROC) return 0;
    LONG previous = w->window_proc;
    // Any value is stored unchecked; a 0 slot makes window_send return 0 without calling anything.
    w->window_proc = value;
    return previous;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!proc) return 0;
    return proc(window, message, wparam, lparam);
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    state().default_messages.push_back({window, message, wparam, lparam});
    return 0;
}

namespace win32 {

void window_reset() {
    // Replacing the whole state drops every window and restarts handle numbering at 0x00010010;
    // message boxes are reset as well.
    state() = WindowState{};
    message_box_reset();
}

void screen_set(int width, int height) {
    state().screen_width = width;
    state().screen_height = height;
}

void desktop_bits_set(int bits_per_pixel) { state().desktop_bits = bits_per_pixel; }

HWND window_create(const RECT& window_rect, int client_width, int client_height) {
    std::uintptr_t handle = state().next_window;
    state().next_window += 0x10;
    // operator[] creates the entry in the map.
    FakeWindow& w = state().windows[handle];
    w.window_rect = window_rect;
    w.client_width = client_width;
    w.client_height = client_height;
    w.window_proc = proc_value(original_proc);
    return reinterpret_cast<HWND>(handle);
}

// The DC is computed without checking that the window exists; WindowFromDC is where that check
// happens.
HDC window_dc(HWND window) { return reinterpret_cast<HDC>(value(window) + kDcOffset); }

LRESULT window_send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    FakeWindow* w = find(window);
    if (!w) return 0;
    WNDPROC proc = proc_from(w->window_proc);
    return proc ? proc(window, message, wparam, lparam) : 0;
}

// Every window starts with the same procedure, so the argument is not needed.
WNDPROC window_original_proc(HWND) { return original_proc; }

const std::vector<WindowMessage>& window_original_messages(HWND window) {
    // The empty static lets an unknown window still get a reference back; a window's own list
    // stays valid until window_reset replaces the state.
    static const std::vector<WindowMessage> none;
    FakeWindow* w = find(window);
    return w ? w->original_messages : none;
}

const std::vector<WindowMessage>& default_proc_messages() { return state().default_messages; }

}  // namespace win32
