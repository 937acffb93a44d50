// Scheme keys: the display driver's registry path, the running program's name (found from
// DirectDraw's helper process when the library runs there) and the scheme key of that program.
#include "driver/core/app_schemes.h"

#include <cstring>

#include "driver/core/registry_values.h"

namespace {

constexpr int kDriverQueryEscape = 0x8000;
constexpr std::uint16_t kRegistryPathQuery = 0x30;
constexpr DWORD kDriverPathBytes = 128;
constexpr DWORD kQueryBytes = 130;
constexpr char kSchemesFolder[] = "\\schemes99\\";
constexpr char kSettingsKey[] = "\\settings";

// Text built into a fixed buffer; fails (and stays failed) when it would not fit.
struct Bounded {
    char* out;
    DWORD room;
    DWORD length = 0;
    bool ok = true;
    Bounded& add(const char* text, DWORD n) {
        if (!ok || length + n >= room) {
            ok = false;
            return *this;
        }
        std::memcpy(out + length, text, n);
        length += n;
        out[length] = '\0';
        return *this;
    }
    Bounded& add(const char* text) { return add(text, static_cast<DWORD>(lstrlenA(text))); }
};

const char* file_part(const char* path) {
    const char* file = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\') file = p + 1;
    return file;
}

// The program's name without folder and extension, into `out` (`room` bytes); false when too long.
bool base_name(const char* path, char* out, DWORD room) {
    const char* file = file_part(path);
    DWORD n = static_cast<DWORD>(lstrlenA(file));
    for (DWORD i = n; i > 0; --i)
        if (file[i - 1] == '.') {
            n = i - 1;
            break;
        }
    if (n >= room) return false;
    std::memcpy(out, file, n);
    out[n] = '\0';
    return true;
}

// Whether a process's modules include `ddraw` and whether one of them is DirectDraw's helper.
void module_facts(DWORD process_id, HMODULE ddraw, bool* has_ddraw, bool* is_helper) {
    *has_ddraw = *is_helper = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_id);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    MODULEENTRY32 m{};
    m.dwSize = sizeof m;
    for (BOOL more = Module32First(snapshot, &m); more; more = Module32Next(snapshot, &m)) {
        m.szModule[kMaxModuleNameChars - 1] = '\0';
        if (m.hModule == ddraw) *has_ddraw = true;
        if (lstrcmpiA(m.szModule, "ddhelp.exe") == 0) *is_helper = true;
    }
    CloseHandle(snapshot);
}

// Who owns a scheme candidate, by its Path value.
enum class Candidate { Free, Program, Taken };

// Only a candidate without Path is free. A Path is read whole (a program path has at most 259
// characters); one that cannot be read, or is no text, belongs to some other program as surely as
// a different path does, and that program's scheme must not be written over.
Candidate candidate_owner(const char* key_path, const char* program) {
    char stored[kMaxPathChars + 1] = {};
    DWORD size = kMaxPathChars;
    DWORD type = REG_NONE;
    const LONG r = QueryRegValueStatus(HKEY_LOCAL_MACHINE, key_path, "Path", &type, stored, &size);
    if (r == ERROR_FILE_NOT_FOUND) return Candidate::Free;
    if (r != ERROR_SUCCESS || type != REG_SZ || size > kMaxPathChars) return Candidate::Taken;
    stored[size] = '\0';  // the value may be stored without its terminating zero
    return lstrcmpiA(stored, program) == 0 ? Candidate::Program : Candidate::Taken;
}

}  // namespace

std::uint32_t RegReadValue(HKEY root, const char* path, const char* name, DWORD type, void* data, DWORD* size) {
    DWORD got_type = REG_NONE;
    return QueryRegValueStatus(root, path, name, &got_type, data, size) == ERROR_SUCCESS && got_type == type ? 1 : 0;
}

std::uint32_t RegWriteValue(HKEY root, const char* path, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition) != 0)
        return 0;
    std::uint32_t result = 0;
    if (data) result = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == 0 ? 1 : 0;
    else RegDeleteValueA(key, name);
    RegCloseKey(key);
    return result;
}

void RegDeleteNamedValue(HKEY root, const char* path, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != 0) return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
}

