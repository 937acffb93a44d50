// The streams processor, the flat-panel overlay settings and the capture worker, as surface
// creation and destruction and Flip use them.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/win32/win32_types.h"

// Switched on for the first overlay surface (in this order) and off after the last one.
void StreamsOn(SharedDriverData* sd);
void PanelOverlayEnter(SharedDriverData* sd);
void PanelOverlayOrigin(SharedDriverData* sd);
void PanelOverlayLeave(SharedDriverData* sd);
void StreamsOff(SharedDriverData* sd);

// The capture worker's thread procedure (argument: SharedDriverData).
DWORD WINAPI WorkerThread(LPVOID sd);
// The shown overlay surface's offset from the frame buffer base, for the capture worker.
extern std::uint32_t CaptureOverlayOffset;
