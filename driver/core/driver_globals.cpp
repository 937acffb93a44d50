// Library-wide variables.
#include "driver/core/driver_globals.h"

HANDLE SurfaceHeap = nullptr;
HANDLE D3DHeap = nullptr;
SharedDriverData* GlobalDriverData = nullptr;
SurfaceNode* SurfaceNodeList = nullptr;
std::uint32_t FlipTagQueue[kFlipTagQueueSize] = {};
std::uint32_t SurfaceCreateWords[4] = {};
std::uint32_t D3DFrameCounter = 0;
