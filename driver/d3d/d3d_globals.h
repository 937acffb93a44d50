// The Direct3D driver's library-wide data: the log2 table of texture sizes, the layout of the
// pre-transformed vertex, and the lookup of a context by its handle.
#pragma once

#include <cstdint>

#include "driver/d3d/d3d_context.h"
#include "platform/ddraw/d3dhal.h"

// Entry 2^k = k for the powers of two 1..2048 (the other entries are never read).
constexpr std::uint32_t kLog2TableSize = 2049;
extern std::uint8_t Log2Table[kLog2TableSize];
void FillLog2Table();
// True when `size` is a power of two the log2 table holds (1..2048).
bool InLog2Table(std::uint32_t size);

// The layout of the pre-transformed vertex (D3DTLVERTEX) that the legacy draw callbacks use.
extern VertexLayout TlVertexLayout;
void FillTlVertexLayout();

// The context whose handle is `handle` when it is in the system-wide context list, else null.
D3DContext* FindContext(std::uint32_t handle);
// The context a request names (dwhContext); when there is none, the request answers
// D3DHAL_CONTEXT_BAD and the result is null.
template <class Request>
D3DContext* ContextOfRequest(Request* data) {
    D3DContext* c = FindContext(data->dwhContext);
    if (!c) data->ddrval = D3DHAL_CONTEXT_BAD;
    return c;
}
// The head of the system-wide context list (null without a record).
D3DContext* ContextListHead(SharedDriverData* sd);
