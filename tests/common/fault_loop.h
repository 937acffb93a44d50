// The fault loop: runs a scenario (a start-up, typically) once for each failable call it makes,
// with that call failing, and checks after each run that the stand-ins got back everything they
// handed out. The scenario itself checks that the failure reached its caller.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fault/control.h"

// The call the gate failed in the current run, or null when none failed.
inline const fault::FailedCall* InjectedFault() {
    return fault::failed_calls().empty() ? nullptr : &fault::failed_calls().front();
}

// For n = 0, 1, 2, ...: runs `setup`, counts what the stand-ins have outstanding, arms the gate
// with `arm(n)`, runs `scenario`, and expects the counts back where they were. Stops after the
// first run in which no fault fired (the scenario made fewer calls), or at the first failed
// expectation. `scenario` must leave things as a caller would: a start-up that succeeded is shut
// down again. Answers the call failed in each run, in order: the scenario's failable calls.
template <typename Setup, typename Scenario, typename Arm>
std::vector<std::string> RunFaultLoopArmedBy(Setup setup, Scenario scenario, Arm arm, std::uint64_t limit = 2000) {
    std::vector<std::string> failed;
    for (std::uint64_t n = 0;; ++n) {
        if (n == limit) {
            ADD_FAILURE() << "the scenario still makes failable calls after " << limit << " runs";
            break;
        }
        SCOPED_TRACE("fault loop run " + std::to_string(n));
        setup();
        fault::reset();
        const std::vector<fault::Outstanding> before = fault::outstanding();
        arm(n);
        scenario();
        const bool fired = fault::fired();
        const std::string what = fired ? fault::describe(*InjectedFault()) : "no fault";
        EXPECT_EQ(fault::outstanding_difference(before, fault::outstanding()), "") << "left behind after " << what;
        fault::reset();
        if (!fired || testing::Test::HasFailure()) break;
        failed.push_back(what);
    }
    return failed;
}

// The loop over every failable call (or every call of one kind).
template <typename Setup, typename Scenario>
std::vector<std::string> RunFaultLoop(Setup setup, Scenario scenario, fault::Kind kind = fault::Kind::Any) {
    return RunFaultLoopArmedBy(setup, scenario, [kind](std::uint64_t n) { fault::fail_nth(n, kind); });
}

// The loop over every call of one function (e.g. "configuration write").
template <typename Setup, typename Scenario>
std::vector<std::string> RunFaultLoop(Setup setup, Scenario scenario, const std::string& call) {
    return RunFaultLoopArmedBy(setup, scenario, [&call](std::uint64_t n) { fault::fail_call(call, n); });
}
