// The records through which a Direct3D driver describes itself to the runtime: the global driver
// data with the device description and the texture formats, the three callback tables, the
// extended capabilities, and the request records of scene capture and clears. Each record has
// the size the driver interface gives it; fields are laid out in the order the interface lists
// them, and sizes and offsets are checked below each record.
#pragma once

#include <cstddef>

#include "platform/ddraw/d3dhal.h"

// A callback slot of a table the driver hands to the runtime.
template <typename Data>
using D3DHAL_CALLBACK = DWORD(WINAPI*)(Data*);

constexpr DWORD D3DCOLOR_RGB = 2;

struct D3DTRANSFORMCAPS {
    DWORD dwSize;
    DWORD dwCaps;
};
static_assert(sizeof(D3DTRANSFORMCAPS) == 8);

struct D3DLIGHTINGCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwLightingModel;
    DWORD dwNumLights;
};
static_assert(sizeof(D3DLIGHTINGCAPS) == 16);

// Capabilities of one kind of primitive (lines, triangles).
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};
// Fourteen 4-byte DWORDs give the 56 bytes checked here. dwTextureAddressCaps is the twelfth
// field, so it sits at 11 x 4 = 44.
static_assert(sizeof(D3DPRIMCAPS) == 56);
static_assert(offsetof(D3DPRIMCAPS, dwRasterCaps) == 8);
static_assert(offsetof(D3DPRIMCAPS, dwDestBlendCaps) == 20);
static_assert(offsetof(D3DPRIMCAPS, dwTextureAddressCaps) == 44);

// The nested records are held by value, so their sizes simply add up. Four DWORDs (16 bytes), the
// 8-byte transform caps, the 4-byte bClipping, the 16-byte lighting caps and two 56-byte primitive
// records put dwDeviceRenderBitDepth at 16 + 8 + 4 + 16 + 112 = 156. Four more DWORDs end the
// record at 172.
struct D3DDEVICEDESC_V1 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dcmColorModel;
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
};
static_assert(sizeof(D3DDEVICEDESC_V1) == 172);
static_assert(offsetof(D3DDEVICEDESC_V1, dtcTransformCaps) == 16);
static_assert(offsetof(D3DDEVICEDESC_V1, dlcLightingCaps) == 28);
static_assert(offsetof(D3DDEVICEDESC_V1, dpcLineCaps) == 44);
static_assert(offsetof(D3DDEVICEDESC_V1, dpcTriCaps) == 100);
static_assert(offsetof(D3DDEVICEDESC_V1, dwDeviceRenderBitDepth) == 156);
static_assert(offsetof(D3DDEVICEDESC_V1, dwMaxVertexCount) == 168);

// hwCaps follows dwSize at 4 and ends at 4 + 172 = 176. The three counts then fill 176..188 and
// lpTextureFormats fills 188..192, which holds only with 4-byte pointers as on the i686 layout.
struct D3DHAL_GLOBALDRIVERDATA {
    DWORD dwSize;
    D3DDEVICEDESC_V1 hwCaps;
    DWORD dwNumVertices;
    DWORD dwNumClipVertices;
    DWORD dwNumTextureFormats;
    DDSURFACEDESC* lpTextureFormats;
};
static_assert(sizeof(D3DHAL_GLOBALDRIVERDATA) == 192);
static_assert(offsetof(D3DHAL_GLOBALDRIVERDATA, hwCaps) == 4);
static_assert(offsetof(D3DHAL_GLOBALDRIVERDATA, dwNumVertices) == 176);
static_assert(offsetof(D3DHAL_GLOBALDRIVERDATA, dwNumTextureFormats) == 184);
static_assert(offsetof(D3DHAL_GLOBALDRIVERDATA, lpTextureFormats) == 188);

// ---- Scene capture and clears ------------------------------------------------------------------
constexpr DWORD D3DHAL_SCENE_CAPTURE_START = 0;
constexpr DWORD D3DHAL_SCENE_CAPTURE_END = 1;

// Three 4-byte fields lie back to back, so the result ddrval sits at 8 in a 12-byte record.
struct D3DHAL_SCENECAPTUREDATA {
    DWORD dwhContext;
    DWORD dwFlag;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_SCENECAPTUREDATA) == 12);
static_assert(offsetof(D3DHAL_SCENECAPTUREDATA, ddrval) == 8);

// The three clear values are distinct single bits (1, 2, 4), so any mix fits one flags word; all
// three together make 7.
constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;
constexpr DWORD D3DCLEAR_STENCIL = 4;

// A rectangle to clear: x1, y1 inclusive; x2, y2 exclusive.
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};
static_assert(sizeof(D3DRECT) == 16);

