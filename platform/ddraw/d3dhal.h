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
// The runtime's enumerations, each held in 32 bits.
typedef DWORD D3DCMPFUNC;
typedef DWORD D3DCULL;
typedef DWORD D3DFILLMODE;
typedef DWORD D3DFOGMODE;
typedef DWORD D3DSHADEMODE;
typedef DWORD D3DTEXTUREOP;
typedef DWORD D3DTEXTUREADDRESS;
typedef DWORD D3DTEXTURESTAGESTATETYPE;
typedef DWORD D3DZBUFFERTYPE;

// D3DRENDERSTATETYPE numbers the driver names.
constexpr DWORD D3DRENDERSTATE_FILLMODE = 8;
constexpr DWORD D3DRENDERSTATE_SHADEMODE = 9;
constexpr DWORD D3DRENDERSTATE_CULLMODE = 22;
constexpr DWORD D3DRENDERSTATE_ZFUNC = 23;
constexpr DWORD D3DRENDERSTATE_ZVISIBLE = 30;
constexpr DWORD D3DRENDERSTATE_WRAP0 = 128;
constexpr DWORD D3DRENDERSTATE_WRAP1 = 129;

// Values of render states the driver tests.
constexpr D3DCULL D3DCULL_NONE = 1;
constexpr D3DCULL D3DCULL_CW = 2;
constexpr D3DCULL D3DCULL_CCW = 3;
constexpr D3DCMPFUNC D3DCMP_LESSEQUAL = 4;
constexpr D3DFILLMODE D3DFILL_POINT = 1;
constexpr D3DFILLMODE D3DFILL_WIREFRAME = 2;
constexpr D3DFILLMODE D3DFILL_SOLID = 3;
constexpr D3DSHADEMODE D3DSHADE_FLAT = 1;
constexpr DWORD D3DWRAP_U = 0x1;  // D3DRENDERSTATE_WRAP0 and WRAP1 bits
constexpr DWORD D3DWRAP_V = 0x2;

// ---- Texture stages ----------------------------------------------------------------------------
// D3DTEXTURESTAGESTATETYPE values index a stage's block of states.
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_TEXCOORDINDEX = 11;  // the vertex's texture-coordinate set the stage reads

// D3DTA: a stage argument's source, in the low four bits of the argument.
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTA_TFACTOR = 3;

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

// ---- DrawPrimitives2 -----------------------------------------------------------------------------
constexpr HRESULT D3DERR_COMMAND_UNPARSED = static_cast<HRESULT>(0x88760BB8);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = static_cast<HRESULT>(0x88760818);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = static_cast<HRESULT>(0x88760819);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = static_cast<HRESULT>(0x8876081B);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = static_cast<HRESULT>(0x8876081E);

constexpr DWORD D3DHALDP2_USERMEMVERTICES = 0x1;   // the vertices are in the caller's memory
constexpr DWORD D3DHALDP2_EXECUTEBUFFER = 0x2;     // render states are mirrored into lpdwRStates
constexpr DWORD D3DHALDP2_SWAPVERTEXBUFFER = 0x4;  // the driver may give the vertex surface a new buffer
constexpr DWORD DP2_VERTICES_IN_VIDEO_MEMORY = 0x40;  // out: the swapped vertex buffer lies in video memory

