// Texture objects: the callbacks, the chip format codes and descriptors, colour keys with the
// in-place texel rewrite, palettes in their slots and the wait for a slot's last use.
#include "driver/core/core_callbacks.h"
#include "platform/fault/control.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

class TextureTest : public D3DFixture {
protected:
    D3DContext* c = nullptr;
    void SetUp() override {
        D3DFixture::SetUp();
        Begin3D();
        c = NewContext();
    }
    HRESULT CreateFor(DWORD context, DDRAWI_DDRAWSURFACE_LCL* s, DWORD* handle = nullptr) {
        D3DHAL_TEXTURECREATEDATA data{context, Int(s), D3D_OK, 0};
        EXPECT_EQ(TextureCreate(&data), DDHAL_DRIVER_HANDLED);
        if (handle) *handle = data.dwHandle;
        return data.ddrval;
    }
    HRESULT Destroy(DWORD context, DWORD handle) {
        D3DHAL_TEXTUREDESTROYDATA data{context, handle, D3D_OK};
        EXPECT_EQ(TextureDestroy(&data), DDHAL_DRIVER_HANDLED);
        return data.ddrval;
    }
    HRESULT Swap(DWORD context, DWORD a, DWORD b) {
        D3DHAL_TEXTURESWAPDATA data{context, a, b, D3D_OK};
        EXPECT_EQ(TextureSwap(&data), DDHAL_DRIVER_HANDLED);
        return data.ddrval;
    }
    static std::vector<PALETTEENTRY> Entries(std::size_t n) {
        std::vector<PALETTEENTRY> e(n);
        e[0] = {0xFF, 0x80, 0x08, 0x80};
        e[1] = {0x12, 0x34, 0x56, 0x7F};
        e[n - 1] = {0x07, 0xF8, 0xFF, 0xF0};
        return e;
    }
    // A palettised texture with a palette of `flags`.
    HalTexture* Palettised(DWORD flags, std::size_t entries = 256) {
        DDRAWI_DDRAWSURFACE_LCL* s = NewTextureSurface(64, 64, &px::Pal8);
        s->lpDDPalette = ddraw::new_palette(flags, Entries(entries));
        return TextureFor(c, s);
    }
    std::uint16_t SlotEntry(const HalTexture* t, std::uint32_t slot, std::uint32_t i) {
        return chip::mmio_read16(t->palette_block + 512 * slot + 2 * i);
    }
};

