// Virtual machines: control blocks with per-device areas, the system and current VM, the VMM
// version, SYSTEM.INI values, restricted events and nested execution of interrupts.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"

namespace {

// Keeps the virtual-machine state that the VMM services share: VMs by handle, the system and
// current VM, the version, profile values, a queue of events and a log of executed interrupts.
// Each VM has a zeroed 4096-byte control block whose address is its handle, a client register set
// and a first megabyte drawn from a reusable pool. Until reset_vms creates the system VM, both
// handles are 0, and any service that looks up the current VM aborts. Events run only when
// run_events drains the queue.
constexpr std::uint32_t kControlBlockBytes = 4096;
// Device areas start after the VmControlBlock fields that new_vm copies to each block's start. The
// next free offset is shared by all VMs, so an offset handed out is valid in every block.
constexpr std::uint32_t kFirstDeviceArea = 0x100;

// VMs' first megabytes come from a pool that lives for the whole run: VMs are created at every
// reset, and a block is zeroed again only when something wrote to it (vm_memory hands it out).
struct MemoryBlock {
    std::uint8_t* bytes;
    bool dirty;
};
std::vector<MemoryBlock>& memory_pool() {
    static auto* pool = new std::vector<MemoryBlock>;  // never destroyed: VMs may outlive static destructors
    return *pool;
}

// Reuses the most recently returned block and zeroes it only if it is dirty. With an empty pool it
// allocates a fresh zero-filled block, and running out of memory ends the process.
MemoryBlock take_memory() {
    auto& pool = memory_pool();
    if (pool.empty()) {
        auto* bytes = static_cast<std::uint8_t*>(std::calloc(vmm::kVmMemoryBytes, 1));
        if (!bytes) {
            std::fprintf(stderr, "VMM stand-in: no memory for a VM\n");
            std::abort();
        }
        return MemoryBlock{bytes, false};
    }
    MemoryBlock block = pool.back();
    pool.pop_back();
    if (block.dirty) std::memset(block.bytes, 0, vmm::kVmMemoryBytes);
    block.dirty = false;
    return block;
}

// A VM's hold on a pooled block; gives it back when the VM goes.
struct VmMemory {
    MemoryBlock block{nullptr, false};
    VmMemory() = default;
    VmMemory(VmMemory&& other) noexcept : block(other.block) { other.block.bytes = nullptr; }
    // Swapping hands this object's old block to the source, whose destructor then returns it to
    // the pool.
    VmMemory& operator=(VmMemory&& other) noexcept {
        std::swap(block, other.block);
        return *this;
    }
    ~VmMemory() {
        if (block.bytes) memory_pool().push_back(block);
    }
};

struct Vm {
    std::unique_ptr<std::uint8_t[]> block;
    VmMemory memory;  // the VM's first megabyte
    Client_Reg_Struc client{};
    std::uint32_t shell_flags = 0;
};

struct Event {
    vmm::ScheduledEvent scheduled;
    VxdProc callback;
    std::uint32_t handle;
};

struct VmState {
    std::map<VMHANDLE, Vm> vms;
    VMHANDLE system_vm = 0;
    VMHANDLE current_vm = 0;
    std::uint32_t next_id = 1;
    std::uint32_t version = 0x040A;
    std::uint32_t next_area = kFirstDeviceArea;
    std::map<std::string, std::string> profile;  // "section\nkey" (lower case) -> value
    std::vector<Event> events;
    std::uint32_t next_event = 1;
    int nest = 0;
    std::vector<vmm::ExecutedInt> ints;
    std::function<void(VMHANDLE, std::uint8_t, Client_Reg_Struc&)> responder;
};

VmState& st() {
    static VmState s;
    return s;
}

// Every per-VM service goes through here, so an unknown or destroyed handle ends the process
// rather than reaching a missing VM.
Vm& vm_of(VMHANDLE handle) {
    auto it = st().vms.find(handle);
    if (it == st().vms.end()) {
        std::fprintf(stderr, "VMM stand-in: unknown VM handle %08X\n", handle);
        std::abort();
    }
    return it->second;
}

VMHANDLE new_vm() {
    Vm vm;
    vm.block = std::make_unique<std::uint8_t[]>(kControlBlockBytes);
    std::memset(vm.block.get(), 0, kControlBlockBytes);
    const VMHANDLE handle = linear_of(vm.block.get());
    // The VM is stored before the client pointer and memory are set. CB_Client_Pointer then points
    // at the map's element, which std::map never moves, and not at the local copy.
    auto& inserted = st().vms[handle] = std::move(vm);
    inserted.memory.block = take_memory();
    VmControlBlock cb{};
    cb.CB_Client_Pointer = &inserted.client;
    cb.CB_VMID = st().next_id++;
    cb.CB_High_Linear = linear_of(inserted.memory.block.bytes);
    std::memcpy(inserted.block.get(), &cb, sizeof cb);
    return handle;
}

}  // namespace

