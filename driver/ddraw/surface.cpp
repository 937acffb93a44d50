// Surface helpers and the library-wide words of surface creation.
#include "driver/ddraw/surface.h"

#include "driver/core/driver_globals.h"
#include "driver/ddraw/level_record.h"

// The dwReserved1 of every primary surface names this one node, and SurfaceNodeOf accepts it
// without searching the list.
SurfaceNode PrimarySurfaceNode{};
std::uint32_t TextureSurfaceCount = 0;
HGLOBAL TextureScratchBuffer = nullptr;
std::atomic<std::uint8_t> CaptureActive{0};

DDPIXELFORMAT SurfacePixelFormat(const DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd) {
    // A null surface, one with no global object, or one whose flags lack DDRAWISURF_HASPIXELFORMAT
    // takes the primary's format from the shared data.
    if (surface && surface->lpGbl && (surface->dwFlags & DDRAWISURF_HASPIXELFORMAT)) return surface->lpGbl->ddpfSurface;
    return sdd::PrimaryPixelFormat.get(sd);
}

bool IsFourCC(const DDPIXELFORMAT& pf, DWORD code) { return (pf.dwFlags & DDPF_FOURCC) && pf.dwFourCC == code; }

std::uint32_t TexelFormatCode(const DDPIXELFORMAT& pf) {
    if (pf.dwFlags & DDPF_FOURCC) {
        if (pf.dwFourCC == fourcc::DXT2 || pf.dwFourCC == fourcc::DXT3) return texel::Dxt23;
        if (pf.dwFourCC == fourcc::DXT4 || pf.dwFourCC == fourcc::DXT5) return texel::Dxt45;
        return texel::Other;
    }
    switch (pf.dwRGBBitCount) {
        case 8: return texel::Bits8;
        case 32: return texel::Bits32;
        case 16:
            // Only the green mask tells the 16-bit formats apart: 0x3E0 is 1:5:5:5, 0xF0 is
            // 4:4:4:4, and any other mask falls to 565.
            if (pf.dwGBitMask == 0x3E0) return texel::Argb1555;
            if (pf.dwGBitMask == 0xF0) return texel::Argb4444;
            return texel::Rgb565;
        default: return texel::Other;
    }
}

std::uint32_t TiledStrideClass(std::uint32_t width, std::uint32_t bits) {
    // The 64-bit product keeps width times bits from wrapping. For example, 1024 texels of 16 bits
    // are 2048 bytes, which gives class 2048; 1025 texels give 2050 bytes, which gives class 4096.
    const std::uint64_t bytes = std::uint64_t(width) * bits / 8;
    if (bits == 16) return bytes <= 2048 ? 2048 : 4096;
    if (bits == 32) return bytes <= 4096 ? 4096 : 8192;
    // Every other depth, 8 bits included, gets 8192 whatever the width.
    return 8192;
}

bool WiderThanStrideClass(std::uint32_t width, std::uint32_t bits) {
    if (bits != 16 && bits != 32) return false;
    // Only rows past the larger class can exceed it. For example, 3000 texels of 16 bits are 6000
    // bytes, more than 4096, so the answer is true.
    return std::uint64_t(width) * bits / 8 > TiledStrideClass(width, bits);
}

SurfaceNode* SurfaceNodeOf(const DDRAWI_DDRAWSURFACE_LCL* surface) {
    // Zero in dwReserved1 means the surface has no node.
    if (!surface || !surface->lpGbl || !surface->lpGbl->dwReserved1) return nullptr;
    auto* node = reinterpret_cast<SurfaceNode*>(static_cast<std::uintptr_t>(surface->lpGbl->dwReserved1));
    // The primary's node is outside the list, so it is accepted before the walk.
    if (node == &PrimarySurfaceNode) return node;
    // A pointer that is not in the list, or that names a node no longer in use, yields null rather
    // than a stale node.
    for (SurfaceNode* n = SurfaceNodeList; n; n = n->next)
        if (n == node) return n->in_use ? n : nullptr;
    return nullptr;
}

DDRAWI_DDRAWSURFACE_LCL* ChainTop(DDRAWI_DDRAWSURFACE_LCL* surface, std::uint32_t* depth) {
    constexpr std::uint32_t kMaxChainDepth = 16;  // a chain of 2048 texels has 12 levels
    std::uint32_t k = 0;
    // The walk stops after 16 steps however the attachments continue, so depth never exceeds 16.
    while (surface->lpAttachListFrom && surface->lpAttachListFrom->lpAttached && k < kMaxChainDepth) {
        surface = surface->lpAttachListFrom->lpAttached;
        ++k;
    }
    if (depth) *depth = k;
    return surface;
}

void CopySurfaceRecords(SurfaceRecords& out, const DDRAWI_DDRAWSURFACE_LCL* surface) {
    out.gbl = *surface->lpGbl;
    out.lcl = *surface;
    // Pointing the copied local object at the copied global one means callers that follow lpGbl
    // reach the copy, not the real surface.
    out.lcl.lpGbl = &out.gbl;
}

