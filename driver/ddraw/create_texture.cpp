// Textures: how a texture is stored (compressed, palettised, tiled, with a driver-built mip
// chain), how large its block is, and where it is placed (local heaps, the AGP heap; a level of
// a chain in its chain's block, also when it is attached to the chain later).
#include <cstring>

#include "driver/core/driver_options.h"
#include "driver/ddraw/create_surface_internal.h"
#include "driver/ddraw/level_record.h"
#include "driver/ddraw/surface.h"

namespace {

constexpr std::uint32_t kBlockTexels = 8;   // textures are measured in 8x8 blocks
constexpr std::uint32_t kAppCompat2DriverChain = 0x04;

// How a texture is stored.
struct Storage {
    std::uint32_t bits;         // bits per texel as stored (4 for every compressed format)
    std::uint32_t block_bytes;  // bytes of one 8x8 block
    std::uint32_t row_bits;     // bits per texel of a row of the block asked of the runtime (8 for 16-byte blocks)
    bool tiled;
    std::uint32_t recorded;     // texture state bits of an automatic form (compressed, palettised)
};

std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }
bool power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }
std::uint32_t half(std::uint32_t v) { return v > 1 ? v / 2 : 1; }
std::uint32_t blocks_of(std::uint32_t w, std::uint32_t h) { return ceil_div(w, kBlockTexels) * ceil_div(h, kBlockTexels); }

// The storage of a texture whose chain's top level is w x h.
Storage storage_of(SharedDriverData* sd, const DDPIXELFORMAT& pf, DWORD caps, std::uint32_t w, std::uint32_t h) {
    const std::uint32_t options = sdd::DriverOptions.get(sd);
    const std::uint32_t code = TexelFormatCode(pf);
    const bool wide_blocks = code == texel::Dxt23 || code == texel::Dxt45;
    const bool four_cc = (pf.dwFlags & DDPF_FOURCC) != 0;
    Storage st{pf.dwRGBBitCount, 0, 0, false, 0};
    if (four_cc) st.bits = 4;
    bool compressed = four_cc;
    const std::uint32_t tc = sdd::Tc.get(sd);
    if ((options & opt::AC) && w >= tc && h >= tc && (code == texel::Argb1555 || code == texel::Rgb565)) {
        st.bits = 4;
        compressed = true;
        st.recorded = texstate::AutoCompressed;
    } else if ((options & opt::AP) && code >= texel::Bits32 && code <= texel::Rgb565 && !(caps & DDSCAPS_MIPMAP)) {
        st.bits = 8;
        st.recorded = texstate::AutoPalettised;
    }
    if (wide_blocks) st.block_bytes = 64;
    else if (st.bits == 4) st.block_bytes = 32;
    else st.block_bytes = st.bits * 8;
    st.row_bits = wide_blocks ? 8 : st.bits;
    st.tiled = !compressed && ((st.bits == 8 && w >= 64 && h >= 32) || (st.bits == 16 && w >= 64 && h >= 16) ||
                               (st.bits == 32 && w >= 32 && h >= 16));
    return st;
}

// The driver builds a chain itself for textures of a format it can filter and of at least TM
// texels (unless the runtime withholds it), and for every texture of an application that needs
// one (AppCompatFlags2 bit 2).
bool driver_builds_chain(SharedDriverData* sd, const DDPIXELFORMAT& pf, const DDRAWI_DIRECTDRAW_GBL* dd, std::uint32_t w,
                         std::uint32_t h) {
    if (sdd::AppCompatFlags2.get(sd) & kAppCompat2DriverChain) return true;
    const std::uint32_t code = TexelFormatCode(pf);
    const std::uint32_t tm = sdd::Tm.get(sd);
    const bool withheld = dd && (dd->ddCaps.dwCaps2 & 4);
    return (sdd::DriverOptions.get(sd) & opt::AM) && code >= 1 && code <= 7 && w >= tm && h >= tm && !withheld;
}

