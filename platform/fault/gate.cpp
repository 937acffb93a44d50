// The fault gate: a list of armed rules that count the failable calls going by, a record of the
// calls they failed, and the stand-ins' counts of what they have outstanding.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/fault/control.h"

namespace {

// Ties kKindCount to the enum, so `calls` has one slot per kind, with the Any slot counting every
// call.
static_assert(static_cast<int>(fault::Kind::DeviceAccess) + 1 == fault::kKindCount, "a count for every kind");

struct Rule {
    fault::Kind kind;
    std::string call;  // empty: every call of the kind
    std::uint64_t skip;
    std::int64_t times;
    int code;
};

// The count function is called only when outstanding() takes a snapshot.
struct Counter {
    const char* what;
    std::size_t (*count)();
};

// All gate state sits behind one mutex; `calls` is indexed by Kind.
struct GateState {
    std::mutex lock;
    std::vector<Rule> rules;
    std::uint64_t calls[fault::kKindCount] = {};
    std::vector<fault::FailedCall> failed;
    std::vector<Counter> counters;  // registered once, kept across resets
};

// As a function-local static it is built on first use, so count_outstanding works from other
// files' namespace-scope initialisers.
GateState& state() {
    static GateState s;
    return s;
}

// A rule of kind Any matches every kind, and an empty call name matches every call.
bool matches(const Rule& rule, fault::Kind kind, const char* call) {
    return (rule.kind == fault::Kind::Any || rule.kind == kind) && (rule.call.empty() || rule.call == call);
}

// Rules keep their arming order, and that order decides which rule's code a failing call reports.
void arm(Rule rule) {
    std::lock_guard<std::mutex> g(state().lock);
    state().rules.push_back(std::move(rule));
}

}  // namespace

namespace fault {

bool fails(Kind kind, const char* call, const char* detail) { return fails(kind, call, detail, nullptr); }

bool fails(Kind kind, const char* call, const char* detail, int* code) {
    GateState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // The index is read before the increment, so the first failable call after a reset is index 0.
    const std::uint64_t index = s.calls[static_cast<int>(Kind::Any)]++;
    ++s.calls[static_cast<int>(kind)];
    bool failing = false;
    int failing_code = 0;
    // Every matching rule counts the call, whether or not an earlier one already fails it.
    for (Rule& rule : s.rules) {
        if (!matches(rule, kind, call)) continue;
        // Skips are used up first: with fail_nth(2), the next two matching calls lower skip 2 -> 1
        // -> 0 and pass, and the third fails.
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        // A spent rule stays in the list but matches without ever firing again.
        if (rule.times == 0) continue;
        if (rule.times > 0) --rule.times;
        // Only the first firing rule sets the code; later firing rules still use up their counts.
        if (!failing) failing_code = rule.code;
        failing = true;
    }
    if (!failing) return false;
    s.failed.push_back(FailedCall{kind, call, detail ? detail : "", index});
    if (code && failing_code != 0) *code = failing_code;
    return true;
}

// Duplicates are not merged; returning true lets the call initialise a namespace-scope constant.
bool count_outstanding(const char* what, std::size_t (*count)()) {
    std::lock_guard<std::mutex> g(state().lock);
    state().counters.push_back(Counter{what, count});
    return true;
}

// Registered counters survive the reset; only rules, counts and the failure record are cleared.
void reset() {
    GateState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.rules.clear();
    for (std::uint64_t& c : s.calls) c = 0;
    s.failed.clear();
}

void disarm() {
    std::lock_guard<std::mutex> g(state().lock);
    state().rules.clear();
}

void fail_nth(std::uint64_t n, Kind kind, std::int64_t times) { arm(Rule{kind, "", n, times, 0}); }

void fail_call(const std::string& call, std::uint64_t n, std::int64_t times, int code) {
    arm(Rule{Kind::Any, call, n, times, code});
}

bool fired() { return !failed_calls().empty(); }

const std::vector<FailedCall>& failed_calls() { return state().failed; }

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Any: return "any";
        case Kind::Allocation: return "allocation";
        case Kind::Handle: return "handle";
        case Kind::Hook: return "hook";
        case Kind::Service: return "service";
        case Kind::Registry: return "registry";
        case Kind::File: return "file";
        case Kind::FerroxSlot: return "Ferrox slot";
        case Kind::DeviceAccess: return "device access";
    }
    return "unknown";
}

std::string describe(const FailedCall& failed) {
    std::string text = failed.call;
    if (!failed.detail.empty()) text += "(" + failed.detail + ")";
    return text + " [" + kind_name(failed.kind) + "]";
}

std::uint64_t call_count(Kind kind) {
    std::lock_guard<std::mutex> g(state().lock);
    return state().calls[static_cast<int>(kind)];
}

std::vector<Outstanding> outstanding() {
    std::vector<Counter> counters;
    {
        // The counts take the stand-ins' own locks: read them without holding the gate's.
        std::lock_guard<std::mutex> g(state().lock);
        // The counter list is copied under the lock, and the counts are then read outside it.
        counters = state().counters;
    }
    std::vector<Outstanding> now;
    for (const Counter& c : counters) now.push_back(Outstanding{c.what, c.count()});
    // Sorting by name gives two snapshots the same order for comparison.
    std::sort(now.begin(), now.end(), [](const Outstanding& a, const Outstanding& b) { return a.what < b.what; });
    return now;
}

// A name found only in `after` is compared against 0, and a nonzero name found only in `before` is
// reported as falling to 0; e.g. before {A 2}, after {} gives "A 2 -> 0". Entries are joined with
// ", ".
std::string outstanding_difference(const std::vector<Outstanding>& before, const std::vector<Outstanding>& after) {
    std::string text;
    auto add = [&text](const std::string& what, std::size_t from, std::size_t to) {
        char counts[48];
        std::snprintf(counts, sizeof counts, " %zu -> %zu", from, to);
        text += (text.empty() ? "" : ", ") + what + counts;
    };
    for (const Outstanding& a : after) {
        std::size_t from = 0;
        for (const Outstanding& b : before)
            if (b.what == a.what) from = b.count;
        if (from != a.count) add(a.what, from, a.count);
    }
    for (const Outstanding& b : before) {
        bool present = false;
        for (const Outstanding& a : after) present = present || a.what == b.what;
        if (!present && b.count != 0) add(b.what, b.count, 0);
    }
    return text;
}

}  // namespace fault
