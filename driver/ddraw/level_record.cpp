// The texture level records and their transitions. Records come from SurfaceHeap and are never
// freed: a freed record stays in the list and is reused, like a SurfaceNode.
#include "driver/ddraw/level_record.h"

#include "driver/core/driver_globals.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/surface.h"

namespace {

LevelRecord* Records = nullptr;

// Whether a w x h level at `a` and a bw x bh level at `b` of one block share stored bytes.
bool levels_overlap(FLATPTR a, std::uint32_t w, std::uint32_t h, FLATPTR b, std::uint32_t bw, std::uint32_t bh,
                    std::uint32_t block_bytes) {
    const bool small = w <= 4 && h <= 4, b_small = bw <= 4 && bh <= 4;
    if (small && b_small && a == b) return (w > h ? w : h) == (bw > bh ? bw : bh);
    return a < b + LevelBlocks(bw, bh) * block_bytes && b < a + LevelBlocks(w, h) * block_bytes;
}

// The scratch buffer no longer holds a copy of the level's stored form.
void forget_scratch_copy(const LevelRecord* r) {
    if (ScratchImageOf && ScratchImageOf->dwReserved1 == static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(r->node)))
        ScratchImageOf = nullptr;
}

}  // namespace

std::uint32_t LevelBlocks(std::uint32_t w, std::uint32_t h) { return w > 4 || h > 4 ? ((w + 7) / 8) * ((h + 7) / 8) : 1; }

LevelRecord* NewLevelRecord(const SurfaceNode* node) {
    // A node reused while a record still names it (its surface never destroyed) starts afresh.
    LevelRecord* r = LevelRecordOf(node);
    for (LevelRecord* free = Records; !r && free; free = free->next)
        if (!free->node) r = free;
    if (!r) {
        if (!SurfaceHeap) return nullptr;
        r = static_cast<LevelRecord*>(HeapAlloc(SurfaceHeap, HEAP_ZERO_MEMORY, sizeof(LevelRecord)));
        if (!r) return nullptr;
        r->next = Records;
        Records = r;
    }
    LevelRecord* const next = r->next;
    *r = LevelRecord{};
    r->next = next;
    r->node = node;
    return r;
}

LevelRecord* LevelRecordOf(const SurfaceNode* node) {
    for (LevelRecord* r = Records; r && node; r = r->next)
        if (r->node == node) return r;
    return nullptr;
}

LevelRecord* LevelRecordOf(const DDRAWI_DDRAWSURFACE_LCL* texture) {
    return HasCaps(texture, DDSCAPS_TEXTURE) ? LevelRecordOf(SurfaceNodeOf(texture)) : nullptr;
}

void LevelPlaced(LevelRecord* r, FLATPTR block, std::uint32_t heap, FLATPTR at, std::uint32_t w, std::uint32_t h) {
    r->block = block;
    r->heap = heap;
    r->at = at;
    r->w = w;
    r->h = h;
    forget_scratch_copy(r);
}

bool OtherLevelIn(FLATPTR block, const LevelRecord* self) {
    for (const LevelRecord* r = Records; r; r = r->next)
        if (r->node && r != self && r->block == block) return true;
    return false;
}

bool PlaceTaken(FLATPTR block, const LevelRecord* self, FLATPTR at, std::uint32_t w, std::uint32_t h,
                std::uint32_t block_bytes) {
    for (const LevelRecord* r = Records; r; r = r->next)
        if (r->node && r != self && r->block == block && levels_overlap(at, w, h, r->at, r->w, r->h, block_bytes))
            return true;
    return false;
}

void LevelLocked(LevelRecord* r, SurfaceNode* node, LockPath path, std::uint32_t pitch) {
    ++r->locks;
    if (path == LockPath::Scratch) ++ScratchLockCount;
    // A second lock reaches the image where the first left it, unless a load stored the level
    // since: then it takes the stored image out again, as a first lock does.
    if (r->locks > 1 && r->image != ImageAt::Stored) return;
    r->path = path;
    if (path == LockPath::Window) node->texture_state |= texstate::LockedThroughWindow;
    if (path == LockPath::Scratch) node->texture_state |= texstate::LockedThroughScratch;
    if (path == LockPath::Window || path == LockPath::Memory) return;
    // The image leaves its stored form: the application may write it where the lock hands it out.
    node->texture_state &= ~texstate::LoadedFromSurface;
    forget_scratch_copy(r);
    if (path == LockPath::InPlace) {
        r->image = ImageAt::Rows;
        r->rows_pitch = pitch;
    } else if (path == LockPath::Scratch) {
        r->image = ImageAt::Scratch;
        ScratchImageOf = nullptr;  // the buffer holds this level's image now, for the application to write
    } else {
        r->image = ImageAt::LockBuffer;
    }
}

bool LevelUnlocked(LevelRecord* r, SurfaceNode* node, LockPath* path) {
    if (r->locks == 0) return false;
    if (r->path == LockPath::Scratch && ScratchLockCount) --ScratchLockCount;
    if (--r->locks > 0) return false;
    *path = r->path;
    r->path = LockPath::None;
    node->texture_state &= ~(texstate::LockedThroughWindow | texstate::LockedThroughScratch);
    // Written through the tiling window, the level's memory holds its stored form.
    if (*path == LockPath::Window) r->image = ImageAt::Stored;
    return true;
}

void LevelStored(LevelRecord* r, SurfaceNode* node) {
    node->texture_state |= texstate::LoadedFromSurface;
    r->image = ImageAt::Stored;
    forget_scratch_copy(r);
}

void LevelLeftInRows(LevelRecord* r, SurfaceNode* node, std::uint32_t pitch) {
    node->texture_state &= ~texstate::LoadedFromSurface;
    r->image = ImageAt::Rows;
    r->rows_pitch = pitch;
    forget_scratch_copy(r);
}

void LevelEngineWrote(LevelRecord* r) { forget_scratch_copy(r); }

void LevelReleased(LevelRecord* r) {
    if (r->buffer && SurfaceHeap) HeapFree(SurfaceHeap, 0, r->buffer);
    r->buffer = nullptr;
}

FLATPTR LevelDestroyed(LevelRecord* r, std::uint32_t* heap) {
    if (r->path == LockPath::Scratch) ScratchLockCount = ScratchLockCount > r->locks ? ScratchLockCount - r->locks : 0;
    forget_scratch_copy(r);
    LevelReleased(r);
    const FLATPTR block = r->block;
    *heap = r->heap;
    r->node = nullptr;
    r->block = 0;
    return block && !OtherLevelIn(block, r) ? block : 0;
}

bool ScratchFree() { return ScratchLockCount == 0; }

void ResetLevelRecords() { Records = nullptr; }
