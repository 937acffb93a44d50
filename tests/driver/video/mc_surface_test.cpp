// Motion-compensated surfaces: sizes of the buffers, the interface record, all-or-nothing
// creation, and the words of a picture's macroblocks.
#include "tests/common/fault_loop.h"
#include "tests/driver/video/mc_fixture.h"

namespace {

struct SizeCase {
    DWORD width, height;
    std::uint32_t W, P, L;  // worked out by hand from the sizing formulas
    bool video_lists;       // HardwareFlags bit 9: lists in AGP memory (two PAL lists overfill the DMA buffer)
};
// 720x480: W 768, P 1152, H*W/4 = 92160 (a multiple of 2048): L = (552960 + 2047) / 1152 = 481.
// 720x576: H*W/4 = 110592 (a multiple of 2048): L = (663552 + 2047) / 1152 = 577.
// 64x16: W 64, P 96, H*W/4 = 256, (-256) & 0x7FF = 1792: L = (1536 + 3584 + 2047) / 96 = 74.
constexpr SizeCase kSizes[] = {
    {720, 480, 768, 1152, 481, false}, {720, 576, 768, 1152, 577, true}, {64, 16, 64, 96, 74, false}};

class McSizes : public McFixture, public testing::WithParamInterface<SizeCase> {};

TEST_P(McSizes, BuffersAndInterfaceFollowTheSurfaceSize) {
    const SizeCase c = GetParam();
    BeginMc();
    if (c.video_lists) UseAgpHeap();
    ASSERT_EQ(CreateMc(c.width, c.height).result, DD_OK);
    EXPECT_EQ(Mc.W, c.W);
    EXPECT_EQ(Mc.P, c.P);
    EXPECT_EQ(Mc.L, c.L);
    EXPECT_EQ(Field(0x00), 228u);
    EXPECT_EQ(Field(0x04), 0x10000u);
    EXPECT_EQ(Field(0x30), 4u);
    EXPECT_EQ(Field(0x34), c.P);
    EXPECT_EQ(Field(0x7C), ((c.height / 16) << 16) | (c.W / 16));
    EXPECT_EQ(Field(0x80), c.width % 64 ? 5u : 4u);
    EXPECT_EQ(Field(0x90), 2 * (c.W - c.width));
    EXPECT_EQ(Field(0x10), Field(0x0C) + 0x20000);
    EXPECT_EQ(Field(0x94), Field(0x0C) + 0x40000);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Field(0x6C + 4 * i) % 2048, 0u) << "picture " << i;
    if (c.video_lists) {
        // Two list buffers of P bytes by (L - H) + 2 H lines in the AGP heap.
        EXPECT_EQ(Mc.lists[0].bytes, c.P * ((c.L - c.height) + 2 * c.height));
        EXPECT_EQ(Mc.lists[0].heap, 1);
        // Subpicture textures: 1024 bytes wide (720 > 512), 576 lines (L of 513 to 578).
        EXPECT_EQ(Mc.textures[0].bytes, 1024u * 576u);
        EXPECT_EQ(mcfake::ioctl_calls(), 0);
    } else {
        // Two list buffers carved from the DMA buffer, each (2 H P + 4095) rounded down to 8 KB:
        // 1105920 for 720x480; 64x16 rounds 3072 up to 8192 rather than down to nothing.
        const std::uint32_t each = c.width == 64 ? 8192 : 1105920;
        EXPECT_EQ(Mc.lists[1].address - Mc.lists[0].address, each);
        EXPECT_EQ(Field(0x48), Flat(mcfake::dma().data()));
        EXPECT_EQ(mcfake::ioctl_calls(), 1);
    }
    EXPECT_EQ(surface->lpGbl->lPitch, LONG(2 * c.W));
    EXPECT_EQ(sdd::McSurfaceCount.get(sd), 1u);
}

TEST_F(McFixture, TwoPalListSetsOverfillTheDmaBuffer) {
    BeginMc();
    EXPECT_EQ(CreateMc(720, 576).result, E_OUTOFMEMORY);  // 2 x 1327104 > 0x270000
    EXPECT_EQ(sdd::McSurfaceCount.get(sd), 0u);
    EXPECT_TRUE(ddraw::live_blocks().empty());
}
INSTANTIATE_TEST_SUITE_P(Sizes, McSizes, testing::ValuesIn(kSizes));

