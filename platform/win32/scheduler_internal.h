// Between the virtual clock and the thread scheduler of the Win32 stand-in; not for the system.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

namespace win32::detail {

constexpr std::uint64_t kNever = ~std::uint64_t(0);

// True on a thread that CreateThread started (false on the controlling thread).
bool on_started_thread();
// The earliest time-out of a started thread's wait, kNever when none waits with one.
std::uint64_t next_wait_deadline();
// Started threads whose time-out is at or before `now` stop waiting (WAIT_TIMEOUT).
void end_waits_due(std::uint64_t now);
// Runs every started thread that is ready, one at a time, each until it waits again or ends.
// Only the controlling thread runs them.
void run_ready_threads();
// A started thread's Sleep: waits on nothing until the controlling thread's clock passes it.
void started_thread_sleep(std::uint64_t until_us);
// Closes an event or thread handle; false for any other handle (CloseHandle, device_io.cpp).
bool close_kernel_object(HANDLE object);
// An auto-reset event the stand-in keeps for itself (a message queue's): no fault gate.
HANDLE new_private_event();
// Called on a started thread as it ends (its message queue goes with it).
extern void (*thread_end_hook)(DWORD thread_id);
// The earliest due time of a multimedia timer, kNever when none is set (clock.cpp).
std::uint64_t next_timer_due();

}  // namespace win32::detail
