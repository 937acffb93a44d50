// The system's virtual display device: display information, the mini-dispatch table (N slots
// followed by a guard), VGA port takeover, special VM ids and virtual engine ports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"
#include "platform/win32/control.h"

namespace {

// The VDD's own behaviour for a slot no mini-VDD filled: not handled by the mini-VDD.
void vdd_default_slot(VxdRegs& r) { set_carry(r); }
// Marks the end of the table; never called.
void vdd_table_guard(VxdRegs&) {
    // Aborts instead of returning, because a call here means something ran one entry past the last
    // slot.
    std::fprintf(stderr, "VDD stand-in: the mini-dispatch table's guard was called\n");
    std::abort();
}
// The VDD's own virtualisation of a VGA port.
void vdd_default_port(VxdRegs& r) { clear_carry(r); }

// All VDD state lives here so that reset_vdd can replace it in one assignment; the table always
// holds slot_count() slots plus the trailing guard.
struct VddState {
    DISPLAYINFO info{};
    std::vector<VxdProc> table;  // slots, then the guard
    std::map<std::uint16_t, VxdProc> vga_ports;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> virtual_ports;
    VMHANDLE special1 = 0, special2 = 0;
    std::vector<std::uint16_t> extra_selectors;
    std::map<std::string, std::uint16_t> refresh_by_resolution;
    VMHANDLE display_owner = 0;  // 0: the system VM
};

VddState& st() {
    static VddState s;
    return s;
}

// Slots a mini-VDD filled and VGA ports it took over, not given back.
std::size_t filled_slots() {
    std::size_t n = 0;
    // The comparisons add 0 or 1 each. A slot holding the default or the guard counts as not
    // filled, so handing a slot back to vdd_default_slot clears it from the count.
    for (VxdProc handler : st().table) n += handler != vdd_default_slot && handler != vdd_table_guard;
    return n;
}
std::size_t taken_ports() {
    std::size_t n = 0;
    // A port whose handler was put back to vdd_default_port, for instance by restoring the *old
    // value from a first takeover, is not counted as taken.
    for (const auto& [port, handler] : st().vga_ports) n += handler != vdd_default_port;
    return n;
}
// Both counters are registered during static initialisation; with && the second is registered only
// if the first call returns true.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("VDD slots filled", filled_slots) &&
                                       fault::count_outstanding("VDD ports taken over", taken_ports);

// The `Resolution` value of the current settings, or "" when there is none.
std::string current_resolution() {
    // HKEY_CURRENT_USER is tried first and HKEY_CURRENT_CONFIG only when it has no value. The text
    // is cut at the first NUL, so the bytes "1024,768\0" give "1024,768"; with no NUL the whole
    // data is kept.
    win32::RegValue v;
    if (!win32::registry_get(HKEY_CURRENT_USER, "Display\\Settings", "Resolution", &v) &&
        !win32::registry_get(HKEY_CURRENT_CONFIG, "Display\\Settings", "Resolution", &v))
        return "";
    std::string text(v.data.begin(), v.data.end());
    return text.substr(0, text.find('\0'));
}

}  // namespace

