// The disk: files kept in memory by name, written through open handles from their start.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/fault/gate.h"
#include "platform/win32/control.h"
#include "platform/win32/files_internal.h"

namespace {

// Starting apart from the device handles at 0x0D00, so CloseHandle and WriteFile can tell the two
// apart.
constexpr std::uintptr_t kFirstFileHandle = 0xF000;  // file handles step by 4 from here

struct FileState {
    // Keys are upper-cased, so lookups ignore case, and file_names answers the upper-case keys.
    std::map<std::string, std::vector<std::uint8_t>> files;  // by upper-case name
    std::map<std::uintptr_t, std::string> handles;           // handle -> file's key
    std::uintptr_t next = kFirstFileHandle;
};

FileState& st() {
    static FileState s;
    return s;
}

std::string key_of(const std::string& name) {
    std::string k = name;
    // toupper gets an unsigned char, so bytes above 127 are valid arguments.
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return k;
}

std::size_t open_file_count() { return st().handles.size(); }
[[maybe_unused]] const bool kCounted = fault::count_outstanding("Win32 file handles", open_file_count);

}  // namespace

namespace win32 {

HANDLE file_open(const char* name, DWORD creation, DWORD* error) {
    FileState& s = st();
    if (!name || !*name) {
        *error = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    const std::string key = key_of(name);
    const bool exists = s.files.count(key) != 0;
    // A creation value other than the three known ones fails as not found.
    if ((creation == OPEN_EXISTING && !exists) || (creation != OPEN_EXISTING && creation != CREATE_NEW &&
                                                   creation != CREATE_ALWAYS)) {
        *error = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    if (creation == CREATE_NEW && exists) {
        *error = ERROR_FILE_EXISTS;
        return INVALID_HANDLE_VALUE;
    }
    // The injected failure is checked only after validation, so it hits only opens that would
    // otherwise succeed.
    if (fault::fails(fault::Kind::File, "CreateFileA", name)) {
        *error = ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    // CREATE_NEW and CREATE_ALWAYS create or empty the file through operator[]. OPEN_EXISTING
    // keeps the contents, so its writes append after them.
    if (creation != OPEN_EXISTING) s.files[key].clear();
    const std::uintptr_t handle = s.next;
    s.next += 4;
    s.handles[handle] = key;
    return reinterpret_cast<HANDLE>(handle);
}

bool file_write(HANDLE handle, const void* data, DWORD size) {
    FileState& s = st();
    auto it = s.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == s.handles.end()) return false;
    // Handles hold only the key, so several handles to one file all append to the same bytes.
    std::vector<std::uint8_t>& f = s.files[it->second];
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    f.insert(f.end(), bytes, bytes + size);
    return true;
}

bool file_close(HANDLE handle) { return st().handles.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0; }

bool file_read(const std::string& name, std::vector<std::uint8_t>* out) {
    auto it = st().files.find(key_of(name));
    if (it == st().files.end()) return false;
    *out = it->second;
    return true;
}

std::vector<std::string> file_names() {
    std::vector<std::string> names;
    for (const auto& f : st().files) names.push_back(f.first);
    return names;
}

// Forgets every file and handle and restarts handle numbering.
void files_reset() {
    st().files.clear();
    st().handles.clear();
    st().next = kFirstFileHandle;
}

}  // namespace win32
