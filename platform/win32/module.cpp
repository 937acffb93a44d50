// The running process as the system sees it: its id, its program's file name.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fault/gate.h"
#include "platform/win32/control_memory.h"
#include "platform/win32/memory_internal.h"

namespace {
// Process identity as tests set it with process_set, the count of DisableThreadLibraryCalls calls,
// and module names in load order, whose indexes give their handles.
struct ProcessState {
    DWORD id = 0x1000;
    std::string path = "C:\\GAMES\\DEMO.EXE";
    std::uint32_t disable_calls = 0;
    std::vector<std::string> modules;
};
ProcessState& state() {
    static ProcessState s;
    return s;
}
}  // namespace

namespace win32::detail {
void module_reset() { state() = ProcessState{}; }
const std::string& process_path() { return state().path; }
const std::vector<std::string>& loaded_modules() { return state().modules; }
HMODULE loaded_module_handle(std::size_t i) {
    // Handles are spaced 0x10000 apart from 0x10000000 by load index: index 2 gives 0x10020000.
    // GetModuleHandleA answers handles through this same mapping.
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x10000000 + 0x10000 * i));
}
}  // namespace win32::detail

namespace win32 {
void process_set(DWORD id, const std::string& path) {
    state().id = id;
    state().path = path;
}
std::uint32_t disable_thread_library_calls_count() { return state().disable_calls; }
void process_load_module(const std::string& name) { state().modules.push_back(name); }

// Clears heaps, global memory, selectors, system information and process state in one call; the
// registry, the processor and message boxes each have a reset of their own.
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
    // size is at least 1 here, so size - 1 cannot wrap. With the default 17-character path and
    // size 10, nine characters and a zero are written and 9 comes back.
    const DWORD n = static_cast<DWORD>(p.size() < size - 1 ? p.size() : size - 1);
    std::memcpy(buffer, p.data(), n);
    buffer[n] = '\0';
    return n;
}

DWORD WINAPI GetCurrentProcessId() { return state().id; }

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    if (!name) return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));  // the program
    const std::vector<std::string>& mods = state().modules;
    for (std::size_t i = 0; i < mods.size(); ++i) {
        const std::string& m = mods[i];
        std::size_t n = 0;
        // Compares the whole name letter by letter ignoring case; a match needs both strings to
        // end together, so a prefix, or a name given with a directory in front, does not match.
        while (name[n] && n < m.size() && std::tolower(static_cast<unsigned char>(name[n])) ==
                                               std::tolower(static_cast<unsigned char>(m[n])))
            ++n;
        if (!name[n] && n == m.size()) return win32::detail::loaded_module_handle(i);
    }
    return nullptr;
}
