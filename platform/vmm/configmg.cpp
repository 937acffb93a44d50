// The configuration manager: device nodes and the values of their hardware keys.
#include <cctype>
#include <cstring>
#include <map>

#include "platform/fault/gate.h"
#include "platform/vmm/configmg_keys.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"
#include "platform/win32/registry.h"

namespace {

struct Value {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

std::map<DEVNODE, std::map<std::string, Value>>& nodes() {
    static std::map<DEVNODE, std::map<std::string, Value>> n;
    return n;
}

}  // namespace

namespace vmm {

void reset_configmg() { nodes().clear(); }
void devnode_create(DEVNODE devnode) { nodes()[devnode]; }
void devnode_set_value(DEVNODE devnode, const std::string& name, std::uint32_t type, std::vector<std::uint8_t> data) {
    nodes()[devnode][vmm::lower_case(name)] = Value{type, std::move(data)};
}
void devnode_set_string(DEVNODE devnode, const std::string& name, const std::string& value) {
    std::vector<std::uint8_t> bytes(value.begin(), value.end());
    bytes.push_back(0);
    devnode_set_value(devnode, name, REG_SZ, std::move(bytes));
}

}  // namespace vmm

CONFIGRET _CONFIGMG_Read_Registry_Value(DEVNODE devnode, const char* sub_key, const char* name, std::uint32_t type,
                                        void* buffer, std::uint32_t* length, std::uint32_t flags) {
    if (fault::fails(fault::Kind::Registry, "_CONFIGMG_Read_Registry_Value", name)) return CR_FAILURE;
    if (!name || !length) return CR_INVALID_POINTER;
    if (flags & CM_REGISTRY_SOFTWARE) return vmm::read_software_value(devnode, sub_key, name, type, buffer, length);
    auto node = nodes().find(devnode);
    if (node == nodes().end()) return CR_INVALID_DEVNODE;
    if (sub_key && *sub_key) return CR_NO_SUCH_VALUE;  // no subkeys are modelled
    auto it = node->second.find(vmm::lower_case(name));
    if (it == node->second.end()) return CR_NO_SUCH_VALUE;
    const Value& v = it->second;
    if (v.type != type) return CR_WRONG_TYPE;
    if (*length < v.data.size()) {
        *length = static_cast<std::uint32_t>(v.data.size());
        return CR_BUFFER_SMALL;
    }
    if (!buffer && !v.data.empty()) return CR_INVALID_POINTER;
    if (!v.data.empty()) std::memcpy(buffer, v.data.data(), v.data.size());
    *length = static_cast<std::uint32_t>(v.data.size());
    return CR_SUCCESS;
}
