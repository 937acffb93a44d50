// VertexLayout: where a vertex of the current format keeps its reciprocal W, colours and
// texture coordinates, and how large it is.
#pragma once

#include <cstdint>

struct VertexLayout {
    std::uint32_t data_start;        // start and end of the current vertex data
    std::uint32_t data_end;
    std::uint32_t rhw;               // offset of the reciprocal W, 0 when none
    std::uint32_t diffuse;           // offset of the diffuse colour, 0 when none
    std::uint32_t specular;          // offset of the specular colour, 0 when none
    std::uint32_t texcoord[8];       // offsets of texture-coordinate sets 0 to 7
    std::uint32_t size;              // vertex size in bytes
    std::uint32_t first_texcoord;    // size of the vertex without texture coordinates
};
static_assert(sizeof(VertexLayout) == 15 * 4);