// Unlike D3DHAL_CLEARDATA, the depth here is a float and a stencil DWORD follows it. That moves
// lpRects from 16 to 20 and grows the record from 28 to 32 bytes, so each clear must be read
// through its own record.
struct D3DHAL_CLEAR2DATA {
    DWORD dwhContext;
    DWORD dwFlags;
    DWORD dwFillColor;
    float dvFillDepth;
    DWORD dwFillStencil;
    D3DRECT* lpRects;
    DWORD dwNumRects;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_CLEAR2DATA) == 32);
static_assert(offsetof(D3DHAL_CLEAR2DATA, dvFillDepth) == 12);
static_assert(offsetof(D3DHAL_CLEAR2DATA, lpRects) == 20);
static_assert(offsetof(D3DHAL_CLEAR2DATA, ddrval) == 28);

struct D3DHAL_CLEARDATA {
    DWORD dwhContext;
    DWORD dwFlags;
    DWORD dwFillColor;
    DWORD dwFillDepth;
    D3DRECT* lpRects;
    DWORD dwNumRects;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_CLEARDATA) == 28);
static_assert(offsetof(D3DHAL_CLEARDATA, lpRects) == 16);
static_assert(offsetof(D3DHAL_CLEARDATA, ddrval) == 24);

// ---- The legacy drawing callbacks ----------------------------------------------------------------
struct D3DHAL_DRAWPRIMITIVESDATA {
    // The 4-byte lpvData at 8 and a reserved DWORD at 12 put ddrval at 0x10, for 20 bytes in all.
    DWORD dwhContext;
    DWORD dwFlags;
    LPVOID lpvData;
    DWORD dwReserved;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_DRAWPRIMITIVESDATA) == 20);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVESDATA, lpvData) == 8);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVESDATA, ddrval) == 0x10);

// Four DWORDs put lpvVertices at 0x10 and dwNumVertices at 0x14; a reserved DWORD at 0x18 then
// puts ddrval at 0x1C, for 32 bytes.
struct D3DHAL_DRAWONEPRIMITIVEDATA {
    DWORD dwhContext;
    DWORD dwFlags;
    DWORD PrimitiveType;
    DWORD VertexType;
    LPVOID lpvVertices;
    DWORD dwNumVertices;
    DWORD dwReserved;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_DRAWONEPRIMITIVEDATA) == 32);
static_assert(offsetof(D3DHAL_DRAWONEPRIMITIVEDATA, PrimitiveType) == 8);
static_assert(offsetof(D3DHAL_DRAWONEPRIMITIVEDATA, VertexType) == 0xC);
static_assert(offsetof(D3DHAL_DRAWONEPRIMITIVEDATA, lpvVertices) == 0x10);
static_assert(offsetof(D3DHAL_DRAWONEPRIMITIVEDATA, dwNumVertices) == 0x14);
static_assert(offsetof(D3DHAL_DRAWONEPRIMITIVEDATA, ddrval) == 0x1C);

// The first six fields match D3DHAL_DRAWONEPRIMITIVEDATA offset for offset, from 0 through 0x14.
// Where that record has dwReserved at 0x18, this one has lpwIndices, and the added dwNumIndices
// moves ddrval from 0x1C to 0x20 and the size from 32 to 36.
struct D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA {
    DWORD dwhContext;
    DWORD dwFlags;
    DWORD PrimitiveType;
    DWORD VertexType;
    LPVOID lpvVertices;
    DWORD dwNumVertices;
    // Indices are 16-bit WORDs, so they can reach at most vertex 65535.
    WORD* lpwIndices;
    DWORD dwNumIndices;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA) == 36);
static_assert(offsetof(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA, PrimitiveType) == 8);
static_assert(offsetof(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA, lpvVertices) == 0x10);
static_assert(offsetof(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA, lpwIndices) == 0x18);
static_assert(offsetof(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA, dwNumIndices) == 0x1C);
static_assert(offsetof(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA, ddrval) == 0x20);

// The header of one batch of a DrawPrimitives stream.
struct D3DHAL_DRAWPRIMCOUNTS {
    // Each of the four counts is a 16-bit WORD, capping it at 65535, and together they make the 8
    // bytes checked below.
    WORD wNumStateChanges;
    WORD wPrimitiveType;
    WORD wVertexType;
    WORD wNumVertices;
};
static_assert(sizeof(D3DHAL_DRAWPRIMCOUNTS) == 8);

constexpr DWORD D3DSTATUS_ZNOTVISIBLE = 0x01000000;

