// Thread message queues over the scheduler: a queue per thread id, with a private event that a
// post sets and GetMessageA waits on. A thread gets its queue when it first asks for a message;
// the queue and its event go when the thread ends.
#include <deque>
#include <map>
#include <mutex>

#include "common/reset.h"
#include "platform/fault/gate.h"
#include "platform/win32/control.h"
#include "platform/win32/device_io.h"
#include "platform/win32/messages.h"
#include "platform/win32/scheduler_internal.h"
#include "platform/win32/sync.h"
#include "platform/win32/timing.h"

namespace {

struct Queue {
    std::deque<MSG> messages;
    HANDLE posted = nullptr;
};

struct Queues {
    std::mutex lock;
    std::map<DWORD, Queue> by_thread;
};

Queues& qs() {
    static Queues* q = new Queues;  // never destroyed: a thread may still post at exit
    return *q;
}

HANDLE event_of(DWORD id) {
    std::lock_guard<std::mutex> g(qs().lock);
    Queue& q = qs().by_thread[id];
    if (!q.posted) q.posted = win32::detail::new_private_event();
    return q.posted;
}

void reset_queues() {
    std::lock_guard<std::mutex> g(qs().lock);
    qs().by_thread.clear();  // the handles went with the scheduler's reset
}
const zq::ResetRegistration registration{zq::ResetLayer::Platform, reset_queues};

// A thread's queue ends with the thread.
void drop_queue(DWORD id) {
    std::lock_guard<std::mutex> g(qs().lock);
    auto it = qs().by_thread.find(id);
    if (it == qs().by_thread.end()) return;
    if (it->second.posted) win32::detail::close_kernel_object(it->second.posted);
    qs().by_thread.erase(it);
}
struct Hook {
    Hook() { win32::detail::thread_end_hook = drop_queue; }
} hook;

}  // namespace

BOOL WINAPI GetMessageA(MSG* msg, HWND, UINT, UINT) {
    if (!msg) return FALSE;
    const DWORD id = GetCurrentThreadId();
    for (;;) {
        HANDLE posted = event_of(id);
        {
            std::lock_guard<std::mutex> g(qs().lock);
            Queue& q = qs().by_thread[id];
            if (!q.messages.empty()) {
                *msg = q.messages.front();
                q.messages.pop_front();
                if (msg->message != WM_QUIT) return TRUE;
                return FALSE;
            }
        }
        if (WaitForSingleObject(posted, INFINITE) == WAIT_FAILED) return FALSE;
    }
}

BOOL WINAPI PostThreadMessageA(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
    // The clock as it stands: reading it through timeGetTime would let other threads run first.
    const DWORD time = static_cast<DWORD>(win32::clock_now_us() / 1000);
    HANDLE posted = nullptr;
    {
        std::lock_guard<std::mutex> g(qs().lock);
        auto it = qs().by_thread.find(thread_id);
        if (it == qs().by_thread.end() || !it->second.posted) return FALSE;
        it->second.messages.push_back(MSG{nullptr, message, wparam, lparam, time, 0, 0});
        posted = it->second.posted;
    }
    SetEvent(posted);
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }
LRESULT WINAPI DispatchMessageA(const MSG*) { return 0; }

MMRESULT WINAPI timeGetDevCaps(TIMECAPS* caps, UINT size) {
    if (!caps || size < sizeof(TIMECAPS) || fault::fails(fault::Kind::Service, "timeGetDevCaps")) return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}
