// The list of vertex buffer records the driver has made.
#include "driver/d3d/draw_prims2.h"

D3DBufferRecord* D3DBufferList = nullptr;

D3DBufferRecord* FindD3DBufferRecord(std::uint32_t address) {
    for (D3DBufferRecord* r = D3DBufferList; r; r = r->next)
        if (reinterpret_cast<std::uintptr_t>(r) == address) return r;
    return nullptr;
}
