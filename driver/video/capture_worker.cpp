// The capture worker: while a busmaster capture application is active it re-sends the three
// capture registers to the display driver every 30 ms through a display escape. One worker serves
// the whole system; it is claimed with an interlocked exchange, and stopped and joined when the
// capture ends (its overlay is destroyed, or the creation that started it fails) and when the
// library is unloaded.
#include <atomic>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_globals.h"
#include "driver/ddraw/surface.h"
#include "driver/video/streams.h"

namespace {

constexpr DWORD kWorkerStackBytes = 8192;
constexpr DWORD kPeriodMs = 30;
constexpr int kCaptureRegsEscape = 0x5011;
constexpr std::uint32_t kMinimumControl = 100;

// The worker of the system: claimed (1) while one is starting or running.
volatile LONG WorkerClaim = 0;
HANDLE WorkerThreadHandle = nullptr;
HANDLE WorkerWake = nullptr;  // set to end the worker's 30 ms sleep at once
SharedDriverData* WorkerRecord = nullptr;

}  // namespace

std::atomic<std::uint32_t> CaptureOverlayOffset{0};

void SendCaptureRegisters(SharedDriverData*) {
    const std::uint32_t address = CaptureBufferAddress;
    const std::uint32_t offset = CaptureOverlayOffset.load() & ~0x1Fu;
    const std::uint32_t control = (CaptureBufferSize * 8) | 2;
    const std::uint32_t input[6] = {CmdSetRegisters(0x51, 1), address, CmdSetRegisters(0x52, 1), offset,
                                    CmdSetRegisters(0x50, 1), control};
    if (!CaptureActive.load() || address == 0 || offset == 0 || control <= kMinimumControl) return;
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return;
    ExtEscape(dc, kCaptureRegsEscape, sizeof input, reinterpret_cast<LPCSTR>(input), 0, nullptr);
    DeleteDC(dc);
}

DWORD WINAPI WorkerThread(LPVOID parameter) {
    auto* sd = static_cast<SharedDriverData*>(parameter);
    while (sdd::CaptureThreadId.get(sd) != 0) {
        if (CaptureActive.load()) SendCaptureRegisters(sd);
        WaitForSingleObject(WorkerWake, kPeriodMs);
    }
    return 0;
}

bool StartCaptureWorker(SharedDriverData* sd) {
    if (sdd::CaptureThreadId.get(sd) != 0) return false;
    if (InterlockedCompareExchange(&WorkerClaim, 1, 0) != 0) return false;
    HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = wake ? CreateThread(nullptr, kWorkerStackBytes, WorkerThread, sd, CREATE_SUSPENDED, &id) : nullptr;
    if (!thread) {
        if (wake) CloseHandle(wake);
        InterlockedExchange(&WorkerClaim, 0);
        return false;
    }
    WorkerWake = wake;
    WorkerThreadHandle = thread;
    WorkerRecord = sd;
    sdd::CaptureThreadId.put(sd, id);
    ResumeThread(thread);
    return true;
}

void StopCaptureWorker() {
    if (!WorkerThreadHandle) return;
    sdd::CaptureThreadId.put(WorkerRecord, 0);
    SetEvent(WorkerWake);
    WaitForSingleObject(WorkerThreadHandle, INFINITE);
    CloseHandle(WorkerThreadHandle);
    CloseHandle(WorkerWake);
    WorkerThreadHandle = nullptr;
    WorkerWake = nullptr;
    WorkerRecord = nullptr;
    InterlockedExchange(&WorkerClaim, 0);
}

void ForgetCaptureWorker() {
    WorkerThreadHandle = nullptr;
    WorkerWake = nullptr;
    WorkerRecord = nullptr;
    WorkerClaim = 0;
    CaptureOverlayOffset = 0;
}