// Blocks of the levels above level `k` of a chain whose top is w x h (the levels of 4x4 and
// smaller share one block).
std::uint32_t blocks_before_level(std::uint32_t w, std::uint32_t h, std::uint32_t k) {
    std::uint32_t blocks = 0;
    for (std::uint32_t i = 0; i < k; ++i) {
        if (w > 4 || h > 4) blocks += blocks_of(w, h);
        w = half(w);
        h = half(h);
    }
    return blocks;
}

std::uint32_t total_blocks(std::uint32_t w, std::uint32_t h, bool chain) {
    if (!chain) return blocks_of(w, h);
    std::uint32_t blocks = 0;
    while (w > 7 || h > 7) {
        blocks += blocks_of(w, h);
        w = half(w);
        h = half(h);
    }
    return blocks + 1;
}

// Where a mip level lies in the block of the chain above it.
struct ChainPlace {
    DDRAWI_DDRAWSURFACE_LCL* top;  // the level whose block holds the chain
    SurfaceNode* top_node;
    std::uint32_t bits;            // bits per texel as stored
    std::uint32_t offset_bytes;    // the level's place in the block
    std::uint32_t block_bytes;     // the chain's blocks
};

// Where the layout of the chain in `top`'s block puts level `k` (the top is level 0) for `self`:
// false when `top` owns no block or the block has no room for `self` there (the top was placed
// without a chain, the level ends past the chain's blocks, or another level of the chain holds
// that place). A chain the driver builds itself has no room for other levels: every load of the
// top writes its levels there.
bool place_of_level(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* top, std::uint32_t k,
                    const DDRAWI_DDRAWSURFACE_LCL* self, ChainPlace* out) {
    SurfaceNode* top_node = SurfaceNodeOf(top);
    const std::uint32_t bits = StoredTexelsOf(top, sd).bits;
    if (k == 0 || !top_node || !top_node->owned_block || bits == 0 || (top_node->texture_state & texstate::DriverChain))
        return false;
    const DDRAWI_DDRAWSURFACE_GBL* tg = top->lpGbl;
    const std::uint32_t w = self->lpGbl->wWidth, h = self->lpGbl->wHeight;
    const bool chain = HasCaps(top, DDSCAPS_MIPMAP);
    const std::uint32_t offset = blocks_before_level(tg->wWidth, tg->wHeight, k);
    const std::uint32_t total = total_blocks(tg->wWidth, tg->wHeight, chain);
    if (offset + LevelBlocks(w, h) > total) return false;
    const std::uint32_t block_bytes = bits * 8;  // 8x8 texels; 32 bytes for 4-bit blocks
    const FLATPTR at = top_node->owned_block + offset * block_bytes;
    if (PlaceTaken(top_node->owned_block, LevelRecordOf(SurfaceNodeOf(self)), at, w, h, block_bytes)) return false;
    *out = ChainPlace{top, top_node, bits, offset * block_bytes, total * block_bytes};
    return true;
}

// A mip level made on its own below an existing chain lies inside the top level's block, at
// the blocks of the levels above it, when that block has room for it.
bool find_place_in_chain(SurfaceCreation& c, DDRAWI_DDRAWSURFACE_LCL* s, ChainPlace* out) {
    std::uint32_t k = 0;
    DDRAWI_DDRAWSURFACE_LCL* top = ChainTop(s, &k);
    return SurfaceNodeOf(s) && place_of_level(c.sd, top, k, s, out);
}

// A surface in AGP memory carries the address the chip sees it at; any other carries none.
void set_physical_address(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* s, bool non_local) {
    GET_LPDDRAWSURFACE_GBL_MORE(s->lpGbl)->fpPhysicalVidMem = non_local ? s->lpGbl->fpVidMem + AgpDeviceDelta(sd) : 0;
}