TEST_F(McFixture, ASecondSurfaceIsRefusedAndNotCounted) {
    BeginMc();
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    DDRAWI_DDRAWSURFACE_LCL* second = Make(DDSCAPS_OVERLAY, 64, 16, &mczq);
    DDSURFACEDESC desc = Request(DDSCAPS_OVERLAY, 64, 16, &mczq);
    DDHAL_CREATESURFACEDATA data{dd, &desc, &second, 1, DD_OK, nullptr};
    McCreateSurface(&data);
    EXPECT_EQ(data.ddRVal, E_OUTOFMEMORY);
    EXPECT_EQ(sdd::McSurfaceCount.get(sd), 1u);
    Destroy(surface);
    EXPECT_EQ(sdd::McSurfaceCount.get(sd), 0u);
    EXPECT_EQ(sdd::McInterfaceRecord.get(sd), 0u);
    EXPECT_TRUE(ddraw::live_blocks().empty());
}

// Creation loads the default colour adjustment into the display driver's copy of the register;
// the record's field keeps pointing at that copy (colour controls and streams write through it).
TEST_F(McFixture, CreationSetsTheColourAdjustCopyNotItsAddress) {
    BeginMc();
    const std::uint32_t copy_at = Flat(&Word(display16::Word::ColourAdjustShadow));
    ASSERT_EQ(sdd::ColorAdjustShadow.get(sd), copy_at);
    Word(display16::Word::ColourAdjustShadow) = 0;
    sdd::YuvColorAdjust.put(sd, 0x00400020);
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    EXPECT_EQ(sdd::ColorAdjustShadow.get(sd), copy_at);
    EXPECT_EQ(Word(display16::Word::ColourAdjustShadow), 0x00400020u);
}

// Every surface of a request is an "MCZq" surface of its own: in a request of two (a flipping
// chain) the second finds the first counted and the whole request is refused, leaving nothing
// behind; one surface alone is then made as usual.
TEST_F(McFixture, ARequestOfTwoSurfacesIsRefusedWhole) {
    BeginMc(opt::MCZqUSETIMER);
    DDRAWI_DDRAWSURFACE_LCL* pair[2] = {Make(DDSCAPS_OVERLAY, 64, 16, &mczq), Make(DDSCAPS_OVERLAY, 64, 16, &mczq)};
    DDSURFACEDESC desc = Request(DDSCAPS_OVERLAY, 64, 16, &mczq);
    DDHAL_CREATESURFACEDATA data{dd, &desc, pair, 2, DD_OK, nullptr};
    McCreateSurface(&data);
    EXPECT_EQ(data.ddRVal, E_OUTOFMEMORY);
    EXPECT_EQ(sdd::McSurfaceCount.get(sd), 0u);
    EXPECT_EQ(sdd::McInterfaceRecord.get(sd), 0u);
    EXPECT_EQ(sdd::OverlayCount.get(sd), 0u);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    EXPECT_EQ(Mc.thread, nullptr);
    EXPECT_EQ(win32::clock_timer_count(), 0u);
    EXPECT_EQ(CreateMc(64, 16).result, DD_OK);
}

TEST_F(McFixture, TheRegistryCanSwitchAModeOff) {
    BeginMc();
    win32::registry_set_string(HKEY_LOCAL_MACHINE, "Software\\Zq\\Multimedia\\MCZqModes",
                               std::to_string(sdd::ModeWidth.get(sd)) + "x" + std::to_string(sdd::ModeHeight.get(sd)) +
                                   "x" + std::to_string(sdd::BitsPerPixel.get(sd)),
                               "oFf");
    EXPECT_EQ(CreateMc(64, 16).result, E_OUTOFMEMORY);
    EXPECT_EQ(sdd::McSurfaceCount.get(sd), 0u);
}

