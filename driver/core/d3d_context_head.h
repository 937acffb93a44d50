// The leading fields of the Direct3D context (D3DContext, the Direct3D driver's record; a
// context's handle is its address). The command-port and frame-pacing code read and write only
// these; the Direct3D driver's record begins with them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/core/shared_driver_data.h"

struct D3DContextHead {
    SharedDriverData* owner;       // record of the DirectDraw object that created the context
    std::uint32_t pacing_flags;    // bit 0: the frame-pacing mode runs for this context
    float pacing_lod_bias;         // added to every stage's mip-map LOD bias
};
static_assert(offsetof(D3DContextHead, owner) == 0);
static_assert(offsetof(D3DContextHead, pacing_flags) == 4);
static_assert(offsetof(D3DContextHead, pacing_lod_bias) == 8);
static_assert(sizeof(D3DContextHead) == 12);

// The leading fields of a context (null for a null context).
inline D3DContextHead* ContextHead(D3DContext* context) { return reinterpret_cast<D3DContextHead*>(context); }
