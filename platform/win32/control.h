// The control side of the Win32 stand-in: tests and the demonstration seed and read it.
// The system's code never includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace win32 {

// Puts every area of this stand-in back to its start state (empty registry, clock at zero,
// default processor, no debugger output, no port handlers), and the fault gate with it.
void reset_all();

// ---- Virtual clock --------------------------------------------------------------------------
// Time is kept in microseconds. Reading the clock (timeGetTime, QueryPerformanceCounter, the
// TSC) advances it by read_step_us (default 1), so a loop that waits for time always ends.
void clock_reset();
std::uint64_t clock_now_us();
// A read of the clock as the system's own reads are: answers the time and steps the clock.
std::uint64_t clock_read_us();
void clock_advance_us(std::uint64_t us);  // runs due multimedia timers in order
void clock_advance_ms(std::uint64_t ms);
void clock_set_read_step_us(std::uint64_t us);
constexpr std::int64_t kPerformanceFrequency = 3579545;  // ACPI-like counter frequency
std::uint64_t clock_tsc_hz();                            // time-stamp counter rate (default 300 MHz)
void clock_set_tsc_hz(std::uint64_t hz);
// Live multimedia timers.
std::size_t clock_timer_count();

// Poll budget: stand-ins call poll_tick() on every status read a busy-wait makes; past the
// budget the test fails loudly instead of hanging.
void poll_tick(const char* what);
void poll_set_budget(std::uint64_t polls);  // default 10,000,000
std::uint64_t poll_count();

// ---- Processor ------------------------------------------------------------------------------
struct CpuidLeaf {
    std::uint32_t eax, ebx, ecx, edx;
};
struct FakeProcessor {
    bool has_cpuid = true;
    std::map<std::uint32_t, CpuidLeaf> leaves;  // absent leaves read as zeros
    std::map<std::uint32_t, std::uint64_t> msrs;
};
// Ready-made processors.
FakeProcessor processor_pentium2();   // GenuineIntel family 6, MMX, TSC, CMOV, MTRR
FakeProcessor processor_k6_2();       // AuthenticAMD family 5, MMX, 3DNow!, no CMOV
FakeProcessor processor_pentium();    // GenuineIntel family 5, no MMX, no CMOV
FakeProcessor processor_486();        // no CPUID
void processor_set(const FakeProcessor& p);
void processor_reset();  // back to processor_pentium2(), no NOPs counted
std::uint64_t processor_nops();  // NOP instructions executed (the iterations of busy loops)
FakeProcessor& processor_current();

// Port I/O: a stand-in claims a range of ports. Unclaimed ports read all ones; writes are dropped.
struct PortHandler {
    std::function<std::uint32_t(std::uint16_t port, int size)> read;
    std::function<void(std::uint16_t port, int size, std::uint32_t value)> write;
};
void ports_claim(std::uint16_t first, std::uint16_t last, PortHandler handler);
void ports_release_all();

// ---- Debugger output ------------------------------------------------------------------------
const std::vector<std::string>& debug_lines();  // each OutputDebugStringA call, as passed
void debug_clear();
void debug_echo(bool on);  // also copy to standard error

// ---- Registry -------------------------------------------------------------------------------
struct RegValue {
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
};
void registry_reset();
// Key paths are "Root\\Sub\\Key" below one of the roots; names compare without case.
void registry_set(HKEY root, const std::string& path, const std::string& name, DWORD type,
                  std::vector<std::uint8_t> data);
void registry_set_dword(HKEY root, const std::string& path, const std::string& name, DWORD value);
// Stores the string with its terminating zero, as RegSetValueExA callers usually do.
void registry_set_string(HKEY root, const std::string& path, const std::string& name, const std::string& value);
void registry_create_key(HKEY root, const std::string& path);
bool registry_key_exists(HKEY root, const std::string& path);
bool registry_get(HKEY root, const std::string& path, const std::string& name, RegValue* out);
std::vector<std::string> registry_subkeys(HKEY root, const std::string& path);
std::size_t registry_open_handles();  // keys opened and not closed
std::size_t registry_flush_count();
std::vector<HKEY> registry_flushed_keys();  // the keys flushed, in order

// ---- Files ----------------------------------------------------------------------------------
// The disk's files, by name (names compare without case). True and the contents when it is there.
bool file_read(const std::string& name, std::vector<std::uint8_t>* out);
std::vector<std::string> file_names();
void files_reset();  // no files, no open file handles

}  // namespace win32
