// What the DirectDraw callbacks know about a surface: its pixel format, its texel format code,
// its SurfaceNode, the tiled stride class; and the library-wide words of surface creation.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "driver/core/surface_node.h"
#include "driver/ddraw/texture_layout.h"
#include "platform/ddraw/ddrawi.h"
#include "platform/win32/memory.h"

// The SurfaceNode's texture state word.
namespace texstate {
constexpr std::uint32_t Initial = 0x1000FFFF;           // a texture's word at creation
constexpr std::uint32_t LaterLevel = 1u << 16;          // every level of a chain but the first
constexpr std::uint32_t NonLocal = 1u << 17;            // lies in non-local (AGP) memory
constexpr std::uint32_t Tiled = 1u << 18;               // stored tiled
constexpr std::uint32_t LockedThroughWindow = 1u << 19;
constexpr std::uint32_t LockedThroughScratch = 1u << 20;
// Recorded at creation: the driver builds the mip chain itself (option AM), the texels are stored
// as 4-bit blocks (option AC) or as 8-bit palette indices (option AP).
constexpr std::uint32_t DriverChain = 1u << 21;
constexpr std::uint32_t AutoCompressed = 1u << 22;
constexpr std::uint32_t AutoPalettised = 1u << 23;
constexpr std::uint32_t ContentsChanged = 1u << 28;     // a load changed the texels (the Direct3D side re-prepares)
constexpr std::uint32_t LoadedFromSurface = 1u << 29;
constexpr std::uint32_t ChainCompared = 1u << 30;
constexpr std::uint32_t ChainUnlike = 1u << 31;
}  // namespace texstate

// The SurfaceNode's capture flags.
constexpr std::uint32_t kCaptureSurface = 0x1000000;  // a busmaster capture overlay
constexpr std::uint32_t kCaptureFourCC = 0x4000000;   // ... of a FourCC format

// Texel format codes of a texture's format.
namespace texel {
constexpr std::uint32_t Other = 0;   // also "DXT1" and "ZQTC"
constexpr std::uint32_t Bits8 = 1;
constexpr std::uint32_t Bits32 = 3;
constexpr std::uint32_t Argb1555 = 4;
constexpr std::uint32_t Argb4444 = 5;
constexpr std::uint32_t Rgb565 = 6;  // any other 16-bit format
constexpr std::uint32_t Dxt23 = 8;
constexpr std::uint32_t Dxt45 = 9;
}  // namespace texel

// FourCC codes the driver knows.
namespace fourcc {
constexpr DWORD YUY2 = MAKEFOURCC('Y', 'U', 'Y', '2');
constexpr DWORD UYVY = MAKEFOURCC('U', 'Y', 'V', 'Y');
constexpr DWORD Y211 = MAKEFOURCC('Y', '2', '1', '1');
constexpr DWORD YV12 = MAKEFOURCC('Y', 'V', '1', '2');
constexpr DWORD VBID = MAKEFOURCC('V', 'B', 'I', 'D');
constexpr DWORD MCZq = MAKEFOURCC('M', 'C', 'Z', 'q');
constexpr DWORD ZQTC = MAKEFOURCC('Z', 'Q', 'T', 'C');
constexpr DWORD DXT1 = MAKEFOURCC('D', 'X', 'T', '1');
constexpr DWORD DXT2 = MAKEFOURCC('D', 'X', 'T', '2');
constexpr DWORD DXT3 = MAKEFOURCC('D', 'X', 'T', '3');
constexpr DWORD DXT4 = MAKEFOURCC('D', 'X', 'T', '4');
constexpr DWORD DXT5 = MAKEFOURCC('D', 'X', 'T', '5');
}  // namespace fourcc

// Library-wide words of surface creation (one copy for all processes).
extern SurfaceNode PrimarySurfaceNode;     // the node of every primary surface
extern std::uint32_t TextureSurfaceCount;  // texture surfaces that hold a node
extern HGLOBAL TextureScratchBuffer;       // 256 KB while a texture surface exists
constexpr DWORD kTextureScratchBytes = 0x40000;
// Set while a capture application is active; the capture worker reads it from its own thread.
extern std::atomic<std::uint8_t> CaptureActive;

