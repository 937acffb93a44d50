// HalTexture: the Direct3D texture object (its handle is its address), with the words state
// validation binds a texture by, its palette slots, and the routines that prepare it and load
// its palette.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/d3d/d3d_context.h"
#include "platform/ddraw/d3dhal.h"

struct HalTexture {
    D3DContext* owner;
    std::uint32_t colour_key;        // the key as the chip compares it
    std::uint32_t width;             // of the top level, in texels
    std::uint32_t height;
    std::uint32_t log2_width;
    std::uint32_t log2_height;
    std::uint32_t bits_per_texel;    // 8 after automatic palettisation, 4 after automatic compression
    std::uint32_t automatic_mips;    // 1: the driver builds the mip levels itself
    DDRAWI_DDRAWSURFACE_LCL* surface;
    DDRAWI_DDRAWSURFACE_INT* surface_interface;  // as given to TextureCreate
    std::uint32_t palette_block;     // video-memory address of the palette slots' block
    std::uint32_t first_slot_address;  // address word of the current palette slot (register 0x1F)
    std::uint32_t palette_heap;      // AGP heap index when the palette block is non-local, else 0
    std::uint32_t address_word;      // the texture's address as the chip takes it
    std::uint32_t descriptor;        // log2 width, log2 height, format code; palette bits 29-31
    std::uint32_t flags;             // texflag::*
    std::uint32_t* slot_tags;        // per palette slot: event tag of its last use, 0xFFFF free
    std::uint32_t* slot_addresses;   // per palette slot: its address word
    std::uint32_t current_slot;
    std::uint32_t last_surface_address;  // fpVidMem at the last preparation or validation
    std::uint32_t level_count;       // mip levels the chip may use
    std::uint32_t format_code;       // chip format code (texfmt::*)
    std::uint32_t two_unit_trilinear;  // 1: may be filtered trilinearly by both texture units
    HalTexture* previous;
    HalTexture* next;
    std::uint32_t slot_count;        // palette slots in use: no more than the arrays and the palette block hold
};
static_assert(offsetof(HalTexture, surface) == 32);
static_assert(offsetof(HalTexture, descriptor) == 56);
static_assert(offsetof(HalTexture, slot_tags) == 64);
static_assert(offsetof(HalTexture, format_code) == 84);
static_assert(offsetof(HalTexture, previous) == 92);
static_assert(offsetof(HalTexture, next) == 96);

namespace texflag {
constexpr std::uint32_t Created = 0x01;
constexpr std::uint32_t KeyCompare = 0x04;  // colour key in force by key comparison
constexpr std::uint32_t KeyValue = 0x08;    // colour key taken as a value
constexpr std::uint32_t Keyed = KeyCompare | KeyValue;
constexpr std::uint32_t Prepared = 0x20;
constexpr std::uint32_t NoAlpha = 0x40;     // the format has no alpha
}  // namespace texflag

// Chip format codes.
namespace texfmt {
constexpr std::uint32_t Dxt1 = 0;
constexpr std::uint32_t Pal565 = 1;
constexpr std::uint32_t Pal1555 = 2;
constexpr std::uint32_t Argb8888 = 3;
constexpr std::uint32_t Argb1555 = 4;
constexpr std::uint32_t Argb4444 = 5;
constexpr std::uint32_t Rgb565 = 6;
constexpr std::uint32_t Pal4444 = 7;
constexpr std::uint32_t Dxt23 = 8;
constexpr std::uint32_t Dxt45 = 9;
}  // namespace texfmt

// The palette tag that a palette load leaves for the draw path to write into the command
// stream after the current command (library-wide).
struct PendingPaletteTagState {
    std::uint32_t pending;
    std::uint16_t tag;
};
extern PendingPaletteTagState PendingPaletteTag;

// The texture of `handle` in the context's list, or null (also for handle 0).
HalTexture* FindTexture(D3DContext* context, std::uint32_t handle);
// The texture bound to stage `stage`, or null when the stage has none or its handle names no
// texture of the context.
HalTexture* StageTexture(D3DContext* context, int stage);
// Takes the texture out of its context's list and frees it with its slot arrays.
void FreeTexture(D3DContext* context, HalTexture* texture);
// The texture's bits per texel: its own once prepared, else its surface's format's.
std::uint32_t TextureBits(const HalTexture* texture);
// The palette attached to the texture's surface, or null.
DDRAWI_DDRAWPALETTE_GBL* TexturePalette(const HalTexture* texture);
// Entries of a palette by its DDRAWIPAL_* size flag (0 without one).
std::uint32_t PaletteEntryCount(const DDRAWI_DDRAWPALETTE_GBL* palette);

void MakeTextureCurrent(D3DContext* context, HalTexture* texture);
void PrepareTextureObject(HalTexture* texture, D3DContext* context);
void LoadTexturePaletteSlot(HalTexture* texture, D3DContext* context);
// 1 while the texture's current palette slot is still in use by queued commands.
std::uint32_t PaletteSlotBusy(HalTexture* texture, D3DContext* context);
std::uint32_t PaletteTagPending(std::uint16_t tag, D3DContext* context);

// Palette slots of a texture: the number of slots its arrays hold (0 without arrays). PS as it
// was when they were made: another process's DriverInit may change PS later.
std::uint32_t PaletteSlotCount(const HalTexture* texture);
// Waits until the texture's current slot may be rewritten (see palette_slots.cpp).
void WaitForPaletteSlot(HalTexture* texture, D3DContext* context);
// Converts the surface palette's entries into slot `slot` of the texture's palette block and
// sets the descriptor's palette bits.
void ConvertPaletteIntoSlot(HalTexture* texture, std::uint32_t slot);
// The texture's colour key from its surface (step shared by preparation and palette loads);
// `rewrite_texels` also applies the key to the texels in place where the format asks for it.
void ApplyTextureColourKey(HalTexture* texture, D3DContext* context, bool rewrite_texels);
// The texture's address word from where its surface lies now: its physical address + 3 in
// non-local memory, else its offset in video memory (low three bits clear).
std::uint32_t TextureAddressWord(const HalTexture* texture, SharedDriverData* sd);
// Address word of palette slot `slot` of the texture's palette block.
std::uint32_t PaletteSlotAddress(const HalTexture* texture, SharedDriverData* sd, std::uint32_t slot);
