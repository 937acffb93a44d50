// The fault gate, as the stand-ins use it: every call of a stand-in that the platform could
// refuse (an allocation, a handle, a hook, a service, a registry access, a Ferrox slot...) asks
// the gate first and fails when a test has armed it for that call. Stand-ins also report here what
// they have handed out and not taken back, so a test can see that a failed start-up leaked
// nothing. The system's code never includes this header; tests use control.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fault {

// What a failable call does; a test can fail the n-th call of one kind.
enum class Kind : std::uint8_t {
    Any,           // (in a rule) every kind
    Allocation,    // memory: heaps and their blocks, global memory, pages, control-block areas, video memory
    Handle,        // handles handed out or resolved: 16:16 addresses, GDT selectors, timers
    Hook,          // hooks and traps installed into the platform: port traps, interrupt chains, broadcasts
    Service,       // other services that can refuse: physical mappings, the VDD's table, module names
    Registry,      // registry keys and values, the configuration manager's device-node values
    File,          // files on the Win32 stand-in's disk (CreateFileA of a path that is no device)
    FerroxSlot,    // frxOpen and the calls through the Ferrox device's function table
    DeviceAccess,  // accesses that reach a device through a backend (PCI configuration cycles)
};
constexpr int kKindCount = 9;

// Asks the gate whether this call fails. `call` is the platform's name of the function
// ("HeapAlloc", "RegQueryValueExA", "FrxFlip"); `detail` (may be null) says what it was asked
// for (a value name, an address) and only serves the record of failed calls.
bool fails(Kind kind, const char* call, const char* detail = nullptr);
// The same; when the call fails and the armed rule names an error code, `*code` receives it
// (else it keeps the stand-in's own failure code).
bool fails(Kind kind, const char* call, const char* detail, int* code);

// Registers a count of what a stand-in has handed out and not yet taken back (live heaps, open
// keys, installed hooks...). Call it from a namespace-scope initialiser in the file that hands the
// things out; answers true.
bool count_outstanding(const char* what, std::size_t (*count)());

}  // namespace fault
