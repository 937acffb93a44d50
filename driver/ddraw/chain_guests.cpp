/*
 * Keeps a table of 64 entries for levels that lie in a block their chain's top owns; a null level
 * marks a free entry. NoteChainGuest fills the first free entry. BlockKeptByGuests marks every
 * entry of a block once its top goes. LeaveChainBlock clears one entry and hands the block back
 * only when the top has gone and no other entry still names the block.
 */
#include "driver/ddraw/chain_guests.h"

namespace {

struct Guest {
    const DDRAWI_DDRAWSURFACE_LCL* level;  // null: a free entry
    FLATPTR block;
    std::uint32_t heap;
    bool top_gone;
};

constexpr std::uint32_t kGuests = 64;
Guest Guests[kGuests] = {};

}  // namespace

bool ChainGuestRoom(std::uint32_t count) {
    for (const Guest& g : Guests)
        if (!g.level && count) --count;
    return count == 0;
}

void NoteChainGuest(const DDRAWI_DDRAWSURFACE_LCL* level, FLATPTR block, std::uint32_t heap) {
    for (Guest& g : Guests)
        if (!g.level) {
            g = Guest{level, block, heap, false};
            return;
        }
}

bool BlockKeptByGuests(FLATPTR block) {
    bool kept = false;
    for (Guest& g : Guests)
        if (g.level && g.block == block) kept = g.top_gone = true;
    return kept;
}

FLATPTR LeaveChainBlock(const DDRAWI_DDRAWSURFACE_LCL* level, std::uint32_t* heap) {
    for (Guest& g : Guests) {
        if (g.level != level) continue;
        // The entry is cleared before the scan below, so the scan never finds the leaving level
        // itself.
        const Guest left = g;
        g = Guest{};
        if (!left.top_gone) return 0;
        for (const Guest& other : Guests)
            if (other.level && other.block == left.block) return 0;
        *heap = left.heap;
        return left.block;
    }
    return 0;
}

void ResetChainGuests() {
    for (Guest& g : Guests) g = Guest{};
}
