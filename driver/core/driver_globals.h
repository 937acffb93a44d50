// Library-wide variables: one copy for every process that uses the library.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/win32/win32.h"

struct SurfaceNode;

extern HANDLE SurfaceHeap;
extern HANDLE D3DHeap;
// The record pointer stored by the latest DriverInit (used when a DirectDraw object has none).
extern SharedDriverData* GlobalDriverData;
extern SurfaceNode* SurfaceNodeList;
// Flip tags of the vertical-blank pacing (cleared by DriverInit).
constexpr std::uint32_t kFlipTagQueueSize = 200;
extern std::uint32_t FlipTagQueue[kFlipTagQueueSize];
// Four words that surface creation keeps; ReadDriverOptions clears them.
extern std::uint32_t SurfaceCreateWords[4];
// The Direct3D frame counter: counts scene ends; read by the pacing code to tell the first
// frames of a run.
extern std::uint32_t D3DFrameCounter;
