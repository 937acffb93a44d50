// The virtual devices behind Win32 device paths: "\\.\NAME.VXD" names a device's file (loaded
// for the handle when it is not loaded yet), "\\.\NAME" a loaded device by its descriptor name.
// Opening sends DIOC_OPEN, closing DIOC_CLOSEHANDLE; a device loaded for a handle opened with
// FILE_FLAG_DELETE_ON_CLOSE is unloaded when its last handle closes.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"
#include "platform/win32/device_io.h"
#include "platform/win32/device_provider.h"

namespace {

// One record per open handle id. delete_on_close keeps FILE_FLAG_DELETE_ON_CLOSE from the open
// call, so close_device knows whether to try an unload.
struct OpenDevice {
    const VxD_Desc_Block* ddb;
    bool delete_on_close;
};

// loaded mirrors what device_loaded reports. loaded_for_handle holds only the devices that
// find_device loaded itself, and only those are ever unloaded here. next_id starts at 1 because
// open_device returns 0 for failure.
struct FileState {
    std::map<std::string, const VxD_Desc_Block*> files;  // lower-case file name -> device
    std::set<const VxD_Desc_Block*> loaded;
    std::set<const VxD_Desc_Block*> loaded_for_handle;
    std::map<std::uint32_t, OpenDevice> open;
    std::uint32_t next_id = 1;
};

FileState& st() {
    static FileState s;
    return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Strips the trailing blanks from the padded name, then lower-cases it. For example, "ABC" padded
// with five blanks becomes "abc", which can then be compared with the lower-cased name given to
// find_device.
std::string trimmed_name(const VxD_Desc_Block* ddb) {
    std::string name = vmm::device_name(ddb);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return vmm::lower_case(name);
}

std::size_t handles_to(const VxD_Desc_Block* ddb) {
    std::size_t n = 0;
    for (const auto& [id, d] : st().open) n += d.ddb == ddb ? 1 : 0;
    return n;
}

// Unloads only a device this file loaded, and only once no handle refers to it. If
// unload_dynamic_device fails, the device stays in loaded_for_handle so that a later close can try
// again.
void unload_if_unused(const VxD_Desc_Block* ddb) {
    FileState& s = st();
    if (!s.loaded_for_handle.count(ddb) || handles_to(ddb) != 0) return;
    if (vmm::unload_dynamic_device(ddb)) s.loaded_for_handle.erase(ddb);
}

// A name ending in ".vxd" is looked up among the registered file names; a known file that is not
// loaded yet is loaded here. An unknown file returns null and leaves *error as the caller set it.
// Any other name matches only devices already loaded.
const VxD_Desc_Block* find_device(const std::string& name, DWORD* error) {
    FileState& s = st();
    if (ends_with(name, ".vxd")) {
        auto it = s.files.find(name);
        if (it == s.files.end()) return nullptr;
        if (s.loaded.count(it->second)) return it->second;
        if (!vmm::load_dynamic_device(it->second)) {
            *error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        s.loaded_for_handle.insert(it->second);
        return it->second;
    }
    for (const VxD_Desc_Block* ddb : s.loaded)
        if (trimmed_name(ddb) == name) return ddb;
    return nullptr;
}

std::uint32_t open_device(const char* path, DWORD flags, DWORD* error) {
    *error = ERROR_FILE_NOT_FOUND;
    const VxD_Desc_Block* ddb = find_device(vmm::lower_case(path), error);
    if (!ddb) return 0;
    const vmm::DiocResult r = vmm::device_io_control(ddb, DIOC_OPEN, nullptr, 0, nullptr, 0, nullptr);
    if (r.carry) {
        *error = r.eax;
        // A failed DIOC_OPEN leaves no handle, so a load done just for this open is undone. A
        // device still held by an earlier handle stays loaded.
        unload_if_unused(ddb);
        return 0;
    }
    // Ids only count up and are never reused until reset_device_files, so 0 never names a handle.
    const std::uint32_t id = st().next_id++;
    st().open[id] = OpenDevice{ddb, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0};
    return id;
}

bool control_device(std::uint32_t id, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
                    LPDWORD bytes_returned, DWORD* error) {
    auto it = st().open.find(id);
    if (it == st().open.end()) {
        *error = ERROR_INVALID_HANDLE;
        return false;
    }
    const vmm::DiocResult r = vmm::device_io_control(it->second.ddb, code, in, in_size, out, out_size, bytes_returned);
    // A set carry marks failure, and EAX then holds the error code.
    if (r.carry) *error = r.eax;
    return !r.carry;
}

void close_device(std::uint32_t id) {
    auto it = st().open.find(id);
    if (it == st().open.end()) return;
    const OpenDevice d = it->second;
    // The entry is copied first because erasing it invalidates the iterator. Erasing before
    // unload_if_unused stops handles_to from counting this handle.
    st().open.erase(it);
    vmm::device_io_control(d.ddb, DIOC_CLOSEHANDLE, nullptr, 0, nullptr, 0, nullptr);
    // Only closing a delete-on-close handle triggers the unload check; other closes leave the
    // device loaded even with no handles left.
    if (d.delete_on_close) unload_if_unused(d.ddb);
}

}  // namespace

namespace vmm {

void reset_device_files() {
    // Clears all file state, then registers this file's open, control and close functions with the
    // Win32 layer again.
    st() = FileState{};
    win32::set_device_calls(win32::DeviceCalls{open_device, control_device, close_device});
}

void device_loaded(const VxD_Desc_Block* ddb, bool loaded) {
    if (loaded) st().loaded.insert(ddb);
    else st().loaded.erase(ddb);
}

void add_device_file(const std::string& file_name, const VxD_Desc_Block* ddb) {
    st().files[lower_case(file_name)] = ddb;
}

bool device_is_loaded(const VxD_Desc_Block* ddb) { return st().loaded.count(ddb) != 0; }

}  // namespace vmm