// The level takes its place in the chain's block, with the top's heap, storage and memory caps.
void place_in_chain(SharedDriverData* sd, const ChainPlace& p, DDRAWI_DDRAWSURFACE_LCL* s) {
    const DDRAWI_DDRAWSURFACE_GBL* tg = p.top->lpGbl;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    SurfaceNode* node = SurfaceNodeOf(s);
    g->fpVidMem = p.top_node->owned_block + p.offset_bytes;
    g->dwBlockSizeX = p.top_node->heap_index;
    g->lPitch = tg->lPitch;
    node->heap_index = p.top_node->heap_index;
    node->stride_class = TiledStrideClass(g->wWidth, p.bits);
    constexpr std::uint32_t kInherited = texstate::NonLocal | texstate::Tiled | texstate::AutoCompressed | texstate::AutoPalettised;
    node->texture_state = (node->texture_state & ~kInherited) | texstate::LaterLevel | (p.top_node->texture_state & kInherited);
    constexpr DWORD kMemoryCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | DDSCAPS_NONLOCALVIDMEM;
    s->ddsCaps.dwCaps = (s->ddsCaps.dwCaps & ~kMemoryCaps) | (p.top->ddsCaps.dwCaps & kMemoryCaps);
    set_physical_address(sd, s, (node->texture_state & texstate::NonLocal) != 0);
    LevelPlaced(LevelRecordOf(node), p.top_node->owned_block, p.top_node->heap_index, g->fpVidMem, g->wWidth, g->wHeight);
}

// A texture block (with the palette block of an 8-bit texture) from one heap.
struct Placement {
    FLATPTR base = 0;
    FLATPTR palette = 0;
    std::uint32_t palette_slots = 0;  // the block holds PS slots of 512 bytes
    int heap = 0;
};

bool try_heap(SurfaceCreation& c, int heap, DWORD row_bytes, DWORD rows, bool palette, Placement* out) {
    const FLATPTR base = DDHAL32_VidMemAlloc(c.data->lpDD, heap, row_bytes, rows);
    if (!base) return false;
    FLATPTR pal = 0;
    if (palette) {
        const std::uint64_t bytes = std::uint64_t(sdd::Ps.get(c.sd)) * 512;
        if (bytes <= 0xFFFFFFFFu) pal = DDHAL32_VidMemAlloc(c.data->lpDD, heap, static_cast<DWORD>(bytes), 1);
        if (!pal) {
            DDHAL32_VidMemFree(c.data->lpDD, heap, base);
            return false;
        }
    }
    *out = Placement{base, pal, pal ? sdd::Ps.get(c.sd) : 0, heap};
    return true;
}

bool place_local(SurfaceCreation& c, DWORD row_bytes, DWORD rows, bool palette, Placement* out) {
    const std::uint32_t heaps = sdd::LocalHeapCount.get(c.sd);
    for (std::uint32_t h = 0; h < heaps; ++h)
        if (try_heap(c, static_cast<int>(h), row_bytes, rows, palette, out)) return true;
    return false;
}

bool place_non_local(SurfaceCreation& c, DWORD row_bytes, DWORD rows, bool palette, Placement* out) {
    return try_heap(c, static_cast<int>(NonLocalHeap(c.sd)), row_bytes, rows, palette, out);
}

// The `count` surfaces from `first` on (one texture, or the levels of one chain) take their
// levels of the block.
void settle(SurfaceCreation& c, DWORD first, DWORD count, const Storage& st, const Placement& p, bool non_local,
            bool driver_chain) {
    SharedDriverData* sd = c.sd;
    DDRAWI_DDRAWSURFACE_LCL* top = c.surface(first);
    std::uint32_t w = top->lpGbl->wWidth, h = top->lpGbl->wHeight;
    const std::uint32_t top_stride = TiledStrideClass(w, st.bits);
    std::uint32_t offset_blocks = 0;
    for (DWORD i = first; i < first + count; ++i) {
        DDRAWI_DDRAWSURFACE_LCL* s = c.surface(i);
        DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
        SurfaceNode* node = SurfaceNodeOf(s);
        g->fpVidMem = p.base + offset_blocks * st.block_bytes;
        g->dwBlockSizeX = static_cast<DWORD>(p.heap);
        node->heap_index = static_cast<std::uint32_t>(p.heap);
        if (i == first) {
            node->texture_state &= ~texstate::LaterLevel;
            node->owned_block = p.base;
            node->palette_block = p.palette;
            node->palette_slots = p.palette_slots;
        } else {
            node->texture_state |= texstate::LaterLevel;
        }
        node->stride_class = TiledStrideClass(w, st.bits);
        node->texture_state |= st.recorded | (driver_chain ? texstate::DriverChain : 0);
        if (non_local) {
            node->texture_state |= texstate::NonLocal;
            set_physical_address(sd, s, true);
            if (!(sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive)) SetNonLocalVideoMemory(s);
        } else {
            SetLocalVideoMemory(s);
            if (st.tiled) {
                g->lPitch = static_cast<LONG>(node->stride_class);
                node->texture_state |= texstate::Tiled;
            }
        }
        LevelPlaced(LevelRecordOf(node), p.base, static_cast<std::uint32_t>(p.heap), g->fpVidMem, g->wWidth, g->wHeight);
        if (w > 4 || h > 4) offset_blocks += blocks_of(w, h);
        w = half(w);
        h = half(h);
    }
    if (!non_local && st.tiled && first == 0) {
        c.data->lpDDSurfaceDesc->dwFlags |= DDSD_PITCH;
        c.data->lpDDSurfaceDesc->lPitch = static_cast<LONG>(top_stride);
    }
}

