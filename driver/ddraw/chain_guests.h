// Levels that joined a chain's block after the chain was made (attached to it, or made below it)
// live on their own: the block stays while any of them lives, and the last to go frees it.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddrawi.h"

// Whether `count` more levels can be recorded.
bool ChainGuestRoom(std::uint32_t count);
// Records that `level` lies in `block` of heap `heap`, which the chain's top owns.
void NoteChainGuest(const DDRAWI_DDRAWSURFACE_LCL* level, FLATPTR block, std::uint32_t heap);
// The top that owns `block` goes: true when levels that joined it still live; they keep the block.
bool BlockKeptByGuests(FLATPTR block);
// `level` goes: the block to free (and its heap) when it was the last level keeping a block whose
// top has gone, else 0.
FLATPTR LeaveChainBlock(const DDRAWI_DDRAWSURFACE_LCL* level, std::uint32_t* heap);
void ResetChainGuests();
