// The older Direct3D drawing callbacks (D3DTLVERTEX vertices), the execute-buffer walk, the
// texture tilers and the vertex-buffer callbacks handed out in no table.
#pragma once

#include <cstdint>

#include "driver/d3d/d3d_context.h"
#include "platform/ddraw/d3dhal_driver.h"

DWORD WINAPI DrawPrimitives(D3DHAL_DRAWPRIMITIVESDATA* data);
DWORD WINAPI DrawOnePrimitive(D3DHAL_DRAWONEPRIMITIVEDATA* data);
DWORD WINAPI DrawOneIndexedPrimitive(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA* data);
DWORD WINAPI RenderPrimitive(D3DHAL_RENDERPRIMITIVEDATA* data);

// Writes the palette tag a palette load left pending: a wait for the 3D unit and the tag twice.
void FlushPendingPaletteTag(SharedDriverData* sd);

// In-place tilers into the chip's 2048-byte tiles; 0 when the size is not a power of two of at
// least one tile each way, or no scratch memory can be had.
std::uint32_t TileDxt1Texture(void* texels, std::uint32_t width, std::uint32_t height);
std::uint32_t TileTextureByDepth(void* texels, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                 bool mip_levels);

DWORD WINAPI CanCreateD3DBuffer(DDHAL_CANCREATESURFACEDATA* data);
DWORD WINAPI CreateD3DBuffer(DDHAL_CREATESURFACEDATA* data);
DWORD WINAPI DestroyD3DBuffer(DDHAL_DESTROYSURFACEDATA* data);
DWORD WINAPI LockD3DBuffer(DDHAL_LOCKDATA* data);
DWORD WINAPI UnlockD3DBuffer(DDHAL_UNLOCKDATA* data);
