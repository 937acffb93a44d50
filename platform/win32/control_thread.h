// Control side of the thread stand-in: every thread CreateThread starts is a real std::thread,
// joined when the stand-in is reset. Only one thread runs at a time: the started threads run
// while the controlling thread (the test) waits or moves the clock (scheduler.cpp). Tests and the
// demonstration use it; the system never does.
#pragma once

#include <cstdint>

#include "platform/win32/thread.h"

namespace win32 {

struct ThreadRecord {
    DWORD id;
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
    DWORD stack_size;
};
// Every thread started since the last reset, in order.
std::size_t thread_count();
ThreadRecord thread_record(std::size_t index);
// Ends the run of every started thread: threads that ended are joined, threads that never ran end
// without running, and a thread still waiting (one the system failed to stop) is abandoned,
// reported on standard error and counted. Every handle is closed.
void threads_join_all();
bool thread_ended(DWORD id);
bool thread_waiting(DWORD id);  // waiting on an object or sleeping
std::size_t threads_abandoned();
// The thread gets no more turns from now on, as one stuck for good would: its waits still end and
// messages still reach its queue, but it never runs again, so it never answers them. At the reset
// it is abandoned like a thread still waiting (one that never ran just ends).
void thread_hang(DWORD id);
// A hung thread gets turns again, as one that was only held up for a while: it goes on from where
// it stood (or starts, when it never ran), taking what was posted to it meanwhile.
void thread_resume(DWORD id);

}  // namespace win32