int GetDriverRegPath(HDC dc, char* out, DWORD length) {
    if (!out || length == 0) return 0;
    out[0] = '\0';
    std::uint16_t support[2] = {1, kRegistryPathQuery};
    if (ExtEscape(dc, kDriverQueryEscape, sizeof support, reinterpret_cast<LPCSTR>(support), sizeof support,
                  reinterpret_cast<LPSTR>(support)) <= 0)
        return 0;
    char query[kQueryBytes] = {};
    std::memcpy(query, &kRegistryPathQuery, 2);
    const int answer = ExtEscape(dc, kDriverQueryEscape, kQueryBytes, query, kQueryBytes, query);
    const DWORD n = length < kQueryBytes - 2 ? length : kQueryBytes - 2;
    std::memcpy(out, query + 2, n);
    out[length - 1] = '\0';
    return answer > 0 ? answer : 0;
}

// The first process that uses the DirectDraw library and is not its helper; with none, the
// calling process (the helper) itself.
void FindDirectDrawApp(char* out, DWORD length) {
    if (!out || length == 0) return;
    out[0] = '\0';
    HMODULE ddraw = GetModuleHandleA("ddraw.dll");
    HANDLE snapshot = ddraw ? CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0) : INVALID_HANDLE_VALUE;
    bool found = false;
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32 p{};
        p.dwSize = sizeof p;
        for (BOOL more = Process32First(snapshot, &p); more && !found; more = Process32Next(snapshot, &p)) {
            bool has_ddraw, is_helper;
            module_facts(p.th32ProcessID, ddraw, &has_ddraw, &is_helper);
            if (has_ddraw && !is_helper) {
                p.szExeFile[kMaxPathChars - 1] = '\0';
                Bounded{out, length}.add(p.szExeFile);
                found = out[0] != '\0';
            }
        }
        CloseHandle(snapshot);
    }
    if (!found && GetModuleFileNameA(nullptr, out, length) == 0) out[0] = '\0';
}

std::uint32_t OpenAppScheme(char* out) {
    char driver_path[kDriverPathBytes];
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const int got_path = dc ? GetDriverRegPath(dc, driver_path, kDriverPathBytes) : 0;
    if (dc) DeleteDC(dc);
    char program[kMaxPathChars];
    const DWORD n = GetModuleFileNameA(nullptr, program, kMaxPathChars);
    if (!got_path || n == 0 || n >= kMaxPathChars) return 0;
    char name[kMaxPathChars];
    if (!base_name(program, name, kMaxPathChars)) return 0;
    if (lstrcmpiA(name, "ddhelp") == 0) {
        FindDirectDrawApp(program, kMaxPathChars);
        if (!program[0] || !base_name(program, name, kMaxPathChars)) return 0;
    }
    // The candidates: name, name2 .. name9, and name0 (used when all the others are taken).
    static const char* const kSuffixes[] = {"", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    int free_candidate = -1;
    char key[kSchemeKeyChars];
    for (int i = 0; i < 10; ++i) {
        Bounded k{key, kSchemeKeyChars};
        if (!k.add(driver_path).add(kSchemesFolder).add(name).add(kSuffixes[i]).ok) return 0;
        const Candidate owner = candidate_owner(key, program);
        if (owner == Candidate::Program) return Bounded{out, kSchemeKeyChars}.add(key).add(kSettingsKey).ok;
        if (owner == Candidate::Free && free_candidate < 0 && i < 9) free_candidate = i;
    }
    Bounded k{key, kSchemeKeyChars};
    k.add(driver_path).add(kSchemesFolder).add(name).add(kSuffixes[free_candidate < 0 ? 9 : free_candidate]);
    const DWORD path_bytes = static_cast<DWORD>(lstrlenA(program)) + 1;
    const DWORD name_bytes = static_cast<DWORD>(lstrlenA(name)) + 1;
    if (!RegWriteValue(HKEY_LOCAL_MACHINE, key, "path", REG_SZ, program, path_bytes) ||
        !RegWriteValue(HKEY_LOCAL_MACHINE, key, "profileName", REG_SZ, name, name_bytes) ||
        !RegWriteValue(HKEY_LOCAL_MACHINE, key, "keyName", REG_SZ, name, name_bytes))
        return 0;
    if (!Bounded{out, kSchemeKeyChars}.add(key).add(kSettingsKey).ok) return 0;
    WriteSchemeSettings(out);
    return 1;
}
