// Texture objects: their lookup in a context's list, the stage textures, and the facts about a
// texture's surface the binding code asks for.
#include "driver/core/driver_globals.h"
#include "driver/d3d/hal_texture.h"
#include "platform/win32/win32.h"

// A linear walk of this context's list comparing node addresses with the handle; handle 0, or a
// handle from another context, yields null.
HalTexture* FindTexture(D3DContext* context, std::uint32_t handle) {
    if (!handle) return nullptr;
    for (HalTexture* t = context->textures; t; t = t->next)
        if (reinterpret_cast<std::uintptr_t>(t) == handle) return t;
    return nullptr;
}

// A stage with no texture (handle 0) or a stale handle yields null.
HalTexture* StageTexture(D3DContext* context, int stage) {
    return FindTexture(context, context->StageStates[stage][tss::Texture]);
}

// Unlinking updates the list head when the texture is first; the caller adjusts texture_count and
// stage bindings.
void FreeTexture(D3DContext* context, HalTexture* t) {
    if (t->previous) t->previous->next = t->next;
    else context->textures = t->next;
    if (t->next) t->next->previous = t->previous;
    if (t->slot_tags) HeapFree(D3DHeap, 0, t->slot_tags);
    if (t->slot_addresses) HeapFree(D3DHeap, 0, t->slot_addresses);
    HeapFree(D3DHeap, 0, t);
}

// A prepared texture answers from its cached depth; otherwise the surface's own pixel format, then
// the owner's primary bit count, and 0 with no surface or owner.
std::uint32_t TextureBits(const HalTexture* t) {
    if (t->flags & texflag::Prepared) return t->bits_per_texel;
    const DDRAWI_DDRAWSURFACE_LCL* s = t->surface;
    if (!s || !s->lpGbl) return 0;
    if (s->dwFlags & DDRAWISURF_HASPIXELFORMAT) return s->lpGbl->ddpfSurface.dwRGBBitCount;
    SharedDriverData* sd = t->owner ? OwnerOf(t->owner) : nullptr;
    return sd ? sdd::PrimaryBitCount.get(sd) : 0;
}

DDRAWI_DDRAWPALETTE_GBL* TexturePalette(const HalTexture* t) { return t->surface ? t->surface->lpDDPalette : nullptr; }

std::uint32_t PaletteEntryCount(const DDRAWI_DDRAWPALETTE_GBL* palette) {
    if (!palette) return 0;
    // Flags are checked from the largest size down; a palette with none of them has 0 entries.
    if (palette->dwFlags & DDRAWIPAL_256) return 256;
    if (palette->dwFlags & DDRAWIPAL_16) return 16;
    if (palette->dwFlags & DDRAWIPAL_4) return 4;
    if (palette->dwFlags & DDRAWIPAL_2) return 2;
    return 0;
}
