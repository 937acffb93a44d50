// LoadTextureFromSurface: the application's texels into the form the texture was created to
// store (recorded on its node at creation): as they are, 4-bit blocks through the codec, 8-bit
// indices through the palette quantiser, each with or without a mip chain that the driver builds
// level by level. Every level goes through UploadTexture.
#include <bit>
#include <cstring>

#include "codec/codec.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/ddraw/create_surface_internal.h"
#include "driver/ddraw/level_record.h"
#include "driver/ddraw/palette_quantizer.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_load.h"
#include "driver/ddraw/texture_upload.h"

namespace {

// The encoder's colour weights, red, green and blue.
const float kRedWeight = std::bit_cast<float>(0x3E9D14E4u);
const float kGreenWeight = std::bit_cast<float>(0x3F1C01A3u);
const float kBlueWeight = std::bit_cast<float>(0x3DA7EF9Eu);
constexpr std::uint32_t kMaxSide = 2048;
constexpr std::uint32_t kLoadedPaletteBytes = 1024;

// A working copy of a surface's records: the load moves it level by level.
using Working = SurfaceRecords;

FLATPTR address(const void* p) { return static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(p)); }
bool usable_side(std::uint32_t v) { return v >= 1 && v <= kMaxSide && (v & (v - 1)) == 0; }
std::uint32_t half(std::uint32_t v) { return v > 1 ? v / 2 : 1; }


// Every level of a driver-built chain: `write` stores the current level, the next one is made
// from it into `scratch`, and the texture's working copy moves on past the current level's
// blocks (levels of 4x4 and smaller share one block).
template <typename Write>
void each_level(Working& src, DDRAWI_DDRAWSURFACE_LCL* texture, std::uint32_t texel_bits, std::uint32_t code,
                std::uint32_t block_bytes, std::uint8_t* scratch, SharedDriverData* sd, Write write) {
    Working dst;
    CopySurfaceRecords(dst, texture);
    SurfaceNode* node = SurfaceNodeOf(texture);
    std::uint32_t w = texture->lpGbl->wWidth, h = texture->lpGbl->wHeight;
    const std::uint32_t levels = std::bit_width(w > h ? w : h);
    for (std::uint32_t i = 0; i < levels; ++i) {
        dst.gbl.wWidth = src.gbl.wWidth = static_cast<WORD>(w);
        dst.gbl.wHeight = src.gbl.wHeight = static_cast<WORD>(h);
        write(src, dst, w, h);
        if (i + 1 < levels)
            GenerateMipLevel(FlatBytes(src.gbl.fpVidMem), static_cast<std::uint32_t>(src.gbl.lPitch), scratch, w, h, texel_bits,
                             code, sd);
        node->texture_state |= texstate::LaterLevel;
        if (w > 4 || h > 4) dst.gbl.fpVidMem += ((w + 7) / 8) * ((h + 7) / 8) * block_bytes;
        w = half(w);
        h = half(h);
        src.gbl.fpVidMem = address(scratch);
        src.gbl.lPitch = static_cast<LONG>(w * texel_bits / 8);
    }
}

std::uint32_t next_level_bytes(const DDRAWI_DDRAWSURFACE_GBL* g, std::uint32_t bits) {
    return half(g->wWidth) * half(g->wHeight) * bits / 8;
}

void upload_level(Working& src, Working& dst, std::uint32_t w, std::uint32_t h, SharedDriverData* sd) {
    UploadTexture(&src.lcl, &dst.lcl, w, h, sd);
}

// Modes 1 and 5: a chain of uncompressed texels or of palette indices; its next-level scratch
// from fixed global memory. Without it nothing is written (false).
bool load_chain(Working& src, DDRAWI_DDRAWSURFACE_LCL* texture, std::uint32_t bits, std::uint32_t code,
                SharedDriverData* sd) {
    HGLOBAL scratch = GlobalAlloc(GMEM_FIXED, next_level_bytes(texture->lpGbl, bits));
    if (!scratch) return false;
    each_level(src, texture, bits, code, bits * 8, static_cast<std::uint8_t*>(GlobalLock(scratch)), sd,
               [&](Working& s, Working& d, std::uint32_t w, std::uint32_t h) { upload_level(s, d, w, h, sd); });
    GlobalFree(scratch);
    return true;
}

// ---- Compression (modes 2 and 3) ----------------------------------------------------------------
struct Encoding {
    EncodeType type;
    DDCOLORKEY key;
    DWORD alpha_mask;
};

// Alpha compare for 1:5:5:5 sources, the colour key when the source has one, else opaque.
Encoding encoding_of(const DDRAWI_DDRAWSURFACE_LCL* source, const DDPIXELFORMAT& pf) {
    if (pf.dwGBitMask == 0x3E0) return {2, {0xFFFFFFFF, 0}, 0x8000};
    DWORD low, high;
    if (SurfaceColorKey(source, &low, &high)) return {1, {low, high}, pf.dwRGBAlphaBitMask};
    return {0, {0xFFFFFFFF, 0}, pf.dwRGBAlphaBitMask};
}