namespace vmm {

std::string lower_case(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", value);
    return text;
}

// Replacing the state destroys every VM, which returns their memory to the pool. It also clears
// the profile, events, interrupt log, responder, nest depth, VM ids and device-area offset.
void reset_vms() {
    st() = VmState{};
    st().system_vm = new_vm();
    st().current_vm = st().system_vm;
}

void set_version(std::uint32_t major_minor) { st().version = major_minor; }
VMHANDLE create_vm() { return new_vm(); }
void destroy_vm(VMHANDLE vm) {
    // The system VM is never destroyed. Destroying the current VM makes the system VM current, and
    // an unknown handle does nothing.
    if (vm == st().system_vm) return;
    if (st().current_vm == vm) st().current_vm = st().system_vm;
    st().vms.erase(vm);
}
void set_current_vm(VMHANDLE vm) {
    vm_of(vm);
    st().current_vm = vm;
}
void set_vm_info(VMHANDLE vm, std::uint32_t shell_flags) { vm_of(vm).shell_flags = shell_flags; }
Client_Reg_Struc& client_regs(VMHANDLE vm) { return vm_of(vm).client; }
std::uint8_t* vm_memory(VMHANDLE vm) {
    MemoryBlock& block = vm_of(vm).memory.block;
    // Marked dirty on every call because the caller gets write access, so the next VM to receive
    // this block gets it zeroed.
    block.dirty = true;
    return block.bytes;
}
std::uint8_t* control_block_bytes(VMHANDLE vm) { return vm_of(vm).block.get(); }

void set_profile(const std::string& section, const std::string& key, const std::string& value) {
    // Example: section VMM and key MaxBPs are stored under vmm\nmaxbps, so lookups ignore case,
    // and setting the same names again replaces the value.
    st().profile[vmm::lower_case(section) + "\n" + vmm::lower_case(key)] = value;
}

const std::vector<ExecutedInt>& executed_ints() { return st().ints; }
void set_int_responder(std::function<void(VMHANDLE, std::uint8_t, Client_Reg_Struc&)> responder) {
    st().responder = std::move(responder);
}
int nest_depth() { return st().nest; }

std::size_t pending_events() { return st().events.size(); }
std::vector<ScheduledEvent> scheduled_events() {
    std::vector<ScheduledEvent> list;
    for (const Event& e : st().events) list.push_back(e.scheduled);
    return list;
}
// Runs events in scheduling order until the queue is empty. Events that a callback schedules also
// run in this call and count in the result.
std::size_t run_events() {
    std::size_t ran = 0;
    while (!st().events.empty()) {
        Event e = st().events.front();
        st().events.erase(st().events.begin());
        const VMHANDLE was = st().current_vm;
        st().current_vm = e.scheduled.vm;
        VxdRegs r;
        r.EBX = e.scheduled.vm;
        r.EDX = e.scheduled.reference;
        e.callback(r);
        // The previous current VM comes back only if it still exists. If the callback destroyed
        // it, the current VM stays as the callback left it.
        if (st().vms.count(was)) st().current_vm = was;
        ++ran;
    }
    return ran;
}

// Carry is cleared first, so a control procedure that leaves the flags alone reports success.
// Callers read carry and results from the returned registers.
VxdRegs send_control(const VxD_Desc_Block* ddb, std::uint32_t message, VMHANDLE vm, VxdRegs regs) {
    regs.EAX = message;
    regs.EBX = vm;
    regs.EFLAGS &= ~CF_MASK;
    ddb->DDB_Control_Proc(regs);
    return regs;
}

bool boot_device(const VxD_Desc_Block* ddb) {
    if (carry(send_control(ddb, Sys_Critical_Init, Get_Sys_VM_Handle()))) return false;
    const bool loaded = !carry(send_control(ddb, Device_Init, Get_Sys_VM_Handle()));
    if (loaded) device_loaded(ddb, true);
    return loaded;
}

bool load_dynamic_device(const VxD_Desc_Block* ddb) {
    const bool loaded = !carry(send_control(ddb, Sys_Dynamic_Device_Init, Get_Sys_VM_Handle()));
    if (loaded) device_loaded(ddb, true);
    return loaded;
}
bool unload_dynamic_device(const VxD_Desc_Block* ddb) {
    const bool unloaded = !carry(send_control(ddb, Sys_Dynamic_Device_Exit, Get_Sys_VM_Handle()));
    if (unloaded) device_loaded(ddb, false);
    return unloaded;
}
std::string device_name(const VxD_Desc_Block* ddb) { return std::string(ddb->DDB_Name, 8); }

// The parameter block lives inside the returned result, and its address goes in ESI. Each pointer,
// null included, becomes a 32-bit linear address, and the message targets the current VM.
DiocResult device_io_control(const VxD_Desc_Block* ddb, std::uint32_t code, const void* in, std::uint32_t in_size,
                             void* out, std::uint32_t out_size, std::uint32_t* bytes_returned) {
    DiocResult result{};
    result.params.dwIoControlCode = code;
    result.params.lpvInBuffer = linear_of(in);
    result.params.cbInBuffer = in_size;
    result.params.lpvOutBuffer = linear_of(out);
    result.params.cbOutBuffer = out_size;
    result.params.lpcbBytesReturned = linear_of(bytes_returned);
    VxdRegs r;
    r.ESI = linear_of(&result.params);
    r = send_control(ddb, W32_DeviceIoControl, st().current_vm, r);
    result.carry = carry(r);
    result.eax = r.EAX;
    return result;
}

}  // namespace vmm

