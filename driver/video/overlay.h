// What the overlay callbacks share: the bandwidth test, the colour-key conversions, and the
// overlay start position.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi_video.h"

// The overlay bandwidth test on a bandwidth block (SharedDriverData +0x3C2, or a copy of it):
// kind 3 live video, 1 hardware codec, 2 other. Writes the block's result word.
void CheckOverlayBandwidth(std::uint8_t* block, std::uint32_t kind, std::uint32_t bits_per_pixel,
                           std::uint32_t source_width, std::uint32_t source_height, std::uint32_t dest_width,
                           std::uint32_t dest_height, std::uint32_t source_width2, std::uint32_t source_height2);

// A colour key converted for the streams processor: the key value (compare mode in bits 28:24)
// and its upper bound.
struct OverlayKey {
    HRESULT result;  // DD_OK, or why the key cannot be used
    std::uint32_t value;
    std::uint32_t high;
};
// SetColorKey's conversion (compare modes 0x27 index, 0x05 palette colour, 0x04 555, 0x05 565,
// 0x07 888; FourCC keys as given).
OverlayKey SetColorKeyForm(SharedDriverData* sd, const DDPIXELFORMAT& pf, DDCOLORKEY key);
// UpdateOverlay's conversion (the key-enable bit 0x10000000 included).
OverlayKey UpdateOverlayForm(SharedDriverData* sd, const DDPIXELFORMAT& pf, DDCOLORKEY key);

// The window start of an overlay at (x, y): (y + 1) in bits 10:0, (x + 1) in bits 26:16, x + 6
// at 8 bits per pixel without the panel in use.
std::uint32_t OverlayWindowStart(SharedDriverData* sd, std::int32_t x, std::int32_t y);
// Adds the display driver's panning offsets and maps the position through the panel.
std::uint32_t OverlayScreenPosition(SharedDriverData* sd, std::uint32_t start);
// CR67 bit 2: the streams processor is on.
bool StreamsProcessorOn(SharedDriverData* sd);