namespace vmm {

void reset_vdd() {
    // The state is replaced before the defaults are written, so every DISPLAYINFO field not set
    // below stays zero and all taken ports, virtual ports and selectors are dropped.
    st() = VddState{};
    DISPLAYINFO& d = st().info;
    d.diHdrSize = sizeof(DISPLAYINFO);
    d.diDevNodeHandle = 0x00001000;
    d.diXRes = 1024;
    d.diYRes = 768;
    d.diBpp = 16;
    d.diRefreshRateMax = 85;
    d.diMonitorDevNodeHandle = 0x00002000;
    set_slot_count(64);
}

DISPLAYINFO& display_info() { return st().info; }

void set_slot_count(std::uint32_t slots) {
    // assign overwrites every slot, so any handler a mini-VDD already put in the table is lost;
    // the guard is then appended after the slots.
    st().table.assign(slots, vdd_default_slot);
    st().table.push_back(vdd_table_guard);
}
std::uint32_t slot_count() { return static_cast<std::uint32_t>(st().table.size() - 1); }
// Past the last slot, including the guard's index, this gives nullptr.
VxdProc slot(std::uint32_t index) { return index < slot_count() ? st().table[index] : nullptr; }
bool slot_is_default(std::uint32_t index) { return slot(index) == vdd_default_slot; }
// A mini-VDD writes straight into the table through the pointer from VDD_Get_Mini_Dispatch_Table,
// so this checks that it never wrote over the guard.
bool slot_guard_intact() { return st().table.back() == vdd_table_guard; }
VxdRegs call_slot(std::uint32_t index, VxdRegs regs) {
    // An index out of range comes back with carry set, the same answer an unfilled slot gives.
    if (index >= slot_count()) {
        set_carry(regs);
        return regs;
    }
    st().table[index](regs);
    return regs;
}
VxdProc vga_port_handler(std::uint16_t port) {
    auto it = st().vga_ports.find(port);
    return it == st().vga_ports.end() ? vdd_default_port : it->second;
}
const std::vector<std::pair<std::uint16_t, std::uint8_t>>& virtual_ports() { return st().virtual_ports; }
const std::vector<std::uint16_t>& extra_screen_selectors() { return st().extra_selectors; }
void set_resolution_refresh(const std::string& resolution, std::uint16_t rate) {
    st().refresh_by_resolution[resolution] = rate;
}

VxdRegs register_display_driver(const Client_Reg_Struc& client) {
    // The client registers are copied into the system VM's register block, whose linear address
    // goes to the slot in EBP with the VM handle in EBX.
    Client_Reg_Struc& regs = client_regs(Get_Sys_VM_Handle());
    regs = client;
    VxdRegs r;
    r.EBX = Get_Sys_VM_Handle();
    r.EBP = linear_of(&regs);
    return call_slot(REGISTER_DISPLAY_DRIVER, r);
}

VxdRegs call_slot_with_args(std::uint32_t index, VxdRegs regs, std::vector<std::uint32_t> args) {
    // The vector lives only until this function returns, so ESP is cleared after the call.
    args.push_back(0);  // never an empty stack
    regs.ESP = linear_of(args.data());
    regs = call_slot(index, regs);
    regs.ESP = 0;
    return regs;
}

void set_display_owner(VMHANDLE vm) { st().display_owner = vm; }

void set_special_vms(VMHANDLE first, VMHANDLE second) {
    st().special1 = first;
    st().special2 = second;
}

}  // namespace vmm

void VDD_Get_DISPLAYINFO(void* record) {
    if (!record) return;
    std::uint16_t size = 0;
    std::memcpy(&size, record, sizeof size);
    // The record's first word is its size: 50 fills 50 bytes and returns 50, 100 is cut to 74, and
    // 0 or 1 leaves the record untouched.
    if (size < sizeof size) return;
    if (size > sizeof(DISPLAYINFO)) size = sizeof(DISPLAYINFO);
    DISPLAYINFO copy = st().info;
    copy.diHdrSize = size;
    auto rate = st().refresh_by_resolution.find(current_resolution());
    if (rate != st().refresh_by_resolution.end()) copy.diRefreshRateMax = rate->second;
    std::memcpy(record, &copy, size);
}

bool VDD_Get_Mini_Dispatch_Table(VxdProc** table, std::uint32_t* slots) {
    if (fault::fails(fault::Kind::Service, "VDD_Get_Mini_Dispatch_Table")) return false;
    *table = st().table.data();
    *slots = vmm::slot_count();
    return true;
}

bool VDD_Takeover_VGA_Port(std::uint16_t port, VxdProc handler, VxdProc* old) {
    if (fault::fails(fault::Kind::Hook, "VDD_Takeover_VGA_Port", vmm::hex(port).c_str())) return false;
    // Only the VGA range 3B0h to 3DFh is accepted. The fault gate runs first, so an injected
    // failure is reported even for a bad port.
    if (port < 0x3B0 || port > 0x3DF || !handler) return false;
    if (old) *old = vmm::vga_port_handler(port);
    st().vga_ports[port] = handler;
    return true;
}

void VDD_Get_Special_VM_IDs(VMHANDLE* first, VMHANDLE* second) {
    *first = st().special1;
    *second = st().special2;
}

bool VDD_Register_Virtual_Port(std::uint16_t port, std::uint8_t cl) {
    if (fault::fails(fault::Kind::Service, "VDD_Register_Virtual_Port", vmm::hex(port).c_str())) return false;
    st().virtual_ports.emplace_back(port, cl);
    return true;
}

bool VDD_Register_Extra_Screen_Selector(std::uint16_t selector) {
    if (fault::fails(fault::Kind::Service, "VDD_Register_Extra_Screen_Selector", vmm::hex(selector).c_str())) return false;
    st().extra_selectors.push_back(selector);
    return true;
}

VMHANDLE VDD_Get_VM_Info() { return st().display_owner ? st().display_owner : Get_Sys_VM_Handle(); }
