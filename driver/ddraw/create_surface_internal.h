// Shared between the files of CreateSurface: one creation call and its paths; and the move of a
// mip level into its chain's block, which AddAttachedSurface asks for.
#pragma once

#include "driver/core/shared_driver_data.h"
#include "driver/core/surface_node.h"
#include "platform/ddraw/ddrawi.h"

struct SurfaceCreation {
    DDHAL_CREATESURFACEDATA* data;
    SharedDriverData* sd;
    DWORD caps;              // the request's caps
    bool flip_capture;       // busmaster capture by flips (an overlay of a capture application)
    bool wdm_capture;        // the kernel-streaming capture module is loaded
    bool started_worker = false;  // this call started the capture worker
    DDRAWI_DDRAWSURFACE_LCL* surface(DWORD i) const { return data->lplpSList[i]; }
};

// Depth buffers in a 16-bit display mode: the driver takes their memory itself.
HRESULT CreateDepthBuffers(SurfaceCreation& c);
// Textures; answers the callback's result (not handled for the sizes it leaves to the runtime).
DWORD CreateTextures(SurfaceCreation& c);
// Every other surface: pitch and block size for the runtime to allocate.
DWORD CreateOtherSurfaces(SurfaceCreation& c);
// The index of the non-local (AGP) heap: the one after the local heaps.
std::uint32_t NonLocalHeap(SharedDriverData* sd);
// The heap of a texture's loaded palette: the AGP heap for a texture there, else heap 0.
int LoadedPaletteHeap(const SurfaceNode* node, SharedDriverData* sd);
// How far the chip sees the AGP heap from where the processor sees it (device - linear base).
std::uint32_t AgpDeviceDelta(SharedDriverData* sd);

// AddAttachedSurface of `level` below `parent`: a level that the driver placed in a block of its
// own moves into the block of the chain `parent` lies in, at the place the chain's layout gives a
// level of its size, when that block has room for it there; its own block is given back. False
// (nothing written, nothing freed) for any other level.
bool MoveMipLevelIntoChain(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd, DDRAWI_DDRAWSURFACE_LCL* parent,
                           DDRAWI_DDRAWSURFACE_LCL* level);
