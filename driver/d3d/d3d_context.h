// D3DContext: the Direct3D context record (its handle is its address). Only the leading fields
// that the core's pacing and tag code use are declared so far; the Direct3D contexts add the rest.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"

struct D3DContext {
    SharedDriverData* owner;       // record of the DirectDraw object that created the context
    std::uint32_t pacing_flags;    // bit 0: the frame-pacing mode runs for this context
    float pacing_lod_bias;         // added to every stage's mip-map LOD bias
};