// The switch's value name carries the display's bits per pixel, also after an overlay has been
// shown (which leaves its own bytes per pixel where the driver kept the display's depth).
TEST_F(McFixture, TheModeSwitchNamesTheDisplaysDepthAfterAnOverlay) {
    BeginMc();
    ASSERT_EQ(sdd::ModeWidth.get(sd), 640u);
    ASSERT_EQ(sdd::ModeHeight.get(sd), 480u);
    ASSERT_EQ(sdd::PrimaryBitCount.get(sd), 16u);
    StreamsOnNow();
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2, 16);
    DDHAL_UPDATEOVERLAYDATA d{};
    d.lpDD = dd;
    d.lpDDDestSurface = Placed(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE, 640, 480, 0, 1280);
    d.lpDDSrcSurface = Placed(DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY, 64, 64, 0x200000, 128, &yuy2);
    d.rSrc = d.rDest = {0, 0, 64, 64};
    d.dwFlags = DDOVER_SHOW;
    ASSERT_EQ(UpdateOverlay(&d), DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(d.ddRVal, DD_OK);
    win32::registry_set_string(HKEY_LOCAL_MACHINE, "Software\\Zq\\Multimedia\\MCZqModes", "640x480x16", "OFF");
    EXPECT_EQ(CreateMc(64, 16).result, E_OUTOFMEMORY);
    EXPECT_EQ(sdd::McSurfaceCount.get(sd), 0u);
}

// Every failable call of creation fails in turn: the request answers E_OUTOFMEMORY, the count
// stays 0 and nothing is left allocated (with the flip thread, its events and thread too).
TEST_F(McFixture, EveryAllocationFailureLeavesNothingBehind) {
    for (std::uint32_t options : {0u, opt::MCZqUSETIMER | opt::MCZqINYUV}) {
        SCOPED_TRACE(options);
        const auto failed = RunFaultLoop(
            [&] {
                if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
                surface = nullptr;
                win32::threads_join_all();
                BeginMc(options);
                Answer warm;  // the surface node pool keeps the node it takes
                Destroy(CreateOne(DDSCAPS_OFFSCREENPLAIN, 8, 8, &px::Rgb565, &warm));
            },
            [&] {
                const Answer a = CreateMc(64, 16);
                if (a.result == DD_OK) {
                    Destroy(surface);
                    win32::threads_join_all();
                } else {
                    EXPECT_EQ(a.result, E_OUTOFMEMORY);
                    EXPECT_EQ(sdd::McSurfaceCount.get(sd), 0u);
                    EXPECT_EQ(sdd::McInterfaceRecord.get(sd), 0u);
                }
                surface = nullptr;
                EXPECT_TRUE(ddraw::live_blocks().empty());
            });
        EXPECT_FALSE(failed.empty());
    }
}

TEST_F(McFixture, MacroblockWordsAndVectorClamps) {
    BeginMc();
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);  // 4 x 1 macroblocks: xmax = 96, frame ymax = 0
    std::uint8_t* mc = Record();
    const std::uint32_t picture = 3u << 29;  // a frame picture
    ASSERT_EQ(McBeginPicture(&picture, mc), 1u);
    std::uint32_t* list = List(0x0C);
    // Header: the word + width in macroblocks (4) + height in macroblocks (1) x 64.
    EXPECT_EQ(list[2], picture + 4 + 64);
    Macroblock mb{};
    mb.t = (1u << 26) | (1u << 25) | 0x0;  // two vectors, no coded block
    mb.x = 16;
    mb.y = 0;
    mb.mv[0] = 6;       // h +6: 2x + 6 = 38 <= 96, kept
    mb.mv[1] = 0;       // v 0 kept
    mb.mv[2] = 100;     // h +100: 32 + 100 > 96: 0
    mb.mv[3] = 0xFFFC;  // v -4: sign-magnitude 0x1204 after conversion; size 4 > 2y = 0: only bits 15:10 kept
    ASSERT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), 1u);
    ASSERT_EQ(list[0], 6u);
    EXPECT_EQ(list[1], 3u);
    // ((2x + 0xD0000) << 12) + (2y << 6) + (t & 0xFF8007FF)
    EXPECT_EQ(list[3], ((32u + 0xD0000u) << 12) + mb.t);
    EXPECT_EQ(list[4], 6u);
    EXPECT_EQ(list[5], (0x1204u & 0xFC00u) << 16);
    // A negative h (bit 15) becomes 2048 - h: -4 -> 0x804, size 4 <= 2x = 32 kept.
    mb.t = 1u << 26;
    mb.mv[0] = 0xFFFC;
    mb.mv[1] = 0x0E00 | 0x800;  // low 12 bits 0xE00: (v & 0x1000) | 0x3FF = 0x3FF, positive size 0x1FF clamps
    ASSERT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), 1u);
    EXPECT_EQ(list[7], (0x3FFu & 0xFC00u) << 16 | 0x804u);
    ASSERT_EQ(McEndPicture(mc), 1u);
    EXPECT_EQ(list[8], 0xFFFFFFFFu);
    EXPECT_EQ(Field(0x2C), 2u);
    EXPECT_EQ(Field(0x80) & 2, 2u);
}

