// Unlock of a texture: what the application wrote goes back into the texture's stored form, at
// the last Unlock of the locks open on a level. A compressed ("ZQTC", "DXT1") chain is written back
// level by level from the blocks left in each level's memory (or in the scratch buffer); any other
// texture is loaded again from its image (the scratch buffer, a lock buffer, or its memory).
// Nothing is written back for a lock through the tiling window, nor for a level a load stored
// since its lock (unless the application asks for a reload at every Unlock).
#include <cstring>

#include "driver/core/driver_globals.h"
#include "driver/ddraw/level_record.h"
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

// The level's memory holds its stored form again (state bit 29: stored by a load or write-back).
void mark_stored(DDRAWI_DDRAWSURFACE_LCL* level) {
    SurfaceNode* node = SurfaceNodeOf(level);
    LevelRecord* r = LevelRecordOf(node);
    if (node && r) LevelStored(r, node);
}

// Whether a level's memory holds the application's blocks rather than its stored form: nothing
// stored it since its creation or its last lock, and no lock of its own is open (its own Unlock
// stores it).
bool holds_blocks(const DDRAWI_DDRAWSURFACE_LCL* level) {
    const LevelRecord* r = LevelRecordOf(level);
    return r && r->locks == 0 && (r->image == ImageAt::Nothing || r->image == ImageAt::Rows);
}

// Whether another live level lies where `level`'s block keeps a 1 x 1 level: one the runtime took
// off the chain keeps its place there while it lives.
bool one_texel_place_taken(const DDRAWI_DDRAWSURFACE_LCL* level, SharedDriverData* sd) {
    const LevelRecord* r = LevelRecordOf(level);
    return r && r->block && PlaceTaken(r->block, r, r->at, 1, 1, StoredTexelsOf(level, sd).bits * 8);
}