// The surface's own pixel format, or the primary's (SharedDriverData +0x0FE).
DDPIXELFORMAT SurfacePixelFormat(const DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd);
bool IsFourCC(const DDPIXELFORMAT& pf, DWORD code);
std::uint32_t TexelFormatCode(const DDPIXELFORMAT& pf);
// Line stride in bytes of a tiled surface of `width` texels of `bits` bits.
std::uint32_t TiledStrideClass(std::uint32_t width, std::uint32_t bits);
// True when rows of `width` texels of 16 or 32 bits do not fit their stride class.
bool WiderThanStrideClass(std::uint32_t width, std::uint32_t bits);
// Bytes of the block the driver gives a depth buffer of its own at its normal size, without the
// 2048 bytes of alignment: its line times its lines rounded up to 16 (0 for a depth it cannot place).
std::uint64_t DepthBufferBytes(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* s);

// The bytes at a flat address (surface memory, the scratch buffer, a heap copy).
inline std::uint8_t* FlatBytes(FLATPTR address) {
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

// The surface's SurfaceNode: the one its global object names, when it is the primary's node or
// a node of the library's list that is in use; null otherwise.
SurfaceNode* SurfaceNodeOf(const DDRAWI_DDRAWSURFACE_LCL* surface);
// The top level of the mip chain that `surface` hangs in (followed up through lpAttachListFrom),
// and how many levels below it `surface` lies.
DDRAWI_DDRAWSURFACE_LCL* ChainTop(DDRAWI_DDRAWSURFACE_LCL* surface, std::uint32_t* depth = nullptr);
// A copy of a surface's local and global objects (the local one names the global copy), through
// which other memory is passed as the surface.
struct SurfaceRecords {
    DDRAWI_DDRAWSURFACE_GBL gbl;
    DDRAWI_DDRAWSURFACE_LCL lcl;
};
void CopySurfaceRecords(SurfaceRecords& out, const DDRAWI_DDRAWSURFACE_LCL* surface);
// The same, with the copy's fpVidMem naming `memory` and its lPitch `pitch`.
void CopySurfaceRecords(SurfaceRecords& out, const DDRAWI_DDRAWSURFACE_LCL* surface, const void* memory,
                        std::uint32_t pitch);
// Hangs a node on a surface.
void SetSurfaceNode(DDRAWI_DDRAWSURFACE_LCL* surface, SurfaceNode* node);
bool HasCaps(const DDRAWI_DDRAWSURFACE_LCL* surface, DWORD caps);
// Where a surface lies: a texture where creation placed it (state bit 17: AGP memory; a texture
// placed there while a Direct3D context existed keeps the caps it was asked with), any other
// surface where its caps say.
bool InLocalVideoMemory(const DDRAWI_DDRAWSURFACE_LCL* surface);
bool InNonLocalVideoMemory(const DDRAWI_DDRAWSURFACE_LCL* surface);
// Whether a texture's memory holds its stored form: its level record says so (a load or a
// write-back stored it, or it was written through the tiling window), or it is a render target of
// a tiled size (the engine draws it in tiles without a load) into which nothing was written yet.
bool HoldsStoredForm(const DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd);
// The surface's caps become local (or non-local) video memory.
void SetLocalVideoMemory(DDRAWI_DDRAWSURFACE_LCL* surface);
void SetNonLocalVideoMemory(DDRAWI_DDRAWSURFACE_LCL* surface);
// How a texture's texels are stored: its FourCC blocks, the form creation recorded (4-bit blocks,
// 8-bit indices), or its format's bits per texel.
StoredTexels StoredTexelsOf(const DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd);
// The surface's offset from the video-memory base (SharedDriverData +0x0DE).
std::uint32_t SurfaceOffset(const DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd);
