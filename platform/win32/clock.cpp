// The one virtual clock: Sleep, timeGetTime, the performance counter, the TSC and multimedia timers.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/fault/gate.h"
#include "platform/win32/control.h"
#include "platform/win32/scheduler_internal.h"

namespace {

// A multimedia timer from timeSetEvent. due_us is in virtual microseconds. After each firing, a
// periodic timer is re-armed by adding period_us to due_us.
struct Timer {
    std::uint64_t due_us;
    std::uint64_t period_us;  // 0 for a one-shot timer
    LPTIMECALLBACK callback;
    DWORD_PTR user;
};

struct ClockState {
    std::uint64_t now_us = 0;
    std::uint64_t read_step_us = 1;
    std::uint64_t tsc_hz = 300000000;
    std::map<UINT, Timer> timers;
    UINT next_timer_id = 1;
    // Set while run_due_timers is dispatching. A callback that sleeps or reads the clock then only
    // moves now_us instead of starting a nested dispatch loop.
    bool running_timers = false;
    // Counts poll_tick calls since the last poll_set_budget or clock_reset, against poll_budget.
    std::uint64_t polls = 0;
    std::uint64_t poll_budget = 10000000;
};

ClockState& state() {
    static ClockState s;
    return s;
}

// Runs every timer due at or before `until`, in due-time order, moving the clock to each; a
// started thread whose wait times out on the way runs at its time-out. On a started thread the
// clock only moves: timers and threads run on the controlling thread.
void run_due_timers(std::uint64_t until) {
    ClockState& s = state();
    if (win32::detail::on_started_thread() || s.running_timers) {  // a callback that sleeps only moves time
        if (until > s.now_us) s.now_us = until;
        return;
    }
    s.running_timers = true;
    win32::detail::run_ready_threads();
    // Each pass picks the earliest timer due by `until`. Ties go to the lowest id, because the map
    // iterates in id order and the strict comparison keeps the first one found.
    for (;;) {
        UINT best = 0;
        std::uint64_t best_due = 0;
        for (auto& [id, t] : s.timers) {
            if (t.due_us <= until && (best == 0 || t.due_us < best_due)) {
                best = id;
                best_due = t.due_us;
            }
        }
        const std::uint64_t wait_due = win32::detail::next_wait_deadline();
        // A wait deadline at or before the earliest timer goes first. For example, with a wait
        // ending at 5000 us and a timer due at 5000 us, the waiting thread is released before the
        // callback runs.
        if (wait_due <= until && (best == 0 || wait_due <= best_due)) {
            if (wait_due > s.now_us) s.now_us = wait_due;
            win32::detail::end_waits_due(s.now_us);
            win32::detail::run_ready_threads();
            continue;
        }
        if (best == 0) break;
        // The timer is copied before a one-shot is erased, so the callback can still be called. A
        // periodic timer is re-armed before its callback runs, so a callback that kills or re-arms
        // it sees the current entry.
        Timer t = s.timers[best];
        // The clock never moves backwards: a timer already overdue fires at the current time.
        if (best_due > s.now_us) s.now_us = best_due;
        if (t.period_us == 0) {
            s.timers.erase(best);
        } else {
            s.timers[best].due_us += t.period_us;
        }
        t.callback(best, 0, t.user, 0, 0);
        win32::detail::run_ready_threads();
    }
    if (until > s.now_us) s.now_us = until;
    s.running_timers = false;
}

// Microseconds to ticks of a counter running at `hz`, without overflow.
std::uint64_t to_ticks(std::uint64_t us, std::uint64_t hz) {
    // Splitting whole seconds from the remainder keeps us * hz from overflowing. For example,
    // 2,500,000 us at 3,579,545 Hz gives 2 * 3,579,545 + 500,000 * 3,579,545 / 1,000,000 =
    // 7,159,090 + 1,789,772 = 8,948,862 ticks.
    return (us / 1000000) * hz + (us % 1000000) * hz / 1000000;
}

// Answers the time as it was before the step. A step of 0 leaves both the clock and the timers
// untouched.
std::uint64_t read_and_step() {
    ClockState& s = state();
    std::uint64_t now = s.now_us;
    if (s.read_step_us) run_due_timers(s.now_us + s.read_step_us);
    return now;
}

}  // namespace

