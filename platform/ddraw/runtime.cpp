// The DirectDraw runtime stand-in: loading the driver and the runtime's share of the surfaces.
#include <cstring>
#include <deque>
#include <memory>

#include "platform/ddraw/ddraw_control.h"
#include "platform/ddraw/dp2_control.h"
#include "platform/ddraw/runtime_internal.h"

namespace {

// Where the display driver's record keeps what it hands to the runtime after DriverInit.
constexpr std::size_t kCallbackBlock = 0x2EA, kGetDriverInfoEntry = 0x36E, kHalInfoFlags = 0x2D2;

// The objects of one surface, laid out as the runtime lays them out: the global-more object
// directly in front of the global object.
struct SurfaceObjects {
    // The static_assert below keeps `more` directly in front of `gbl`, so the global-more object
    // sits just below the global object's address.
    DDRAWI_DDRAWSURFACE_GBL_MORE more;
    DDRAWI_DDRAWSURFACE_GBL gbl;
    DDRAWI_DDRAWSURFACE_LCL lcl;
    DDRAWI_DDRAWSURFACE_MORE surf_more;
    DDRAWI_DDRAWSURFACE_INT interface;  // what the application holds
    ATTACHLIST to;    // this surface's link in the larger surface's list
    ATTACHLIST from;  // the larger surface, in this surface's from-list
    // Set only when place took the block, so destroy_surface gives back only memory the runtime
    // itself allocated.
    bool runtime_block;
    int block_heap;
    FLATPTR block;
};
static_assert(offsetof(SurfaceObjects, gbl) == sizeof(DDRAWI_DDRAWSURFACE_GBL_MORE));

struct Runtime {
    DWORD record = 0;
    ddraw::DriverCallbacks callbacks{};
    std::unique_ptr<DDRAWI_DIRECTDRAW_GBL> dd;
    // A deque keeps each surface's objects at a fixed address as more are added, because pointers
    // into them are handed out.
    std::deque<SurfaceObjects> surfaces;
    struct Palette {
        DDRAWI_DDRAWPALETTE_GBL gbl;
        // The colour table lives beside its record; lpColorTable points at it.
        PALETTEENTRY entries[256];
    };
    std::deque<Palette> palettes;
    // Set by display_setup; 0 leaves a primary surface's fpVidMem as it is.
    FLATPTR display = 0;
};

Runtime& rt() {
    static Runtime r;
    return r;
}

// Linear search. A pointer not made by new_surface gives null.
SurfaceObjects* objects_of(DDRAWI_DDRAWSURFACE_LCL* lcl) {
    for (SurfaceObjects& s : rt().surfaces)
        if (&s.lcl == lcl) return &s;
    return nullptr;
}

// Jumps to a driver callback at a 32-bit address read by load_driver, passing the request record
// as the only argument.
template <typename Data>
DWORD call(DWORD address, Data* data) {
    using Fn = DWORD(WINAPI*)(Data*);
    return reinterpret_cast<Fn>(static_cast<std::uintptr_t>(address))(data);
}

DDRAWI_DIRECTDRAW_GBL* dd_of(DDRAWI_DDRAWSURFACE_LCL* s) { return s && s->lpGbl ? s->lpGbl->lpDD : nullptr; }

// Places the surfaces the driver left to the runtime.
HRESULT place(const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& list) {
    for (DDRAWI_DDRAWSURFACE_LCL* s : list) {
        DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
        // Primary surfaces never get a heap block; they take the display address when one is set.
        if (s->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
            if (rt().display) g->fpVidMem = rt().display;
            continue;
        }
        // Only surfaces marked DDHAL_PLEASEALLOC_BLOCKSIZE get a block; any other value stays as
        // the driver left it.
        if (g->fpVidMem != DDHAL_PLEASEALLOC_BLOCKSIZE) continue;
        SurfaceObjects* o = objects_of(s);
        FLATPTR at = 0;
        int heap = -1;
        // Tries the local heaps in ascending index order and keeps the first that fits; non-local
        // heaps are never used here.
        for (int h : ddraw::detail::local_heaps()) {
            at = DDHAL32_VidMemAlloc(g->lpDD, h, g->dwBlockSizeX, g->dwBlockSizeY);
            if (at) {
                heap = h;
                break;
            }
        }
        // Stops at the first surface that fits nowhere. Surfaces placed before it keep their
        // blocks until create_surfaces destroys the list.
        if (!at) return DDERR_OUTOFVIDEOMEMORY;
        g->fpVidMem = at;
        g->lpVidMemHeap = static_cast<DWORD>(heap);
        // A surface not made by new_surface has no record, so destroy_surface will not give its
        // block back.
        if (o) {
            o->runtime_block = true;
            o->block_heap = heap;
            o->block = at;
        }
    }
    return DD_OK;
}

}  // namespace

