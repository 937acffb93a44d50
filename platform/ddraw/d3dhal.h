// The Direct3D driver interface as the driver library sees it: result codes, the surface
// interface object the Direct3D runtime passes, and the request records of the context, render
// state and texture callbacks. Each record is the i686 layout this stand-in hands to the driver;
// sizes and offsets are checked below it.
#pragma once

#include <cstddef>

#include "platform/ddraw/ddrawi.h"

// Result codes.
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT D3DHAL_CONTEXT_BAD = 0x200;
constexpr HRESULT D3DHAL_OUTOFCONTEXTS = 0x201;
constexpr HRESULT D3DERR_TEXTURE_CREATE_FAILED = static_cast<HRESULT>(0x887602D1);

// A surface's interface object: what the application holds; its local object follows from it.
struct DDRAWI_DDRAWSURFACE_INT {
    LPVOID lpVtbl;
    LPDDRAWI_DDRAWSURFACE_LCL lpLcl;
    DDRAWI_DDRAWSURFACE_INT* lpLink;
    DWORD dwIntRefCnt;
};
static_assert(sizeof(DDRAWI_DDRAWSURFACE_INT) == 16);
static_assert(offsetof(DDRAWI_DDRAWSURFACE_INT, lpLcl) == 4);
typedef DDRAWI_DDRAWSURFACE_INT* LPDDRAWI_DDRAWSURFACE_INT;

// ---- Contexts ------------------------------------------------------------------------------------
struct D3DHAL_CONTEXTCREATEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDDGbl;
    LPDDRAWI_DDRAWSURFACE_INT lpDDS;   // the render target
    LPDDRAWI_DDRAWSURFACE_INT lpDDSZ;  // the depth buffer, or null
    DWORD dwPID;
    DWORD dwhContext;                  // out: the new context's handle
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_CONTEXTCREATEDATA) == 24);
static_assert(offsetof(D3DHAL_CONTEXTCREATEDATA, lpDDS) == 4);
static_assert(offsetof(D3DHAL_CONTEXTCREATEDATA, lpDDSZ) == 8);
static_assert(offsetof(D3DHAL_CONTEXTCREATEDATA, dwPID) == 12);
static_assert(offsetof(D3DHAL_CONTEXTCREATEDATA, dwhContext) == 16);
static_assert(offsetof(D3DHAL_CONTEXTCREATEDATA, ddrval) == 20);

struct D3DHAL_CONTEXTDESTROYDATA {
    DWORD dwhContext;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_CONTEXTDESTROYDATA) == 8);
static_assert(offsetof(D3DHAL_CONTEXTDESTROYDATA, ddrval) == 4);

struct D3DHAL_CONTEXTDESTROYALLDATA {
    DWORD dwPID;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_CONTEXTDESTROYALLDATA) == 8);
static_assert(offsetof(D3DHAL_CONTEXTDESTROYALLDATA, ddrval) == 4);

struct D3DHAL_SETRENDERTARGETDATA {
    DWORD dwhContext;
    LPDDRAWI_DDRAWSURFACE_INT lpDDS;
    LPDDRAWI_DDRAWSURFACE_INT lpDDSZ;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_SETRENDERTARGETDATA) == 16);
static_assert(offsetof(D3DHAL_SETRENDERTARGETDATA, lpDDS) == 4);
static_assert(offsetof(D3DHAL_SETRENDERTARGETDATA, lpDDSZ) == 8);
static_assert(offsetof(D3DHAL_SETRENDERTARGETDATA, ddrval) == 12);

// ---- Render states -----------------------------------------------------------------------------
// An execute buffer's records: dwCount pairs of u32 (state, value) from dwOffset bytes into the
// buffer surface's memory.
struct D3DHAL_RENDERSTATEDATA {
    DWORD dwhContext;
    DWORD dwOffset;
    DWORD dwCount;
    LPDDRAWI_DDRAWSURFACE_INT lpExeBuf;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_RENDERSTATEDATA) == 20);
static_assert(offsetof(D3DHAL_RENDERSTATEDATA, dwOffset) == 4);
static_assert(offsetof(D3DHAL_RENDERSTATEDATA, dwCount) == 8);
static_assert(offsetof(D3DHAL_RENDERSTATEDATA, lpExeBuf) == 12);
static_assert(offsetof(D3DHAL_RENDERSTATEDATA, ddrval) == 16);

struct D3DSTATE {
    DWORD dwStateType;
    DWORD dwValue;
};
static_assert(sizeof(D3DSTATE) == 8);

struct D3DHAL_GETSTATEDATA {
    DWORD dwhContext;
    DWORD dwWhich;
    D3DSTATE ddState;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_GETSTATEDATA) == 20);
static_assert(offsetof(D3DHAL_GETSTATEDATA, ddState) == 8);
static_assert(offsetof(D3DHAL_GETSTATEDATA, ddrval) == 16);

// ---- Textures ------------------------------------------------------------------------------------
struct D3DHAL_TEXTURECREATEDATA {
    DWORD dwhContext;
    LPDDRAWI_DDRAWSURFACE_INT lpDDS;
    HRESULT ddrval;
    DWORD dwHandle;                    // out: the texture's handle
};
static_assert(sizeof(D3DHAL_TEXTURECREATEDATA) == 16);
static_assert(offsetof(D3DHAL_TEXTURECREATEDATA, lpDDS) == 4);
static_assert(offsetof(D3DHAL_TEXTURECREATEDATA, ddrval) == 8);
static_assert(offsetof(D3DHAL_TEXTURECREATEDATA, dwHandle) == 12);

struct D3DHAL_TEXTUREDESTROYDATA {
    DWORD dwhContext;
    DWORD dwHandle;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_TEXTUREDESTROYDATA) == 12);
static_assert(offsetof(D3DHAL_TEXTUREDESTROYDATA, dwHandle) == 4);
static_assert(offsetof(D3DHAL_TEXTUREDESTROYDATA, ddrval) == 8);

struct D3DHAL_TEXTURESWAPDATA {
    DWORD dwhContext;
    DWORD dwHandle1;
    DWORD dwHandle2;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_TEXTURESWAPDATA) == 16);
static_assert(offsetof(D3DHAL_TEXTURESWAPDATA, dwHandle1) == 4);
static_assert(offsetof(D3DHAL_TEXTURESWAPDATA, dwHandle2) == 8);
static_assert(offsetof(D3DHAL_TEXTURESWAPDATA, ddrval) == 12);

struct D3DHAL_TEXTUREGETSURFDATA {
    DWORD dwhContext;
    DWORD lpDDS;                       // out: the surface interface the texture was created for
    DWORD dwHandle;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_TEXTUREGETSURFDATA) == 16);
static_assert(offsetof(D3DHAL_TEXTUREGETSURFDATA, lpDDS) == 4);
static_assert(offsetof(D3DHAL_TEXTUREGETSURFDATA, dwHandle) == 8);
static_assert(offsetof(D3DHAL_TEXTUREGETSURFDATA, ddrval) == 12);
