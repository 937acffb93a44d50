// OutputDebugStringA, captured for tests and echoed to standard error on request.
#include <cstdio>
#include <cstdlib>

#include "platform/win32/control.h"

namespace {

struct DebugState {
    std::vector<std::string> lines;
    bool echo = std::getenv("ZQ_DEBUG_ECHO") != nullptr;
};

DebugState& state() {
    static DebugState s;
    return s;
}

}  // namespace

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    state().lines.emplace_back(text);
    if (state().echo) std::fputs(text, stderr);
}

namespace win32 {
const std::vector<std::string>& debug_lines() { return state().lines; }
void debug_clear() { state().lines.clear(); }
void debug_echo(bool on) { state().echo = on; }
}  // namespace win32
