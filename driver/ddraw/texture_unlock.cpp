// Unlock of a texture: what the application wrote goes back into the texture's stored form. A
// compressed ("ZQTC", "DXT1") chain is written back level by level from the blocks left in each
// level's memory (or in the scratch buffer); any other texture is loaded again from its image (the
// scratch buffer, or its memory) unless it was written through the tiling window. This happens
// under Direct3D only, and only for a texture not loaded since its lock (or for every texture of
// the applications that ask for it). Textures of the driver's own stored form are loaded again
// from the image their lock rebuilt.
#include <cstring>

#include "driver/core/driver_globals.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_load.h"
#include "driver/ddraw/texture_lock.h"
#include "driver/ddraw/texture_upload.h"

namespace {


// Loads the texture again from `image` (rows `pitch` apart) through a copy of its records.
void reload(DDRAWI_DDRAWSURFACE_LCL* s, const void* image, std::uint32_t pitch, SharedDriverData* sd) {
    SurfaceRecords records;
    CopySurfaceRecords(records, s, image, pitch);
    LoadTextureFromSurface(&records.lcl, s, sd);
}

// A zero-filled heap copy of `bytes` bytes from `from` (null when it cannot be had).
std::uint8_t* heap_copy(const std::uint8_t* from, std::uint64_t bytes) {
    if (!SurfaceHeap || bytes > 0xFFFFFFFFu) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(HeapAlloc(SurfaceHeap, HEAP_ZERO_MEMORY, static_cast<DWORD>(bytes)));
    if (copy) std::memcpy(copy, from, static_cast<std::size_t>(bytes));
    return copy;
}

DDRAWI_DDRAWSURFACE_LCL* following_level(const DDRAWI_DDRAWSURFACE_LCL* level) {
    return level->lpAttachList ? level->lpAttachList->lpAttached : nullptr;
}

void upload_blocks(DDRAWI_DDRAWSURFACE_LCL* level, const std::uint8_t* blocks, DWORD w, DWORD h, SharedDriverData* sd) {
    SurfaceRecords source;
    CopySurfaceRecords(source, level, blocks, 0);
    UploadTexture(&source.lcl, level, w, h, sd);
}

void mark_loaded(DDRAWI_DDRAWSURFACE_LCL* level) {
    if (SurfaceNode* node = SurfaceNodeOf(level)) node->texture_state |= texstate::LoadedFromSurface;
}

// The levels of a compressed chain from the unlocked one on (the mip count of a mipmap, else
// one). A level of w x h texels takes max(w, 4) x max(h, 4) / 2 bytes, twice that when both are
// below 4, from the scratch buffer when its lock used it, else from the level's memory (8 bytes in
// for a 2x2 level, 16 for a 1x1 level); a level below 4x4 also writes the following level (or
// itself, when it is the last) as 1x1 from its second block, and that level counts as done. A
// later level that a load or a write-back stored since its own last lock (state bit 29) holds its
// stored form, not blocks of the application's, and is left as it is. Every level is marked
// loaded, the unlocked one too, so that its next lock de-tiles it.
void write_back_blocks(DDRAWI_DDRAWSURFACE_LCL* s, SharedDriverData* sd) {
    const DWORD count = !HasCaps(s, DDSCAPS_MIPMAP) ? 1 : s->lpSurfMore ? s->lpSurfMore->dwMipMapCount : 0;
    DDRAWI_DDRAWSURFACE_LCL* level = s;
    for (DWORD i = 0; i < count && level; ++i) {
        SurfaceNode* node = SurfaceNodeOf(level);
        const bool stored = level != s && node && (node->texture_state & texstate::LoadedFromSurface);
        if (!stored) {
            const DWORD w = level->lpGbl->wWidth, h = level->lpGbl->wHeight;
            const bool below_4x4 = w < 4 && h < 4;
            const std::uint64_t bytes = std::uint64_t(w < 4 ? 4 : w) * (h < 4 ? 4 : h) / 2 * (below_4x4 ? 2 : 1);
            const std::uint8_t* blocks;
            std::uint8_t* copy = nullptr;
            if (bytes <= kTextureScratchBytes && node && (node->texture_state & texstate::LockedThroughScratch)) {
                blocks = ScratchBytes();
                EndScratchLock(node);
            } else {
                const std::uint32_t skip = w == 2 && h == 2 ? 8 : w == 1 && h == 1 ? 16 : 0;
                copy = heap_copy(FlatBytes(level->lpGbl->fpVidMem) + skip, bytes);
                if (!copy) return;  // the rest stays as the application left it
                blocks = copy;
            }
            upload_blocks(level, blocks, w, h, sd);
            if (below_4x4) {
                DDRAWI_DDRAWSURFACE_LCL* following = i + 1 < count ? following_level(level) : nullptr;
                upload_blocks(following ? following : level, blocks + 8, 1, 1, sd);
                if (following) {
                    mark_loaded(level);
                    level = following;
                    ++i;
                }
            }
            if (copy) HeapFree(SurfaceHeap, 0, copy);
        }
        mark_loaded(level);
        level = i + 1 < count ? following_level(level) : nullptr;
    }
}

// The application's image of a level: w x h x bits / 8 bytes, and for 4x4 blocks at least one
// block a side.
std::uint64_t image_bytes(DDRAWI_DDRAWSURFACE_LCL* s, std::uint32_t bits, SharedDriverData* sd) {
    const std::uint64_t w = s->lpGbl->wWidth, h = s->lpGbl->wHeight;
    const std::uint64_t texels = w * h * bits / 8;
    if (!(SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC)) return texels;
    const std::uint64_t blocks = ((w + 3) / 4) * ((h + 3) / 4) * bits * 2;  // 16 texels of `bits` bits a block
    return blocks > texels ? blocks : texels;
}

// Any other texture: loaded again from the scratch buffer when its lock used it, else from a copy
// of the image in its memory.
void write_back_image(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, std::uint32_t bits, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const std::uint64_t bytes = image_bytes(s, bits, sd);
    if (bytes <= kTextureScratchBytes && (node->texture_state & texstate::LockedThroughScratch)) {
        EndScratchLock(node);
        reload(s, ScratchBytes(), LockPitch(g, bits), sd);
        ScratchImageOf = g;  // the texture now holds what the scratch buffer holds
        return;
    }
    std::uint8_t* copy = heap_copy(FlatBytes(g->fpVidMem), bytes);
    if (!copy) {
        // The image stays in the texture's memory as rows, as the application left it: the next
        // lock shows them as they are and its Unlock tries again.
        node->texture_state |= texstate::RowsInPlace;
        return;
    }
    reload(s, copy, g->wWidth * bits / 8, sd);
    HeapFree(SurfaceHeap, 0, copy);
}

// A texture of the driver's own stored form: loaded again from the image its lock rebuilt.
void reload_rebuilt(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, SharedDriverData* sd) {
    std::uint32_t pitch, rows;
    if (!ApplicationImage(s, sd, &pitch, &rows)) return;
    if (node->texture_state & texstate::LockedThroughScratch) {
        reload(s, ScratchBytes(), pitch, sd);
        EndScratchLock(node);
    } else if (const std::uint8_t* buffer = LockBufferOf(s->lpGbl)) {
        reload(s, buffer, pitch, sd);
        ReleaseLockBuffer(s->lpGbl);
    }
}

void write_back(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, std::uint32_t bits, SharedDriverData* sd) {
    const std::uint32_t state = node->texture_state;
    node->texture_state &= ~(texstate::LockedThroughWindow | texstate::RowsInPlace);  // mark this lock only
    if (state & (texstate::AutoCompressed | texstate::AutoPalettised)) return reload_rebuilt(s, node, sd);
    // A level whose lock handed out a buffer: loaded from it, context or not, unless a load came since.
    if (LockBufferOf(s->lpGbl)) {
        if (!(state & texstate::LoadedFromSurface)) return reload_rebuilt(s, node, sd);
        return ReleaseLockBuffer(s->lpGbl);
    }
    // Under Direct3D the texture is stored again; without, when the lock left its image out of the
    // stored form (rows in its memory, or the scratch buffer), which would be lost otherwise.
    const bool d3d = HasCaps(s, DDSCAPS_3DDEVICE) || (sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive);
    const bool taken_out = (state & (texstate::RowsInPlace | texstate::LockedThroughScratch)) != 0;
    const bool reload_always = (sdd::AppCompatFlags.get(sd) & appcompat::ReloadTextureOnUnlock) != 0;
    if (!(d3d || taken_out) || ((state & texstate::LoadedFromSurface) && !reload_always)) return;
    const DDPIXELFORMAT pf = SurfacePixelFormat(s, sd);
    if (IsFourCC(pf, fourcc::ZQTC) || IsFourCC(pf, fourcc::DXT1)) return write_back_blocks(s, sd);
    if (!(state & texstate::LockedThroughWindow)) write_back_image(s, node, bits, sd);
}

}  // namespace

// The scratch buffer's lock ends with its holder's Unlock, whether or not anything was written
// back from it.
void UnlockTexture(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, std::uint32_t bits, SharedDriverData* sd) {
    if (!node) return;
    write_back(s, node, bits, sd);
    EndScratchLock(node);
}