namespace ddraw {

// Clears the runtime, then the heaps, then the DrawPrimitives2 state.
void reset() {
    rt() = Runtime{};
    detail::heaps_reset();
    detail::dp2_reset();
}

DWORD load_driver(DriverInitProc driver_init, DWORD segmented) {
    rt().record = driver_init(segmented);
    // Cleared before reading, so a zero record leaves every slot zero.
    rt().callbacks = DriverCallbacks{};
    if (rt().record) {
        // The record is the address driver_init returned. The callback block, the GetDriverInfo
        // entry and the HAL flags are copied from fixed offsets within it.
        const auto* record = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(rt().record));
        std::memcpy(&rt().callbacks.slots, record + kCallbackBlock, sizeof rt().callbacks.slots);
        std::memcpy(&rt().callbacks.get_driver_info, record + kGetDriverInfoEntry, 4);
        std::memcpy(&rt().callbacks.hal_flags, record + kHalInfoFlags, 4);
    }
    return rt().record;
}

const DriverCallbacks& driver_callbacks() { return rt().callbacks; }

DWORD driver_record() { return rt().record; }

DDRAWI_DIRECTDRAW_GBL* direct_draw(DWORD record) {
    if (!rt().dd) rt().dd = std::make_unique<DDRAWI_DIRECTDRAW_GBL>();
    // One object is reused and zeroed on every call, so earlier pointers see the new contents.
    std::memset(rt().dd.get(), 0, sizeof(DDRAWI_DIRECTDRAW_GBL));
    rt().dd->dwDriverRecord = record;
    return rt().dd.get();
}

DDRAWI_DDRAWSURFACE_LCL* new_surface(const SurfaceSpec& spec) {
    SurfaceObjects& o = rt().surfaces.emplace_back();
    // Zeroing the whole group first makes every field not set below start at 0, including the
    // attach links and the block record.
    std::memset(&o, 0, sizeof o);
    o.more.dwSize = sizeof o.more;
    o.surf_more.dwSize = sizeof o.surf_more;
    o.surf_more.dwMipMapCount = spec.mip_count;
    o.gbl.dwRefCnt = 1;
    o.gbl.lpDD = spec.dd;
    // Width and height are cut to 16 bits.
    o.gbl.wWidth = static_cast<WORD>(spec.width);
    o.gbl.wHeight = static_cast<WORD>(spec.height);
    if (spec.format) {
        o.gbl.ddpfSurface = *spec.format;
        o.lcl.dwFlags |= DDRAWISURF_HASPIXELFORMAT;
    }
    o.lcl.lpGbl = &o.gbl;
    o.lcl.ddsCaps.dwCaps = spec.caps;
    o.lcl.lpSurfMore = &o.surf_more;
    o.interface.lpLcl = &o.lcl;
    o.interface.dwIntRefCnt = 1;
    return &o.lcl;
}

DDRAWI_DDRAWSURFACE_INT* interface_of(DDRAWI_DDRAWSURFACE_LCL* surface) {
    SurfaceObjects* o = objects_of(surface);
    return o ? &o->interface : nullptr;
}

DDRAWI_DDRAWPALETTE_GBL* new_palette(DWORD flags, const std::vector<PALETTEENTRY>& entries) {
    Runtime::Palette& p = rt().palettes.emplace_back();
    std::memset(&p, 0, sizeof p);
    // Entries past 256 are ignored, and missing ones stay zero.
    for (std::size_t i = 0; i < entries.size() && i < 256; ++i) p.entries[i] = entries[i];
    p.gbl.dwRefCnt = 1;
    p.gbl.dwFlags = flags;
    p.gbl.lpColorTable = p.entries;
    // set_palette_entries raises the stamp on every call, even one that writes nothing, so
    // comparing stamps reveals a change.
    p.gbl.dwContentsStamp = 1;
    return &p.gbl;
}

void set_palette_entries(DDRAWI_DDRAWPALETTE_GBL* palette, DWORD first, const std::vector<PALETTEENTRY>& entries) {
    // Writes stop at index 255; a `first` of 256 or more writes nothing.
    for (std::size_t i = 0; i < entries.size() && first + i < 256; ++i) palette->lpColorTable[first + i] = entries[i];
    ++palette->dwContentsStamp;
}

void attach(DDRAWI_DDRAWSURFACE_LCL* larger, DDRAWI_DDRAWSURFACE_LCL* smaller) {
    SurfaceObjects* big = objects_of(larger);
    SurfaceObjects* small = objects_of(smaller);
    if (!big || !small) return;
    // Pushes smaller onto the front of larger's list. Smaller's from-list then holds only larger.
    small->to.lpAttached = smaller;
    small->to.lpLink = larger->lpAttachList;
    larger->lpAttachList = &small->to;
    small->from.lpAttached = larger;
    small->from.lpLink = nullptr;
    smaller->lpAttachListFrom = &small->from;
}

void detach(DDRAWI_DDRAWSURFACE_LCL* larger, DDRAWI_DDRAWSURFACE_LCL* smaller) {
    // Walking through the link pointer lets the head be removed like any other node. Only the
    // first match is removed.
    for (ATTACHLIST** link = &larger->lpAttachList; *link; link = &(*link)->lpLink)
        if ((*link)->lpAttached == smaller) {
            *link = (*link)->lpLink;
            break;
        }
    // The from-link is cleared only when it names larger.
    if (smaller->lpAttachListFrom && smaller->lpAttachListFrom->lpAttached == larger) smaller->lpAttachListFrom = nullptr;
}

