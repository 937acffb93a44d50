// Palette slots: each palettised texture owns PS slots of 512 bytes and loads a changed palette
// into the next one, after the engine has finished with whatever last used that slot.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/frame_pacing.h"
#include "driver/core/register_access.h"
#include "driver/d3d/hal_texture.h"
#include "platform/chip/mmio.h"

namespace {

constexpr std::uint32_t kFreeSlot = 0xFFFF;
constexpr std::int32_t kReachedWindow = 57340;  // a tag this far behind the engine was reached
constexpr std::uint32_t kPollsBeforeIdleTest = 10000;
constexpr std::uint32_t kFifoLevelMask = 0x1FFFFF;

// A palette entry in the colour layout of the texture's format code; false for a code that has
// no palette.
bool convert_entry(std::uint32_t code, const PALETTEENTRY& e, std::uint16_t* out) {
    switch (code) {
        case texfmt::Pal565:
            *out = static_cast<std::uint16_t>((e.peRed >> 3) << 11 | (e.peGreen >> 2) << 5 | (e.peBlue >> 3));
            return true;
        case texfmt::Pal1555:
            *out = static_cast<std::uint16_t>((e.peFlags >> 7) << 15 | (e.peRed >> 3) << 10 | (e.peGreen >> 3) << 5 |
                                              (e.peBlue >> 3));
            return true;
        case texfmt::Pal4444:
            *out = static_cast<std::uint16_t>((e.peFlags >> 4) << 12 | (e.peRed >> 4) << 8 | (e.peGreen >> 4) << 4 |
                                              (e.peBlue >> 4));
            return true;
        default: return false;
    }
}

}  // namespace

std::uint32_t PaletteSlotCount(const HalTexture* t) { return t->slot_tags && t->slot_addresses ? t->slot_count : 0; }

void ConvertPaletteIntoSlot(HalTexture* t, std::uint32_t slot) {
    const DDRAWI_DDRAWPALETTE_GBL* palette = TexturePalette(t);
    const std::uint32_t entries = PaletteEntryCount(palette);
    if (!palette || !palette->lpColorTable || !t->palette_block) return;
    const std::uint32_t area = t->palette_block + 512 * slot;
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint16_t v;
        if (!convert_entry(t->format_code, palette->lpColorTable[i], &v)) return;
        chip::mmio_write16(area + 2 * i, v);
    }
    t->descriptor = (t->descriptor & ~0xE0000000u) | (entries == 256 ? 0xE0000000u : 0x80000000u);
}

std::uint32_t PaletteSlotBusy(HalTexture* t, D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    const std::uint32_t slots = PaletteSlotCount(t);
    if (slots == 0 || sdd::PacingWord.get(sd) != 0) return 0;
    const std::int32_t now = EngineEventTag(sd);
    for (std::uint32_t i = 0; i < slots; ++i) {
        if (i == t->current_slot) continue;
        const std::int32_t d = now - static_cast<std::int32_t>(t->slot_tags[i]);
        if (d >= 1 && d <= kReachedWindow) t->slot_tags[i] = kFreeSlot;
    }
    return PaletteTagPending(static_cast<std::uint16_t>(t->slot_tags[t->current_slot]), c);
}

std::uint32_t PaletteTagPending(std::uint16_t tag, D3DContext* c) { return EventTagPending(tag, c) ? 1 : 0; }

// Polls until the current slot's last use has been reached. When the engine is idle long after
// (its FIFO empty) yet the tag never arrived, it was never sent: the slot is free once the engine
// is idle.
void WaitForPaletteSlot(HalTexture* t, D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    std::uint32_t polls = 0;
    while (PaletteSlotBusy(t, c)) {
        if (++polls <= kPollsBeforeIdleTest) continue;
        if (ReadMmio(sd, regblock::EngineStatus) & kFifoLevelMask) {
            polls = 0;
            continue;
        }
        WaitForEngineIdle();
        t->slot_tags[t->current_slot] = kFreeSlot;
        break;
    }
}

void LoadTexturePaletteSlot(HalTexture* t, D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    const std::uint32_t slots = PaletteSlotCount(t);
    if (slots == 0) return;
    t->current_slot = (t->current_slot + 1) % slots;
    CmdBufKick(sd);
    WaitForPaletteSlot(t, c);
    ConvertPaletteIntoSlot(t, t->current_slot);
    ApplyTextureColourKey(t, c, false);
    t->first_slot_address = t->slot_addresses[t->current_slot];
    Mark(c, reg3d::PaletteAddress);
    Mark(c, reg3d::TextureSetup);
}
