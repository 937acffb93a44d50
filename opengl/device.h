// The device layer: opens Ferrox for the context's window, sets up the display mode and the
// buffers, flips, and closes the device again.
#pragma once

#include <cstdint>

struct DisplayModeEntry {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bits_per_pixel;
    std::int32_t mode;
};
// Searched in order; ends with an entry whose width is 0.
extern const DisplayModeEntry kDisplayModes[];

constexpr std::uint32_t kDeviceIdVantor4 = 0x8A22;  // W layout, two texture units

extern std::uint32_t g_device_id;
extern bool g_triple_buffering;

int InitDevice();
void CloseDevice();
void FlipBuffers();
void ReportDeviceError();