void CopySurfaceRecords(SurfaceRecords& out, const DDRAWI_DDRAWSURFACE_LCL* surface, const void* memory,
                        std::uint32_t pitch) {
    CopySurfaceRecords(out, surface);
    out.gbl.fpVidMem = static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(memory));
    out.gbl.lPitch = static_cast<LONG>(pitch);
}

void SetSurfaceNode(DDRAWI_DDRAWSURFACE_LCL* surface, SurfaceNode* node) {
    // The node is kept in the 32-bit dwReserved1, where SurfaceNodeOf reads it back.
    surface->lpGbl->dwReserved1 = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(node));
}

bool HasCaps(const DDRAWI_DDRAWSURFACE_LCL* surface, DWORD caps) {
    // A null surface answers false; otherwise every requested bit must be present.
    return surface && (surface->ddsCaps.dwCaps & caps) == caps;
}

namespace {
bool texture_in_agp(const DDRAWI_DDRAWSURFACE_LCL* surface) {
    if (!HasCaps(surface, DDSCAPS_TEXTURE)) return false;  // a reused node keeps a former texture's word
    const SurfaceNode* node = SurfaceNodeOf(surface);
    // Only a texture whose node carries texstate::NonLocal counts as AGP memory here, whatever its
    // caps say.
    return node && (node->texture_state & texstate::NonLocal);
}
}  // namespace

bool InLocalVideoMemory(const DDRAWI_DDRAWSURFACE_LCL* surface) {
    // A texture with the local caps whose node carries NonLocal counts as non-local here and in
    // InNonLocalVideoMemory.
    return HasCaps(surface, DDSCAPS_LOCALVIDMEM) && !texture_in_agp(surface);
}

bool InNonLocalVideoMemory(const DDRAWI_DDRAWSURFACE_LCL* surface) {
    return HasCaps(surface, DDSCAPS_NONLOCALVIDMEM) || texture_in_agp(surface);
}

void SetLocalVideoMemory(DDRAWI_DDRAWSURFACE_LCL* surface) {
    DWORD& caps = surface->ddsCaps.dwCaps;
    // System memory and the other video-memory bit are cleared before the new bits are set.
    caps = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_NONLOCALVIDMEM)) | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
}

void SetNonLocalVideoMemory(DDRAWI_DDRAWSURFACE_LCL* surface) {
    DWORD& caps = surface->ddsCaps.dwCaps;
    caps = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_LOCALVIDMEM)) | DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM;
}

std::uint32_t SurfaceOffset(const DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd) {
    // Gives a position within video memory instead of a flat address, which is the form
    // TilingWindowWord takes in the blits.
    return surface->lpGbl->fpVidMem - sdd::VideoMemoryBase.get(sd);
}

StoredTexels StoredTexelsOf(const DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd) {
    const DDPIXELFORMAT pf = SurfacePixelFormat(texture, sd);
    if (pf.dwFlags & DDPF_FOURCC) {
        switch (TexelFormatCode(pf)) {
            // DXT2 to DXT5 store 8 bits per texel in 16-byte blocks of 16 texels, with the alpha
            // half explicit or interpolated.
            case texel::Dxt23: return {8, BlockKind::ExplicitAlpha};
            case texel::Dxt45: return {8, BlockKind::InterpolatedAlpha};
            default:
                // DXT1 and ZQTC both count as 4-bit colour blocks; any other FourCC gets 0 bits
                // and no block kind.
                if (pf.dwFourCC == fourcc::DXT1 || pf.dwFourCC == fourcc::ZQTC) return {4, BlockKind::Colour};
                return {0, BlockKind::None};
        }
    }
    const SurfaceNode* node = SurfaceNodeOf(texture);
    const std::uint32_t state = node ? node->texture_state : 0;
    // A missing node reads as state 0, which gives the format's own bit count. AutoCompressed is
    // tested first, so it wins when both creation bits are set.
    if (state & texstate::AutoCompressed) return {4, BlockKind::Colour};
    if (state & texstate::AutoPalettised) return {8, BlockKind::None};
    return {pf.dwRGBBitCount, BlockKind::None};
}

bool HoldsStoredForm(const DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd) {
    const LevelRecord* r = LevelRecordOf(texture);
    // Without a level record, nothing is known of the texture's memory, so the answer is false.
    if (!r) return false;
    if (r->image == ImageAt::Stored) return true;
    // Any image state other than Stored or Nothing, or a surface without DDSCAPS_3DDEVICE, does
    // not hold the stored form.
    if (r->image != ImageAt::Nothing || !HasCaps(texture, DDSCAPS_3DDEVICE)) return false;
    LevelLayout l;
    // An unwritten render target holds the stored form only when its size lays out tiled; a layout
    // that fails answers false.
    return TextureLevelLayout(texture->lpGbl->wWidth, texture->lpGbl->wHeight, StoredTexelsOf(texture, sd), &l) &&
           l.form == LevelForm::Tiled;
}
