// Threads, events and waits over the virtual clock.
//
// Every thread CreateThread starts is a real std::thread, but only one thread runs at a time:
// the controlling thread (the test or the demonstration: any thread this stand-in did not start)
// lets the started threads run whenever it waits or its clock moves, one after the other in the
// order they were started, each until it waits again or ends; then the controlling thread goes
// on. A started thread's wait ends when its object is signalled or when the controlling thread's
// clock passes its time-out. So a run with threads is as deterministic as one without.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fault/gate.h"
#include "platform/win32/control.h"
#include "platform/win32/control_thread.h"
#include "platform/win32/scheduler_internal.h"
#include "platform/win32/sync.h"

namespace {

using win32::detail::kNever;

constexpr DWORD kControllingThreadId = 0x1000;

struct Object {
    bool is_thread = false;
    bool manual = false;     // a manual-reset event, or a thread (stays signalled once ended)
    bool signalled = false;
    DWORD thread_id = 0;
};
using ObjectRef = std::shared_ptr<Object>;

enum class Run : std::uint8_t { Suspended, Ready, Running, Waiting, Ended };

struct Started {
    win32::ThreadRecord record{};
    std::thread thread;
    Run state = Run::Ready;
    ObjectRef self;          // the thread object
    ObjectRef waiting_on;    // null: a sleep
    std::uint64_t deadline = kNever;
    DWORD result = 0;
    bool cancelled = false;  // the reset came before it ever ran: it ends without running
    bool ran = false;        // it has had a turn
    bool hung = false;       // it gets no more turns (thread_hang)
};

struct Scheduler {
    std::mutex lock;
    std::condition_variable turn;
    DWORD running = 0;  // 0: the controlling thread
    std::vector<std::unique_ptr<Started>> threads;
    std::vector<std::unique_ptr<Started>> abandoned;  // still waiting at a reset; never freed
    std::map<std::uintptr_t, ObjectRef> handles;
    std::uintptr_t next_handle = 0x00C00004;
    DWORD next_id = 0x2000;
};

// Never destroyed: an abandoned thread may still be waiting on its condition at exit.
Scheduler& sched() {
    static Scheduler* s = new Scheduler;
    return *s;
}

thread_local DWORD current_id = 0;

Started* find_thread(DWORD id) {
    for (auto& t : sched().threads)
        if (t->record.id == id) return t.get();
    return nullptr;
}

ObjectRef object_of(HANDLE h) {
    auto it = sched().handles.find(reinterpret_cast<std::uintptr_t>(h));
    return it == sched().handles.end() ? nullptr : it->second;
}

HANDLE add_handle(ObjectRef o) {
    Scheduler& s = sched();
    const std::uintptr_t h = s.next_handle;
    s.next_handle += 4;
    s.handles[h] = std::move(o);
    return reinterpret_cast<HANDLE>(h);
}

// Takes a signalled object for a waiter: an auto-reset event is reset by it.
bool take(Object& o) {
    if (!o.signalled) return false;
    if (!o.manual) o.signalled = false;
    return true;
}

// Started threads waiting on `o` become ready while it stays signalled, in start order.
void wake_waiters(Object* o) {
    for (auto& t : sched().threads) {
        if (t->state != Run::Waiting || t->waiting_on.get() != o || !take(*o)) continue;
        t->state = Run::Ready;
        t->result = WAIT_OBJECT_0;
        t->waiting_on = nullptr;
        t->deadline = kNever;
    }
}

// The controlling thread lets `t` run and waits until it waits again or ends.
void hand_over(std::unique_lock<std::mutex>& l, Started* t) {
    Scheduler& s = sched();
    t->state = Run::Running;
    t->ran = true;
    s.running = t->record.id;
    s.turn.notify_all();
    s.turn.wait(l, [&] { return s.running == 0; });
}

// A started thread gives the run back and waits until it is its turn again.
void give_back(std::unique_lock<std::mutex>& l) {
    Scheduler& s = sched();
    s.running = 0;
    s.turn.notify_all();
    s.turn.wait(l, [&] { return s.running == current_id; });
}

void thread_body(Started* t) {
    current_id = t->record.id;
    Scheduler& s = sched();
    {
        std::unique_lock<std::mutex> l(s.lock);
        s.turn.wait(l, [&] { return s.running == t->record.id || t->cancelled; });
        if (t->cancelled) return;
    }
    t->record.start(t->record.parameter);
    if (win32::detail::thread_end_hook) win32::detail::thread_end_hook(t->record.id);
    std::unique_lock<std::mutex> l(s.lock);
    t->state = Run::Ended;
    t->self->signalled = true;
    wake_waiters(t->self.get());
    s.running = 0;
    s.turn.notify_all();
}

// A started thread's wait.
DWORD started_wait(const ObjectRef& o, std::uint64_t deadline) {
    Scheduler& s = sched();
    std::unique_lock<std::mutex> l(s.lock);
    Started* me = find_thread(current_id);
    if (!me) return WAIT_FAILED;
    if (o && take(*o)) return WAIT_OBJECT_0;
    if (deadline <= win32::clock_now_us() && o) return WAIT_TIMEOUT;
    me->state = Run::Waiting;
    me->waiting_on = o;
    me->deadline = deadline;
    give_back(l);
    return me->result;
}

// The controlling thread's wait: the started threads run and the clock moves to the next thing
// that can happen (a timer, a started thread's time-out, this wait's own) until the object is
// signalled or the wait times out.
DWORD controlling_wait(const ObjectRef& o, DWORD milliseconds) {
    const std::uint64_t start = win32::clock_now_us();
    const std::uint64_t deadline = milliseconds == INFINITE ? kNever : start + std::uint64_t(milliseconds) * 1000;
    for (;;) {
        win32::detail::run_ready_threads();
        {
            std::lock_guard<std::mutex> g(sched().lock);
            if (take(*o)) return WAIT_OBJECT_0;
        }
        const std::uint64_t now = win32::clock_now_us();
        if (now >= deadline) return WAIT_TIMEOUT;
        std::uint64_t next = deadline;
        const std::uint64_t thread_due = win32::detail::next_wait_deadline();
        const std::uint64_t timer_due = win32::detail::next_timer_due();
        if (thread_due < next) next = thread_due;
        if (timer_due < next) next = timer_due;
        if (next == kNever) {
            std::fprintf(stderr, "WaitForSingleObject without time-out on an object nothing will signal: the wait "
                                 "would never end\n");
            std::abort();
        }
        win32::poll_tick("WaitForSingleObject");
        win32::clock_advance_us(next > now ? next - now : 1);
    }
}

std::size_t open_handles() { return sched().handles.size(); }
[[maybe_unused]] const bool kCounted = fault::count_outstanding("Win32 kernel handles", open_handles);

}  // namespace

