// Engine idle, refresh period and frame pacing.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// Library-wide pacing state (shared by all processes).
struct FramePacingState {
    std::uint32_t flags = 0;          // FramePacingInit's flags: bit 0 idle test, bit 1 kick first, bit 2 context flags
    D3DContext* context = nullptr;
    std::uint32_t shortcut = 0;       // FOURCCZQTC holds the fixed value
    std::uint32_t frame_count = 0;
    std::uint32_t blt_seen = 0;
    std::uint32_t flip_seen = 0;
    std::uint32_t history = 0;        // 0: the next paced flip restarts the history
    std::uint64_t ring[32] = {};      // time-stamp readings of paced flips
    std::uint32_t ring_index = 0;
    std::int32_t last_distance = 0;
    std::int32_t last_growth = 0;
    SharedDriverData* pacing_record = nullptr;  // whose pacing word (+0x018) DriverInit chose
    std::uint32_t queue_depth_qf = 200;         // QF
    float lod_bias = 1.0f;
    std::uint32_t clock_saved = 0;    // SetMemoryClock has saved the memory-clock registers
    std::uint32_t saved_sr10_11 = 0;
    std::uint32_t saved_sr32_33 = 0;
};
extern FramePacingState Pacing;

void WaitForEngineIdle();
std::uint32_t FramePacingInit(D3DContext* context, std::uint32_t flags);
void FramePacingReset();
void FramePacingFrameStart();
void FramePacingFlip();
double TscElapsed(const std::uint64_t* earlier, const std::uint64_t* later);
void WaitIdleOnEarlyLock(DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd);
void FramePacingDelay(SharedDriverData* sd);
void SetMemoryClock(std::uint32_t value1, std::uint32_t value2);
// Clears the history flag (DriverInit, ContextDestroy).
void FramePacingClearHistory();
