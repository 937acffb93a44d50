// D3DContext: the Direct3D context record (its handle is its address). It begins with the
// fields that the command-port and frame-pacing code use; the context callbacks add the rest
// behind them.
#pragma once

#include <cstddef>
#include <type_traits>

#include "driver/core/d3d_context_head.h"

struct D3DContext {
    D3DContextHead head;  // owner, pacing flags, pacing LOD bias
};
static_assert(std::is_standard_layout_v<D3DContext>);
static_assert(offsetof(D3DContext, head) == 0);