namespace win32::detail {

bool on_started_thread() { return current_id != 0; }

std::uint64_t next_wait_deadline() {
    std::lock_guard<std::mutex> g(sched().lock);
    std::uint64_t due = kNever;
    for (auto& t : sched().threads)
        if (t->state == Run::Waiting && t->deadline < due) due = t->deadline;
    return due;
}

void end_waits_due(std::uint64_t now) {
    std::lock_guard<std::mutex> g(sched().lock);
    for (auto& t : sched().threads) {
        if (t->state != Run::Waiting || t->deadline > now) continue;
        t->state = Run::Ready;
        t->result = WAIT_TIMEOUT;
        t->waiting_on = nullptr;
        t->deadline = kNever;
    }
}

void run_ready_threads() {
    if (on_started_thread()) return;
    Scheduler& s = sched();
    std::unique_lock<std::mutex> l(s.lock);
    for (;;) {
        Started* next = nullptr;
        for (auto& t : s.threads)
            if (t->state == Run::Ready && !t->hung) {
                next = t.get();
                break;
            }
        if (!next) return;
        hand_over(l, next);
        if (next->state == Run::Ended) {
            // Joined at once: a thread that ended gives back its stack before the next one starts.
            l.unlock();
            if (next->thread.joinable()) next->thread.join();
            l.lock();
        }
    }
}

void started_thread_sleep(std::uint64_t until_us) { started_wait(nullptr, until_us); }

bool close_kernel_object(HANDLE object) {
    std::lock_guard<std::mutex> g(sched().lock);
    return sched().handles.erase(reinterpret_cast<std::uintptr_t>(object)) != 0;
}

void (*thread_end_hook)(DWORD) = nullptr;

HANDLE new_private_event() {
    std::lock_guard<std::mutex> g(sched().lock);
    return add_handle(std::make_shared<Object>());
}

}  // namespace win32::detail

