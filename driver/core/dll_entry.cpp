// The library entry point: the two shared heaps live from the first process attach to the last
// detach. The attach count doubles as its own spin lock (-1 while a process holds it).
#include "driver/core/dll_entry.h"

#include "driver/core/driver_globals.h"
#include "driver/ddraw/lock_state.h"
#include "driver/video/streams.h"

volatile LONG AttachCount = 0;

namespace {
LONG take_count() {
    LONG value;
    while ((value = InterlockedExchange(&AttachCount, -1)) == -1) {
    }
    return value;
}
}  // namespace

BOOL WINAPI DllEntry(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        const LONG value = take_count();
        if (value == 0) {
            SurfaceHeap = HeapCreate(HEAP_SHARED, 2048, 0);
            D3DHeap = HeapCreate(HEAP_SHARED, 8192, 0);
            SurfaceNodeList = nullptr;
            ResetLockState();  // no level records, locks or scratch copy from before
        }
        InterlockedExchange(&AttachCount, value + 1);
    } else if (reason == DLL_PROCESS_DETACH) {
        const LONG value = take_count();
        if (value == 1) {
            StopCaptureWorker();
            HeapDestroy(SurfaceHeap);
            SurfaceHeap = nullptr;
            HeapDestroy(D3DHeap);
            D3DHeap = nullptr;
        }
        // A detach without an attach must not leave the word at -1 (held for ever).
        InterlockedExchange(&AttachCount, value > 0 ? value - 1 : 0);
    }
    return TRUE;
}

LONG DllAttachCount() { return AttachCount; }
