// Lock of a texture. A texture in non-local memory is handed out under Direct3D in the scratch
// buffer, or in place; a tiled texture that the next load will store otherwise, or that is smaller
// than the tiling window serves, is left to the runtime with a linear pitch, and a larger one is
// reached through the tiling window; any other texture is left to the runtime. A texture left to
// the runtime shows its image in its memory: one whose memory holds its stored form is de-tiled in
// place first, and its Unlock stores it again. Textures stored in a form of the driver's own
// (compressed or palettised by the driver) hand out their image rebuilt in the application's
// format, since their memory is smaller than it. A second lock before the Unlock reaches the image
// where the first left it. Each lock goes through the level record's lock transition.
#include "driver/ddraw/texture_lock.h"

#include <cstring>

#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/ddraw/level_record.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_upload.h"

namespace {

constexpr std::uint32_t kAppCompat2DriverChain = 0x04;
constexpr std::uint32_t kWithheldAutoLevels = 0x4;  // dwCaps2 bit 2 of the DirectDraw object

DWORD answer(DDHAL_LOCKDATA* d, HRESULT r, DWORD handled) {
    d->ddRVal = r;
    return handled;
}
DWORD handed(DDHAL_LOCKDATA* d, void* image, std::uint32_t offset) {
    d->lpSurfData = static_cast<std::uint8_t*>(image) + offset;
    return answer(d, DD_OK, DDHAL_DRIVER_HANDLED);
}
// A zero-filled lock buffer of `bytes` (null when it cannot be had).
std::uint8_t* new_lock_buffer(std::uint32_t bytes) {
    return SurfaceHeap ? static_cast<std::uint8_t*>(HeapAlloc(SurfaceHeap, HEAP_ZERO_MEMORY, bytes)) : nullptr;
}

// The scratch buffer serves a new lock of `bytes` while a Direct3D context exists and no lock
// holds it.
bool scratch_serves(SharedDriverData* sd, std::uint64_t bytes) {
    return TextureScratchBuffer && bytes <= kTextureScratchBytes && ScratchFree() &&
           (sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive);
}

// The texture's level de-tiled into `to`, rows `pitch` bytes apart.
void detile_into(DDRAWI_DDRAWSURFACE_LCL* s, void* to, std::uint32_t pitch, SharedDriverData* sd) {
    SurfaceRecords linear;
    CopySurfaceRecords(linear, s, to, pitch);
    DetileTextureForLock(s, &linear.lcl, s->lpGbl->wWidth, s->lpGbl->wHeight, sd);
}

// The texture's level de-tiled in place: its stored bytes are copied aside and de-tiled back into
// its memory as tightly packed rows. False when the copy cannot be had (nothing changed).
bool detile_in_place(DDRAWI_DDRAWSURFACE_LCL* s, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    LevelLayout l;
    if (!TextureLevelLayout(g->wWidth, g->wHeight, StoredTexelsOf(s, sd), &l)) return true;
    void* copy = SurfaceHeap ? HeapAlloc(SurfaceHeap, HEAP_ZERO_MEMORY, l.bytes) : nullptr;
    if (!copy) return false;
    std::memcpy(copy, FlatBytes(g->fpVidMem), l.bytes);
    SurfaceRecords tiled;
    CopySurfaceRecords(tiled, s, copy, static_cast<std::uint32_t>(g->lPitch));
    detile_into(&tiled.lcl, FlatBytes(g->fpVidMem), l.units_w * l.unit_bytes, sd);
    HeapFree(SurfaceHeap, 0, copy);
    return true;
}

// The texture's memory handed to the runtime for the application, its image there in rows `row`
// bytes apart: de-tiled in place first when its memory holds its stored form. False when the
// de-tile cannot get its copy (nothing changed).
bool show_in_place(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, LevelRecord* r, std::uint32_t row, SharedDriverData* sd) {
    if (HoldsStoredForm(s, sd) && !detile_in_place(s, sd)) return false;
    LevelLocked(r, node, LockPath::InPlace, row);
    return true;
}

// The texture's image into the scratch buffer, rows `pitch` apart: de-tiled from its stored form
// when its memory holds that (unless the buffer keeps a copy of it already; a render target may
// have been drawn since), else copied from the rows in its memory.
void fill_scratch(DDRAWI_DDRAWSURFACE_LCL* s, const LevelRecord* r, std::uint32_t pitch, std::uint32_t row,
                  std::uint32_t rows, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    if (HoldsStoredForm(s, sd)) {
        if (ScratchImageOf != g || HasCaps(s, DDSCAPS_3DDEVICE)) detile_into(s, ScratchBytes(), pitch, sd);
        return;
    }
    const std::uint32_t from_pitch = r->image == ImageAt::Rows ? r->rows_pitch : row;
    const std::uint8_t* from = FlatBytes(g->fpVidMem);
    for (std::uint32_t y = 0; y < rows; ++y) std::memmove(ScratchBytes() + y * pitch, from + y * from_pitch, row);
}

// A texture in non-local memory, under Direct3D (a context, or a 3D-device texture): handed out
// in the scratch buffer when that serves the lock, else in place; a texture whose memory holds its
// stored form is de-tiled there first, a compressed one as 4x4 blocks in scan-line order of blocks.
DWORD lock_non_local(DDHAL_LOCKDATA* d, SharedDriverData* sd, SurfaceNode* node, LevelRecord* r, std::uint32_t bits) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const bool d3d = HasCaps(s, DDSCAPS_3DDEVICE) || (sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive);
    // The rows the application steps: lPitch (at least a row), or a row of blocks.
    const bool blocks = (SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC) != 0;
    std::uint32_t pitch = LockPitch(g, bits), rows = g->wHeight, row = g->wWidth * bits / 8;
    if (blocks && !ApplicationImage(s, sd, &pitch, &rows)) {
        LevelLocked(r, node, LockPath::Memory);
        return answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
    }
    if (blocks) row = pitch;
    // The image is wHeight rows of lPitch: a compressed texture's lPitch is the runtime's whole
    // linear size, so the product can pass 32 bits.
    if (!d3d || !scratch_serves(sd, std::uint64_t(g->wHeight) * LockPitch(g, bits))) {
        if (!show_in_place(s, node, r, row, sd)) return answer(d, DDERR_OUTOFMEMORY, DDHAL_DRIVER_HANDLED);
        // A texture placed while a context existed has its lPitch from the runtime only: it becomes
        // the pitch of the tight rows in its memory.
        if (!blocks) g->lPitch = static_cast<LONG>(row);
        return answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
    }
    fill_scratch(s, r, pitch, row, rows, sd);
    if (!blocks) g->lPitch = static_cast<LONG>(pitch);
    LevelLocked(r, node, LockPath::Scratch);
    return handed(d, ScratchBytes(), blocks ? 0 : LockRectOffset(d, pitch, bits));
}

