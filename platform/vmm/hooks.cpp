// Port trap handlers, V86 interrupt chain hooks and system-broadcast hooks.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"
#include "platform/win32/control.h"

namespace {

// io allows one handler per port. A port in trapping_disabled keeps its handler but is not
// trapped. v86 chains keep hook order and allow duplicates. broadcast pairs each hook with its
// reference value. messages records each _SHELL_BroadcastSystemMessage.
struct HookState {
    std::map<std::uint16_t, VxdProc> io;
    std::set<std::uint16_t> trapping_disabled;
    std::map<std::uint8_t, std::vector<VxdProc>> v86;
    std::map<std::uint32_t, std::pair<SystemBroadcastProc, std::uint32_t>> broadcast;
    // Handles start at 0x100, so 0 stays free as the failure return of _SHELL_HookSystemBroadcast.
    std::uint32_t next_broadcast = 0x100;
    std::vector<vmm::BroadcastMessage> messages;
    std::function<void()> on_sleep;
    std::size_t sleeps = 0;
};

HookState& st() {
    static HookState s;
    return s;
}

std::size_t v86_hooks() {
    std::size_t n = 0;
    for (const auto& [number, chain] : st().v86) n += chain.size();
    return n;
}
[[maybe_unused]] const bool kCounted = fault::count_outstanding("VMM I/O handlers", vmm::io_handler_count) &&
                                       fault::count_outstanding("VMM V86 interrupt hooks", v86_hooks) &&
                                       fault::count_outstanding("VMM broadcast hooks", vmm::broadcast_hook_count);

}  // namespace

namespace vmm {

void reset_hooks() { st() = HookState{}; }

std::size_t io_handler_count() { return st().io.size(); }
bool io_handler_installed(std::uint16_t port) { return st().io.count(port) != 0; }
bool io_trapping_enabled(std::uint16_t port) { return st().trapping_disabled.count(port) == 0; }
std::size_t v86_hook_count(std::uint8_t number) {
    auto it = st().v86.find(number);
    return it == st().v86.end() ? 0 : it->second.size();
}
std::size_t broadcast_hook_count() { return st().broadcast.size(); }

// Calls the hooks in handle order, which is install order. The answer starts at 1 and is ANDed
// with each result, so it stays 1 only while every result has bit 0 set. With no hooks it is 1.
std::uint32_t send_broadcast(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
    std::uint32_t answer = 1;
    // Iterating a copy means a hook that unhooks itself does not break the loop. A hook added
    // during a send is not called in that send.
    const auto hooks = st().broadcast;  // a hook may unhook itself
    for (const auto& [handle, hook] : hooks) answer &= hook.first(message, wparam, lparam, hook.second);
    return answer;
}

// Returns false, without calling anything, when the port has no handler or its trapping is off.
// The handler gets the data in EAX, the VM in EBX, the access type in ECX and the port in EDX.
bool trap_port(VMHANDLE vm, std::uint16_t port, std::uint32_t access, std::uint32_t* eax) {
    auto it = st().io.find(port);
    if (it == st().io.end() || !io_trapping_enabled(port)) return false;
    VxdRegs r;
    r.EAX = eax ? *eax : 0;
    r.EBX = vm;
    r.ECX = access;
    r.EDX = port;
    it->second(r);
    // The handler's EAX is written back, which is how a trapped read returns its value.
    if (eax) *eax = r.EAX;
    return true;
}

void on_time_slice_sleep(std::function<void()> callback) { st().on_sleep = std::move(callback); }
std::size_t time_slice_sleeps() { return st().sleeps; }
const std::vector<BroadcastMessage>& broadcast_messages() { return st().messages; }

}  // namespace vmm

bool _SHELL_BroadcastSystemMessage(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
    if (fault::fails(fault::Kind::Service, "_SHELL_BroadcastSystemMessage")) return false;
    st().messages.push_back(vmm::BroadcastMessage{message, wparam, lparam});
    return true;
}

// Counts the call and advances the clock by ms before running the callback, so the callback sees
// the later time.
void Time_Slice_Sleep(std::uint32_t ms) {
    ++st().sleeps;
    win32::poll_tick("Time_Slice_Sleep");
    win32::clock_advance_ms(ms);
    if (st().on_sleep) st().on_sleep();
}

bool Install_IO_Handler(std::uint16_t port, VxdProc handler) {
    if (fault::fails(fault::Kind::Hook, "Install_IO_Handler", vmm::hex(port).c_str())) return false;
    // A null handler fails. An installed port also fails, so a second install never replaces the
    // first.
    if (!handler || st().io.count(port)) return false;
    st().io[port] = handler;
    return true;
}
bool Remove_IO_Handler(std::uint16_t port) {
    // Also clears the disabled mark, so a later install starts with trapping on.
    st().trapping_disabled.erase(port);
    return st().io.erase(port) != 0;
}
void Enable_Global_Trapping(std::uint16_t port) { st().trapping_disabled.erase(port); }
void Disable_Global_Trapping(std::uint16_t port) { st().trapping_disabled.insert(port); }

bool Hook_V86_Int_Chain(std::uint8_t number, VxdProc hook) {
    if (fault::fails(fault::Kind::Hook, "Hook_V86_Int_Chain", vmm::hex(number).c_str())) return false;
    if (!hook) return false;
    st().v86[number].push_back(hook);
    return true;
}
bool Unhook_V86_Int_Chain(std::uint8_t number, VxdProc hook) {
    // operator[] creates an empty chain for an unknown number, so the lookup itself never fails.
    // Only the first matching entry is removed; a hook installed twice needs two calls.
    auto& chain = st().v86[number];
    auto it = std::find(chain.begin(), chain.end(), hook);
    if (it == chain.end()) return false;
    chain.erase(it);
    return true;
}

std::uint32_t _SHELL_HookSystemBroadcast(SystemBroadcastProc hook, std::uint32_t reference, std::uint32_t) {
    if (fault::fails(fault::Kind::Hook, "_SHELL_HookSystemBroadcast")) return 0;
    if (!hook) return 0;
    const std::uint32_t handle = st().next_broadcast++;
    st().broadcast[handle] = {hook, reference};
    return handle;
}
// An unknown handle is ignored.
void _SHELL_UnhookSystemBroadcast(std::uint32_t handle) { st().broadcast.erase(handle); }