// D3DINSTRUCTION comes from d3dhal.h, and the checks below pin it to exactly 4 bytes: it starts at
// 0x18 and ddrval follows at 0x1C. Both surface pointers are 4 bytes, which puts dwTLOffset at
// 0x10 and lpTLBuf at 0x14.
struct D3DHAL_RENDERPRIMITIVEDATA {
    DWORD dwhContext;
    DWORD dwOffset;
    DWORD dwStatus;
    LPDDRAWI_DDRAWSURFACE_INT lpExeBuf;
    DWORD dwTLOffset;
    LPDDRAWI_DDRAWSURFACE_INT lpTLBuf;
    D3DINSTRUCTION diInstruction;
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_RENDERPRIMITIVEDATA) == 32);
static_assert(offsetof(D3DHAL_RENDERPRIMITIVEDATA, dwStatus) == 8);
static_assert(offsetof(D3DHAL_RENDERPRIMITIVEDATA, lpExeBuf) == 0xC);
static_assert(offsetof(D3DHAL_RENDERPRIMITIVEDATA, dwTLOffset) == 0x10);
static_assert(offsetof(D3DHAL_RENDERPRIMITIVEDATA, lpTLBuf) == 0x14);
static_assert(offsetof(D3DHAL_RENDERPRIMITIVEDATA, diInstruction) == 0x18);
static_assert(offsetof(D3DHAL_RENDERPRIMITIVEDATA, ddrval) == 0x1C);

// Execute-buffer instructions and their records.
constexpr BYTE D3DOP_POINT = 1;
constexpr BYTE D3DOP_LINE = 2;
constexpr BYTE D3DOP_TRIANGLE = 3;
// Two WORDs, so a point record takes 4 bytes, the same as D3DLINE.
struct D3DPOINT {
    WORD wCount;
    WORD wFirst;
};
static_assert(sizeof(D3DPOINT) == 4);
struct D3DLINE {
    WORD v1;
    WORD v2;
};
static_assert(sizeof(D3DLINE) == 4);
// Three 16-bit vertex indices plus a flags word fill 8 bytes, so an array of triangles advances 8
// bytes per entry.
struct D3DTRIANGLE {
    WORD v1;
    WORD v2;
    WORD v3;
    WORD wFlags;
};
static_assert(sizeof(D3DTRIANGLE) == 8);

// The pre-transformed vertex of the legacy callbacks.
struct D3DTLVERTEX {
    // Four floats fill 0..16, the two DWORD colours sit at 16 and 20, and the texture coordinates
    // at 24 and 28, giving 32 bytes with no padding.
    float sx, sy, sz, rhw;
    DWORD color, specular;
    float tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);
static_assert(offsetof(D3DTLVERTEX, rhw) == 12);
static_assert(offsetof(D3DTLVERTEX, color) == 16);
static_assert(offsetof(D3DTLVERTEX, tu) == 24);

// ---- The callback tables -------------------------------------------------------------------------
struct D3DHAL_CALLBACKS {
    // Five slots and two reserved pointers bring RenderState to 28. After RenderPrimitive at 32
    // and the DWORD at 36, the four texture slots take 40..56 and the ten reserved pointers
    // 56..96, which puts GetState at 96. Ten reserved DWORDs end the table at 100 + 40 = 140;
    // every slot assumes 4-byte pointers.
    DWORD dwSize;
    D3DHAL_CALLBACK<D3DHAL_CONTEXTCREATEDATA> ContextCreate;
    D3DHAL_CALLBACK<D3DHAL_CONTEXTDESTROYDATA> ContextDestroy;
    D3DHAL_CALLBACK<D3DHAL_CONTEXTDESTROYALLDATA> ContextDestroyAll;
    D3DHAL_CALLBACK<D3DHAL_SCENECAPTUREDATA> SceneCapture;
    LPVOID lpReserved10;
    LPVOID lpReserved11;
    D3DHAL_CALLBACK<D3DHAL_RENDERSTATEDATA> RenderState;
    D3DHAL_CALLBACK<D3DHAL_RENDERPRIMITIVEDATA> RenderPrimitive;
    DWORD dwReserved;
    D3DHAL_CALLBACK<D3DHAL_TEXTURECREATEDATA> TextureCreate;
    D3DHAL_CALLBACK<D3DHAL_TEXTUREDESTROYDATA> TextureDestroy;
    D3DHAL_CALLBACK<D3DHAL_TEXTURESWAPDATA> TextureSwap;
    D3DHAL_CALLBACK<D3DHAL_TEXTUREGETSURFDATA> TextureGetSurf;
    LPVOID lpReserved12[10];
    D3DHAL_CALLBACK<D3DHAL_GETSTATEDATA> GetState;
    DWORD dwReserved0[10];
};
static_assert(sizeof(D3DHAL_CALLBACKS) == 140);
static_assert(offsetof(D3DHAL_CALLBACKS, SceneCapture) == 16);
static_assert(offsetof(D3DHAL_CALLBACKS, RenderState) == 28);
static_assert(offsetof(D3DHAL_CALLBACKS, RenderPrimitive) == 32);
static_assert(offsetof(D3DHAL_CALLBACKS, TextureCreate) == 40);
static_assert(offsetof(D3DHAL_CALLBACKS, TextureGetSurf) == 52);
static_assert(offsetof(D3DHAL_CALLBACKS, GetState) == 96);

