// The running process as the system sees it: its id, its program's file name.
#include <cstring>
#include <string>

#include "platform/fault/gate.h"
#include "platform/win32/control_memory.h"
#include "platform/win32/memory_internal.h"

namespace {
struct ProcessState {
    DWORD id = 0x1000;
    std::string path = "C:\\GAMES\\DEMO.EXE";
    std::uint32_t disable_calls = 0;
};
ProcessState& state() {
    static ProcessState s;
    return s;
}
}  // namespace

namespace win32::detail {
void module_reset() { state() = ProcessState{}; }
}  // namespace win32::detail

namespace win32 {
void process_set(DWORD id, const std::string& path) {
    state().id = id;
    state().path = path;
}
std::uint32_t disable_thread_library_calls_count() { return state().disable_calls; }

void memory_reset() {
    detail::heaps_reset();
    detail::global_memory_reset();
    detail::selectors_reset();
    detail::system_info_reset();
    detail::module_reset();
}
}  // namespace win32

BOOL WINAPI DisableThreadLibraryCalls(HMODULE) {
    ++state().disable_calls;
    return TRUE;
}

// Win32 semantics: copies at most size - 1 characters and a terminating zero; answers the
// number of characters copied.
DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    if (fault::fails(fault::Kind::Service, "GetModuleFileNameA") || !buffer || size == 0) return 0;
    const std::string& p = state().path;
    const DWORD n = static_cast<DWORD>(p.size() < size - 1 ? p.size() : size - 1);
    std::memcpy(buffer, p.data(), n);
    buffer[n] = '\0';
    return n;
}

DWORD WINAPI GetCurrentProcessId() { return state().id; }