void encode_level(Working& src, Working& dst, std::uint32_t w, std::uint32_t h, const Encoding& e, std::uint8_t* blocks,
                  SharedDriverData* sd) {
    DDSURFACEDESC in{}, out{};
    in.dwSize = sizeof in;
    in.dwFlags = 0x180E;
    in.dwWidth = w;
    in.dwHeight = h;
    in.lPitch = src.gbl.lPitch;
    in.lpSurface = FlatBytes(src.gbl.fpVidMem);
    in.ddckCKSrcBlt = e.key;
    in.ddpfPixelFormat = SurfacePixelFormat(&src.lcl, sd);
    in.ddpfPixelFormat.dwRGBAlphaBitMask = e.alpha_mask;
    const DWORD bytes = GetEncodedSize(&in, e.type);
    std::memset(blocks, 0, bytes);
    EncodeImage(&in, nullptr, &out, blocks, e.type, kRedWeight, kGreenWeight, kBlueWeight, CodecBuild::Pallix);
    Working enc = src;
    enc.lcl.lpGbl = &enc.gbl;
    enc.gbl.fpVidMem = address(blocks);
    enc.gbl.lPitch = static_cast<LONG>(((w + 3) / 4) * 8);
    UploadTexture(&enc.lcl, &dst.lcl, w, h, sd);
}

bool load_compressed(Working& src, DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, bool chain,
                     SharedDriverData* sd) {
    const DDPIXELFORMAT pf = SurfacePixelFormat(source, sd);
    const Encoding e = encoding_of(source, pf);
    const DDRAWI_DDRAWSURFACE_GBL* g = texture->lpGbl;
    const std::uint32_t encoded = ((g->wWidth + 3) / 4) * ((g->wHeight + 3) / 4) * 8;
    auto* blocks = D3DHeap ? static_cast<std::uint8_t*>(HeapAlloc(D3DHeap, 0, encoded)) : nullptr;
    if (!blocks) return false;
    bool wrote = true;
    if (!chain) {
        // An application's mip chain is compared with box-filtered levels before its first level.
        const SurfaceNode* node = SurfaceNodeOf(texture);
        const bool first = node && !(node->texture_state & texstate::LaterLevel);
        if (HasCaps(texture, DDSCAPS_MIPMAP) && first && !(sdd::DriverOptions.get(sd) & opt::NC) && pf.dwRGBBitCount > 15 &&
            SurfacePixelFormat(texture, sd).dwGBitMask != 0x3E0)
            CheckMipChain(source, texture, sd);
        Working dst;
        CopySurfaceRecords(dst, texture);
        encode_level(src, dst, g->wWidth, g->wHeight, e, blocks, sd);
    } else if (auto* scratch = static_cast<std::uint8_t*>(HeapAlloc(D3DHeap, 0, next_level_bytes(g, pf.dwRGBBitCount)))) {
        each_level(src, texture, pf.dwRGBBitCount, TexelFormatCode(pf), 32, scratch, sd,
                   [&](Working& s, Working& d, std::uint32_t w, std::uint32_t h) { encode_level(s, d, w, h, e, blocks, sd); });
        HeapFree(D3DHeap, 0, scratch);
    } else {
        wrote = false;
    }
    HeapFree(D3DHeap, 0, blocks);
    return wrote;
}

// ---- Palettising (modes 4 and 5) ---------------------------------------------------------------
std::uint32_t quantizer_format(std::uint32_t code) {
    switch (code) {
        case texel::Bits32: return quantize::Argb8888;
        case texel::Argb1555: return quantize::Argb1555;
        case texel::Argb4444: return quantize::Argb4444;
        default: return quantize::Rgb565;
    }
}

// The loaded palette's 32-bit entries rewritten in place as the chip's 16-bit entries.
void to_chip_entries(std::uint8_t* palette, std::uint32_t entries, std::uint32_t code) {
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint32_t e;
        std::memcpy(&e, palette + 4 * i, 4);
        std::uint16_t v;
        if (code == texel::Rgb565) v = static_cast<std::uint16_t>(((e >> 8) & 0xF800) | ((e >> 5) & 0x7E0) | ((e >> 3) & 0x1F));
        else if (code == texel::Argb1555)
            v = static_cast<std::uint16_t>(((e >> 16) & 0x8000) | ((e >> 9) & 0x7C00) | ((e >> 6) & 0x3E0) | ((e >> 3) & 0x1F));
        else v = static_cast<std::uint16_t>(((e >> 16) & 0xF000) | ((e >> 12) & 0xF00) | ((e >> 8) & 0xF0) | ((e >> 4) & 0xF));
        std::memcpy(palette + 2 * i, &v, 2);
    }
    std::memset(palette + 2 * entries, 0, kLoadedPaletteBytes - 2 * entries);
}

