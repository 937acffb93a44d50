// The streams processor, the flat-panel overlay settings and the capture worker, as surface
// creation and destruction, Flip and the overlay use them.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/win32/win32.h"

// Switched on for the first overlay surface (in this order) and off after the last one.
void StreamsOn(SharedDriverData* sd);
void PanelOverlayEnter(SharedDriverData* sd);
void PanelOverlayOrigin(SharedDriverData* sd);
void PanelOverlayLeave(SharedDriverData* sd);
void StreamsOff(SharedDriverData* sd);

// The hardware cursor's colours: forced to white while the streams processor takes over the
// display, the display driver's own (CmdBufState +0x6A..+0x6D) again afterwards.
void ForceCursorColors(SharedDriverData* sd);
void RestoreCursorColors(SharedDriverData* sd);

// An overlay's destination size, and a packed position x << 16 | y, mapped through the panel's
// expansion (and, for the position, moved by the panel origin).
void PanelScaleSize(SharedDriverData* sd, std::uint32_t* width, std::uint32_t* height);
std::uint32_t PanelAdjustPosition(SharedDriverData* sd, std::uint32_t packed);

// The capture worker's thread procedure (argument: SharedDriverData) and its one escape.
DWORD WINAPI WorkerThread(LPVOID sd);
void SendCaptureRegisters(SharedDriverData* sd);
// Starts the system's one worker unless one runs (SharedDriverData +0x474 holds its id); true
// when this call started it.
bool StartCaptureWorker(SharedDriverData* sd);
// Stops the worker (clears its id, wakes it) and waits for it to end; nothing when none runs.
void StopCaptureWorker();
// Forgets the worker without waiting for it (the library's load-time state, after the platform
// that ran it has been reset).
void ForgetCaptureWorker();
// The shown overlay surface's offset from the frame buffer base, written by UpdateOverlay.
extern std::atomic<std::uint32_t> CaptureOverlayOffset;
