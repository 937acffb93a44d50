// The configuration manager: device nodes and the values of their hardware and software keys
// and of those keys' subkeys.
#include <cctype>
#include <cstring>
#include <map>

#include "platform/fault/gate.h"
#include "platform/vmm/configmg_keys.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"
#include "platform/win32/registry.h"

namespace {

// The registry type code a test gave the value and its raw bytes; a read must ask for the same
// type and gets these bytes copied out unchanged.
struct Value {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

// Every devnode a test created, each mapping a value path built by value_path to its Value; the
// map is a function-local static, so it is made on first use and lives until exit.
std::map<DEVNODE, std::map<std::string, Value>>& nodes() {
    static std::map<DEVNODE, std::map<std::string, Value>> n;
    return n;
}

// A value's place in a devnode: which key, which subkey (names compare without case).
std::string value_path(std::uint32_t which_key, const char* sub_key, const char* name) {
    // A key number, a newline, the subkey and the name, both passed through vmm::lower_case; a
    // null sub_key counts as "", so it matches values set with an empty subkey.
    return std::to_string(which_key) + "\n" + vmm::lower_case(sub_key ? sub_key : "") + "\n" + vmm::lower_case(name);
}

}  // namespace

namespace vmm {

// Forgets every devnode and value held here; values already written to the registry under software
// keys are not touched.
void reset_configmg() { nodes().clear(); }
// operator[] adds an empty value map, so a later hardware read of a missing value answers
// CR_NO_SUCH_VALUE, not CR_INVALID_DEVNODE; an existing devnode keeps its values.
void devnode_create(DEVNODE devnode) { nodes()[devnode]; }
void devnode_set_value(DEVNODE devnode, const std::string& name, std::uint32_t type, std::vector<std::uint8_t> data) {
    devnode_set_key_value(devnode, CM_REGISTRY_HARDWARE, "", name, type, std::move(data));
}
void devnode_set_key_value(DEVNODE devnode, std::uint32_t which_key, const std::string& sub_key, const std::string& name,
                           std::uint32_t type, std::vector<std::uint8_t> data) {
    // Creates the devnode when absent and replaces any value already at the same path.
    nodes()[devnode][value_path(which_key, sub_key.c_str(), name.c_str())] = Value{type, std::move(data)};
}
void devnode_set_key_string(DEVNODE devnode, std::uint32_t which_key, const std::string& sub_key,
                            const std::string& name, const std::string& value) {
    std::vector<std::uint8_t> bytes(value.begin(), value.end());
    // The terminating zero is stored too, so "abc" becomes 4 bytes and a read needs *length of at
    // least 4.
    bytes.push_back(0);
    devnode_set_key_value(devnode, which_key, sub_key, name, REG_SZ, std::move(bytes));
}
void devnode_set_string(DEVNODE devnode, const std::string& name, const std::string& value) {
    std::vector<std::uint8_t> bytes(value.begin(), value.end());
    bytes.push_back(0);
    devnode_set_value(devnode, name, REG_SZ, std::move(bytes));
}

}  // namespace vmm

CONFIGRET _CONFIGMG_Read_Registry_Value(DEVNODE devnode, const char* sub_key, const char* name, std::uint32_t type,
                                        void* buffer, std::uint32_t* length, std::uint32_t flags) {
    // The fault gate is asked before the arguments are checked, so an injected fault answers
    // CR_FAILURE even for a null name.
    if (fault::fails(fault::Kind::Registry, "_CONFIGMG_Read_Registry_Value", name)) return CR_FAILURE;
    if (!name || !length) return CR_INVALID_POINTER;
    // Values the test set on the devnode come first; a software key's other values are read from
    // the registry, where the driver's own writes go.
    auto node = nodes().find(devnode);
    const bool software = (flags & CM_REGISTRY_SOFTWARE) != 0;
    // A devnode no test created still reaches the registry for software-key reads; only hardware
    // reads fail here.
    if (node == nodes().end()) {
        if (software) return vmm::read_software_value(devnode, sub_key, name, type, buffer, length);
        return CR_INVALID_DEVNODE;
    }
    // Only the software bit picks the key, giving 0 or 1 as devnode_set_key_value stores it, so
    // other flag bits do not change the path.
    auto it = node->second.find(value_path(flags & CM_REGISTRY_SOFTWARE, sub_key, name));
    if (it == node->second.end()) {
        if (software) return vmm::read_software_value(devnode, sub_key, name, type, buffer, length);
        return CR_NO_SUCH_VALUE;
    }
    const Value& v = it->second;
    // The type is checked before the length, so a value of another type answers CR_WRONG_TYPE even
    // when the buffer is too small.
    if (v.type != type) return CR_WRONG_TYPE;
    // For a 4-byte value and *length 2, *length becomes 4 and CR_BUFFER_SMALL is returned with the
    // buffer untouched; a null buffer with *length 0 thus asks for the size.
    if (*length < v.data.size()) {
        *length = static_cast<std::uint32_t>(v.data.size());
        return CR_BUFFER_SMALL;
    }
    if (!buffer && !v.data.empty()) return CR_INVALID_POINTER;
    if (!v.data.empty()) std::memcpy(buffer, v.data.data(), v.data.size());
    *length = static_cast<std::uint32_t>(v.data.size());
    return CR_SUCCESS;
}
