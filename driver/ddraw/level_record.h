// One record per texture level, beside its SurfaceNode's state word: where the level's image is
// now, the locks open on it and how they reach it, and the bytes it takes in the block it lies in.
// Only the transitions below change a record: Lock, Unlock, the load, the engine's blits,
// AddAttachedSurface and DestroySurface go through them. The state word's bits 19 and 20 (locked
// through the tiling window, through the scratch buffer) follow the lock transitions; bit 29
// (loaded from a surface) is set by the load and cleared by a lock that takes the image out.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "driver/core/surface_node.h"
#include "platform/ddraw/ddrawi.h"

// Where a level's image is.
enum class ImageAt : std::uint8_t {
    Nothing,     // nothing was written since creation: its memory holds no image of the application's
    Stored,      // its memory holds its stored form (a load, a write-back, or writes through the tiling window)
    Rows,        // its memory holds it in rows `rows_pitch` apart (a lock left it there, or blocks in scan order)
    Scratch,     // TextureScratchBuffer holds it, for the locks open on it
    LockBuffer,  // its lock buffer holds it, for the locks open on it
};

// How the locks open on a level reach its image (None: no lock is open).
enum class LockPath : std::uint8_t {
    None,
    Window,      // the tiling window: the application writes the stored form itself
    Memory,      // its memory, handed to the runtime as it is (a form the driver cannot show otherwise)
    InPlace,     // its memory, the image in rows there
    Scratch,     // TextureScratchBuffer
    LockBuffer,  // a lock buffer of its own
};

struct LevelRecord {
    LevelRecord* next;
    const SurfaceNode* node;  // the level's node; null: a free record
    ImageAt image;
    LockPath path;
    std::uint32_t locks;       // locks open on the level
    std::uint32_t rows_pitch;  // ImageAt::Rows: bytes from a row to the next
    std::uint8_t* buffer;      // its lock buffer (SurfaceHeap), while LockPath::LockBuffer
    // The block the level lies in (0: memory the runtime placed), its heap, and the level's place
    // in it: `at`, w x h texels.
    FLATPTR block;
    std::uint32_t heap;
    FLATPTR at;
    std::uint32_t w, h;
};

// A record for a new texture level's node (nothing written, no lock, no place yet); null when
// working memory cannot be had.
LevelRecord* NewLevelRecord(const SurfaceNode* node);
// The record of a texture level's node, null for none.
LevelRecord* LevelRecordOf(const SurfaceNode* node);
LevelRecord* LevelRecordOf(const DDRAWI_DDRAWSURFACE_LCL* texture);

// The level lies at `at` (w x h texels) in `block` of `heap` (0: memory the runtime placed): at
// its creation, and when it moves into its chain's block. Any copy of its image the scratch buffer
// kept is forgotten (its place and pitch change).
void LevelPlaced(LevelRecord* r, FLATPTR block, std::uint32_t heap, FLATPTR at, std::uint32_t w, std::uint32_t h);
// Blocks of 8x8 texels a w x h level takes in a chain's block (the levels of 4x4 and smaller share one).
std::uint32_t LevelBlocks(std::uint32_t w, std::uint32_t h);
// Whether a level other than `self` that lies in `block` takes bytes of a w x h level at `at`
// (each level takes its 8x8 blocks of `block_bytes`; the levels of 4x4 and smaller share one
// block, each in the quadrant of its longer side).
bool PlaceTaken(FLATPTR block, const LevelRecord* self, FLATPTR at, std::uint32_t w, std::uint32_t h,
                std::uint32_t block_bytes);
// Whether a level other than `self` lies in `block`.
bool OtherLevelIn(FLATPTR block, const LevelRecord* self);

// A lock of the level through `path`; `pitch` is the pitch of the rows an in-place lock leaves in
// its memory. A lock that takes the image out of its stored form clears state bit 29. A lock while
// others are open keeps their path; it takes the image out again only when a load stored it since.
void LevelLocked(LevelRecord* r, SurfaceNode* node, LockPath path, std::uint32_t pitch = 0);
// The level's Unlock: true when it was the last lock open on it (its path is then `*path`, and
// the record has no lock open any more; what the locks took stays until LevelStored or LevelReleased).
bool LevelUnlocked(LevelRecord* r, SurfaceNode* node, LockPath* path);
// The level's memory holds its stored form again: a load, or an Unlock's write-back (state bit 29).
void LevelStored(LevelRecord* r, SurfaceNode* node);
// The level's memory holds its image in rows `pitch` apart, put there for want of a store (state
// bit 29 clear).
void LevelLeftInRows(LevelRecord* r, SurfaceNode* node, std::uint32_t pitch);
// The engine wrote the level's stored form (a blit).
void LevelEngineWrote(LevelRecord* r);
// What the last lock took is given back: the scratch buffer's holds and the lock buffer.
void LevelReleased(LevelRecord* r);
// The level goes: its locks and buffers end, its record is freed. Returns the block to give back
// (and its heap) when no other level lies in it any more, else 0.
FLATPTR LevelDestroyed(LevelRecord* r, std::uint32_t* heap);

// Whether the scratch buffer is free for a new lock: no lock holds it.
bool ScratchFree();

void ResetLevelRecords();
