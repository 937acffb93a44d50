// MakeTextureCurrent: a texture a stage binds is prepared on first use (and after its surface was
// reloaded); a palettised one gets its palette into a fresh slot whenever the palette or the
// render target changed.
#include "driver/core/driver_globals.h"
#include "driver/d3d/hal_texture.h"
#include "driver/ddraw/surface.h"
#include "platform/win32/win32.h"

namespace {

constexpr std::uint32_t kContentsChanged = 1u << 28;  // texture state: the loader rewrote the texels
constexpr std::uint32_t kUnusableGlobalFlags = 0xFFFF0004;
constexpr std::uint32_t kFreeSlot = 0xFFFF;
constexpr std::uint32_t kReloadPaletteAlways = 0x400;  // AppCompatFlags

// The slot arrays, PS words each, with their count; a new slot has no use yet and is free. False
// when they cannot be had (nothing is kept then).
bool alloc_slot_arrays(HalTexture* t, SharedDriverData* sd) {
    if (t->slot_tags && t->slot_addresses) return true;
    const std::uint64_t bytes = std::uint64_t(sdd::Ps.get(sd)) * 4;
    if (bytes == 0 || bytes > 0xFFFFFFFFu) return false;
    const DWORD size = static_cast<DWORD>(bytes);
    if (!t->slot_tags) t->slot_tags = static_cast<std::uint32_t*>(HeapAlloc(D3DHeap, HEAP_ZERO_MEMORY, size));
    if (t->slot_tags && !t->slot_addresses)
        t->slot_addresses = static_cast<std::uint32_t*>(HeapAlloc(D3DHeap, HEAP_ZERO_MEMORY, size));
    if (!t->slot_tags || !t->slot_addresses) {
        if (t->slot_tags) HeapFree(D3DHeap, 0, t->slot_tags);
        t->slot_tags = nullptr;
        return false;
    }
    t->slot_count = size / 4;
    for (std::uint32_t i = 0; i < t->slot_count; ++i) t->slot_tags[i] = kFreeSlot;
    return true;
}

// Tags the use of the current slot with the next event tag, which the draw path sends. Tag 0xFFFF
// marks a free slot, so at the wrap it is passed over and the use takes tag 0.
void tag_current_slot(HalTexture* t, SharedDriverData* sd) {
    std::uint16_t tag = sdd::NextEventTag.get(sd);
    if (tag == kFreeSlot) tag = 0;
    t->slot_tags[t->current_slot] = tag;
    sdd::NextEventTag.put(sd, static_cast<std::uint16_t>(tag + 1));
    PendingPaletteTag.pending = 1;
    PendingPaletteTag.tag = tag;
}

DDRAWI_DDRAWSURFACE_GBL_MORE* target_more(D3DContext* c) {
    return c->render_target && c->render_target->lpGbl ? GET_LPDDRAWSURFACE_GBL_MORE(c->render_target->lpGbl) : nullptr;
}

}  // namespace

void MakeTextureCurrent(D3DContext* c, HalTexture* t) {
    SharedDriverData* sd = OwnerOf(c);
    DDRAWI_DDRAWSURFACE_LCL* s = t->surface;
    if (!s || !s->lpGbl || (s->lpGbl->dwGlobalFlags & kUnusableGlobalFlags)) return;
    SurfaceNode* node = SurfaceNodeOf(s);
    if (node && (node->texture_state & kContentsChanged)) {
        node->texture_state &= ~kContentsChanged;
        t->flags &= ~texflag::Prepared;
    }
    DDRAWI_DDRAWPALETTE_GBL* palette = TexturePalette(t);
    if (!palette) {
        if (!(t->flags & texflag::Prepared)) {
            t->flags |= texflag::Prepared;
            PrepareTextureObject(t, c);
        }
        return;
    }
    DDRAWI_DDRAWSURFACE_GBL_MORE* target = target_more(c);
    if (!(t->flags & texflag::Prepared) || !PaletteSlotCount(t)) {
        if (!node || !alloc_slot_arrays(t, sd)) {
            t->flags &= ~texflag::Prepared;
            return;
        }
        t->flags |= texflag::Prepared;
        PrepareTextureObject(t, c);
        if (!(t->flags & texflag::Prepared)) return;
        tag_current_slot(t, sd);
    } else {
        const bool target_same = !target || target->dwContentsStamp == target->dwDriverReserved;
        const bool palette_same = palette->dwContentsStamp == palette->dwReserved1;
        if (target_same && palette_same && !(sdd::AppCompatFlags.get(sd) & kReloadPaletteAlways)) return;
        LoadTexturePaletteSlot(t, c);
        tag_current_slot(t, sd);
    }
    if (target) target->dwDriverReserved = target->dwContentsStamp;
    palette->dwReserved1 = palette->dwContentsStamp;
}
