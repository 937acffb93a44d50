// What the DrawPrimitives2 walk and the other draw entries share: the draw prologue, the vertex
// layout of a flexible vertex format, and the vertex buffers the driver makes for the runtime.
#pragma once

#include <cstdint>

#include "driver/d3d/d3d_context.h"
#include "platform/ddraw/d3dhal.h"

// Makes the context current, marks what a context switch, a reload request of the display driver
// or a moved render target invalidates, and validates the hardware state when anything is marked.
void DrawPrologue(D3DContext* c);

// The layout of `fvf`: 0, or E_INVALIDARG (layout zeroed) for a code the driver cannot draw.
HRESULT FvfToLayout(std::uint32_t fvf, VertexLayout* layout);

// A vertex buffer pair the driver makes for a vertex surface (its address in the surface's
// dwReserved1): per buffer, the allocator's address, that address rounded down to 32 bytes, the
// chip address, an unused word (-1) and the heap; then the buffer in use. The driver keeps every
// record it made in a list, so that a surface's reserved word is taken for one only when it is.
struct D3DBufferRecord {
    std::uint32_t allocation[2];
    std::uint32_t aligned[2];
    std::uint32_t chip_address[2];
    std::uint32_t unused[2];
    std::uint32_t heap[2];
    std::uint32_t index;
    D3DBufferRecord* next;
};
extern D3DBufferRecord* D3DBufferList;
// The record at `address` when the driver made it, else null.
D3DBufferRecord* FindD3DBufferRecord(std::uint32_t address);