// How many surfaces from `first` on one block holds: the levels of a mip chain, each half the
// size of the one before. Any other surface of a list (a back buffer of a flipping texture, the
// next buffer's chain) is a texture of its own.
DWORD texture_levels(const SurfaceCreation& c, DWORD first) {
    DWORD n = 1;
    if (!(c.caps & DDSCAPS_MIPMAP)) return n;
    for (; first + n < c.data->dwSCnt; ++n) {
        const DDRAWI_DDRAWSURFACE_GBL* a = c.surface(first + n - 1)->lpGbl;
        const DDRAWI_DDRAWSURFACE_GBL* b = c.surface(first + n)->lpGbl;
        if ((a->wWidth == 1 && a->wHeight == 1) || b->wWidth != half(a->wWidth) || b->wHeight != half(a->wHeight)) break;
    }
    return n;
}

// One texture (with its chain's levels) in a block of its own.
HRESULT place_texture(SurfaceCreation& c, DWORD first, DWORD count) {
    SharedDriverData* sd = c.sd;
    DDRAWI_DDRAWSURFACE_LCL* top = c.surface(first);
    const std::uint32_t w = top->lpGbl->wWidth, h = top->lpGbl->wHeight;
    const DDPIXELFORMAT pf = SurfacePixelFormat(top, sd);
    const Storage st = storage_of(sd, pf, c.caps, w, h);
    // A chain has room when the runtime asks for one or the driver builds one; the driver builds
    // it where the runtime gives it no levels of its own (no mipmap, or a one-level mipmap).
    const bool mipmap = (c.caps & DDSCAPS_MIPMAP) != 0;
    const bool builds = driver_builds_chain(sd, pf, c.data->lpDD, w, h);
    const bool chain = mipmap || builds;
    const bool driver_chain = builds && (!mipmap || (count == 1 && !top->lpAttachListFrom &&
                                                     (!top->lpSurfMore || top->lpSurfMore->dwMipMapCount < 2)));
    const std::uint32_t size = total_blocks(w, h, chain) * st.block_bytes;
    const DWORD row_bytes = (w * st.row_bits + 7) / 8;
    const DWORD rows = ceil_div(size, row_bytes);
    const bool palette = st.bits == 8;

    const std::uint32_t options = sdd::DriverOptions.get(sd);
    const std::uint32_t hw = sdd::HardwareFlags.get(sd);
    const bool agp_allowed = (hw & hwflag::NonLocalVideoMemory) && !(options & opt::VO);
    const bool agp_first = agp_allowed && ((options & opt::AA) || (c.caps & DDSCAPS_NONLOCALVIDMEM));
    Placement p;
    bool non_local = agp_first;
    bool placed = agp_first ? place_non_local(c, row_bytes, rows, palette, &p)
                            : place_local(c, row_bytes, rows, palette, &p);
    if (!placed && (agp_first || agp_allowed)) {
        non_local = !agp_first;
        placed = agp_first ? place_local(c, row_bytes, rows, palette, &p) : place_non_local(c, row_bytes, rows, palette, &p);
    }
    if (!placed) return DDERR_OUTOFVIDEOMEMORY;
    settle(c, first, count, st, p, non_local, driver_chain);
    return DD_OK;
}

