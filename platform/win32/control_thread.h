// Control side of the thread stand-in: every thread CreateThread starts is a real std::thread,
// joined when the stand-in is reset. Tests and the demonstration use it; the system never does.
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
// Waits for every started thread to end (a thread procedure that never returns blocks here).
void threads_join_all();

}  // namespace win32
