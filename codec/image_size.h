// Sizes of an encoded or decoded image, computed so that nothing wraps: a size that does not fit
// in 32 bits is refused. An image with a zero side is empty whatever its other side.
#pragma once

#include "platform/win32/win32_types.h"

// The 4x4 blocks that cover an image: blocks across and down (each at most 2^30).
struct BlockGrid {
    DWORD across;
    DWORD down;
};
BlockGrid BlockGridOf(DWORD width, DWORD height);

// Rows (or columns) of block number block along a side of extent texels: 4, or what is left at
// the image's bottom (or right) edge.
inline int BlockSpan(DWORD extent, DWORD block) {
    DWORD left = extent - 4 * block;
    return left < 4 ? static_cast<int>(left) : 4;
}

// Byte size of the blocks (blockBytes each) that cover a width x height image; false when it
// does not fit in 32 bits.
bool EncodedSizeFits(DWORD width, DWORD height, DWORD blockBytes, DWORD* size);

// Byte size of a width x height image of 32-bit texels; false when it does not fit in 32 bits.
bool DecodedSizeFits(DWORD width, DWORD height, DWORD* size);
