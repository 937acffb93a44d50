// The Ferrox device as Glovan uses it: the open device, a call for each function-table slot,
// and the state ids and flag values Glovan sends.
#pragma once

#include <cstdint>

#include "platform/ferrox/ferrox.h"

// The open device; null while none is open.
extern FrxDevice* g_frx_device;

// Create-buffers flags.
constexpr std::uint32_t kFrxBuffersDouble = 0x13;  // front, back and depth
constexpr std::uint32_t kFrxBuffersTriple = 0x17;  // with a third buffer
// Clear flags.
constexpr std::uint32_t kFrxClearColor = 0x2;
constexpr std::uint32_t kFrxClearDepth = 0x10;
// Display states.
constexpr int kFrxDisplayLeave = 1;
constexpr int kFrxDisplayReenter = 2;
// Info ids.
constexpr std::uint32_t kFrxInfoDeviceId = 0x10A;
constexpr std::uint32_t kFrxInfoVideoMemory = 0x10B;
// Primitive codes (the 3DNow! path adds kFrxPrimitive3DNow).
constexpr std::uint32_t kFrxPrimitiveList = 0;
constexpr std::uint32_t kFrxPrimitiveStrip = 1;
constexpr std::uint32_t kFrxPrimitiveFan = 2;
constexpr std::uint32_t kFrxPrimitive3DNow = 0x2000000;

// State ids.
enum FrxStateId : std::uint32_t {
    kFrxStateFilterMin = 0x04,
    kFrxStateFilterMag = 0x05,
    kFrxStateTexturing = 0x0A,
    kFrxStatePalette = 0x0B,
    kFrxStateStageTexture = 0x0C,
    kFrxStateTextureManager = 0x11,
    kFrxStateBlendSource = 0x12,
    kFrxStateBlendDestination = 0x13,
    kFrxStateAlphaFunction = 0x14,
    kFrxStateAlphaTest = 0x15,
    kFrxStateAlphaReference = 0x16,
    kFrxStateShade = 0x1B,
    kFrxStateCreation1C = 0x1C,
    kFrxStateTextureEnvironment = 0x1D,
    kFrxStateDepthFunction = 0x25,
    kFrxStateDepthWrite = 0x26,
    kFrxStateDepthTest = 0x27,
    kFrxStateWBuffer28 = 0x28,
    kFrxStateAlphaTest29 = 0x29,
    kFrxStateClipLeft = 0x2D,
    kFrxStateClipTop = 0x2E,
    kFrxStateClipRight = 0x2F,
    kFrxStateClipBottom = 0x30,
    kFrxStateCreation31 = 0x31,
    kFrxStateCull = 0x32,
    kFrxStateClearColor = 0x35,
    kFrxStatePointDrawing = 0x3A,
    kFrxStateWrapS = 0x40,
    kFrxStateWrapT = 0x41,
    kFrxStateStage = 0x45,
    kFrxStateStageCombine = 0x46,
    kFrxStateStencil = 0x47,
    kFrxStateStencilFunction = 0x48,
    kFrxStateStencilReference = 0x49,
    kFrxStateStencilMask = 0x4A,
    kFrxStateStencilWriteMask = 0x4B,
    kFrxStateStencilFail = 0x4C,
    kFrxStateStencilDepthFail = 0x4D,
    kFrxStateStencilPass = 0x4E,
    kFrxStateCreation4F = 0x4F,
    kFrxStateClearStencil = 0x50,
    kFrxStateWBuffer109 = 0x109,
};

// One call for each slot Glovan uses, on the open device ("ok" results: non-zero is success).
int FrxRelease();
int FrxGetLastError();
int FrxSetWindowed(HWND window, int x, int y, int width, int height);
int FrxSetDisplayState(int width, int height, int state);
int FrxSetFullscreenMode(HWND window, int mode);
int FrxCreateBuffers(std::uint32_t flags);
int FrxActivateBuffers(int which);
int FrxFlip();
int FrxClear(std::uint32_t flags);
int FrxRestoreDisplay();
int FrxCreatePalette(int kind, int count, FrxHandle* handle);
int FrxSetPaletteEntries(FrxHandle palette, int first, int count, const std::uint32_t* entries);
int FrxFreePalette(FrxHandle palette);
int FrxCreateTexture(std::uint32_t flags_format, int width, int pitch, int height, int levels,
                     std::uint32_t pixel_flags, const void* data, FrxHandle* handle);
int FrxLoadTextureRect(FrxHandle texture, std::uint32_t pixel_flags, int x, int y, int width, int pitch, int height,
                       int level, int count, const void* pixels);
int FrxCopyTexture(FrxHandle destination, FrxHandle source);
int FrxFreeTexture(FrxHandle texture);
int FrxBeginScene();
int FrxEndScene();
int FrxDrawPrimitive(std::uint32_t code, int count, const void* vertices);
int FrxDrawIndexedPrimitive(std::uint32_t code, int index_count, const std::uint16_t* indices, const void* vertices);
int FrxSetState(std::uint32_t id, std::uint32_t value);
int FrxGetInfo(std::uint32_t id, std::uint32_t* value);