// A list that did not fit gives back the blocks its first `placed` surfaces took.
void give_back(SurfaceCreation& c, DWORD placed) {
    for (DWORD i = 0; i < placed; ++i) {
        DDRAWI_DDRAWSURFACE_LCL* s = c.surface(i);
        SurfaceNode* node = SurfaceNodeOf(s);
        if (node->owned_block) DDHAL32_VidMemFree(c.data->lpDD, static_cast<int>(node->heap_index), node->owned_block);
        if (node->palette_block) DDHAL32_VidMemFree(c.data->lpDD, static_cast<int>(node->heap_index), node->palette_block);
        node->owned_block = node->palette_block = node->palette_slots = 0;
        node->texture_state = texstate::Initial;
        LevelPlaced(LevelRecordOf(node), 0, 0, 0, s->lpGbl->wWidth, s->lpGbl->wHeight);
        s->lpGbl->fpVidMem = 0;
        GET_LPDDRAWSURFACE_GBL_MORE(s->lpGbl)->fpPhysicalVidMem = 0;
    }
}

}  // namespace

DWORD CreateTextures(SurfaceCreation& c) {
    auto answer = [&](HRESULT r) {
        c.data->ddRVal = r;
        return DDHAL_DRIVER_HANDLED;
    };
    const DWORD n = c.data->dwSCnt;
    for (DWORD i = 0; i < n; i += texture_levels(c, i)) {
        DDRAWI_DDRAWSURFACE_LCL* top = c.surface(i);
        const std::uint32_t w = top->lpGbl->wWidth, h = top->lpGbl->wHeight;
        if (!power_of_two(w) || !power_of_two(h)) {
            c.data->ddRVal = DDERR_OUTOFVIDEOMEMORY;
            return DDHAL_DRIVER_NOTHANDLED;
        }
        const Storage st = storage_of(c.sd, SurfacePixelFormat(top, c.sd), c.caps, w, h);
        if (st.tiled && WiderThanStrideClass(w, st.bits)) return answer(DDERR_OUTOFVIDEOMEMORY);
    }

    // Levels made below an existing chain go into its block when every one of them has room
    // there; otherwise they are placed as a texture of their own.
    constexpr DWORD kMaxLevels = 16;  // a chain of 2048 texels has 12 levels
    if ((c.caps & DDSCAPS_MIPMAP) && c.surface(0)->lpAttachListFrom && n <= kMaxLevels) {
        ChainPlace places[kMaxLevels];
        bool fits = true;
        for (DWORD i = 0; i < n && fits; ++i) fits = find_place_in_chain(c, c.surface(i), &places[i]);
        if (fits) {
            for (DWORD i = 0; i < n; ++i) place_in_chain(c.sd, places[i], c.surface(i));
            return answer(DD_OK);
        }
    }

    for (DWORD i = 0, count = 0; i < n; i += count) {
        count = texture_levels(c, i);
        const HRESULT r = place_texture(c, i, count);
        if (r != DD_OK) {
            give_back(c, i);
            return answer(r);
        }
    }
    return answer(DD_OK);
}

namespace {

// The surface whose block holds `s`: `s` itself when it owns one, else the nearest level above
// it that does; null when none does.
DDRAWI_DDRAWSURFACE_LCL* block_owner(DDRAWI_DDRAWSURFACE_LCL* s) {
    constexpr int kMaxChainDepth = 16;
    for (int k = 0; s && k <= kMaxChainDepth; ++k) {
        const SurfaceNode* node = SurfaceNodeOf(s);
        if (node && node->owned_block) return s;
        s = s->lpAttachListFrom ? s->lpAttachListFrom->lpAttached : nullptr;
    }
    return nullptr;
}

// The level of a chain whose top is w x h that is lw x lh (halving each side not yet 1), 0 when
// no level below the top is.
std::uint32_t level_of_size(std::uint32_t w, std::uint32_t h, std::uint32_t lw, std::uint32_t lh) {
    for (std::uint32_t k = 1; w > 1 || h > 1; ++k) {
        w = half(w);
        h = half(h);
        if (w == lw && h == lh) return k;
    }
    return 0;
}

// Whether two textures are stored alike and by the same rule (their format, or the same
// automatic form), so that one's level can join the other's chain.
bool same_storage(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* a, DDRAWI_DDRAWSURFACE_LCL* b) {
    constexpr std::uint32_t kForms = texstate::AutoCompressed | texstate::AutoPalettised;
    const StoredTexels ta = StoredTexelsOf(a, sd), tb = StoredTexelsOf(b, sd);
    const SurfaceNode* na = SurfaceNodeOf(a);
    const SurfaceNode* nb = SurfaceNodeOf(b);
    return ta.bits == tb.bits && ta.blocks == tb.blocks && na && nb &&
           ((na->texture_state ^ nb->texture_state) & kForms) == 0;
}

}  // namespace

