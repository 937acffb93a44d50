// What the Direct3D driver hands to DriverInit and the runtime: the global driver data, and the
// callbacks of contexts, render states and textures.
#pragma once

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/d3dhal.h"

// Fills the Direct3D driver data and stores the addresses of the global driver data and of the
// callback table at the two (unaligned) u32 fields given by address; answers 1.
std::uint32_t BuildD3DDriverData(void* global_driver_data, void* callbacks, SharedDriverData* sd);

// Contexts.
DWORD WINAPI ContextCreate(D3DHAL_CONTEXTCREATEDATA* data);
DWORD WINAPI ContextDestroy(D3DHAL_CONTEXTDESTROYDATA* data);
DWORD WINAPI ContextDestroyAll(D3DHAL_CONTEXTDESTROYALLDATA* data);
DWORD WINAPI SetRenderTarget(D3DHAL_SETRENDERTARGETDATA* data);
// Render states.
DWORD WINAPI RenderState(D3DHAL_RENDERSTATEDATA* data);
DWORD WINAPI GetState(D3DHAL_GETSTATEDATA* data);
// Textures.
DWORD WINAPI TextureCreate(D3DHAL_TEXTURECREATEDATA* data);
DWORD WINAPI TextureDestroy(D3DHAL_TEXTUREDESTROYDATA* data);
DWORD WINAPI TextureSwap(D3DHAL_TEXTURESWAPDATA* data);
DWORD WINAPI TextureGetSurf(D3DHAL_TEXTUREGETSURFDATA* data);
// Drawing.
DWORD WINAPI DrawPrimitives2(D3DHAL_DRAWPRIMITIVES2DATA* data);
DWORD WINAPI ValidateTextureStageState(D3DHAL_VALIDATETEXTURESTAGESTATEDATA* data);
