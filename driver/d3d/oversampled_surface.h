// The surface the oversampled anti-aliasing buffer was made for: only drawing into that surface
// goes through the buffer, and only blits into it are scaled by the anti-aliasing factors.
#pragma once

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// Library-wide, like the record's anti-aliasing words; null while there is no buffer.
extern const DDRAWI_DDRAWSURFACE_LCL* OversampledSurface;

// True while the oversampled buffer is in use and was made for `surface`.
bool OversampledBufferServesSurface(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* surface);