// The request of DrawPrimitives2: a command stream in a surface's memory and the vertices it
// draws, either in a vertex surface or (D3DHALDP2_USERMEMVERTICES) in the caller's memory.
struct D3DHAL_DRAWPRIMITIVES2DATA {
    DWORD dwhContext;
    DWORD dwFlags;                     // D3DHALDP2_*; the driver may add DP2_VERTICES_IN_VIDEO_MEMORY
    DWORD dwVertexType;                // flexible-vertex-format code
    LPDDRAWI_DDRAWSURFACE_LCL lpDDCommands;
    DWORD dwCommandOffset;             // bytes into the command surface's memory
    DWORD dwCommandLength;             // bytes of commands
    union {
        LPDDRAWI_DDRAWSURFACE_LCL lpDDVertex;
        LPVOID lpVertices;             // with D3DHALDP2_USERMEMVERTICES
    };
    DWORD dwVertexOffset;              // bytes into the vertex data
    DWORD dwVertexLength;              // vertices
    LPDWORD lpdwRStates;               // the runtime's render-state array (256 entries)
    HRESULT ddrval;
    DWORD dwErrorOffset;               // out: offset of the failing command in the command surface
};
static_assert(sizeof(D3DHAL_DRAWPRIMITIVES2DATA) == 48);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, dwFlags) == 4);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, dwVertexType) == 8);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, lpDDCommands) == 12);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, dwCommandOffset) == 16);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, dwCommandLength) == 20);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, lpDDVertex) == 24);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, lpVertices) == 24);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, dwVertexOffset) == 28);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, dwVertexLength) == 32);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, lpdwRStates) == 36);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, ddrval) == 40);
static_assert(offsetof(D3DHAL_DRAWPRIMITIVES2DATA, dwErrorOffset) == 44);

struct D3DHAL_VALIDATETEXTURESTAGESTATEDATA {
    DWORD dwhContext;
    DWORD dwNumPasses;                 // out
    HRESULT ddrval;
};
static_assert(sizeof(D3DHAL_VALIDATETEXTURESTAGESTATEDATA) == 12);
static_assert(offsetof(D3DHAL_VALIDATETEXTURESTAGESTATEDATA, dwNumPasses) == 4);
static_assert(offsetof(D3DHAL_VALIDATETEXTURESTAGESTATEDATA, ddrval) == 8);

// The runtime's parser for commands the driver does not know: given the command's address, it
// stores the address of the command after it and answers D3D_OK, or answers an error.
typedef HRESULT(WINAPI* LPD3DPARSEUNKNOWNCOMMAND)(LPVOID lpvCommand, LPVOID* lplpvReturnedCommand);

// Command stream records. Each command is a D3DHAL_DP2COMMAND followed by its data; records lie
// at any byte address (commands of 6 bytes exist), so they are read with memcpy.
struct D3DHAL_DP2COMMAND {
    BYTE bCommand;                     // D3DDP2OP_*
    BYTE bReserved;
    WORD wCount;                       // primitive or state count
};
static_assert(sizeof(D3DHAL_DP2COMMAND) == 4);
static_assert(offsetof(D3DHAL_DP2COMMAND, wCount) == 2);

enum D3DHAL_DP2OPERATION : BYTE {
    D3DDP2OP_POINTS = 1,
    D3DDP2OP_INDEXEDLINELIST = 2,
    D3DDP2OP_INDEXEDTRIANGLELIST = 3,
    D3DDP2OP_RENDERSTATE = 8,
    D3DDP2OP_LINELIST = 15,
    D3DDP2OP_LINESTRIP = 16,
    D3DDP2OP_INDEXEDLINESTRIP = 17,
    D3DDP2OP_TRIANGLELIST = 18,
    D3DDP2OP_TRIANGLESTRIP = 19,
    D3DDP2OP_INDEXEDTRIANGLESTRIP = 20,
    D3DDP2OP_TRIANGLEFAN = 21,
    D3DDP2OP_INDEXEDTRIANGLEFAN = 22,
    D3DDP2OP_TRIANGLEFAN_IMM = 23,
    D3DDP2OP_LINELIST_IMM = 24,
    D3DDP2OP_TEXTURESTAGESTATE = 25,
    D3DDP2OP_INDEXEDTRIANGLELIST2 = 26,
    D3DDP2OP_INDEXEDLINELIST2 = 27,
    D3DDP2OP_VIEWPORTINFO = 28,
    D3DDP2OP_WINFO = 29,
};

