// The registry: keys below the predefined roots, typed values, case-insensitive names,
// and the Win32 rules for sizes (ERROR_MORE_DATA, sizes in and out, unterminated raw bytes).
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/fault/gate.h"
#include "platform/win32/control.h"

// An opened key's handle: the root value and the path rebuilt in lower case by open_handle. It
// names the key by path, so after the key is deleted the handle stays open and calls on it answer
// ERROR_INVALID_HANDLE until the path exists again or it is closed.
struct HKEY__ {
    std::uintptr_t root;
    std::string path;  // below the root, lower case, '\\'-separated, no leading or trailing '\\'
};

namespace {

struct Key {
    // The first spelling wins: a later create in another case finds this key and leaves the name
    // alone, and enumeration reports this spelling.
    std::string name;  // as first created
    // std::map orders by lower-case name, so enumeration index i is the i-th name in that order,
    // not the order of creation.
    std::map<std::string, Key> subkeys;                     // by lower-case name
    // Setting a value again under another case replaces both the value and the stored spelling.
    std::map<std::string, std::pair<std::string, win32::RegValue>> values;  // lower-case -> (name, value)
};

struct RegistryState {
    std::map<std::uintptr_t, Key> roots;
    // Every live handle made by open_handle; membership is checked before a handle is
    // dereferenced.
    std::set<HKEY> open;
    std::vector<HKEY> flushed;  // the keys RegFlushKey was given, in order
};

RegistryState& state() {
    static RegistryState s;
    return s;
}

[[maybe_unused]] const bool kCounted = fault::count_outstanding("registry keys open", win32::registry_open_handles);

// The gate in front of every registry call that can fail; closing a key never fails.
bool refused(const char* call, const char* detail, LONG* code) {
    // An injected failure answers ERROR_ACCESS_DENIED unless the gate writes another code into c.
    int c = ERROR_ACCESS_DENIED;
    if (!fault::fails(fault::Kind::Registry, call, detail, &c)) return false;
    *code = c;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_root(HKEY key) {
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(key);
    // Only handle values in this fixed range count as roots; they are never allocated, opened or
    // freed.
    return v >= 0x80000000u && v <= 0x80000006u;
}

// Empty segments are dropped, so doubled, leading and trailing separators make no difference, and
// an empty or all-separator path gives no parts and names the key itself.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Resolves a handle to (root, path parts); false for a handle that is neither a root nor open.
bool resolve(HKEY key, std::uintptr_t* root, std::vector<std::string>* parts) {
    if (is_root(key)) {
        *root = reinterpret_cast<std::uintptr_t>(key);
        parts->clear();
        return true;
    }
    // Checking the open set first means a closed or unknown pointer is never dereferenced.
    if (!state().open.count(key)) return false;
    *root = key->root;
    *parts = split(key->path);
    return true;
}

Key* walk(std::uintptr_t root, const std::vector<std::string>& parts, bool create) {
    // operator[] makes the root's entry on first use, so every root resolves to a key, empty at
    // first, even before anything is written under it.
    Key* k = &state().roots[root];
    for (const std::string& p : parts) {
        auto it = k->subkeys.find(lower(p));
        if (it == k->subkeys.end()) {
            if (!create) return nullptr;
            Key fresh;
            fresh.name = p;
            // The map key is lower case, while the Key keeps the spelling of this first creation.
            it = k->subkeys.emplace(lower(p), std::move(fresh)).first;
        }
        k = &it->second;
    }
    return k;
}

Key* key_of(HKEY key) {
    std::uintptr_t root;
    std::vector<std::string> parts;
    if (!resolve(key, &root, &parts)) return nullptr;
    return walk(root, parts, false);
}

HKEY open_handle(std::uintptr_t root, const std::vector<std::string>& parts) {
    // Owned by the open set until RegCloseKey or registry_reset deletes it; each open makes a new
    // handle, even for a key that is already open.
    auto* h = new HKEY__{root, {}};
    for (const std::string& p : parts) {
        if (!h->path.empty()) h->path.push_back('\\');
        h->path.append(lower(p));
    }
    state().open.insert(h);
    return h;
}

LONG open_or_create(const char* call, HKEY key, LPCSTR sub_key, PHKEY result, bool create, LPDWORD disposition) {
    LONG code;
    // The fault gate is asked before any argument check, and *result is cleared on that path too.
    if (refused(call, sub_key, &code)) {
        if (result) *result = nullptr;
        return code;
    }
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::uintptr_t root;
    std::vector<std::string> parts;
    if (!resolve(key, &root, &parts)) return ERROR_INVALID_HANDLE;
    // A null or empty sub-key adds no parts, so the call opens a fresh handle to the key given.
    for (const std::string& p : split(sub_key ? sub_key : "")) parts.push_back(p);
    // The first walk only looks; the second creates every missing level, so creating a path three
    // levels deep under a root makes all three keys, and for an existing key it just finds it
    // again.
    bool existed = walk(root, parts, false) != nullptr;
    if (!existed && !create) return ERROR_FILE_NOT_FOUND;
    walk(root, parts, true);
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = open_handle(root, parts);
    return ERROR_SUCCESS;
}

// Copies `n` bytes of a name into a caller buffer of `*size` characters with its terminator.
LONG copy_name(const std::string& name, LPSTR out, DWORD* size) {
    if (!out || !size) return ERROR_INVALID_PARAMETER;
    // The buffer must hold the terminator: a 5-character name needs *size of at least 6. On
    // success *size becomes 5, the length without it; on ERROR_MORE_DATA *size is left as given.
    if (name.size() + 1 > *size) return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Hands a value to the caller with the Win32 size rules: the size needed comes back in *size;
// a buffer too small gets ERROR_MORE_DATA and is left untouched; no buffer asks for the size only.
LONG copy_value(const win32::RegValue& v, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (type) *type = v.type;
    DWORD need = static_cast<DWORD>(v.data.size());
    if (data) {
        // A buffer without a size pointer is refused; a size pointer with no buffer gets only the
        // size needed.
        if (!size) return ERROR_INVALID_PARAMETER;
        // A 4-byte REG_DWORD with *size 2 sets *size to 4 and copies nothing; *type has already
        // been written.
        if (*size < need) {
            *size = need;
            return ERROR_MORE_DATA;
        }
        // Raw bytes are copied as stored, with no terminator added; a string carries one only if
        // it was stored with one.
        if (need) std::memcpy(data, v.data.data(), need);
    }
    if (size) *size = need;
    return ERROR_SUCCESS;
}

}  // namespace

LONG WINAPI RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
    return open_or_create("RegOpenKeyA", key, sub_key, result, false, nullptr);
}
LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM, PHKEY result) {
    return open_or_create("RegOpenKeyExA", key, sub_key, result, false, nullptr);
}
LONG WINAPI RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
    return open_or_create("RegCreateKeyA", key, sub_key, result, true, nullptr);
}
LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                            LPDWORD disposition) {
    return open_or_create("RegCreateKeyExA", key, sub_key, result, true, disposition);
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    LONG code;
    if (refused("RegQueryValueExA", name, &code)) return code;
    Key* k = key_of(key);
    // key_of also answers null for an open handle whose key was deleted, so that case reports
    // ERROR_INVALID_HANDLE.
    if (!k) return ERROR_INVALID_HANDLE;
    // A null name looks up the value stored under the empty name.
    auto it = k->values.find(lower(name ? name : ""));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    return copy_value(it->second.second, type, data, size);
}

