// Display device contexts: handles from a table of their own, so a stale or foreign one is not
// found; escapes go to the handler the display driver stand-in installed.
#include <cstring>
#include <mutex>
#include <set>

#include "platform/fault/gate.h"
#include "platform/win32/control_gdi.h"
#include "platform/win32/gdi.h"

namespace {

// The mutex guards every field below it.
struct GdiState {
    std::mutex lock;  // the capture worker sends escapes from its own thread
    std::set<std::uintptr_t> open;
    // Contexts go 0x00D00010, 0x00D00020 and so on, and are never reused.
    std::uintptr_t next_dc = 0x00D00010;
    win32::DisplayEscapeHandler handler = nullptr;
    std::size_t escapes = 0;
};

GdiState& state() {
    static GdiState s;
    return s;
}

std::size_t open_dcs() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().open.size();
}
[[maybe_unused]] const bool kCounted = fault::count_outstanding("display device contexts", open_dcs);

// Case folding covers ASCII letters only. The strings are equal only when both end together, so
// "DISPLAY1" does not match "DISPLAY".
bool equals_no_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

}  // namespace

namespace win32 {

void set_display_escape(DisplayEscapeHandler handler) {
    std::lock_guard<std::mutex> g(state().lock);
    state().handler = handler;
}
std::size_t display_dcs_open() { return open_dcs(); }
std::size_t display_escapes_sent() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().escapes;
}
void gdi_reset() {
    std::lock_guard<std::mutex> g(state().lock);
    state().open.clear();
    state().escapes = 0;
    state().handler = nullptr;
}

}  // namespace win32

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    // Only the "DISPLAY" driver, in any case, is accepted; the fault gate is asked after the name
    // check.
    if (!driver || !equals_no_case(driver, "DISPLAY")) return nullptr;
    if (fault::fails(fault::Kind::Handle, "CreateDCA", driver)) return nullptr;
    std::lock_guard<std::mutex> g(state().lock);
    const std::uintptr_t dc = state().next_dc;
    state().next_dc += 0x10;
    state().open.insert(dc);
    return reinterpret_cast<HDC>(dc);
}

BOOL WINAPI DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> g(state().lock);
    // FALSE for a context that is not open, including one already deleted.
    return state().open.erase(reinterpret_cast<std::uintptr_t>(dc)) ? TRUE : FALSE;
}

int WINAPI ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out) {
    // The handler is copied under the lock and called outside it, so a handler that calls back
    // into these functions does not block on the mutex. An unknown context answers -1 and is not
    // counted.
    win32::DisplayEscapeHandler handler;
    {
        std::lock_guard<std::mutex> g(state().lock);
        if (!state().open.count(reinterpret_cast<std::uintptr_t>(dc))) return -1;
        ++state().escapes;
        handler = state().handler;
    }
    return handler ? handler(escape, in_size, in, out_size, out) : 0;
}
