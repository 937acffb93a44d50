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
// The four words that surface creation keeps and ReadDriverOptions clears: the number of depth
// buffers made in a 16-bit display mode, the copies of the last busmaster capture buffer's
// address and size words (for the capture worker), and the block reserved for option ATB.
extern std::uint32_t ZBufferCount;
extern std::uint32_t CaptureBufferAddress;
extern std::uint32_t CaptureBufferSize;
extern std::uint32_t AtbBlock;
void ClearSurfaceCreateWords();
// The Direct3D frame counter: counts scene ends; read by the pacing code to tell the first
// frames of a run.
extern std::uint32_t D3DFrameCounter;
// The fog-table switch of the running application's scheme, read at DriverInit (1 unless the
// scheme turns table fog off); the FOGENABLE render state is ignored while it is 0.
extern std::uint32_t FogTableFlag;