LONG WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    LONG code;
    if (refused("RegSetValueExA", name, &code)) return code;
    Key* k = key_of(key);
    if (!k) return ERROR_INVALID_HANDLE;
    // Null data is allowed only with size 0, which stores an empty value of the given type.
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::string n = name ? name : "";
    win32::RegValue v;
    v.type = type;
    if (size) v.data.assign(data, data + size);
    // Overwrites a value of the same name in any case and keeps this call's spelling.
    k->values[lower(n)] = {n, std::move(v)};
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
    LONG code;
    if (refused("RegDeleteValueA", name, &code)) return code;
    Key* k = key_of(key);
    if (!k) return ERROR_INVALID_HANDLE;
    return k->values.erase(lower(name ? name : "")) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
    LONG code;
    if (refused("RegDeleteKeyA", sub_key, &code)) return code;
    std::uintptr_t root;
    std::vector<std::string> parts;
    if (!resolve(key, &root, &parts)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> sub = split(sub_key ? sub_key : "");
    // An empty sub-key would name the key itself, which this call does not delete.
    if (sub.empty()) return ERROR_INVALID_PARAMETER;
    std::string last = lower(sub.back());
    sub.pop_back();
    for (const std::string& p : sub) parts.push_back(p);
    Key* parent = walk(root, parts, false);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    auto it = parent->subkeys.find(last);
    if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    // Only leaf keys can go, values and all; open handles to a deleted key stay open but no longer
    // resolve.
    if (!it->second.subkeys.empty()) return ERROR_ACCESS_DENIED;
    parent->subkeys.erase(it);
    return ERROR_SUCCESS;
}

namespace {
LONG enum_key(const char* call, HKEY key, DWORD index, LPSTR name, LPDWORD name_size) {
    LONG code;
    if (refused(call, nullptr, &code)) return code;
    Key* k = key_of(key);
    if (!k) return ERROR_INVALID_HANDLE;
    // An index past the end answers ERROR_NO_MORE_ITEMS; subkeys added or removed between calls
    // shift the indexes.
    if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k->subkeys.begin();
    std::advance(it, index);
    return copy_name(it->second.name, name, name_size);
}
}  // namespace

LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD, LPSTR, LPDWORD,
                          void*) {
    return enum_key("RegEnumKeyExA", key, index, name, name_size);
}

LONG WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size) {
    // The size is a local copy, so the caller's name_size is never updated.
    DWORD size = name_size;
    return enum_key("RegEnumKeyA", key, index, name, &size);
}

LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD, LPDWORD type,
                          LPBYTE data, LPDWORD data_size) {
    LONG code;
    if (refused("RegEnumValueA", nullptr, &code)) return code;
    Key* k = key_of(key);
    if (!k) return ERROR_INVALID_HANDLE;
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k->values.begin();
    std::advance(it, index);
    // The name is written before the data, so when the data buffer is too small the name has
    // already been copied and ERROR_MORE_DATA comes back.
    LONG r = copy_name(it->second.first, name, name_size);
    if (r != ERROR_SUCCESS) return r;
    return copy_value(it->second.second, type, data, data_size);
}

LONG WINAPI RegCloseKey(HKEY key) {
    // Roots are never opened, so closing one succeeds and changes nothing.
    if (is_root(key)) return ERROR_SUCCESS;
    auto& open = state().open;
    auto it = open.find(key);
    if (it == open.end()) return ERROR_INVALID_HANDLE;
    open.erase(it);
    // The pointer is already out of the open set, so a second close answers ERROR_INVALID_HANDLE
    // rather than deleting again.
    delete key;
    return ERROR_SUCCESS;
}

LONG WINAPI RegFlushKey(HKEY key) {
    LONG code;
    if (refused("RegFlushKey", nullptr, &code)) return code;
    if (!is_root(key) && !state().open.count(key)) return ERROR_INVALID_HANDLE;
    // Nothing is written anywhere; the call is recorded so tests can check which keys were flushed
    // and in what order.
    state().flushed.push_back(key);
    return ERROR_SUCCESS;
}

namespace win32 {

void registry_reset() {
    RegistryState& s = state();
    // Frees every handle still open; handles that callers kept are unknown afterwards.
    for (HKEY h : s.open) delete h;
    s.open.clear();
    s.roots.clear();
    s.flushed.clear();
}

// The test helpers here skip the fault gate and the open set, and take the root handle's value
// directly as the root key.
void registry_create_key(HKEY root, const std::string& path) {
    walk(reinterpret_cast<std::uintptr_t>(root), split(path), true);
}

void registry_set(HKEY root, const std::string& path, const std::string& name, DWORD type,
                  std::vector<std::uint8_t> data) {
    Key* k = walk(reinterpret_cast<std::uintptr_t>(root), split(path), true);
    RegValue v;
    v.type = type;
    v.data = std::move(data);
    k->values[lower(name)] = {name, std::move(v)};
}

void registry_set_dword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
    std::vector<std::uint8_t> d(4);
    // Four bytes in native byte order, which is what RegQueryValueExA hands back for this
    // REG_DWORD.
    std::memcpy(d.data(), &value, 4);
    registry_set(root, path, name, REG_DWORD, std::move(d));
}

void registry_set_string(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    std::vector<std::uint8_t> d(value.begin(), value.end());
    // The terminating zero is stored, so a query of a 3-character string answers a size of 4.
    d.push_back(0);
    registry_set(root, path, name, REG_SZ, std::move(d));
}

bool registry_key_exists(HKEY root, const std::string& path) {
    return walk(reinterpret_cast<std::uintptr_t>(root), split(path), false) != nullptr;
}

bool registry_get(HKEY root, const std::string& path, const std::string& name, RegValue* out) {
    Key* k = walk(reinterpret_cast<std::uintptr_t>(root), split(path), false);
    if (!k) return false;
    auto it = k->values.find(lower(name));
    if (it == k->values.end()) return false;
    // A null out only tests whether the value exists.
    if (out) *out = it->second.second;
    return true;
}

std::vector<std::string> registry_subkeys(HKEY root, const std::string& path) {
    std::vector<std::string> names;
    Key* k = walk(reinterpret_cast<std::uintptr_t>(root), split(path), false);
    // Names in the spelling of first creation, ordered by their lower-case form.
    if (k)
        for (auto& [lname, sub] : k->subkeys) names.push_back(sub.name);
    return names;
}

std::size_t registry_open_handles() { return state().open.size(); }
std::size_t registry_flush_count() { return state().flushed.size(); }
std::vector<HKEY> registry_flushed_keys() { return state().flushed; }

}  // namespace win32