// The levels of a compressed chain from the unlocked one on (the mip count of a mipmap, else
// one). A level of w x h texels takes max(w, 4) x max(h, 4) / 2 bytes, twice that when both are
// below 4, from the scratch buffer when its lock used it, else from the level's memory (8 bytes in
// for a 2x2 level, 16 for a 1x1 level); a level below 4x4 also writes the following level (or
// itself, when it is the last and no other level takes that place) as 1x1 from its second block,
// and that level counts as done. A later level is written only when its memory holds blocks of
// the application's (the lock of a chain's level reaches the levels below it): one a load or a
// write-back stored, or one whose image a lock of its own holds elsewhere, is left as it is. Every level written is marked stored,
// the unlocked one too, so that its next lock de-tiles it.
void write_back_blocks(DDRAWI_DDRAWSURFACE_LCL* s, LockPath path, SharedDriverData* sd) {
    const DWORD count = !HasCaps(s, DDSCAPS_MIPMAP) ? 1 : s->lpSurfMore ? s->lpSurfMore->dwMipMapCount : 0;
    DDRAWI_DDRAWSURFACE_LCL* level = s;
    for (DWORD i = 0; i < count && level; ++i) {
        if (level == s || holds_blocks(level)) {
            const DWORD w = level->lpGbl->wWidth, h = level->lpGbl->wHeight;
            const bool below_4x4 = w < 4 && h < 4;
            const std::uint64_t bytes = std::uint64_t(w < 4 ? 4 : w) * (h < 4 ? 4 : h) / 2 * (below_4x4 ? 2 : 1);
            const std::uint8_t* blocks;
            std::uint8_t* copy = nullptr;
            if (level == s && path == LockPath::Scratch && bytes <= kTextureScratchBytes) {
                blocks = ScratchBytes();
            } else {
                const std::uint32_t skip = w == 2 && h == 2 ? 8 : w == 1 && h == 1 ? 16 : 0;
                copy = heap_copy(FlatBytes(level->lpGbl->fpVidMem) + skip, bytes);
                if (!copy) return;  // the rest stays as the application left it
                blocks = copy;
            }
            upload_blocks(level, blocks, w, h, sd);
            if (below_4x4) {
                DDRAWI_DDRAWSURFACE_LCL* following = i + 1 < count ? following_level(level) : nullptr;
                if (!following) {
                    if (!one_texel_place_taken(level, sd)) upload_blocks(level, blocks + 8, 1, 1, sd);
                } else if (holds_blocks(following)) {
                    upload_blocks(following, blocks + 8, 1, 1, sd);
                    mark_stored(level);
                    level = following;
                    ++i;
                }
            }
            if (copy) HeapFree(SurfaceHeap, 0, copy);
            mark_stored(level);
        }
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
// of the image in its memory. When the copy cannot be had the image stays there as rows, as the
// application left them: the next lock shows them as they are and its Unlock tries again.
void write_back_image(DDRAWI_DDRAWSURFACE_LCL* s, LockPath path, std::uint32_t bits, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const std::uint64_t bytes = image_bytes(s, bits, sd);
    if (path == LockPath::Scratch && bytes <= kTextureScratchBytes) {
        reload(s, ScratchBytes(), LockPitch(g, bits), sd);
        // The buffer keeps a copy of what the texture now stores, unless the level keeps less than
        // the image: a compressed level narrower or lower than 4 texels repeats its own texels.
        const bool narrow = g->wWidth < 4 || g->wHeight < 4;
        if (!((SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC) && narrow)) ScratchImageOf = g;
        return;
    }
    std::uint8_t* copy = heap_copy(FlatBytes(g->fpVidMem), bytes);
    if (!copy) return;
    reload(s, copy, g->wWidth * bits / 8, sd);
    HeapFree(SurfaceHeap, 0, copy);
}

// What the last lock of a level handed out goes back into its stored form: from the scratch
// buffer or the lock buffer it used, or from its memory, where an in-place lock left it. Nothing
// is written back when a load stored the level since (unless the application asks for a reload at
// every Unlock), nor for the tiling window (the application wrote the stored form itself), nor for
// memory handed to the runtime as it was.
void write_back(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, const LevelRecord* r, LockPath path, std::uint32_t bits,
                SharedDriverData* sd) {
    if (path != LockPath::InPlace && path != LockPath::Scratch && path != LockPath::LockBuffer) return;
    const bool reload_always = (sdd::AppCompatFlags.get(sd) & appcompat::ReloadTextureOnUnlock) != 0;
    if (r->image == ImageAt::Stored && !reload_always) return;
    const bool rebuilt = (node->texture_state & (texstate::AutoCompressed | texstate::AutoPalettised)) != 0;
    if (rebuilt || path == LockPath::LockBuffer) {
        // The image the lock rebuilt or de-tiled, in the application's rows.
        std::uint32_t pitch, rows;
        if (ApplicationImage(s, sd, &pitch, &rows)) reload(s, path == LockPath::Scratch ? ScratchBytes() : r->buffer, pitch, sd);
        return;
    }
    const DDPIXELFORMAT pf = SurfacePixelFormat(s, sd);
    if (IsFourCC(pf, fourcc::ZQTC) || IsFourCC(pf, fourcc::DXT1)) return write_back_blocks(s, path, sd);
    write_back_image(s, path, bits, sd);
}

// Nothing stored what the locks handed out in the scratch buffer or a lock buffer (the load could
// not get its working memory). An uncompressed texture of the application's own format keeps the
// rows from the scratch buffer in its memory, as an in-place lock leaves them, for the next lock
// to show and its Unlock to store; any other keeps its stored form (its memory is smaller than the
// image, or the image's rows would lie over another level's texels), and what was written is lost.
void keep_unstored(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, LevelRecord* r, LockPath path, std::uint32_t bits,
                   SharedDriverData* sd) {
    const bool rebuilt = (node->texture_state & (texstate::AutoCompressed | texstate::AutoPalettised)) != 0;
    if (path != LockPath::Scratch || rebuilt || (SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC)) return LevelStored(r, node);
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const std::uint32_t row = g->wWidth * bits / 8, pitch = LockPitch(g, bits);
    std::uint8_t* to = FlatBytes(g->fpVidMem);
    for (std::uint32_t y = 0; y < g->wHeight; ++y) std::memmove(to + y * row, ScratchBytes() + y * pitch, row);
    LevelLeftInRows(r, node, row);
}

}  // namespace

// Only the last Unlock of the locks open on a level stores what they handed out and gives back
// what they took (the scratch buffer's hold, a lock buffer).
void UnlockTexture(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, std::uint32_t bits, SharedDriverData* sd) {
    LevelRecord* r = LevelRecordOf(node);
    LockPath path = LockPath::None;
    if (!node || !r || !LevelUnlocked(r, node, &path)) return;
    write_back(s, node, r, path, bits, sd);
    if (r->image == ImageAt::Scratch || r->image == ImageAt::LockBuffer) keep_unstored(s, node, r, path, bits, sd);
    LevelReleased(r);
}
