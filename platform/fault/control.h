// The control side of the fault gate: tests arm it ("fail the n-th failable call", "fail the
// next FrxFlip twice with error 42"), see which calls it failed, and compare what the stand-ins
// have outstanding before and after a scenario. The system's code never includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fault/gate.h"

namespace fault {

// No rule armed, no call counted, no failure recorded. (The platform reset calls it.)
void reset();
// Removes every armed rule; counts and the record of failed calls stay.
void disarm();

// Arms a rule; rules count only the calls made after they are armed, and several can be armed.
// The n-th failable call from now (n = 0: the next one) of `kind` fails, and `times` calls
// matching after it too (times < 0: every one from then on).
void fail_nth(std::uint64_t n, Kind kind = Kind::Any, std::int64_t times = 1);
// The n-th call of the function named `call` from now fails, `times` times in a row (times < 0:
// for good), with `code` as its error code where the call reports one (0: the call's own code).
void fail_call(const std::string& call, std::uint64_t n = 0, std::int64_t times = 1, int code = 0);

// A call the gate made fail.
struct FailedCall {
    Kind kind;
    std::string call;
    std::string detail;
    std::uint64_t index;  // among all failable calls since the reset, from 0
};
bool fired();  // some call failed since the reset
const std::vector<FailedCall>& failed_calls();
std::string describe(const FailedCall& failed);  // e.g. "RegQueryValueExA(TM) [registry]"
const char* kind_name(Kind kind);

// Failable calls seen since the reset (of one kind, or of all).
std::uint64_t call_count(Kind kind = Kind::Any);

// What every stand-in linked into the program has outstanding now, by name.
struct Outstanding {
    std::string what;
    std::size_t count;
    bool operator==(const Outstanding&) const = default;
};
std::vector<Outstanding> outstanding();
// The counts that differ between two snapshots, e.g. "Win32 heaps 0 -> 1", or "" when none.
std::string outstanding_difference(const std::vector<Outstanding>& before, const std::vector<Outstanding>& after);

}  // namespace fault
