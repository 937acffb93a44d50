// Puts the whole Win32 stand-in back to its start state.
#include "platform/fault/control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_gdi.h"
#include "platform/win32/control_memory.h"
#include "platform/win32/control_thread.h"
#include "platform/win32/control_system.h"
#include "platform/win32/control_window.h"
#include "platform/win32/device_provider.h"
#include "platform/win32/memory_internal.h"

namespace win32 {

// Threads are joined or abandoned first, so no started thread touches registry, memory or window
// state while those are put back; this step also drops every event and thread handle.
void reset_all() {
    threads_join_all();
    fault::reset();
    registry_reset();
    clock_reset();
    processor_reset();
    ports_release_all();
    debug_clear();
    memory_reset();
    window_reset();
    gdi_reset();
    device_handles_reset();
    detail::toolhelp_reset();
    system_reset();
    files_reset();
    // Cleared last, so no error code set by the resets above carries into the next run.
    SetLastError(0);
}
}  // namespace win32