// The five values are distinct single bits from 0x01 to 0x10, so they can be OR-ed together; all
// five make 0x1F.
constexpr DWORD D3DHALCALLBACKS2_SETRENDERTARGET = 0x01;
constexpr DWORD D3DHALCALLBACKS2_CLEAR = 0x02;
constexpr DWORD D3DHALCALLBACKS2_DRAWONEPRIMITIVE = 0x04;
constexpr DWORD D3DHALCALLBACKS2_DRAWONEINDEXEDPRIMITIVE = 0x08;
constexpr DWORD D3DHALCALLBACKS2_DRAWPRIMITIVES = 0x10;
// Two DWORDs and five 4-byte slots give 8 + 20 = 28 bytes, with Clear at 12 and DrawPrimitives at
// 24.
struct D3DHAL_CALLBACKS2 {
    DWORD dwSize;
    DWORD dwFlags;
    D3DHAL_CALLBACK<D3DHAL_SETRENDERTARGETDATA> SetRenderTarget;
    D3DHAL_CALLBACK<D3DHAL_CLEARDATA> Clear;
    D3DHAL_CALLBACK<D3DHAL_DRAWONEPRIMITIVEDATA> DrawOnePrimitive;
    D3DHAL_CALLBACK<D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA> DrawOneIndexedPrimitive;
    D3DHAL_CALLBACK<D3DHAL_DRAWPRIMITIVESDATA> DrawPrimitives;
};
static_assert(sizeof(D3DHAL_CALLBACKS2) == 28);
static_assert(offsetof(D3DHAL_CALLBACKS2, Clear) == 12);
static_assert(offsetof(D3DHAL_CALLBACKS2, DrawPrimitives) == 24);

// The values skip 0x02; all three together make 0x0D.
constexpr DWORD D3DHALCALLBACKS3_CLEAR2 = 0x01;
constexpr DWORD D3DHALCALLBACKS3_VALIDATETEXTURESTAGESTATE = 0x04;
constexpr DWORD D3DHALCALLBACKS3_DRAWPRIMITIVES2 = 0x08;
// lpvReserved holds the slot at 12, so ValidateTextureStageState lands at 16 and DrawPrimitives2
// at 20, ending a 24-byte table.
struct D3DHAL_CALLBACKS3 {
    DWORD dwSize;
    DWORD dwFlags;
    D3DHAL_CALLBACK<D3DHAL_CLEAR2DATA> Clear2;
    LPVOID lpvReserved;
    D3DHAL_CALLBACK<D3DHAL_VALIDATETEXTURESTAGESTATEDATA> ValidateTextureStageState;
    D3DHAL_CALLBACK<D3DHAL_DRAWPRIMITIVES2DATA> DrawPrimitives2;
};
static_assert(sizeof(D3DHAL_CALLBACKS3) == 24);
static_assert(offsetof(D3DHAL_CALLBACKS3, Clear2) == 8);
static_assert(offsetof(D3DHAL_CALLBACKS3, DrawPrimitives2) == 20);

// The extended capabilities (84 bytes): the fields the driver fills, in the order the interface
// names them, then room for the ones it leaves 0.
struct D3DHAL_D3DEXTENDEDCAPS {
    // Eight DWORDs fill 0..32, and the two WORD stage counts share the 4 bytes at 32..36, each
    // capped at 65535. The four guard-band floats take 36..52, and eight reserved DWORDs bring the
    // record to 52 + 32 = 84.
    DWORD dwSize;
    DWORD dwMinTextureWidth;
    DWORD dwMinTextureHeight;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
    float dvGuardBandLeft;
    float dvGuardBandTop;
    float dvGuardBandRight;
    float dvGuardBandBottom;
    DWORD dwReserved[8];
};
static_assert(sizeof(D3DHAL_D3DEXTENDEDCAPS) == 84);
