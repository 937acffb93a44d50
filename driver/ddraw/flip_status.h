// Whether the last flip has happened: by time (one refresh period) for the primary, by event
// tag for overlays; and the refresh period's measurement.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// DDERR_WASSTILLDRAWING while `address` (0: any surface) is the surface shown before the last
// flip and that flip is younger than one refresh period; else DD_OK.
HRESULT IsFlipPending(std::uint32_t address, SharedDriverData* sd);
HRESULT IsFlipPendingAlias(std::uint32_t address, SharedDriverData* sd);
std::uint32_t ReturnZeroStub();
// Measures the refresh period over 64 frames in performance-counter ticks.
void MeasureRefreshPeriod(SharedDriverData* sd);

// The display-start select of triple-buffered primary flips (library-wide): 0xD0000000 at load,
// then 0x60000000, 0xB0000000, 0xD0000000, ... one step per such flip.
extern std::uint32_t DisplayStartSelect;
