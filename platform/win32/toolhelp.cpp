// Toolhelp snapshots over the simulated process list: the calling process first (with the
// modules it loaded), then the processes a test set. A snapshot copies the list when it is taken.
#include "platform/win32/toolhelp.h"

#include <cstring>
#include <map>

#include "platform/fault/gate.h"
#include "platform/win32/control_system.h"
#include "platform/win32/memory_internal.h"

namespace {

// Each snapshot is stored in a map under a handle that counts up by 4 from 0x7A00, and the
// First/Next calls walk it with the snapshot's own cursor. Process snapshots keep every process.
// Module snapshots keep only the matching process and walk its module list. toolhelp_close erases
// a single snapshot, toolhelp_reset clears the test processes and all snapshots and restarts the
// handle numbering, and the number of stored snapshots is registered with the fault gate's
// outstanding count.
constexpr std::uintptr_t kFirstSnapshot = 0x7A00;  // snapshot handles step by 4 from here

struct Snapshot {
    bool modules;                                  // a module snapshot (else processes)
    std::vector<win32::SimProcess> processes;      // a module snapshot: its one process
    std::size_t next = 0;                          // the entry the next Next call answers
};

struct ToolhelpState {
    // The processes a test supplied through processes_set, listed after the calling process.
    std::vector<win32::SimProcess> others;
    std::map<std::uintptr_t, Snapshot> snapshots;
    std::uintptr_t next = kFirstSnapshot;
};
ToolhelpState& st() {
    static ToolhelpState s;
    return s;
}

// Runs during static initialisation to register snapshots_open under this label; the bool exists
// only so the call has somewhere to happen.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("toolhelp snapshots", win32::snapshots_open);

// Builds the calling process afresh each time, pairing the i-th loaded module name with
// loaded_module_handle(i).
win32::SimProcess calling_process() {
    win32::SimProcess p{GetCurrentProcessId(), win32::detail::process_path(), {}};
    const std::vector<std::string>& mods = win32::detail::loaded_modules();
    for (std::size_t i = 0; i < mods.size(); ++i) p.modules.push_back({mods[i], win32::detail::loaded_module_handle(i)});
    return p;
}

Snapshot* find(HANDLE h) {
    auto it = st().snapshots.find(reinterpret_cast<std::uintptr_t>(h));
    return it == st().snapshots.end() ? nullptr : &it->second;
}

// Copies at most room − 1 characters and always ends with a terminator, so room must be at least
// 1: a 300-character path with room 260 keeps 259 characters plus the terminator.
void copy_text(CHAR* out, std::size_t room, const std::string& text) {
    const std::size_t n = text.size() < room - 1 ? text.size() : room - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Refuses an unknown handle, a module snapshot, a null entry, or a dwSize smaller than the
// structure; First rewinds the cursor, so a walk can be restarted.
BOOL process_entry(HANDLE h, PROCESSENTRY32* e, bool first) {
    Snapshot* s = find(h);
    if (!s || s->modules || !e || e->dwSize < sizeof(PROCESSENTRY32)) return FALSE;
    if (first) s->next = 0;
    if (s->next >= s->processes.size()) return FALSE;
    const win32::SimProcess& p = s->processes[s->next++];
    e->th32ProcessID = p.id;
    // The parent id and thread count are fixed values; the simulated process list keeps neither.
    e->th32ParentProcessID = 0;
    e->cntThreads = 1;
    copy_text(e->szExeFile, kMaxPathChars, p.path);
    return TRUE;
}

BOOL module_entry(HANDLE h, MODULEENTRY32* e, bool first) {
    Snapshot* s = find(h);
    // A module snapshot always gets exactly one process when it is created; the empty check still
    // keeps processes[0] from being read on an empty list.
    if (!s || !s->modules || !e || e->dwSize < sizeof(MODULEENTRY32) || s->processes.empty()) return FALSE;
    if (first) s->next = 0;
    const win32::SimProcess& p = s->processes[0];
    if (s->next >= p.modules.size()) return FALSE;
    const win32::SimModule& m = p.modules[s->next++];
    e->th32ProcessID = p.id;
    e->hModule = m.handle;
    copy_text(e->szModule, kMaxModuleNameChars, m.name);
    // No separate path is kept for a module, so szExePath receives the same name as szModule.
    copy_text(e->szExePath, kMaxPathChars, m.name);
    return TRUE;
}

}  // namespace

namespace win32 {
void processes_set(const std::vector<SimProcess>& others) { st().others = others; }
std::size_t snapshots_open() { return st().snapshots.size(); }
HMODULE module_handle(const std::string& name) { return GetModuleHandleA(name.c_str()); }
}  // namespace win32

namespace win32::detail {
// True only when a snapshot with exactly this handle value was stored.
bool toolhelp_close(HANDLE handle) { return st().snapshots.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0; }
void toolhelp_reset() {
    st().others.clear();
    st().snapshots.clear();
    st().next = kFirstSnapshot;
}
}  // namespace win32::detail

// The list is built at each call, so a later processes_set does not reach snapshots already taken;
// an injected Handle fault fails before any state changes.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD process_id) {
    if (fault::fails(fault::Kind::Handle, "CreateToolhelp32Snapshot")) return INVALID_HANDLE_VALUE;
    Snapshot s{};
    std::vector<win32::SimProcess> all{calling_process()};
    all.insert(all.end(), st().others.begin(), st().others.end());
    // When both flag bits are set, the process snapshot is the one taken.
    if (flags & TH32CS_SNAPPROCESS) {
        s.modules = false;
        s.processes = all;
    } else if (flags & TH32CS_SNAPMODULE) {
        s.modules = true;
        const DWORD id = process_id ? process_id : GetCurrentProcessId();
        for (const win32::SimProcess& p : all)
            if (p.id == id) {
                s.processes.push_back(p);
                break;
            }
        // An id matching no process fails without taking a handle number.
        if (s.processes.empty()) return INVALID_HANDLE_VALUE;
    } else {
        return INVALID_HANDLE_VALUE;
    }
    // Handles come out as 0x7A00, 0x7A04, 0x7A08, and so on; reset starts again at 0x7A00.
    const std::uintptr_t h = st().next;
    st().next += 4;
    st().snapshots[h] = std::move(s);
    return reinterpret_cast<HANDLE>(h);
}

BOOL WINAPI Process32First(HANDLE snapshot, PROCESSENTRY32* entry) { return process_entry(snapshot, entry, true); }
BOOL WINAPI Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) { return process_entry(snapshot, entry, false); }
BOOL WINAPI Module32First(HANDLE snapshot, MODULEENTRY32* entry) { return module_entry(snapshot, entry, true); }
BOOL WINAPI Module32Next(HANDLE snapshot, MODULEENTRY32* entry) { return module_entry(snapshot, entry, false); }