// Whether the automatic mip levels rule acts for a lock whose chain is judged by `top`: option
// AM for a format of code 1 to 7 at least TM on each side, unless the runtime withholds automatic
// levels, or an application that always gets them; and `top` is no mip chain of the runtime's.
bool auto_levels_act(DDRAWI_DDRAWSURFACE_LCL* top, std::uint32_t code, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_GBL* g = top->lpGbl;
    const std::uint32_t tm = sdd::Tm.get(sd);
    const bool withheld = g->lpDD && (g->lpDD->ddCaps.dwCaps2 & kWithheldAutoLevels);
    const bool applies = ((sdd::DriverOptions.get(sd) & opt::AM) && code >= texel::Bits8 && code <= 7 && g->wWidth >= tm &&
                          g->wHeight >= tm && !withheld) ||
                         (sdd::AppCompatFlags2.get(sd) & kAppCompat2DriverChain);
    const bool one_level = !top->lpAttachListFrom && (!top->lpSurfMore || top->lpSurfMore->dwMipMapCount <= 1);
    return applies && (!HasCaps(top, DDSCAPS_MIPMAP) || one_level);
}

// A tiled texture (not "ZQTC"). True when answered; false: on to the tiling window.
bool lock_tiled(DDHAL_LOCKDATA* d, SharedDriverData* sd, SurfaceNode* node, LevelRecord* r, std::uint32_t bits,
                DWORD* handled) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const std::uint32_t code = TexelFormatCode(SurfacePixelFormat(s, sd));
    // Left to the runtime at a linear pitch: a texture that the next load compresses (option AC on
    // a 1555 or 565 chain whose top is TC on each side), one whose chain the next load builds (no
    // longer kept tiled when never loaded), and one smaller than the tiling window serves (every
    // 32-bit texture).
    const bool ac_format = (sdd::DriverOptions.get(sd) & opt::AC) && (code == texel::Argb1555 || code == texel::Rgb565);
    DDRAWI_DDRAWSURFACE_LCL* top = ac_format ? ChainTop(s) : s;
    const std::uint32_t tc = sdd::Tc.get(sd), w = g->wWidth, h = g->wHeight;
    const bool compresses = ac_format && top->lpGbl->wWidth >= tc && top->lpGbl->wHeight >= tc;
    const bool levels = !compresses && auto_levels_act(top, code, sd);
    const bool small = bits == 32 || (bits == 8 && (w <= 63 || h <= 31)) || (bits == 16 && (w <= 63 || h <= 15));
    if (!compresses && !levels && !small) return false;
    if (levels && !(node->texture_state & texstate::LoadedFromSurface)) node->texture_state &= ~texstate::Tiled;
    if (!show_in_place(s, node, r, w * bits / 8, sd)) {
        *handled = answer(d, DDERR_OUTOFMEMORY, DDHAL_DRIVER_HANDLED);
        return true;
    }
    g->lPitch = static_cast<LONG>(w * bits / 8);
    *handled = answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
    return true;
}