// A vertical vector that leaves the picture keeps only its bits 15:10 (64x16 frame: ymax = 0,
// at y = 0 every positive size beyond 0 and every negative size beyond 0 leaves it).
TEST_F(McFixture, AClampedVerticalVectorKeepsBitsFifteenToTen) {
    BeginMc();
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    std::uint8_t* mc = Record();
    const struct Case {
        std::uint16_t v, kept;
    } cases[] = {
        {0xF501, 0xF400},  // positive (bit 9 clear), size 1 > 0: bits 15:10
        {0xF400, 0xF400},  // positive, size 0: kept whole
        {0x0601, 0x0400},  // negative (bit 9), size 1 > 0: bits 15:10, bit 9 gone
        {0x0600, 0x0600},  // negative, size 0: kept whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.v);
        const std::uint32_t picture = 3u << 29;
        mci::ListCount.put(mc, 0);
        ASSERT_EQ(McBeginPicture(&picture, mc), 1u);
        Macroblock mb{};
        mb.t = 1u << 26;
        mb.mv[1] = c.v;
        ASSERT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), 1u);
        EXPECT_EQ(List(0x0C)[4], std::uint32_t(c.kept) << 16);
    }
}

// A positive vertical vector leaves the picture beyond ymax = height in macroblocks x 32 - 32 for
// a frame picture, height x 16 - 32 for a field picture (less 16 for the second and fourth
// vectors of field-pair prediction, bits 10:9 = 2). A 64x64 surface (4 macroblocks high) at
// y = 0: frame ymax 96, field ymax 32. A vector within is kept, one beyond keeps bits 15:10 (0).
TEST_F(McFixture, VerticalVectorLimits) {
    const struct Case {
        const char* what;
        bool frame;
        bool second_of_pair;
        std::uint16_t v;
        bool kept;
    } cases[] = {
        {"frame, at ymax", true, false, 96, true},        {"frame, one past", true, false, 97, false},
        {"field, at ymax", false, false, 32, true},       {"field, one past", false, false, 33, false},
        {"frame, second vector, 80 + 16", true, true, 80, true},
        {"frame, second vector, 81 + 16", true, true, 81, false},
    };
    BeginMc();
    ASSERT_EQ(CreateMc(64, 64).result, DD_OK);
    std::uint8_t* mc = Record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t picture = (c.frame ? 3u : 1u) << 29;
        mci::ListCount.put(mc, 0);
        ASSERT_EQ(McBeginPicture(&picture, mc), 1u);
        Macroblock mb{};
        mb.t = (1u << 26) | (1u << 25) | (c.second_of_pair ? 2u << 9 : 0);
        mb.mv[c.second_of_pair ? 3 : 1] = c.v;
        ASSERT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), 1u);
        EXPECT_EQ(List(0x0C)[c.second_of_pair ? 5 : 4], c.kept ? std::uint32_t(c.v) << 16 : 0u);
    }
}

