// The texture callbacks: TextureCreate, TextureDestroy, TextureSwap and TextureGetSurf.
#include "driver/core/driver_globals.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/hal_texture.h"
#include "platform/win32/win32.h"

namespace {

// Every callback reports its result through ddrval and returns DDHAL_DRIVER_HANDLED, so even a
// refused request counts as handled and the caller must read ddrval to see the outcome.
DWORD answer(HRESULT* ddrval, HRESULT value) {
    *ddrval = value;
    return DDHAL_DRIVER_HANDLED;
}

}  // namespace

// A texture's size must be one the chip can address: each side a power of two from 1 to 2048.
DWORD WINAPI TextureCreate(D3DHAL_TEXTURECREATEDATA* data) {
    // An unknown context handle fails with D3DHAL_CONTEXT_BAD before the surface is looked at.
    D3DContext* c = FindContext(data->dwhContext);
    if (!c) return answer(&data->ddrval, D3DHAL_CONTEXT_BAD);
    DDRAWI_DDRAWSURFACE_LCL* surface = data->lpDDS ? data->lpDDS->lpLcl : nullptr;
    if (!surface || !surface->lpGbl) return answer(&data->ddrval, E_INVALIDARG);
    if (!InLog2Table(surface->lpGbl->wWidth) || !InLog2Table(surface->lpGbl->wHeight))
        return answer(&data->ddrval, D3DERR_TEXTURE_CREATE_FAILED);
    // The block is zeroed, so every field not set below starts at 0; slot_tags and slot_addresses
    // start null, which lets FreeTexture skip them on a texture that never got slot arrays.
    auto* t = static_cast<HalTexture*>(HeapAlloc(D3DHeap, HEAP_ZERO_MEMORY, sizeof(HalTexture)));
    if (!t) return answer(&data->ddrval, D3DERR_TEXTURE_CREATE_FAILED);
    // The new texture goes at the head of the context's doubly linked list, the list FindTexture
    // walks.
    t->next = c->textures;
    if (c->textures) c->textures->previous = t;
    c->textures = t;
    t->surface_interface = data->lpDDS;
    t->surface = surface;
    t->owner = c;
    t->flags = texflag::Created;
    t->palette_block = 0;
    ++c->texture_count;
    // The handle is the object's own address as a DWORD; FindTexture accepts it only while that
    // object is still in this context's list.
    data->dwHandle = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(t));
    return answer(&data->ddrval, D3D_OK);
}

DWORD WINAPI TextureDestroy(D3DHAL_TEXTUREDESTROYDATA* data) {
    D3DContext* c = FindContext(data->dwhContext);
    if (!c) return answer(&data->ddrval, D3DHAL_CONTEXT_BAD);
    HalTexture* t = FindTexture(c, data->dwHandle);
    if (!t) return answer(&data->ddrval, E_INVALIDARG);
    // Each of the two stages bound to this handle is unbound and its bit 1 marked, so validation
    // rebinds it; this runs before FreeTexture so no stage state names freed memory.
    for (int s = 0; s < 2; ++s) {
        if (c->StageStates[s][tss::Texture] != data->dwHandle) continue;
        c->StageStates[s][tss::Texture] = 0;
        c->StageDirtyMask[s] |= 1;
    }
    FreeTexture(c, t);
    data->dwHandle = 0;
    // The guard keeps the count from wrapping below zero.
    if (c->texture_count) --c->texture_count;
    return answer(&data->ddrval, D3D_OK);
}

DWORD WINAPI TextureSwap(D3DHAL_TEXTURESWAPDATA* data) {
    D3DContext* c = FindContext(data->dwhContext);
    if (!c) return answer(&data->ddrval, D3DHAL_CONTEXT_BAD);
    HalTexture* a = FindTexture(c, data->dwHandle1);
    HalTexture* b = FindTexture(c, data->dwHandle2);
    if (!a || !b) return answer(&data->ddrval, E_INVALIDARG);
    // Swapping a texture with itself changes nothing.
    if (a == b) return answer(&data->ddrval, D3D_OK);
    // Everything but the list links changes places.
    HalTexture keep_a = *a;
    HalTexture keep_b = *b;
    *a = keep_b;
    *b = keep_a;
    a->previous = keep_a.previous;
    a->next = keep_a.next;
    b->previous = keep_b.previous;
    b->next = keep_b.next;
    // Every stage bound to either handle binds again: both may hold one, and each unit must take
    // the surface its handle now names.
    for (int s = 0; s < 2; ++s) {
        const std::uint32_t h = c->StageStates[s][tss::Texture];
        if (h == data->dwHandle1 || h == data->dwHandle2) c->StageDirtyMask[s] |= 1;
    }
    return answer(&data->ddrval, D3D_OK);
}

DWORD WINAPI TextureGetSurf(D3DHAL_TEXTUREGETSURFDATA* data) {
    D3DContext* c = FindContext(data->dwhContext);
    if (!c) return answer(&data->ddrval, D3DHAL_CONTEXT_BAD);
    HalTexture* t = FindTexture(c, data->dwHandle);
    if (!t) return answer(&data->ddrval, E_INVALIDARG);
    // The surface interface pointer recorded at creation is returned as a DWORD.
    data->lpDDS = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(t->surface_interface));
    return answer(&data->ddrval, D3D_OK);
}