VMHANDLE Get_Sys_VM_Handle() { return st().system_vm; }
VMHANDLE Get_Cur_VM_Handle() { return st().current_vm; }
std::uint32_t Get_VMM_Version() { return st().version; }

// Example: with the next offset at 0x100, asking for 6 bytes returns 0x100 and moves the next
// offset to 0x108, which keeps areas four-byte aligned. A zero size, an area ending past 4096
// bytes or an injected fault answers 0, which no area starts at.
std::uint32_t _Allocate_Device_CB_Area(std::uint32_t bytes, std::uint32_t) {
    if (fault::fails(fault::Kind::Allocation, "_Allocate_Device_CB_Area")) return 0;
    VmState& s = st();
    if (bytes == 0 || s.next_area + bytes > kControlBlockBytes) return 0;
    const std::uint32_t offset = s.next_area;
    s.next_area += (bytes + 3) & ~3u;
    return offset;
}

std::int32_t Get_Profile_Decimal_Int(const char* section, const char* key, std::int32_t default_value) {
    auto it = st().profile.find(vmm::lower_case(section) + "\n" + vmm::lower_case(key));
    if (it == st().profile.end()) return default_value;
    char* end = nullptr;
    // Base 10, with leading blanks and a sign accepted. Trailing text is ignored, so 12abc reads
    // as 12, and a value with no leading number gives the default.
    const long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str()) return default_value;
    return static_cast<std::int32_t>(v);
}

std::uint32_t SHELL_GetVMInfo(VMHANDLE vm) { return vm_of(vm).shell_flags; }

std::uint32_t Call_Restricted_Event(std::uint32_t priority_boost, VMHANDLE vm, std::uint32_t flags,
                                    std::uint32_t reference, VxdProc callback, std::uint32_t timeout) {
    // Both scheduling calls append to the same queue. The boost, flags and timeout are only
    // recorded for scheduled_events and do not change the running order. Handles count from 1
    // after each reset.
    st().events.push_back(Event{{vm, priority_boost, flags, reference, timeout}, callback, st().next_event});
    return st().next_event++;
}

// Removes the first queued event with this handle; a handle that already ran or was never issued
// is ignored.
void Cancel_Priority_VM_Event(std::uint32_t event) {
    auto& list = st().events;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->handle == event) {
            list.erase(it);
            return;
        }
    }
}

std::uint32_t Call_Priority_VM_Event(std::uint32_t priority_boost, VMHANDLE vm, std::uint32_t flags,
                                     std::uint32_t reference, VxdProc callback, std::uint32_t timeout) {
    return Call_Restricted_Event(priority_boost, vm, flags, reference, callback, timeout);
}

Client_Reg_Struc* Get_Cur_Client_Regs() { return &vm_of(st().current_vm).client; }
void Save_Client_State(Client_State_Buffer* buffer) { buffer->regs = *Get_Cur_Client_Regs(); }
void Restore_Client_State(const Client_State_Buffer* buffer) { *Get_Cur_Client_Regs() = buffer->regs; }
void Begin_Nest_Exec() { ++st().nest; }
void End_Nest_Exec() {
    if (st().nest > 0) --st().nest;
}
// Logs the VM, the number, the registers and whether nested execution is active. Then the
// responder, when one is set, or else the BIOS answers the interrupt and may change the current
// client registers.
void Exec_Int(std::uint8_t number) {
    VmState& s = st();
    Client_Reg_Struc& regs = *Get_Cur_Client_Regs();
    s.ints.push_back(vmm::ExecutedInt{s.current_vm, number, regs, s.nest > 0});
    if (s.responder) s.responder(s.current_vm, number, regs);
    else vmm::bios_interrupt(s.current_vm, number, regs);
}
