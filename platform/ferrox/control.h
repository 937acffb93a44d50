// The control side of the Ferrox stand-in: tests and the demonstration choose the device and read
// the calls the device received. The system's code never includes this header. Failures come from
// the fault gate (platform/fault): frxOpen and every slot but GetLastError pass it, under their
// names ("frxOpen", "FrxFlip", ...); a failing slot answers 0 and sets the last error to the code
// the test names, or 7.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ferrox/ferrox.h"

namespace ferrox {

// Slot numbers of the function table.
enum Slot : int {
    kRelease = 0, kGetLastError = 1, kSetWindowed = 2, kSetDisplayState = 4, kSetFullscreenMode = 5,
    kCreateBuffers = 7, kActivateBuffers = 8, kFlip = 9, kClear = 11, kRestoreDisplay = 12,
    kCreatePalette = 17, kSetPaletteEntries = 19, kFreePalette = 20, kCreateTexture = 21,
    kLoadTextureRect = 23, kCopyTexture = 24, kFreeTexture = 26, kBeginScene = 27, kEndScene = 28,
    kDrawPrimitive = 29, kDrawIndexedPrimitive = 30, kSetState = 33, kGetInfo = 35,
    kSlotCount = 36,
};

constexpr std::uint32_t kDeviceTwoUnitW = 0x8A22;  // two texture units, W-layout vertices
constexpr std::uint32_t kDeviceOneUnitZ = 0x8A01;  // one texture unit, Z-layout vertices

// Placement bits of the create-texture flags.
constexpr std::uint32_t kPlacementMask = 0xC0000000u;
constexpr std::uint32_t kPlacementSource = 0x80000000u;  // system-memory source texture
constexpr std::uint32_t kPlacementSecond = 0xC0000000u;  // the second memory

// Back to the start state: device 0x8A22 with 8 MB, no device open, empty log.
void reset();

void set_device_id(std::uint32_t id);
void set_video_memory(std::uint32_t bytes);  // what GetInfo 0x10B reports (0 is allowed)
// Texture budgets in bytes: video memory and the second memory (source textures are unlimited).
void set_texture_budgets(std::uint32_t video_bytes, std::uint32_t second_bytes);

struct Call {
    int slot;
    std::vector<std::uint32_t> args;  // arguments after the device, as 32-bit words
    std::string text;                 // readable form, e.g. "FrxSetState(0x1C, 0)"
};
const std::vector<Call>& calls();
std::vector<std::string> call_texts();
void clear_calls();

// Problems the device noticed in how it was driven (scene pairing, drawing while the display
// is left or outside a scene, calls on a released device, out-of-range rectangles).
const std::vector<std::string>& violations();

bool device_open();          // between frxOpen and Release
bool in_scene();
bool display_left();         // after SetDisplayState(..., 1) until state 2
int live_textures();
int live_palettes();
std::uint32_t video_bytes_used();
std::uint32_t second_bytes_used();
std::uint32_t state_value(std::uint32_t id);  // last SetState value (0 when never set)
bool state_was_set(std::uint32_t id);
int flips();
std::uint32_t buffers_flags();  // the last CreateBuffers flags
// Vertices drawn, as bytes, by the last draw call.
const std::vector<std::uint8_t>& last_draw_vertices();

}  // namespace ferrox