TEST_F(TextureTest, CreationRefusesWhatItCannotUse) {
    DDRAWI_DDRAWSURFACE_LCL* good = NewTextureSurface(64, 64, &px::Rgb565);
    DWORD h = 0;
    EXPECT_EQ(CreateFor(0, good), D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(CreateFor(0x4321, good), D3DHAL_CONTEXT_BAD);
    D3DHAL_TEXTURECREATEDATA no_surface{Handle(c), nullptr, D3D_OK, 0};
    TextureCreate(&no_surface);
    EXPECT_EQ(no_surface.ddrval, E_INVALIDARG);
    // Sides the chip cannot address: not a power of two, or above 2048.
    for (DDRAWI_DDRAWSURFACE_LCL* bad : {Make(DDSCAPS_TEXTURE, 96, 64, &px::Rgb565), Make(DDSCAPS_TEXTURE, 64, 0, &px::Rgb565),
                                         Make(DDSCAPS_TEXTURE, 4096, 8, &px::Rgb565)})
        EXPECT_EQ(CreateFor(Handle(c), bad), D3DERR_TEXTURE_CREATE_FAILED);
    fault::fail_call("HeapAlloc");
    EXPECT_EQ(CreateFor(Handle(c), good), D3DERR_TEXTURE_CREATE_FAILED);
    EXPECT_EQ(c->texture_count, 0u);
    EXPECT_EQ(CreateFor(Handle(c), good, &h), D3D_OK);
    EXPECT_EQ(c->texture_count, 1u);
    HalTexture* t = reinterpret_cast<HalTexture*>(static_cast<std::uintptr_t>(h));
    EXPECT_EQ(c->textures, t);
    EXPECT_EQ(t->owner, c);
    EXPECT_EQ(t->flags, 1u);
    EXPECT_EQ(t->surface, good);
    D3DHAL_TEXTUREGETSURFDATA get{Handle(c), 0, h, E_INVALIDARG};
    EXPECT_EQ(TextureGetSurf(&get), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(get.ddrval, D3D_OK);
    EXPECT_EQ(get.lpDDS, Handle(Int(good)));
    get.dwHandle = h + 4;
    TextureGetSurf(&get);
    EXPECT_EQ(get.ddrval, E_INVALIDARG);
}

TEST_F(TextureTest, DestroyClearsTheStagesThatUseIt) {
    HalTexture* a = NewTexture(c, 32, 32, &px::Rgb565);
    HalTexture* b = NewTexture(c, 32, 32, &px::Rgb565);
    Bind(c, 0, a);
    Bind(c, 1, b);
    ClearMarks(c);
    EXPECT_EQ(Destroy(Handle(c), 0), E_INVALIDARG);
    EXPECT_EQ(Destroy(Handle(c), 0x9999), E_INVALIDARG);
    EXPECT_EQ(Destroy(0, Handle(b)), D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(Destroy(Handle(c), Handle(b)), D3D_OK);
    EXPECT_EQ(c->StageStates[1][0], 0u);
    EXPECT_EQ(c->StageDirtyMask[1], 1u);
    EXPECT_EQ(c->StageStates[0][0], Handle(a));
    EXPECT_EQ(c->StageDirtyMask[0], 0u);
    EXPECT_EQ(c->texture_count, 1u);
    EXPECT_EQ(c->textures, a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(Destroy(Handle(c), Handle(b)), E_INVALIDARG);  // gone
}

TEST_F(TextureTest, SwapExchangesContentsAndMarksEveryStageThatHoldsEither) {
    DDRAWI_DDRAWSURFACE_LCL* sa = NewTextureSurface(32, 32, &px::Rgb565);
    DDRAWI_DDRAWSURFACE_LCL* sb = NewTextureSurface(64, 64, &px::Rgb565);
    HalTexture* a = TextureFor(c, sa);
    HalTexture* b = TextureFor(c, sb);
    HalTexture* other = NewTexture(c, 16, 16, &px::Rgb565);
    HalTexture* const a_next = a->next;
    HalTexture* const b_next = b->next;
    Bind(c, 0, a);
    Bind(c, 1, b);
    ClearMarks(c);
    EXPECT_EQ(Swap(Handle(c), Handle(a), 0), E_INVALIDARG);
    EXPECT_EQ(Swap(Handle(c), Handle(a), 0x50), E_INVALIDARG);
    EXPECT_EQ(Swap(0, Handle(a), Handle(b)), D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(Swap(Handle(c), Handle(a), Handle(a)), D3D_OK);
    EXPECT_EQ(c->StageDirtyMask[0], 0u);
    EXPECT_EQ(Swap(Handle(c), Handle(a), Handle(b)), D3D_OK);
    EXPECT_EQ(a->surface, sb);
    EXPECT_EQ(b->surface, sa);
    EXPECT_EQ(a->next, a_next);
    EXPECT_EQ(b->next, b_next);

    // Which stages are marked: each one whose texture is either handle, none other.
    struct Case {
        const char* what;
        HalTexture* stage0;
        HalTexture* stage1;
        std::uint32_t mark0, mark1;
    };
    for (const Case& k : {Case{"a and b", a, b, 1, 1}, Case{"b and a", b, a, 1, 1}, Case{"a twice", a, a, 1, 1},
                          Case{"other and b", other, b, 0, 1}, Case{"a and other", a, other, 1, 0},
                          Case{"other and none", other, nullptr, 0, 0}}) {
        SCOPED_TRACE(k.what);
        Bind(c, 0, k.stage0);
        Bind(c, 1, k.stage1);
        ClearMarks(c);
        EXPECT_EQ(Swap(Handle(c), Handle(a), Handle(b)), D3D_OK);
        EXPECT_EQ(c->StageDirtyMask[0], k.mark0);
        EXPECT_EQ(c->StageDirtyMask[1], k.mark1);
    }
}

// Textures bound to stage 0 and stage 1 swapped: each unit samples the surface its handle now
// holds. Register 0x22 (0x23) holds the surface's offset with bit 1, register 0x27 bits 0-11
// (12-23) its descriptor: log2 width | log2 height << 4 | 6 (5:6:5) << 8.
TEST_F(TextureTest, SwappedStageTexturesReachBothUnits) {
    DDRAWI_DDRAWSURFACE_LCL* sa = NewTextureSurface(32, 32, &px::Rgb565);
    DDRAWI_DDRAWSURFACE_LCL* sb = NewTextureSurface(64, 64, &px::Rgb565);
    HalTexture* a = TextureFor(c, sa);
    HalTexture* b = TextureFor(c, sb);
    const std::uint32_t at_a = sa->lpGbl->fpVidMem - vram, at_b = sb->lpGbl->fpVidMem - vram;
    const std::uint32_t desc_a = 5 | 5 << 4 | 6 << 8, desc_b = 6 | 6 << 4 | 6 << 8;
    Bind(c, 0, a);
    Bind(c, 1, b);
    Validate(c);
    ASSERT_EQ(chip::engine_reg(0x22), at_a | 2);
    ASSERT_EQ(chip::engine_reg(0x23), at_b | 2);
    ASSERT_EQ(chip::engine_reg(0x27) & 0xFFFFFF, desc_a | desc_b << 12);
    ASSERT_EQ(Swap(Handle(c), Handle(a), Handle(b)), D3D_OK);
    Validate(c);
    EXPECT_EQ(chip::engine_reg(0x22), at_b | 2);
    EXPECT_EQ(chip::engine_reg(0x23), at_a | 2);
    EXPECT_EQ(chip::engine_reg(0x27) & 0xFFFFFF, desc_b | desc_a << 12);
}

// Surface format to chip format code, "no alpha" flag and descriptor (64 x 32 texels).
struct FormatCase {
    const char* what;
    DDPIXELFORMAT pf;
    DWORD palette_flags;
    std::uint32_t code;
    bool no_alpha;
};
const FormatCase kFormats[] = {
    {"565", px::Rgb565, 0, 6, false},
    {"1555", px::Argb1555, 0, 4, false},
    {"555", px::Rgb555, 0, 4, true},
    {"4444", px::Argb4444, 0, 5, false},
    {"8888", px3::Argb8888, 0, 3, false},
    {"888 in 32", px3::Rgb32, 0, 3, true},
    {"DXT1", px::FourCC(fourcc::DXT1), 0, 0, false},
    {"DXT2", px::FourCC(fourcc::DXT2), 0, 8, false},
    {"DXT3", px::FourCC(fourcc::DXT3), 0, 8, false},
    {"DXT4", px::FourCC(fourcc::DXT4, 4), 0, 9, false},
    {"DXT5", px::FourCC(fourcc::DXT5), 0, 9, false},
    {"8-bit", px::Pal8, DDRAWIPAL_256, 1, false},
    {"8-bit with alpha", px::Pal8, DDRAWIPAL_256 | DDRAWIPAL_ALPHA, 7, false},
};

TEST_F(TextureTest, ChipFormatCodesAndDescriptors) {
    sdd::DriverOptions.clear_bits(sd, opt::AC | opt::AP | opt::AM);
    for (const FormatCase& k : kFormats) {
        SCOPED_TRACE(k.what);
        DDRAWI_DDRAWSURFACE_LCL* s = NewTextureSurface(64, 32, &k.pf);
        if (k.palette_flags) s->lpDDPalette = ddraw::new_palette(k.palette_flags, Entries(256));
        HalTexture* t = TextureFor(c, s);
        MakeTextureCurrent(c, t);
        EXPECT_TRUE(t->flags & texflag::Prepared);
        EXPECT_EQ(t->format_code, k.code);
        EXPECT_EQ((t->flags & texflag::NoAlpha) != 0, k.no_alpha);
        EXPECT_EQ(t->descriptor & 0xFFF, 6u | 5u << 4 | k.code << 8);
        EXPECT_EQ(t->log2_width, 6u);
        EXPECT_EQ(t->log2_height, 5u);
        EXPECT_EQ(t->address_word, (s->lpGbl->fpVidMem - vram) & ~7u);
    }
}

TEST_F(TextureTest, PaletteEntriesInTheColourLayoutOfTheCode) {
    // 256 entries, 5:6:5.
    HalTexture* t = Palettised(DDRAWIPAL_256);
    MakeTextureCurrent(c, t);
    ASSERT_NE(t->palette_block, 0u);
    EXPECT_EQ(SlotEntry(t, 0, 0), 0xFC01u);    // 31 << 11 | 32 << 5 | 1
    EXPECT_EQ(SlotEntry(t, 0, 1), 0x11AAu);    // 2 << 11 | 13 << 5 | 10
    EXPECT_EQ(SlotEntry(t, 0, 255), 0x07DFu);  // 0 | 62 << 5 | 31
    EXPECT_EQ(t->descriptor & 0xE0000000, 0xE0000000u);
    EXPECT_EQ(t->first_slot_address, t->palette_block - vram);
    EXPECT_EQ(t->slot_addresses[1], t->palette_block - vram + 512);

    // 16 entries with alpha: 4:4:4:4 with the flags as alpha.
    HalTexture* a = Palettised(DDRAWIPAL_16 | DDRAWIPAL_ALPHA, 16);
    MakeTextureCurrent(c, a);
    EXPECT_EQ(a->format_code, 7u);
    EXPECT_EQ(SlotEntry(a, 0, 0), 0x8F80u);   // 8 << 12 | 15 << 8 | 8 << 4 | 0
    EXPECT_EQ(SlotEntry(a, 0, 1), 0x7135u);   // 7 << 12 | 1 << 8 | 3 << 4 | 5
    EXPECT_EQ(SlotEntry(a, 0, 15), 0xF0FFu);
    EXPECT_EQ(a->descriptor & 0xE0000000, 0x80000000u);

    // 1:5:5:5 with the flags' top bit as alpha.
    a->format_code = texfmt::Pal1555;
    ConvertPaletteIntoSlot(a, 1);
    EXPECT_EQ(SlotEntry(a, 1, 0), 0xFE01u);   // 1 << 15 | 31 << 10 | 16 << 5 | 1
    EXPECT_EQ(SlotEntry(a, 1, 1), 0x08CAu);   // 0 | 2 << 10 | 6 << 5 | 10
}

TEST_F(TextureTest, PaletteSlotsInTheAgpHeap) {
    HalTexture* t = Palettised(DDRAWIPAL_256);
    t->palette_heap = 1;
    t->palette_block = agp + 0x1000;
    EXPECT_EQ(PaletteSlotAddress(t, sd, 0), kAgpDevice + 0x1000);
    EXPECT_EQ(PaletteSlotAddress(t, sd, 3), kAgpDevice + 0x1000 + 3 * 512);
}

// The current slot's tag against the engine's last tag, across the 16-bit wrap.
struct BusyCase {
    std::uint16_t now;
    std::uint32_t tag;
    std::uint32_t busy;
};
const BusyCase kBusyCases[] = {
    {50, 100, 1},     // ahead of the engine
    {10, 12, 1},
    {10, 8, 0},
    {10, 10, 0},
    {5, 65530, 0},    // reached before the wrap
    {60000, 10, 1},   // 59990 behind: taken as a tag after the wrap
    {57350, 10, 0},   // 57340 behind: reached
    {57351, 10, 1},   // 57341 behind
    {100, 8294, 1},   // 8194 ahead
    {100, 8295, 0},   // 8195 ahead: taken as long reached
    {1234, 0xFFFF, 0},
};

TEST_F(TextureTest, PaletteSlotBusyAcrossTheTagWrap) {
    HalTexture* t = Palettised(DDRAWIPAL_256);
    MakeTextureCurrent(c, t);
    ASSERT_EQ(sdd::Ps.get(sd), 2u);
    t->current_slot = 0;
    for (const BusyCase& k : kBusyCases) {
        SCOPED_TRACE(testing::Message() << "engine at " << k.now << ", tag " << k.tag);
        chip::set_engine_position(k.now, chip::engine_chunk());
        t->slot_tags[0] = k.tag;
        t->slot_tags[1] = 0xFFFF;
        EXPECT_EQ(PaletteSlotBusy(t, c), k.busy);
        EXPECT_EQ(PaletteTagPending(static_cast<std::uint16_t>(k.tag), c), k.busy);
    }
    // Other slots whose last use lies 1 to 57340 tags behind the engine are free again.
    struct Retire {
        std::uint16_t now;
        std::uint32_t tag, after;
    } retire[] = {{20000, 10, 0xFFFF}, {50, 100, 100}, {10, 10, 10}, {57350, 10, 0xFFFF}, {57351, 10, 10}, {5, 65530, 65530}};
    for (const Retire& k : retire) {
        SCOPED_TRACE(testing::Message() << "engine at " << k.now << ", other slot's tag " << k.tag);
        chip::set_engine_position(k.now, chip::engine_chunk());
        t->slot_tags[0] = 0xFFFF;
        t->slot_tags[1] = k.tag;
        PaletteSlotBusy(t, c);
        EXPECT_EQ(t->slot_tags[1], k.after);
    }
    // While the pacing mode runs nothing counts as busy.
    chip::set_engine_position(50, chip::engine_chunk());
    t->slot_tags[0] = 100;
    sdd::PacingWord.put(sd, 1);
    EXPECT_EQ(PaletteSlotBusy(t, c), 0u);
    EXPECT_EQ(PaletteTagPending(100, c), 0u);
    sdd::PacingWord.put(sd, 0);
}

// A palette load is tagged with the next event tag, but never with 0xFFFF, which marks a free
// slot: at the wrap the load takes tag 0. With the engine at 0xFFF0 the slot stays busy until the
// engine reaches the tag, both at the texture's first use (slot 0) and at a palette change (slot 1).
TEST_F(TextureTest, PaletteLoadIsNeverTaggedAsFree) {
    struct TagCase {
        std::uint16_t next;
        std::uint32_t tag;
        std::uint16_t after;
    } cases[] = {{0xFFFE, 0xFFFE, 0xFFFF}, {0xFFFF, 0, 1}, {0, 0, 1}};
    for (const TagCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "next tag " << k.next);
        chip::set_engine_position(0xFFF0, chip::engine_chunk());
        HalTexture* t = Palettised(DDRAWIPAL_256);
        for (std::uint32_t slot : {0u, 1u}) {
            SCOPED_TRACE(slot == 0 ? "first use" : "palette changed");
            sdd::NextEventTag.put(sd, k.next);
            if (slot == 1) ddraw::set_palette_entries(t->surface->lpDDPalette, 0, {{0x80, 0, 0, 0}});
            MakeTextureCurrent(c, t);
            ASSERT_EQ(t->current_slot, slot);
            EXPECT_EQ(t->slot_tags[slot], k.tag);
            EXPECT_EQ(PendingPaletteTag.tag, k.tag);
            EXPECT_EQ(sdd::NextEventTag.get(sd), k.after);
            EXPECT_EQ(PaletteSlotBusy(t, c), 1u);
        }
    }
}

// A palettised level the application attaches below a chain moves into the chain's block and
// gives its own palette block back: its texture object, made before the move, no longer converts
// palettes into that block (which the heap may since have handed to another texture).
TEST_F(TextureTest, LevelMovedIntoAChainLeavesItsPaletteBlockAlone) {
    constexpr DWORD kMip = DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    DDRAWI_DDRAWSURFACE_LCL* top = NewTextureSurface(128, 32, &px::Pal8, kMip);
    DDRAWI_DDRAWSURFACE_LCL* level = NewTextureSurface(64, 16, &px::Pal8, kMip);
    level->lpDDPalette = ddraw::new_palette(DDRAWIPAL_256, Entries(256));
    HalTexture* t = TextureFor(c, level);
    MakeTextureCurrent(c, t);
    const std::uint32_t own_palette = t->palette_block;
    ASSERT_NE(own_palette, 0u);
    const FLATPTR was = level->lpGbl->fpVidMem;
    DDHAL_ADDATTACHEDSURFACEDATA attach{dd, top, level, DD_OK, nullptr};
    AddAttachedSurface(&attach);
    ddraw::attach(top, level);
    ASSERT_NE(level->lpGbl->fpVidMem, was) << "the level moved into the chain's block";
    bool palette_live = false;
    for (const ddraw::Block& b : ddraw::live_blocks()) palette_live |= b.memory == own_palette;
    ASSERT_FALSE(palette_live) << "the move gave the palette block back";
    ddraw::set_palette_entries(level->lpDDPalette, 0, {{0x80, 0, 0, 0}});
    MakeTextureCurrent(c, t);
    EXPECT_NE(t->palette_block, own_palette);
    for (std::uint32_t i = 0; i < PaletteSlotCount(t); ++i)
        EXPECT_NE(t->slot_addresses[i], own_palette - vram + 512 * i) << "slot " << i;
}

class PaletteWaitTest : public TextureTest {
protected:
    HalTexture* t = nullptr;
    DDRAWI_DDRAWPALETTE_GBL* palette = nullptr;
    void SetUp() override {
        TextureTest::SetUp();
        t = Palettised(DDRAWIPAL_256);
        palette = t->surface->lpDDPalette;
        Bind(c, 0, t);
        Validate(c);
    }
    // What the draw path does with the tag a palette load leaves: wait for the 3D unit and tag.
    void SendPendingTag() {
        ASSERT_TRUE(PendingPaletteTag.pending);
        CmdBufReserve(sd, 4);
        CmdBufWrite(sd, 0xC0010000);
        CmdBufWrite(sd, CmdEventTag(PendingPaletteTag.tag));
        CmdBufWrite(sd, CmdEventTag(PendingPaletteTag.tag));
        PendingPaletteTag.pending = 0;
    }
    void ChangePalette(BYTE red) {
        ddraw::set_palette_entries(palette, 0, {{red, 0, 0, 0}});
        Validate(c);
    }
    std::size_t PortTags() {
        std::size_t n = 0;
        for (const chip::Command& cmd : chip::commands())
            if (!cmd.from_buffer && cmd.kind == chip::CmdKind::EventTag) ++n;
        return n;
    }
};

TEST_F(PaletteWaitTest, EachChangeTakesTheNextSlotAndTagsIt) {
    const std::uint32_t tag0 = t->slot_tags[0];
    EXPECT_EQ(t->current_slot, 0u);
    EXPECT_EQ(t->slot_tags[1], 0xFFFFu);  // never used: free
    EXPECT_EQ(chip::engine_reg(0x1F), t->palette_block - vram);
    EXPECT_EQ(chip::engine_reg(0x27) >> 29, 7u);  // 256 entries, palettised
    SendPendingTag();
    // A changed palette goes into slot 1, found by validation although nothing is marked.
    ClearMarks(c);
    ChangePalette(0xF8);
    EXPECT_EQ(t->current_slot, 1u);
    EXPECT_EQ(t->slot_tags[1], (tag0 + 1) & 0xFFFF);
    EXPECT_EQ(SlotEntry(t, 1, 0), 0xF800u);
    EXPECT_EQ(chip::engine_reg(0x1F), t->palette_block - vram + 512);
    EXPECT_EQ(TextureStageChanged(c), 0u);
    // A changed render target reloads it as well.
    GET_LPDDRAWSURFACE_GBL_MORE(target->lpGbl)->dwContentsStamp += 1;
    EXPECT_EQ(TextureStageChanged(c), 1u);
    Validate(c);
    EXPECT_EQ(t->current_slot, 0u);
}

TEST_F(PaletteWaitTest, SecondChangeWaitsUntilTheEngineReachesTheFirstUse) {
    SendPendingTag();
    const std::uint16_t first_use = static_cast<std::uint16_t>(t->slot_tags[0]);
    chip::delay_engine(3000);
    ChangePalette(0x10);  // slot 1: free
    SendPendingTag();
    const std::uint64_t polls = chip::status_polls();
    chip::clear_commands();
    ChangePalette(0x20);  // slot 0 again: used by the first tag
    EXPECT_EQ(t->current_slot, 0u);
    EXPECT_GT(chip::status_polls() - polls, 2000u);
    EXPECT_EQ(PortTags(), 0u);  // the engine got there: no idle wait
    EXPECT_NE(t->slot_tags[0], first_use);
    EXPECT_EQ(SlotEntry(t, 0, 0), 0x2000u);  // (0x20 >> 3) << 11
}

TEST_F(PaletteWaitTest, ATagThatNeverArrivesIsGivenUpOnceTheEngineIsIdle) {
    // The first use's tag is never sent: after 10000 polls the engine is found idle.
    ChangePalette(0x10);
    const std::uint64_t polls = chip::status_polls();
    chip::clear_commands();
    ChangePalette(0x20);
    EXPECT_EQ(t->current_slot, 0u);
    EXPECT_GE(chip::status_polls() - polls, 10000u);
    EXPECT_GT(PortTags(), 0u);  // WaitForEngineIdle tagged the stream
    EXPECT_EQ(SlotEntry(t, 0, 0), 0x2000u);
}

TEST_F(PaletteWaitTest, AFillingFifoRestartsTheCount) {
    ChangePalette(0x10);
    const std::uint64_t polls = chip::status_polls();
    chip::set_fifo_level(50000, 1);
    ChangePalette(0x20);
    EXPECT_GT(chip::status_polls() - polls, 50000u);
    EXPECT_EQ(t->current_slot, 0u);
}

// Another process's DriverInit may raise PS while a texture exists: the texture keeps to the two
// slots its surface's palette block was made with, whether its slot arrays were made before the
// raise or only on its first use after it.
TEST_F(PaletteWaitTest, ARaisedSlotCountLeavesATextureWithItsPaletteBlocksSlots) {
    for (bool used_before_raise : {true, false}) {
        SCOPED_TRACE(used_before_raise ? "slot arrays made before the raise" : "slot arrays made after the raise");
        sdd::Ps.put(sd, 2);
        t = Palettised(DDRAWIPAL_256);  // its surface and palette block made at PS = 2
        palette = t->surface->lpDDPalette;
        const std::uint32_t block = SurfaceNodeOf(t->surface)->palette_block;
        const std::uint32_t beyond = block + 2 * 512;  // video memory past the block's two slots
        chip::mmio_write16(beyond, 0x1234);
        chip::mmio_write16(beyond + 510, 0x5678);
        Bind(c, 0, t);
        if (used_before_raise) Validate(c);
        sdd::Ps.put(sd, 4);
        if (!used_before_raise) Validate(c);
        ASSERT_EQ(t->palette_block, block);
        const BYTE reds[] = {0x08, 0x10, 0x18, 0x20};
        const std::uint32_t slots[] = {1, 0, 1, 0};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            SendPendingTag();
            ChangePalette(reds[i]);
            EXPECT_EQ(t->current_slot, slots[i]);
            EXPECT_EQ(SlotEntry(t, slots[i], 0), static_cast<std::uint16_t>((reds[i] >> 3) << 11));
            EXPECT_EQ(chip::engine_reg(0x1F), block - vram + 512 * slots[i]);
        }
        EXPECT_EQ(chip::mmio_read16(beyond), 0x1234u);
        EXPECT_EQ(chip::mmio_read16(beyond + 510), 0x5678u);
        SendPendingTag();
    }
}

TEST_F(PaletteWaitTest, PreparingAgainWaitsForSlotZero) {
    SendPendingTag();
    chip::delay_engine(3000);
    const std::uint64_t polls = chip::status_polls();
    SurfaceNodeOf(t->surface)->texture_state |= 1u << 28;  // the loader rewrote the texels
    c->StageDirtyMask[0] |= 1;
    Validate(c);
    EXPECT_GT(chip::status_polls() - polls, 2000u);
    EXPECT_EQ(SurfaceNodeOf(t->surface)->texture_state & (1u << 28), 0u);
    EXPECT_EQ(t->current_slot, 0u);
}

TEST_F(TextureTest, FailedSlotArraysLeaveTheTextureUnprepared) {
    HalTexture* t = Palettised(DDRAWIPAL_256);
    const auto before = fault::outstanding();
    for (std::uint64_t n : {0u, 1u}) {
        SCOPED_TRACE(n);
        fault::fail_call("HeapAlloc", n);
        MakeTextureCurrent(c, t);
        EXPECT_FALSE(t->flags & texflag::Prepared);
        EXPECT_EQ(t->slot_tags, nullptr);
        EXPECT_EQ(t->slot_addresses, nullptr);
        EXPECT_EQ(fault::outstanding_difference(before, fault::outstanding()), "");
        fault::reset();
    }
    MakeTextureCurrent(c, t);
    EXPECT_TRUE(t->flags & texflag::Prepared);
    EXPECT_NE(t->slot_tags, nullptr);
}

TEST_F(TextureTest, AutomaticallyPalettisedTextureUsesItsLoadedPalette) {
    sdd::DriverOptions.set_bits(sd, opt::AP);
    sdd::DriverOptions.clear_bits(sd, opt::AC | opt::AM);
    DDRAWI_DDRAWSURFACE_LCL* s = NewTextureSurface(64, 64, &px::Rgb565);
    SurfaceNode* node = SurfaceNodeOf(s);
    node->loaded_palette = vram + 0x7F0000;
    HalTexture* t = TextureFor(c, s);
    Bind(c, 0, t);
    Validate(c);
    EXPECT_EQ(t->format_code, 1u);
    EXPECT_EQ(t->bits_per_texel, 8u);
    EXPECT_EQ(t->descriptor >> 29, 0u);
    EXPECT_EQ(chip::engine_reg(0x1F), 0x7F0000u);
    EXPECT_EQ(chip::engine_reg(0x27) >> 29, 7u);
}

// Colour keys: the key word, and the texels rewritten when keys go by alpha.
class TextureKeyTest : public TextureTest {
protected:
    HalTexture* Keyed(const DDPIXELFORMAT* pf, DWORD key, std::vector<std::uint32_t> texels) {
        DDRAWI_DDRAWSURFACE_LCL* s = NewTextureSurface(8, 8, pf);
        s->dwFlags |= DDRAWISURF_HASCKEYSRCBLT;
        s->ddckCKSrcBlt = {key, key};
        const std::uint32_t bytes = pf->dwRGBBitCount / 8;
        for (std::size_t i = 0; i < texels.size(); ++i) {
            if (bytes == 2) chip::mmio_write16(s->lpGbl->fpVidMem + 2 * i, static_cast<std::uint16_t>(texels[i]));
            else chip::mmio_write32(s->lpGbl->fpVidMem + 4 * i, texels[i]);
        }
        HalTexture* t = TextureFor(c, s);
        MakeTextureCurrent(c, t);
        return t;
    }
    std::vector<std::uint32_t> Texels(const HalTexture* t, std::size_t n) {
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(t->bits_per_texel == 16 ? chip::mmio_read16(t->surface->lpGbl->fpVidMem + 2 * i)
                                                  : chip::mmio_read32(t->surface->lpGbl->fpVidMem + 4 * i));
        return out;
    }
};

TEST_F(TextureKeyTest, KeyWordsInTheChipsLayout) {
    HalTexture* t = Keyed(&px::Argb1555, 0x7C00, {});
    EXPECT_EQ(t->colour_key, 0xF800u);  // red moved into 5:6:5
    EXPECT_EQ(t->flags & texflag::Keyed, texflag::KeyCompare);
    t = Keyed(&px::Argb4444, 0x0F84, {});
    EXPECT_EQ(t->colour_key, 0xF408u);  // nibbles at the top of the 5:6:5 fields
    t = Keyed(&px::Rgb565, 0x1234, {});
    EXPECT_EQ(t->colour_key, 0x1234u);
    EXPECT_EQ(t->flags & texflag::Keyed, texflag::KeyValue);
    t = Keyed(&px3::Argb8888, 0x00FF00FF, {});
    EXPECT_EQ(t->colour_key, 0u);  // not changed
    EXPECT_EQ(t->flags & texflag::Keyed, texflag::KeyCompare);
    // Without a key: no key flags, colour keys recomputed.
    ClearMarks(c);
    HalTexture* plain = NewTexture(c, 8, 8, &px::Argb1555);
    MakeTextureCurrent(c, plain);
    EXPECT_EQ(plain->flags & texflag::Keyed, 0u);
    EXPECT_EQ(c->DirtyBits, dirty::ColourKey);
}

TEST_F(TextureKeyTest, TexelsAreRewrittenWhenKeysGoByAlpha) {
    sdd::AppCompatFlags.put(sd, 0x4000);
    sdd::DriverOptions.clear_bits(sd, opt::NK);
    SetOneRenderState(c, rs::ColorKeyEnable, 1);
    // 1:5:5:5 with alpha: only the keyed texel loses its alpha bit.
    HalTexture* t = Keyed(&px::Argb1555, 0x83E0, {0x83E0, 0x801F, 0x03E0});
    EXPECT_EQ(Texels(t, 3), (std::vector<std::uint32_t>{0x03E0, 0x801F, 0x03E0}));
    EXPECT_EQ(t->colour_key, 0u);
    // Without alpha: every other texel gets it.
    t = Keyed(&px::Rgb555, 0x03E0, {0x03E0, 0x001F, 0x8000});
    EXPECT_EQ(Texels(t, 3), (std::vector<std::uint32_t>{0x03E0, 0x801F, 0x8000}));
    // 4:4:4:4: the keyed texel's alpha nibble goes; a key of 0 is not applied with alpha.
    t = Keyed(&px::Argb4444, 0xF0F0, {0xF0F0, 0xF00F});
    EXPECT_EQ(Texels(t, 2), (std::vector<std::uint32_t>{0x00F0, 0xF00F}));
    t = Keyed(&px::Argb4444, 0, {0, 0xF00F});
    EXPECT_EQ(Texels(t, 2), (std::vector<std::uint32_t>{0, 0xF00F}));
    // 32 bits: also without the rule.
    sdd::AppCompatFlags.put(sd, 0);
    t = Keyed(&px3::Argb8888, 0xFF00FF00, {0xFF00FF00, 0x80123456});
    EXPECT_EQ(Texels(t, 2), (std::vector<std::uint32_t>{0x0000FF00, 0x80123456}));
    t = Keyed(&px3::Rgb32, 0x00FF00FF, {0x00FF00FF, 0x00123456});
    EXPECT_EQ(Texels(t, 2), (std::vector<std::uint32_t>{0x00FF00FF, 0xFF123456}));
    // Option NK or keying off: the texels stay.
    sdd::DriverOptions.set_bits(sd, opt::NK);
    t = Keyed(&px3::Rgb32, 0x00FF00FF, {0x00123456});
    EXPECT_EQ(Texels(t, 1), std::vector<std::uint32_t>{0x00123456});
    sdd::DriverOptions.clear_bits(sd, opt::NK);
    SetOneRenderState(c, rs::ColorKeyEnable, 0);
    t = Keyed(&px3::Rgb32, 0x00FF00FF, {0x00123456});
    EXPECT_EQ(Texels(t, 1), std::vector<std::uint32_t>{0x00123456});
}

}  // namespace
