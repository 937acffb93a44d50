// FvfToLayout: where a vertex of a flexible vertex format keeps its parts.
#include "driver/d3d/draw_prims2.h"

namespace {
constexpr std::uint32_t kRefusedBits = 0xF031;  // reserved bits and D3DFVF_NORMAL
constexpr std::uint32_t kPositionBits = 0x2 | D3DFVF_XYZRHW;
constexpr std::uint32_t kMaxSets = 8;
}  // namespace

// A code with more than the eight coordinate sets the layout describes is refused as well.
HRESULT FvfToLayout(std::uint32_t fvf, VertexLayout* layout) {
    *layout = VertexLayout{};
    const std::uint32_t sets = (fvf >> 8) & 0xF;
    if ((fvf & kRefusedBits) || !(fvf & kPositionBits) || sets > kMaxSets) return E_INVALIDARG;
    std::uint32_t size = 12;
    if (fvf & D3DFVF_XYZRHW) {
        layout->rhw = 12;
        size = 16;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout->diffuse = size;
        size += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout->specular = size;
        size += 4;
    }
    layout->first_texcoord = size;
    for (std::uint32_t s = 0; s < sets; ++s) {
        layout->texcoord[s] = size;
        size += 8;
    }
    layout->size = size;
    return 0;
}