// Textures in the driver's own stored form: the image rebuilt into the scratch buffer (when it
// serves the lock) or a lock buffer, for Unlock to load back.
DWORD lock_rebuilt(DDHAL_LOCKDATA* d, SharedDriverData* sd, SurfaceNode* node, LevelRecord* r, std::uint32_t bits) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    std::uint32_t pitch, rows;
    if (!ApplicationImage(s, sd, &pitch, &rows)) {
        LevelLocked(r, node, LockPath::Memory);
        return answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
    }
    const std::uint32_t bytes = pitch * rows;
    const bool serves = scratch_serves(sd, bytes);
    std::uint8_t* image = serves ? ScratchBytes() : new_lock_buffer(bytes);
    if (!image || !ReadTextureImage(s, image, sd)) {
        if (image && !serves) HeapFree(SurfaceHeap, 0, image);
        return answer(d, DDERR_OUTOFMEMORY, DDHAL_DRIVER_HANDLED);
    }
    if (!serves) r->buffer = image;
    LevelLocked(r, node, serves ? LockPath::Scratch : LockPath::LockBuffer);
    g->lPitch = static_cast<LONG>(pitch);
    const bool blocks = (SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC) != 0;
    return handed(d, image, blocks ? 0 : LockRectOffset(d, pitch, bits));
}

// A level of 4x4 texels and smaller that shares its 8x8 block (compressed: its group of four
// blocks) with the level at the block's corner: its image laid out in rows at its address would
// cover that level's stored texels.
bool shares_its_block(DDRAWI_DDRAWSURFACE_LCL* s, SharedDriverData* sd) {
    LevelLayout l;
    if (!TextureLevelLayout(s->lpGbl->wWidth, s->lpGbl->wHeight, StoredTexelsOf(s, sd), &l)) return false;
    if (l.form == LevelForm::Blocks) return l.block_slot != 0;
    return l.form == LevelForm::SharedQuadrant && (l.quadrant_x | l.quadrant_y) != 0;
}

// Such a level: its image de-tiled into a lock buffer, for Unlock to load back.
DWORD lock_buffered(DDHAL_LOCKDATA* d, SharedDriverData* sd, SurfaceNode* node, LevelRecord* r, std::uint32_t bits) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    std::uint32_t pitch, rows;
    if (!ApplicationImage(s, sd, &pitch, &rows)) {
        LevelLocked(r, node, LockPath::Memory);
        return answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
    }
    std::uint8_t* image = new_lock_buffer(pitch * rows);
    if (!image) return answer(d, DDERR_OUTOFMEMORY, DDHAL_DRIVER_HANDLED);
    detile_into(s, image, pitch, sd);
    r->buffer = image;
    LevelLocked(r, node, LockPath::LockBuffer);
    const bool blocks = (SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC) != 0;
    if (!blocks) g->lPitch = static_cast<LONG>(pitch);
    return handed(d, image, blocks ? 0 : LockRectOffset(d, pitch, bits));
}