struct D3DHAL_DP2POINTS {
    WORD wCount;
    WORD wVStart;
};
static_assert(sizeof(D3DHAL_DP2POINTS) == 4);

// The first vertex of a non-indexed run, or the base index of an indexed one.
struct D3DHAL_DP2STARTVERTEX {
    WORD wVStart;
};
static_assert(sizeof(D3DHAL_DP2STARTVERTEX) == 2);

struct D3DHAL_DP2INDEXEDLINELIST {
    WORD wV1;
    WORD wV2;
};
static_assert(sizeof(D3DHAL_DP2INDEXEDLINELIST) == 4);

// D3DTRIFLAG_EDGEENABLE1..3 in wFlags enable the edges V1-V2, V2-V3 and V3-V1.
struct D3DHAL_DP2INDEXEDTRIANGLELIST {
    WORD wV1;
    WORD wV2;
    WORD wV3;
    WORD wFlags;
};
static_assert(sizeof(D3DHAL_DP2INDEXEDTRIANGLELIST) == 8);
static_assert(offsetof(D3DHAL_DP2INDEXEDTRIANGLELIST, wFlags) == 6);
constexpr WORD D3DTRIFLAG_EDGEENABLE1 = 0x100;
constexpr WORD D3DTRIFLAG_EDGEENABLE2 = 0x200;
constexpr WORD D3DTRIFLAG_EDGEENABLE3 = 0x400;

struct D3DHAL_DP2INDEXEDTRIANGLELIST2 {
    WORD wV1;
    WORD wV2;
    WORD wV3;
};
static_assert(sizeof(D3DHAL_DP2INDEXEDTRIANGLELIST2) == 6);

struct D3DHAL_DP2RENDERSTATE {
    DWORD State;                       // D3DRENDERSTATETYPE
    DWORD Value;
};
static_assert(sizeof(D3DHAL_DP2RENDERSTATE) == 8);

struct D3DHAL_DP2TEXTURESTAGESTATE {
    WORD wStage;
    WORD wState;                       // index into the stage's block of states
    DWORD dwValue;
};
static_assert(sizeof(D3DHAL_DP2TEXTURESTAGESTATE) == 8);
static_assert(offsetof(D3DHAL_DP2TEXTURESTAGESTATE, wState) == 2);
static_assert(offsetof(D3DHAL_DP2TEXTURESTAGESTATE, dwValue) == 4);

struct D3DHAL_DP2VIEWPORTINFO {
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
};
static_assert(sizeof(D3DHAL_DP2VIEWPORTINFO) == 16);

struct D3DHAL_DP2WINFO {
    float WNear;
    float WFar;
};
static_assert(sizeof(D3DHAL_DP2WINFO) == 8);

// The data of D3DDP2OP_TRIANGLEFAN_IMM before its inline vertices.
struct D3DHAL_DP2TRIANGLEFAN_IMM {
    DWORD dwEdgeFlags;
};
static_assert(sizeof(D3DHAL_DP2TRIANGLEFAN_IMM) == 4);

// Flexible-vertex-format bits.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TLVERTEX = 0x1C4;   // XYZRHW, diffuse, specular, one coordinate set

// Primitive types of the drawing callbacks.
constexpr DWORD D3DPT_POINTLIST = 1;
constexpr DWORD D3DPT_LINELIST = 2;
constexpr DWORD D3DPT_LINESTRIP = 3;
constexpr DWORD D3DPT_TRIANGLELIST = 4;
constexpr DWORD D3DPT_TRIANGLESTRIP = 5;
constexpr DWORD D3DPT_TRIANGLEFAN = 6;

// An execute-buffer instruction header.
struct D3DINSTRUCTION {
    BYTE bOpcode;
    BYTE bSize;                        // bytes from one record to the next
    WORD wCount;                       // records
};
static_assert(sizeof(D3DINSTRUCTION) == 4);
static_assert(offsetof(D3DINSTRUCTION, wCount) == 2);