bool MoveMipLevelIntoChain(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd, DDRAWI_DDRAWSURFACE_LCL* parent,
                           DDRAWI_DDRAWSURFACE_LCL* level) {
    DDRAWI_DDRAWSURFACE_GBL* g = level->lpGbl;
    SurfaceNode* node = SurfaceNodeOf(level);
    // Only a level that holds a block of its own, with nothing below it sharing that block (no level
    // attached below it, and none lying in it: the runtime may have taken a level off it without
    // telling the driver), with no lock open on it (the application's pointer names its memory or a
    // buffer of it), and whose memory holds no rows a lock left there for a later Unlock to store.
    const LevelRecord* r = LevelRecordOf(node);
    if (!HasCaps(level, DDSCAPS_TEXTURE) || !HasCaps(parent, DDSCAPS_TEXTURE) || !node || !r || !node->owned_block ||
        node->owned_block != g->fpVidMem || node->saved_vidmem || (node->texture_state & texstate::DriverChain) ||
        r->locks != 0 || (r->image != ImageAt::Nothing && r->image != ImageAt::Stored) || level->lpAttachList ||
        OtherLevelIn(node->owned_block, r))
        return false;
    DDRAWI_DDRAWSURFACE_LCL* top = block_owner(parent);
    if (!top || top == level) return false;
    const std::uint32_t lw = g->wWidth, lh = g->wHeight;
    const std::uint32_t k = level_of_size(top->lpGbl->wWidth, top->lpGbl->wHeight, lw, lh);
    const StoredTexels texels = StoredTexelsOf(level, sd);
    ChainPlace p;
    LevelLayout l;
    if (!same_storage(sd, level, top) || !place_of_level(sd, top, k, level, &p) ||
        !TextureLevelLayout(lw, lh, texels, &l))
        return false;
    const FLATPTR parent_at = parent->lpGbl->fpVidMem, block = p.top_node->owned_block;
    if (parent_at < block || parent_at - block >= p.block_bytes) return false;  // the parent lies in another block

    // The level's stored units, each where the level's layout keeps it, inside its blocks.
    const std::uint32_t own = LevelBlocks(lw, lh) * p.bits * 8;
    const std::uint8_t* from = FlatBytes(g->fpVidMem);
    std::uint8_t* to = FlatBytes(block + p.offset_bytes);
    for (std::uint32_t y = 0; y < l.stored_h; ++y)
        for (std::uint32_t x = 0; x < l.stored_w; ++x) {
            const std::uint32_t at = LevelUnitOffset(l, x, y);
            if (at + l.unit_bytes <= own) std::memcpy(to + at, from + at, l.unit_bytes);
        }

    // Its own blocks go back; the level's node then describes a level of the chain.
    DDHAL32_VidMemFree(dd, static_cast<int>(node->heap_index), node->owned_block);
    if (node->palette_block) DDHAL32_VidMemFree(dd, static_cast<int>(node->heap_index), node->palette_block);
    if (node->loaded_palette) DDHAL32_VidMemFree(dd, LoadedPaletteHeap(node, sd), node->loaded_palette);
    node->owned_block = node->palette_block = node->palette_slots = node->loaded_palette = 0;
    place_in_chain(sd, p, level);
    // Its texture objects take the level's new place and palette afresh, never the blocks given back.
    node->texture_state |= texstate::ContentsChanged;
    return true;
}