// McEndPicture ends only a pair McBeginPicture began, and once: an end with no pair begun (the
// work blocks' lists have length 0) or past the last pair begun marks nothing and answers 0, so
// the macroblock after the unlock finds its list never begun (length 0) and is refused. A begin
// gives the pair's first list length 3, its second length 2 and its coefficient list length 1.
// Calls: B begin (a frame), A a macroblock (its command word only), E end, U the surface's
// Unlock (the list count cleared); answers 1, 0, or - for the unlock.
TEST_F(McFixture, AnEndMarksOnlyAPairThatWasBegun) {
    const struct Case {
        const char* what;
        const char* calls;
        const char* answers;
        std::uint32_t count;
        std::uint32_t lengths[4];       // word 0 of the four lists
        bool marked[4];                 // the word at the list's length is the end mark
        std::uint32_t coefficients[2];  // word 0 of the two coefficient lists
    } cases[] = {
        {"an end with nothing begun", "E", "0", 0, {0, 0, 0, 0}, {}, {0, 0}},
        {"the unlock, then a macroblock into the list never begun", "EUA", "0-0", 0, {0, 0, 0, 0}, {}, {0, 0}},
        {"a begun pair is ended", "BAE", "111", 2, {4, 2, 0, 0}, {true, true}, {1, 0}},
        {"an end past the pair begun", "BEE", "110", 2, {3, 2, 0, 0}, {true, true}, {1, 0}},
        {"an ended pair is not ended again after the unlock", "BEUE", "11-0", 0, {3, 2, 0, 0}, {true, true}, {1, 0}},
        {"both pairs", "BEBAE", "11111", 4, {3, 2, 4, 2}, {true, true, true, true}, {1, 1}},
        {"the second pair of the picture before is not ended again", "BEBEBEE", "1111110", 2, {3, 2, 3, 2},
         {true, true, true, true}, {1, 1}},
    };
    BeginMc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
        std::uint8_t* mc = Record();
        const std::uint32_t frame = 3u << 29;
        Macroblock mb{};
        for (std::size_t i = 0; c.calls[i]; ++i) {
            std::uint32_t answer = 0;
            switch (c.calls[i]) {
                case 'B': answer = McBeginPicture(&frame, mc); break;
                case 'A': answer = McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc); break;
                case 'E': answer = McEndPicture(mc); break;
                default: {
                    DDHAL_UNLOCKDATA unlock{dd, surface, DD_OK, nullptr};
                    Unlock(&unlock);
                    continue;
                }
            }
            EXPECT_EQ(answer, std::uint32_t(c.answers[i] - '0')) << "call " << i + 1 << " " << c.calls[i];
        }
        EXPECT_EQ(Field(0x2C), c.count);
        const std::size_t lists[4] = {0x0C, 0x10, 0x14, 0x18};
        for (int l = 0; l < 4; ++l) {
            const std::uint32_t* list = List(lists[l]);
            ASSERT_EQ(list[0], c.lengths[l]) << "list " << l;
            EXPECT_EQ(list[list[0]] == 0xFFFFFFFFu, c.marked[l]) << "list " << l;
        }
        for (int k = 0; k < 2; ++k) {
            const std::uint32_t* coefficients = List(k ? 0x98 : 0x94);
            EXPECT_EQ(coefficients[0], c.coefficients[k]) << "coefficient list " << k;
            EXPECT_EQ(coefficients[1] == 0xFFFFFFFFu, c.marked[2 * k]) << "coefficient list " << k;
        }
    }
}

// The length word is the client's to write. A macroblock (here its command word, its block word
// and four vectors: 6 words) is taken only while its words and the end mark after them fit the
// list's 32768 words: up to length 32761. From 32762 on, and at every length that would wrap
// when its words are added, it is refused and nothing is written.
TEST_F(McFixture, AMacroblockFitsItsListWhateverTheLengthWord) {
    const struct Case {
        std::uint32_t length;
        bool taken;
    } cases[] = {{2, false},          {3, true},           {32761, true},       {32762, false},
                 {0x7FFFFFFF, false}, {0xFFFFFFF9, false}, {0xFFFFFFFA, false}, {0xFFFFFFFF, false}};
    BeginMc();
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    std::uint8_t* mc = Record();
    std::uint32_t* list = List(0x0C);
    const std::uint32_t* next_area = list + 0x8000;  // the pair's second list
    Macroblock mb{};
    mb.t = (1u << 16) | (0xFu << 23);  // a block word, four vectors
    const std::uint32_t command = (0xD8000u << 12) + (mb.t & 0xFF8007FFu);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.length);
        const std::uint32_t frame = 3u << 29;
        mci::ListCount.put(mc, 0);
        ASSERT_EQ(McBeginPicture(&frame, mc), 1u);
        list[0] = c.length;
        EXPECT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), c.taken ? 1u : 0u);
        EXPECT_EQ(next_area[0], 2u);
        if (!c.taken) {
            EXPECT_EQ(list[0], c.length);
            EXPECT_EQ(list[1], 0u);
            continue;
        }
        EXPECT_EQ(list[0], c.length + 6);
        EXPECT_EQ(list[1], c.length);
        EXPECT_EQ(list[c.length], command);
        EXPECT_EQ(list[c.length + 1], 1u);
        ASSERT_EQ(McEndPicture(mc), 1u);
        EXPECT_EQ(list[c.length + 6], 0xFFFFFFFFu);
    }
}

// The page block: 4096 x 577 bytes under MCZqINYUV, else 2048 x 577.
TEST_F(McFixture, ThePageBlock) {
    BeginMc();
    for (const std::uint32_t options : {0u, opt::MCZqINYUV}) {
        SCOPED_TRACE(options);
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        SetOptions(options, opt::MCZqINYUV & ~options);
        ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
        EXPECT_EQ(Mc.page_block.bytes, (options ? 4096u : 2048u) * 577);
    }
}