void display_setup(FLATPTR primary) { rt().display = primary; }

HRESULT create_surfaces(DDSURFACEDESC* desc, const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& list, bool different_format) {
    const CallbackSlots& cb = rt().callbacks.slots;
    // Both slots are required, and an empty list is refused too.
    if (list.empty() || !cb.CanCreateSurface || !cb.CreateSurface) return DDERR_CURRENTLYNOTAVAIL;
    DDHAL_CANCREATESURFACEDATA can{dd_of(list[0]), desc, different_format ? 1u : 0u, DD_OK, nullptr};
    // A refusal counts only when the driver handled the call and set an error.
    if (call(cb.CanCreateSurface, &can) == DDHAL_DRIVER_HANDLED && can.ddRVal != DD_OK) return can.ddRVal;
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> slist = list;
    DDHAL_CREATESURFACEDATA create{dd_of(list[0]), desc, slist.data(), static_cast<DWORD>(slist.size()), DD_OK,
                                   nullptr};
    const DWORD handled = call(cb.CreateSurface, &create);
    HRESULT r = create.ddRVal;
    // Not handled with no error: the runtime places every surface itself (as a linear block
    // of the request's size); not handled with an error is a refusal like any other.
    if (handled == DDHAL_DRIVER_NOTHANDLED && r == DD_OK) {
        for (DDRAWI_DDRAWSURFACE_LCL* s : list) {
            s->lpGbl->fpVidMem = DDHAL_PLEASEALLOC_BLOCKSIZE;
            // Bytes per row are the width times whole bytes per pixel, rounded up: 100 pixels at
            // 15 or 16 bits give 200. The request's format is used for every surface.
            s->lpGbl->dwBlockSizeX = s->lpGbl->wWidth * ((desc->ddpfPixelFormat.dwRGBBitCount + 7) / 8);
            s->lpGbl->dwBlockSizeY = s->lpGbl->wHeight;
        }
    }
    // place also runs when the driver handled the call, so the driver can ask for
    // DDHAL_PLEASEALLOC_BLOCKSIZE itself.
    if (r == DD_OK) r = place(list);
    if (r != DD_OK)
        for (DDRAWI_DDRAWSURFACE_LCL* s : list) destroy_surface(s);
    return r;
}

HRESULT destroy_surface(DDRAWI_DDRAWSURFACE_LCL* surface) {
    const CallbackSlots& cb = rt().callbacks.slots;
    DDHAL_DESTROYSURFACEDATA data{dd_of(surface), surface, DD_OK, nullptr};
    // A missing DestroySurface slot counts as not handled.
    const DWORD handled = cb.DestroySurface ? call(cb.DestroySurface, &data) : DDHAL_DRIVER_NOTHANDLED;
    SurfaceObjects* o = objects_of(surface);
    // The runtime gives back its own block only when the driver did not handle the destroy.
    if (handled == DDHAL_DRIVER_NOTHANDLED && o && o->runtime_block) {
        DDHAL32_VidMemFree(surface->lpGbl->lpDD, o->block_heap, o->block);
        o->runtime_block = false;
    }
    // Stays DD_OK unless the driver sets it.
    return data.ddRVal;
}

HRESULT flip(DDRAWI_DDRAWSURFACE_LCL* front, DWORD flags) {
    const CallbackSlots& cb = rt().callbacks.slots;
    // The first surface attached to the front is the flip target.
    if (!front || !front->lpAttachList || !cb.Flip) return DDERR_INVALIDPARAMS;
    DDRAWI_DDRAWSURFACE_LCL* target = front->lpAttachList->lpAttached;
    DDHAL_FLIPDATA data{dd_of(front), front, target, flags, DD_OK, nullptr};
    call(cb.Flip, &data);
    // The callback's return value is ignored; only ddRVal decides, and on an error no memory
    // moves.
    if (data.ddRVal != DD_OK) return data.ddRVal;
    // The chain in order: the front, then each surface attached behind the previous one.
    std::vector<DDRAWI_DDRAWSURFACE_GBL*> chain{front->lpGbl};
    // Follows each surface's first attachment. It stops at the end, on coming back to the front,
    // or at 16 surfaces.
    for (DDRAWI_DDRAWSURFACE_LCL* s = target; s && s != front && chain.size() < 16;
         s = s->lpAttachList ? s->lpAttachList->lpAttached : nullptr)
        chain.push_back(s->lpGbl);
    // Rotates the memory: each surface takes the next one's, and the last takes the front's. With
    // front A and backs B and C, A shows B's memory, B gets C's and C gets A's.
    const FLATPTR shown = chain[0]->fpVidMem;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->fpVidMem = chain[i + 1]->fpVidMem;
    chain.back()->fpVidMem = shown;
    return DD_OK;
}

}  // namespace ddraw
