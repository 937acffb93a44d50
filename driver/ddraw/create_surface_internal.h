// Shared between the files of CreateSurface: one creation call and its paths.
#pragma once

#include "driver/core/shared_driver_data.h"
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
// How far the chip sees the AGP heap from where the processor sees it (device - linear base).
std::uint32_t AgpDeviceDelta(SharedDriverData* sd);