TEST_F(McFixture, CodedBlocksAreAveragedIntoTheListBufferAndSent) {
    BeginMc();
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    std::uint8_t* mc = Record();
    std::int8_t blocks[768];
    for (int i = 0; i < 768; ++i) blocks[i] = static_cast<std::int8_t>(i < 384 ? -7 : 4);
    const std::uint32_t picture = 3u << 29;
    McBeginPicture(&picture, mc);
    Macroblock mb{};
    mb.t = 0x21 | (0x01u << 16);  // blocks 0 and 5 coded; block 5 given twice
    mb.blocks = Flat(blocks);
    ASSERT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), 1u);
    EXPECT_EQ(Field(0x58), 128u);
    const auto* out = reinterpret_cast<const std::int8_t*>(static_cast<std::uintptr_t>(Mc.lists[0].address));
    EXPECT_EQ(out[0], -7);               // block 0 copied
    EXPECT_EQ(out[64], (-7 + 4) >> 1);   // block 5 averaged with its twin: -2 (arithmetic shift)
    McEndPicture(mc);
    EXPECT_EQ(Field(0x58), 2u);  // 128 bytes in units of 64
    // A client that changes the list count to a value the library never wrote is refused.
    mci::ListCount.put(mc, 3);
    EXPECT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), 0u);
    mci::ListCount.put(mc, 2);
    chip::clear_commands();
    ASSERT_EQ(McRunPicture(sd), 1u);
    std::vector<std::uint32_t> words = PortValues();
    // 0x96010051 address + 1 (the DMA buffer), 0x96010050 (2 x 64 - 8), the command word with its
    // block count announced through 0x96010045.
    auto at = std::find(words.begin(), words.end(), 0x96010051u);
    ASSERT_NE(at, words.end());
    EXPECT_EQ(at[1], mcfake::kDmaPhysical + 1);
    EXPECT_EQ(at[2], 0x96010050u);
    EXPECT_EQ(at[3], 2u * 64 - 8);
    EXPECT_EQ(at[4], 0x96010045u);
    EXPECT_EQ(at[5], 1u);
    EXPECT_EQ(at[6], ((0u + 0xD8000u) << 12) + (mb.t & 0xFF8007FFu));
    EXPECT_EQ(at[7], 0xC00C0000u);
    EXPECT_EQ(Field(0x2C), 0u);
    EXPECT_EQ(Field(0x48), Mc.lists[1].address);  // the other set is filled next
}

// Pictures alternate between the two list buffer sets. With the engine held before the first
// picture's event tag, the third picture (back in the first set) must not write its coefficient
// blocks over those the engine has still to read; once the engine has passed the tag it may.
TEST_F(McFixture, AListBufferSetIsNotRewrittenBeforeTheEngineHasReadIt) {
    BeginMc();
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    std::uint8_t* mc = Record();
    const auto* first_set = reinterpret_cast<const std::int8_t*>(static_cast<std::uintptr_t>(Mc.lists[0].address));
    std::int8_t blocks[768];
    Macroblock mb{};
    mb.t = 0x20;  // block 0 coded
    mb.blocks = Flat(blocks);
    const std::uint32_t frame = 3u << 29;
    const auto add = [&](std::int8_t value) {
        std::fill(std::begin(blocks), std::end(blocks), value);
        return McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc);
    };
    for (std::int8_t picture : {1, 2}) {
        McBeginPicture(&frame, mc);
        ASSERT_EQ(add(picture), 1u);
        McEndPicture(mc);
        if (picture == 1) chip::hold_at_tag(sdd::NextEventTag.get(sd));
        ASSERT_EQ(McRunPicture(sd), 1u) << int(picture);
    }
    ASSERT_EQ(first_set[0], 1);
    McBeginPicture(&frame, mc);
    EXPECT_EQ(add(3), 0u) << "the set is still being read";
    EXPECT_EQ(first_set[0], 1);
    EXPECT_EQ(Field(0x58), 0u);
    chip::release();
    EXPECT_EQ(add(3), 1u);
    EXPECT_EQ(first_set[0], 3);
    McEndPicture(mc);
    EXPECT_EQ(McRunPicture(sd), 1u);
}

}  // namespace
