// The hardware fog table: 32 fog factors (255 no fog, 0 full fog) indexed by the pixel's depth,
// in registers 0x28-0x2F, sent with the fog control register 0x30.
#pragma once

#include <cstdint>

#include "driver/d3d/d3d_context.h"

// For W-based depth: fills the context's fog-table registers and sends them.
void BuildTableFog(D3DContext* context);
// For Z-buffer depth: maps the fog range onto depth-buffer values and sends the table; the
// context's fog-table registers keep their values.
void BuildLinearFogTable(D3DContext* context);

// One fog factor as a table entry: trunc(0.5 + 255 f), limited to 0..255; a factor that is not
// a number gives 255 (no fog).
std::uint8_t FogEntry(double f);
// num / den, where a zero range (den 0) makes a step: 1 while num is positive, else 0.
double FogRatio(double num, double den);