namespace win32 {

std::size_t thread_count() {
    std::lock_guard<std::mutex> g(sched().lock);
    return sched().threads.size();
}

ThreadRecord thread_record(std::size_t index) {
    std::lock_guard<std::mutex> g(sched().lock);
    return index < sched().threads.size() ? sched().threads[index]->record : ThreadRecord{};
}

bool thread_ended(DWORD id) {
    std::lock_guard<std::mutex> g(sched().lock);
    Started* t = find_thread(id);
    return t && t->state == Run::Ended;
}

bool thread_waiting(DWORD id) {
    std::lock_guard<std::mutex> g(sched().lock);
    Started* t = find_thread(id);
    return t && t->state == Run::Waiting;
}

void thread_hang(DWORD id) {
    std::lock_guard<std::mutex> g(sched().lock);
    if (Started* t = find_thread(id)) t->hung = true;
}

void thread_resume(DWORD id) {
    std::lock_guard<std::mutex> g(sched().lock);
    if (Started* t = find_thread(id)) t->hung = false;
}

std::size_t threads_abandoned() {
    std::lock_guard<std::mutex> g(sched().lock);
    return sched().abandoned.size();
}

void threads_join_all() {
    Scheduler& s = sched();
    std::vector<std::unique_ptr<Started>> threads;
    {
        std::lock_guard<std::mutex> g(s.lock);
        threads.swap(s.threads);
        s.handles.clear();
        s.running = 0;
        for (auto& t : threads)
            if (t->state == Run::Ready || t->state == Run::Suspended) t->cancelled = true;
        s.turn.notify_all();
    }
    for (auto& t : threads) {
        if (t->state == Run::Waiting || (t->hung && t->ran)) {
            // The system left a thread waiting (or hung): it can never run again. Leave it be.
            std::fprintf(stderr, "Win32 stand-in: thread %u was still waiting at the reset and is abandoned\n",
                         static_cast<unsigned>(t->record.id));
            t->thread.detach();
            std::lock_guard<std::mutex> g(s.lock);
            s.abandoned.push_back(std::move(t));
            continue;
        }
        if (t->thread.joinable()) t->thread.join();
    }
}

}  // namespace win32

HANDLE WINAPI CreateThread(void*, DWORD stack_size, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                           LPDWORD id) {
    if (!start || fault::fails(fault::Kind::Handle, "CreateThread")) return nullptr;
    Scheduler& s = sched();
    std::lock_guard<std::mutex> g(s.lock);
    auto t = std::make_unique<Started>();
    t->record = {s.next_id++, start, parameter, stack_size};
    t->state = (flags & CREATE_SUSPENDED) ? Run::Suspended : Run::Ready;
    t->self = std::make_shared<Object>();
    t->self->is_thread = true;
    t->self->manual = true;
    t->self->thread_id = t->record.id;
    Started* raw = t.get();
    s.threads.push_back(std::move(t));
    raw->thread = std::thread(thread_body, raw);
    if (id) *id = raw->record.id;
    return add_handle(raw->self);
}

DWORD WINAPI ResumeThread(HANDLE thread) {
    std::lock_guard<std::mutex> g(sched().lock);
    ObjectRef o = object_of(thread);
    Started* t = o && o->is_thread ? find_thread(o->thread_id) : nullptr;
    if (!t) return 0xFFFFFFFF;
    if (t->state != Run::Suspended) return 0;
    t->state = Run::Ready;
    return 1;
}

DWORD WINAPI GetCurrentThreadId() { return current_id ? current_id : kControllingThreadId; }

HANDLE WINAPI CreateEventA(void*, BOOL manual_reset, BOOL initial_state, LPCSTR) {
    if (fault::fails(fault::Kind::Handle, "CreateEventA")) return nullptr;
    std::lock_guard<std::mutex> g(sched().lock);
    auto o = std::make_shared<Object>();
    o->manual = manual_reset != 0;
    o->signalled = initial_state != 0;
    return add_handle(std::move(o));
}

BOOL WINAPI SetEvent(HANDLE event) {
    std::lock_guard<std::mutex> g(sched().lock);
    ObjectRef o = object_of(event);
    if (!o || o->is_thread) return FALSE;
    o->signalled = true;
    wake_waiters(o.get());
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE event) {
    std::lock_guard<std::mutex> g(sched().lock);
    ObjectRef o = object_of(event);
    if (!o || o->is_thread) return FALSE;
    o->signalled = false;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    ObjectRef o;
    {
        std::lock_guard<std::mutex> g(sched().lock);
        o = object_of(object);
    }
    if (!o) return WAIT_FAILED;
    if (win32::detail::on_started_thread()) {
        const std::uint64_t now = win32::clock_now_us();
        return started_wait(o, milliseconds == INFINITE ? kNever : now + std::uint64_t(milliseconds) * 1000);
    }
    return controlling_wait(o, milliseconds);
}

