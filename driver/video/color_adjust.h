// The overlay's colour adjustment: DirectDraw's brightness, contrast, hue and saturation and the
// colour-adjust register 0x819C (brightness code bits 7:0, contrast code 12:8, their enable bit
// 15; colour components u bits 20:16 and v bits 28:24, signed; their enable bit 31).
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"

// y0 + ((y1 - y0) x (x - x0)) / (x1 - x0), the division truncating toward zero.
std::int32_t LinearMap(std::int32_t x, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);

std::int32_t BrightnessFromReg(std::uint32_t reg);
std::int32_t ContrastFromReg(std::uint32_t reg);
std::int32_t HueFromReg(std::uint32_t reg);
std::int32_t SaturationFromReg(std::uint32_t reg);
// ((contrast code << 8) & 0x1FFF) | brightness code.
std::uint32_t BrightContrastToReg(std::int32_t brightness, std::int32_t contrast);
// (v & 0x1F) << 24 | (u & 0x1F) << 16.
std::uint32_t HueSatToReg(std::int32_t hue, std::int32_t saturation);

// The record's four values from the register copy (unless an application has set them).
void ReadColorAdjust(SharedDriverData* sd);
// Register 0x819C (and the display driver's copy) for the overlay shown now.
void WriteColorAdjust(SharedDriverData* sd);
