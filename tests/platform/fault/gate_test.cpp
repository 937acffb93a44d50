// The fault gate: which calls a rule fails, the codes it hands out, what it records, the counts of
// outstanding things, and the loop that fails each call of a scenario in turn.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/fault/control.h"
#include "platform/win32/control.h"
#include "tests/common/fault_loop.h"

namespace {

using fault::Kind;

// A stand-in of this test: its calls pass the gate and what it hands out is counted.
std::size_t g_handed_out = 0;
// Counts what take hands out, for the gate's outstanding report.
std::size_t handed_out() { return g_handed_out; }
// Registers the counter as "test things" during static initialisation, so every later
// fault::outstanding includes it; the bool exists only so the call runs.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("test things", handed_out);

// Asks the gate first, so a failed take hands out nothing.
bool take(Kind kind, const char* call) {
    if (fault::fails(kind, call)) return false;
    ++g_handed_out;
    return true;
}

class FaultGate : public testing::Test {
protected:
    void SetUp() override {
        // Clears the gate's rules, counts and record, and the test counter, before each test.
        fault::reset();
        g_handed_out = 0;
    }
};

// Which of the calls a, b, c, a, b, c (allocation, registry, allocation...) fail.
std::string run_six() {
    const Kind kinds[] = {Kind::Allocation, Kind::Registry, Kind::Hook};
    const char* names[] = {"a", "b", "c"};
    std::string failed;
    // Call i has kind and name kinds[i % 3] and names[i % 3]; each failed call adds 'x' and each
    // passed call adds '.'.
    for (int i = 0; i < 6; ++i) failed += fault::fails(kinds[i % 3], names[i % 3]) ? 'x' : '.';
    return failed;
}

TEST_F(FaultGate, NthCallFromArmingFailsOnce) {
    // The first case failing call 0 of run_six shows that this earlier call is not counted toward
    // fail_nth.
    fault::fails(Kind::Allocation, "before");  // calls before arming do not count
    struct Case {
        std::uint64_t n;
        Kind kind;
        std::int64_t times;
        const char* failed;
    };
    // n counts only calls of the rule's kind from arming. Registry calls sit at 1 and 4, so n = 1
    // fails call 4. For {4, Any, 3}, only two calls are left to fail. A times of -1 fails every
    // match from n on. A times of 0 fails none. Service never occurs here.
    const Case cases[] = {
        {0, Kind::Any, 1, "x....."},        {1, Kind::Any, 1, ".x...."},       {5, Kind::Any, 1, ".....x"},
        {6, Kind::Any, 1, "......"},        {0, Kind::Registry, 1, ".x...."},  {1, Kind::Registry, 1, "....x."},
        {1, Kind::Allocation, 1, "...x.."}, {0, Kind::Any, 2, "xx...."},       {4, Kind::Any, 3, "....xx"},
        {0, Kind::Hook, -1, "..x..x"},      {2, Kind::Service, -1, "......"},  {0, Kind::Registry, 0, "......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        // Disarming before each case restarts the count at that case's own fail_nth.
        fault::disarm();
        fault::fail_nth(c.n, c.kind, c.times);
        EXPECT_EQ(run_six(), c.failed);
    }
}

TEST_F(FaultGate, NamedCallsFailWithTheTestsCode) {
    // Fails the second "b", at position 4, once, with code 42.
    fault::fail_call("b", 1, 1, 42);
    EXPECT_EQ(run_six(), "....x.");
    fault::disarm();
    fault::fail_call("c", 0, -1);
    EXPECT_EQ(run_six(), "..x..x");
    fault::disarm();

    fault::fail_call("open", 0, 1, 42);
    int code = 7;
    // A rule that names a code writes it through the call's code pointer.
    EXPECT_TRUE(fault::fails(Kind::Handle, "open", "x", &code));
    EXPECT_EQ(code, 42);
    fault::fail_call("open");
    code = 7;
    EXPECT_TRUE(fault::fails(Kind::Handle, "open", "y", &code));
    EXPECT_EQ(code, 7) << "no code named: the call keeps its own";
    code = 7;
    // The rule from fail_call("open") with its defaults failed only the one call above, so this
    // call passes.
    EXPECT_FALSE(fault::fails(Kind::Handle, "open", nullptr, &code));
}

TEST_F(FaultGate, EveryMatchingRuleCountsTheCall) {
    // Call 1 ("a") matches both rules, and the "a" rule fires with code 5. Call 3 ("b") is the
    // any-rule's third call, so the first "a" counted for it as well; otherwise the fourth call
    // would fail instead.
    fault::fail_nth(2);            // the third call of any kind
    fault::fail_call("a", 0, 1, 5);  // the first "a"
    int code = 0;
    EXPECT_TRUE(fault::fails(Kind::Allocation, "a", nullptr, &code));
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(fault::fails(Kind::Allocation, "a"));
    EXPECT_TRUE(fault::fails(Kind::Registry, "b"));
    EXPECT_FALSE(fault::fails(Kind::Registry, "b"));
}

TEST_F(FaultGate, RecordsFailedCallsAndCountsUntilReset) {
    // This is made before arming but still counts toward call_count and the indices.
    fault::fails(Kind::Allocation, "HeapAlloc");
    fault::fail_nth(1);
    fault::fails(Kind::Registry, "RegOpenKeyExA", "Display\\Settings");
    fault::fails(Kind::Registry, "RegQueryValueExA", "TM");
    EXPECT_TRUE(fault::fired());
    ASSERT_EQ(fault::failed_calls().size(), 1u);
    // The index counts every call since reset, so the second call after arming is index 2.
    EXPECT_EQ(fault::failed_calls()[0].index, 2u);
    EXPECT_EQ(fault::failed_calls()[0].kind, Kind::Registry);
    // describe gives the name, the detail in parentheses and the kind in brackets.
    EXPECT_EQ(fault::describe(fault::failed_calls()[0]), "RegQueryValueExA(TM) [registry]");
    EXPECT_EQ(fault::call_count(), 3u);
    EXPECT_EQ(fault::call_count(Kind::Registry), 2u);
    EXPECT_EQ(fault::call_count(Kind::Hook), 0u);

    fault::fail_nth(0);
    fault::disarm();  // rules go; counts and the record stay
    EXPECT_FALSE(fault::fails(Kind::Hook, "Install_IO_Handler"));
    // The count goes on from 3, so disarming kept it.
    EXPECT_EQ(fault::call_count(), 4u);
    EXPECT_EQ(fault::failed_calls().size(), 1u);

    fault::fail_nth(0);
    // reset clears the rules as well as the counts and the record, so the next call is the first
    // counted and passes.
    fault::reset();
    EXPECT_FALSE(fault::fails(Kind::Hook, "Install_IO_Handler"));
    EXPECT_FALSE(fault::fired());
    EXPECT_EQ(fault::call_count(), 1u);
    // An empty detail leaves out the parentheses.
    EXPECT_EQ(fault::describe(fault::FailedCall{Kind::FerroxSlot, "FrxFlip", "", 0}), "FrxFlip [Ferrox slot]");
}

TEST_F(FaultGate, ThePlatformResetDisarmsTheGate) {
    fault::fail_nth(0, Kind::Any, -1);
    fault::fails(Kind::Allocation, "a");
    // The platform's reset_all also resets the gate: the record, the count and the armed rule all
    // go.
    win32::reset_all();
    EXPECT_FALSE(fault::fired());
    EXPECT_EQ(fault::call_count(), 0u);
    EXPECT_FALSE(fault::fails(Kind::Allocation, "a"));
}

TEST_F(FaultGate, OutstandingCountsAndTheirDifference) {
    const auto before = fault::outstanding();
    bool found = false;
    // The counter registered at start-up is listed and reads 0 after SetUp.
    for (const auto& o : before) found = found || (o.what == "test things" && o.count == 0);
    EXPECT_TRUE(found);
    take(Kind::Allocation, "take");
    take(Kind::Allocation, "take");
    EXPECT_EQ(fault::outstanding_difference(before, fault::outstanding()), "test things 0 -> 2");
    // A name missing from one side counts as 0 there; changes are joined by ", ".
    EXPECT_EQ(fault::outstanding_difference({{"gone", 3}}, {}), "gone 3 -> 0");
    EXPECT_EQ(fault::outstanding_difference({{"a", 1}, {"b", 2}}, {{"a", 2}, {"b", 1}}), "a 1 -> 2, b 2 -> 1");
    // Handing back the two takes makes the report equal to before again.
    g_handed_out = 0;
    EXPECT_EQ(fault::outstanding(), before);
}

// A start-up that takes three things and gives them back when a later one cannot be had.
bool start_three() {
    // On a failure, the things already taken are given back before returning false, so a failed
    // start leaves nothing counted.
    const char* names[] = {"first", "second", "third"};
    int taken = 0;
    for (const char* n : names) {
        if (!take(Kind::Allocation, n)) {
            g_handed_out -= taken;
            return false;
        }
        ++taken;
    }
    return true;
}

TEST_F(FaultGate, LoopFailsEachCallInTurnUntilNoneFires) {
    int runs = 0;
    // The first lambda runs before each run and the second is the scenario; the loop returns a
    // description of the call failed in each run.
    const auto failed = RunFaultLoop([] { g_handed_out = 0; },
                                     [&] {
                                         ++runs;
                                         const bool started = start_three();
                                         EXPECT_EQ(started, !fault::fired());
                                         g_handed_out = 0;  // the caller shuts a started system down
                                     });
    EXPECT_EQ(failed, (std::vector<std::string>{"first [allocation]", "second [allocation]", "third [allocation]"}));
    // One run for each of the three calls failed, then one run in which nothing fires.
    EXPECT_EQ(runs, 4);
    // Passing Kind::Hook makes only hook calls fail, and the scenario makes only registry calls,
    // so nothing fails.
    EXPECT_EQ(RunFaultLoop([] {}, [] { take(Kind::Registry, "other"); g_handed_out = 0; }, Kind::Hook).size(), 0u)
        << "only calls of the kind asked for fail";
}

TEST_F(FaultGate, LoopReportsWhatAFailedRunLeftBehind) {
    // This start-up forgets to give back what it took before the failure.
    auto leaky = [] {
        // When "second" fails, "first" is still counted; that difference, 0 -> 1, is what the loop
        // reports as a non-fatal failure.
        for (const char* n : {"first", "second"})
            if (!take(Kind::Allocation, n)) return;
        g_handed_out = 0;
    };
    EXPECT_NONFATAL_FAILURE(RunFaultLoop([] { g_handed_out = 0; }, leaky), "test things 0 -> 1");
}

}  // namespace
