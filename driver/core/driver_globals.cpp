// Library-wide variables.
#include "driver/core/driver_globals.h"

// Defines the library-wide variables that driver_globals.h declares; all start empty or zero
// except FogTableFlag, which starts at 1, and ClearSurfaceCreateWords zeroes the four words that
// surface creation keeps.
HANDLE SurfaceHeap = nullptr;
HANDLE D3DHeap = nullptr;
SharedDriverData* GlobalDriverData = nullptr;
SurfaceNode* SurfaceNodeList = nullptr;
std::uint32_t FlipTagQueue[kFlipTagQueueSize] = {};
std::uint32_t ZBufferCount = 0;
std::uint32_t CaptureBufferAddress = 0;
std::uint32_t CaptureBufferSize = 0;
std::uint32_t AtbBlock = 0;

void ClearSurfaceCreateWords() {
    ZBufferCount = 0;
    CaptureBufferAddress = 0;
    CaptureBufferSize = 0;
    AtbBlock = 0;
}
std::uint32_t D3DFrameCounter = 0;
std::uint32_t FogTableFlag = 1;