// A load stored the level while locks were open on it: its image is taken out again from the
// stored form to where those locks reach it (its memory, the scratch buffer or its lock buffer),
// rows at the pitch they handed out. False when the in-place copy cannot be had (nothing changed).
bool take_out_again(DDRAWI_DDRAWSURFACE_LCL* s, SurfaceNode* node, const LevelRecord* r, std::uint32_t bits,
                    SharedDriverData* sd) {
    if (r->path == LockPath::InPlace) return detile_in_place(s, sd);
    std::uint8_t* to = r->path == LockPath::Scratch ? ScratchBytes() : r->path == LockPath::LockBuffer ? r->buffer : nullptr;
    if (!to) return true;
    if (node->texture_state & (texstate::AutoCompressed | texstate::AutoPalettised)) return ReadTextureImage(s, to, sd);
    std::uint32_t pitch = LockPitch(s->lpGbl, bits), rows;
    if ((SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC) && !ApplicationImage(s, sd, &pitch, &rows)) return true;
    detile_into(s, to, pitch, sd);
    return true;
}

// A second lock before the Unlock reaches the image where the first left it (the application
// sees there what it wrote through the first), or, when a load stored the level since, the loaded
// image taken out again there. False for the tiling window: on to the window.
bool lock_again(DDHAL_LOCKDATA* d, SharedDriverData* sd, SurfaceNode* node, LevelRecord* r, std::uint32_t bits,
                DWORD* handled) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    const bool blocks = (SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC) != 0;
    const std::uint32_t offset = blocks ? 0 : LockRectOffset(d, LockPitch(s->lpGbl, bits), bits);
    const LockPath path = r->path;
    if (path == LockPath::Window) return false;
    if (r->image == ImageAt::Stored && !take_out_again(s, node, r, bits, sd)) {
        *handled = answer(d, DDERR_OUTOFMEMORY, DDHAL_DRIVER_HANDLED);
        return true;
    }
    LevelLocked(r, node, path, r->rows_pitch);
    if (path == LockPath::Scratch) *handled = handed(d, ScratchBytes(), offset);
    else if (path == LockPath::LockBuffer) *handled = handed(d, r->buffer, offset);
    else *handled = answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
    return true;
}

}  // namespace

bool LockTexture(DDHAL_LOCKDATA* d, SharedDriverData* sd, SurfaceNode* node, std::uint32_t bits, DWORD* handled) {
    LevelRecord* r = LevelRecordOf(node);
    if (!node || !r) {
        *handled = answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
        return true;
    }
    if (r->locks > 0) return lock_again(d, sd, node, r, bits, handled);
    const std::uint32_t state = node->texture_state;
    if (state & (texstate::AutoCompressed | texstate::AutoPalettised)) {
        *handled = lock_rebuilt(d, sd, node, r, bits);
        return true;
    }
    if (shares_its_block(d->lpDDSurface, sd)) {
        *handled = lock_buffered(d, sd, node, r, bits);
        return true;
    }
    if (state & texstate::NonLocal) {
        *handled = lock_non_local(d, sd, node, r, bits);
        return true;
    }
    if (state & texstate::Tiled) {
        if (!IsFourCC(SurfacePixelFormat(d->lpDDSurface, sd), fourcc::ZQTC)) return lock_tiled(d, sd, node, r, bits, handled);
        LevelLocked(r, node, LockPath::Memory);
        *handled = answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
        return true;
    }
    // Any other texture: its memory, texels at the pitch of the tight rows Unlock reads (a
    // compressed one: its blocks in scan-line order).
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    const bool blocks = (SurfacePixelFormat(s, sd).dwFlags & DDPF_FOURCC) != 0;
    std::uint32_t row = s->lpGbl->wWidth * bits / 8, rows = 0;
    if (blocks && !ApplicationImage(s, sd, &row, &rows)) row = 0;
    if (!show_in_place(s, node, r, row, sd)) {
        *handled = answer(d, DDERR_OUTOFMEMORY, DDHAL_DRIVER_HANDLED);
        return true;
    }
    if (!blocks) s->lpGbl->lPitch = static_cast<LONG>(row);
    *handled = answer(d, DD_OK, DDHAL_DRIVER_NOTHANDLED);
    return true;
}