namespace win32 {

void clock_reset() {
    ClockState& s = state();
    // Clears timers, restarts ids at 1, and restores the default step, TSC rate and poll budget.
    s = ClockState{};
}
std::uint64_t clock_now_us() { return state().now_us; }
std::uint64_t clock_read_us() { return read_and_step(); }
void clock_advance_us(std::uint64_t us) { run_due_timers(state().now_us + us); }
void clock_advance_ms(std::uint64_t ms) { clock_advance_us(ms * 1000); }
void clock_set_read_step_us(std::uint64_t us) { state().read_step_us = us; }
std::uint64_t clock_tsc_hz() { return state().tsc_hz; }
// A rate of 0 becomes 1, so the TSC still counts up.
void clock_set_tsc_hz(std::uint64_t hz) { state().tsc_hz = hz ? hz : 1; }
std::size_t clock_timer_count() { return state().timers.size(); }
[[maybe_unused]] const bool kCounted = fault::count_outstanding("multimedia timers", clock_timer_count);

void poll_tick(const char* what) {
    ClockState& s = state();
    // On the call that exceeds the budget, the name of what was being polled is printed and the
    // process aborts.
    if (++s.polls > s.poll_budget) {
        std::fprintf(stderr, "poll budget of %llu exhausted while polling %s: the wait would never end\n",
                     static_cast<unsigned long long>(s.poll_budget), what ? what : "?");
        std::abort();
    }
}
void poll_set_budget(std::uint64_t polls) {
    state().poll_budget = polls;
    state().polls = 0;
}
std::uint64_t poll_count() { return state().polls; }

}  // namespace win32

namespace win32::detail {
std::uint64_t next_timer_due() {
    // kNever when no timer is live.
    std::uint64_t due = kNever;
    for (auto& [id, t] : state().timers)
        if (t.due_us < due) due = t.due_us;
    return due;
}
}  // namespace win32::detail

void WINAPI Sleep(DWORD milliseconds) {
    win32::poll_tick("Sleep");
    if (win32::detail::on_started_thread()) {
        // A started thread hands its sleep to the scheduler rather than running timers itself.
        win32::detail::started_thread_sleep(state().now_us + std::uint64_t(milliseconds) * 1000);
        return;
    }
    // Sleep(0) still advances 1 us, so due timers and ready threads get their turn and the clock
    // always moves.
    run_due_timers(state().now_us + std::uint64_t(milliseconds) * 1000 + (milliseconds == 0 ? 1 : 0));
}

// The cast keeps the low 32 bits, so the millisecond count wraps as the real one does.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(read_and_step() / 1000); }
DWORD WINAPI timeGetTime() { return static_cast<DWORD>(read_and_step() / 1000); }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(to_ticks(read_and_step(), win32::kPerformanceFrequency));
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = win32::kPerformanceFrequency;
    return TRUE;
}

std::uint64_t __rdtsc() {
    return to_ticks(read_and_step(), state().tsc_hz);
}

MMRESULT WINAPI timeBeginPeriod(UINT) {
    // May fail as the fault gate decides; timeEndPeriod always succeeds.
    return fault::fails(fault::Kind::Service, "timeBeginPeriod") ? TIMERR_NOCANDO : TIMERR_NOERROR;
}
MMRESULT WINAPI timeEndPeriod(UINT) { return TIMERR_NOERROR; }

MMRESULT WINAPI timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (fault::fails(fault::Kind::Handle, "timeSetEvent")) return 0;
    // 0 means failure; ids start at 1, so 0 is never a live timer. The fault check comes before
    // the argument check.
    if (!callback || delay == 0) return 0;
    ClockState& s = state();
    UINT id = s.next_timer_id++;
    // A periodic timer's period equals its delay, and its first firing is one delay from now.
    std::uint64_t period = (flags & TIME_PERIODIC) ? std::uint64_t(delay) * 1000 : 0;
    s.timers[id] = Timer{s.now_us + std::uint64_t(delay) * 1000, period, callback, user};
    return id;
}

MMRESULT WINAPI timeKillEvent(UINT id) {
    return state().timers.erase(id) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}