// The node's loaded palette, taken on the texture's first palettising load (from the AGP heap
// for a texture there, else from heap 0); 0 when it cannot be had.
std::uint32_t loaded_palette(DDRAWI_DDRAWSURFACE_LCL* texture, SurfaceNode* node, SharedDriverData* sd) {
    if (node->loaded_palette) return node->loaded_palette;
    node->loaded_palette = DDHAL32_VidMemAlloc(texture->lpGbl->lpDD, LoadedPaletteHeap(node, sd), kLoadedPaletteBytes, 1);
    return node->loaded_palette;
}

bool load_palettised(Working& src, DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, bool chain,
                     SharedDriverData* sd) {
    SurfaceNode* node = SurfaceNodeOf(texture);
    const std::uint32_t palette = loaded_palette(texture, node, sd);
    HANDLE heap = chain ? D3DHeap : SurfaceHeap;
    const std::uint32_t w = source->lpGbl->wWidth, h = source->lpGbl->wHeight;
    auto* indices = palette && heap ? static_cast<std::uint8_t*>(HeapAlloc(heap, 0, w * h)) : nullptr;
    if (!indices) return false;
    const std::uint32_t code = TexelFormatCode(SurfacePixelFormat(source, sd));
    const std::uint32_t entries = QuantizePalette(FlatBytes(src.gbl.fpVidMem), static_cast<std::uint32_t>(src.gbl.lPitch), indices,
                                                  reinterpret_cast<std::uint32_t*>(FlatBytes(palette)), quantizer_format(code), 256,
                                                  w, h);
    bool wrote = entries != 0;
    if (entries) {
        to_chip_entries(FlatBytes(palette), entries, code);
        Working idx = src;
        idx.lcl.lpGbl = &idx.gbl;
        idx.gbl.fpVidMem = address(indices);
        idx.gbl.lPitch = static_cast<LONG>(w);
        if (chain) {
            wrote = load_chain(idx, texture, 8, texel::Bits8, sd);
        } else {
            Working dst;
            CopySurfaceRecords(dst, texture);
            upload_level(idx, dst, w, h, sd);
        }
    }
    HeapFree(heap, 0, indices);
    return wrote;
}

}  // namespace

// Same size, and texels of the texture's own format (FourCC codes alike, or the same bit depth).
bool TextureLoadable(const DDRAWI_DDRAWSURFACE_LCL* source, const DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_GBL* s = source->lpGbl;
    const DDRAWI_DDRAWSURFACE_GBL* t = texture->lpGbl;
    if (!usable_side(s->wWidth) || !usable_side(s->wHeight) || s->wWidth != t->wWidth || s->wHeight != t->wHeight)
        return false;
    const DDPIXELFORMAT sp = SurfacePixelFormat(source, sd), tp = SurfacePixelFormat(texture, sd);
    if ((sp.dwFlags ^ tp.dwFlags) & DDPF_FOURCC) return false;
    return (tp.dwFlags & DDPF_FOURCC) ? sp.dwFourCC == tp.dwFourCC : sp.dwRGBBitCount == tp.dwRGBBitCount;
}

bool LoadTextureFromSurface(DDRAWI_DDRAWSURFACE_LCL* source, DDRAWI_DDRAWSURFACE_LCL* texture, SharedDriverData* sd) {
    if (!source || !source->lpGbl || !texture || !texture->lpGbl || !sd || !TextureLoadable(source, texture, sd)) return true;
    SurfaceNode* node = SurfaceNodeOf(texture);
    if (!node) return true;
    node->texture_state |= texstate::ContentsChanged;
    LevelRecord* r = LevelRecordOf(node);
    if (!r) node->texture_state |= texstate::LoadedFromSurface;
    const DDRAWI_DDRAWSURFACE_GBL* g = source->lpGbl;
    const DDPIXELFORMAT pf = SurfacePixelFormat(source, sd);
    if (!source->lpAttachListFrom)
        CheckTextureFingerprint(FlatBytes(g->fpVidMem), static_cast<std::uint32_t>(g->lPitch), g->wWidth, g->wHeight,
                                TexelFormatCode(pf), sd);
    Working src;
    CopySurfaceRecords(src, source);
    const std::uint32_t state = node->texture_state;
    const bool chain = (state & texstate::DriverChain) != 0;
    bool wrote = true;
    if (state & texstate::AutoCompressed) {
        wrote = load_compressed(src, source, texture, chain, sd);
    } else if (state & texstate::AutoPalettised) {
        wrote = load_palettised(src, source, texture, chain, sd);
    } else if (chain) {
        wrote = load_chain(src, texture, pf.dwRGBBitCount, TexelFormatCode(pf), sd);
    } else {
        Working dst;
        CopySurfaceRecords(dst, texture);
        upload_level(src, dst, g->wWidth, g->wHeight, sd);
    }
    // A load that wrote nothing (no working memory) leaves the image where locks left it (rows in
    // the level's memory, the scratch buffer, a lock buffer), for the next lock to show and its
    // Unlock to store.
    const bool left_by_lock = r && (r->image == ImageAt::Rows || r->image == ImageAt::Scratch || r->image == ImageAt::LockBuffer);
    if (r && (wrote || !left_by_lock)) LevelStored(r, node);
    return wrote;
}
