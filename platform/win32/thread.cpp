// CreateThread: a real std::thread per call, joined at reset.
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fault/gate.h"
#include "platform/win32/control_thread.h"

namespace {

// CreateThread starts each routine on its own std::thread at once and appends a record of it to
// one mutex-guarded list that tests read back by index. threads_join_all takes the whole list and
// joins every thread outside the lock. Ids count up from 0x2000, and the handle returned is that
// id cast to a pointer. Any thread still in the list when the static state is destroyed is joined
// there, so no joinable std::thread is destroyed.
struct Started {
    win32::ThreadRecord record;
    std::thread thread;
};

struct ThreadState {
    std::mutex lock;
    std::vector<Started> threads;
    DWORD next_id = 0x2000;
    ~ThreadState() {
        for (Started& t : threads)
            if (t.thread.joinable()) t.thread.join();
    }
};

ThreadState& state() {
    static ThreadState s;
    return s;
}

}  // namespace

namespace win32 {

std::size_t thread_count() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().threads.size();
}

ThreadRecord thread_record(std::size_t index) {
    std::lock_guard<std::mutex> g(state().lock);
    // An index past the end gives a default-constructed record rather than failing.
    return index < state().threads.size() ? state().threads[index].record : ThreadRecord{};
}

void threads_join_all() {
    std::vector<Started> threads;
    {
        std::lock_guard<std::mutex> g(state().lock);
        // The swap empties the shared list under the lock, and the joins then run without it, so a
        // running thread that calls CreateThread or thread_count is not blocked behind the join.
        threads.swap(state().threads);
    }
    for (Started& t : threads)
        if (t.thread.joinable()) t.thread.join();
}

}  // namespace win32

HANDLE WINAPI CreateThread(void*, DWORD stack_size, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD, LPDWORD id) {
    // A null routine or an injected Handle fault returns null before an id is taken.
    if (!start || fault::fails(fault::Kind::Handle, "CreateThread")) return nullptr;
    std::lock_guard<std::mutex> g(state().lock);
    const DWORD tid = state().next_id++;
    Started& s = state().threads.emplace_back();
    s.record = {tid, start, parameter, stack_size};
    // The thread starts running at once, while the lock is still held, and the routine's DWORD
    // result is discarded; stack_size is only kept in the record.
    s.thread = std::thread([start, parameter] { start(parameter); });
    if (id) *id = tid;
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(tid));
}
