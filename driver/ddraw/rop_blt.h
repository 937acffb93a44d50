// The engine's stretch blit and the raster-operation blits, as Blt hands work to them.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// Draws the source as a texture onto the destination rectangle with the 3D engine. Mode 0 the
// whole rectangle, 1 the left halves, 2 the right halves. 0 on success, 1 on failure.
std::uint32_t EngineStretchBlt(DDHAL_BLTDATA* data, std::uint32_t mode);
// Every blit that is not a fill or a local same-format copy; handled, or not handled for the
// runtime to emulate.
DWORD RopBlt(DDHAL_BLTDATA* data);
// The raster operation RopBlt carries out: bits 16-23 of dwDDROP with DDBLT_DDROPS, else of dwROP.
std::uint32_t RopBltOperation(const DDHAL_BLTDATA* data);
// The operations that ignore the pattern, and those that use the pattern surface.
DWORD SourcelessRopBlt(DDHAL_BLTDATA* data, std::uint32_t rop, SharedDriverData* sd);
DWORD SourceRopBlt(DDHAL_BLTDATA* data, std::uint32_t rop, SharedDriverData* sd);
// A processor copy with nearest-pixel scaling from a system-memory source; into the surface the
// oversampled buffer serves, scaled by the anti-aliasing factors too.
DWORD SystemToVideoStretch(DDHAL_BLTDATA* data);
