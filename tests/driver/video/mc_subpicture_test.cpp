// The subpicture: its palette converted to 12-bit colours, its bitmap tiled into a texture, the
// quad that blends it over a shown picture, and what the client's rectangle and pitch may reach.
#include "tests/driver/video/mc_fixture.h"

namespace {

// ---- Palette conversion ----------------------------------------------------------------------
struct PaletteCase {
    std::uint32_t y, cr, cb;
    std::uint16_t colour;  // R << 8 | G << 4 | B, worked out by hand
};
// L(Y) = round(255 (Y - 16) / 219); R = L + 2 t1(Cr), G = L + t2(Cr) + t3(Cb), B = L + 2 (Cb - 128),
// each held within 0..255, top four bits. t(k >= 128) = -1 - t(255 - k), so t1(128) = 0,
// t2(128) = t3(128) = -1. L(126) = 128.
constexpr PaletteCase kPalette[] = {
    {235, 128, 128, 0xFFF},  // L 255: R 255, G 253, B 255
    {255, 128, 8, 0xFF0},    // L held at 255 before chroma: B = 255 - 240 = 15 (unheld 278 - 240 = 38)
    {15, 128, 136, 0x001},   // L held at 0: B = 16 (unheld -1 + 16 = 15); G below 0
    {29, 128, 128, 0x000},   // L(29) = 15: every sum below 16
    {30, 128, 128, 0x101},   // L(30) = 16: R 16, G 14, B 16
    {16, 0, 128, 0x050},     // R = 0 - 178 held at 0; G = 0 + 91 - 1 = 90; B = 0
    {126, 0, 128, 0x0D8},    // chroma below 16 acts as 16: t1 -89, t2 91: R -50, G 218, B 128
    {126, 16, 128, 0x0D8},
    {126, 64, 128, 0x1B8},   // t1 -51, t2 52: R 26, G 179
    {126, 100, 128, 0x598},  // t1 -22, t2 22: R 84, G 149
    {126, 127, 128, 0x778},  // t1 -1, t2 0: R 126, G 127
    {126, 191, 128, 0xE48},  // t1 = -1 + 51 = 50, t2 = -1 - 52: R 228, G 74
    {126, 255, 128, 0xF28},  // t1 = 88: R 304 held at 255; t2 = -92: G 35
    {126, 128, 0, 0x8A0},         // t3 44: G 171; B = 128 - 256 held at 0
    {126, 128, 64, 0x890},   // t3 25: G 152; B 0
    {126, 128, 100, 0x884},  // t3 11: G 138; B 72
    {126, 128, 127, 0x877},  // t3 0: G 127; B 126
    {126, 128, 255, 0x85F},  // t3 = -1 - 44: G 82; B 382 held at 255
    // The telling rows where a term one off would cross a nibble (the sum shown):
    {223, 0, 128, 0x3FF},    // L 241: R = 241 - 2 x 89 = 63
    {223, 16, 128, 0x3FF},
    {75, 0, 128, 0x094},     // L 69: G = 69 + 91 - 1 = 159
    {75, 16, 128, 0x094},
    {117, 64, 128, 0x1A7},   // L 118: R = 118 - 2 x 51 = 16
    {121, 100, 128, 0x487},  // L 122: G = 122 + 22 - 1 = 143
    {102, 128, 0, 0x680},    // L 100: G = 100 - 1 + 44 = 143
    {118, 128, 64, 0x780},   // L 119: G = 119 - 1 + 25 = 143
    {130, 128, 100, 0x884},  // L 133: G = 133 - 1 + 11 = 143
};

TEST(McPalette, EntriesBecomeTwelveBitColours) {
    for (const PaletteCase& c : kPalette)
        EXPECT_EQ(McPaletteColor((c.y << 16) | (c.cr << 8) | c.cb), c.colour) << c.y << " " << c.cr << " " << c.cb;
}

// ---- Bitmap texture format -------------------------------------------------------------------
TEST(McBitmapFormat, SmallestTextureThatHoldsTheBitmap) {
    struct Case {
        std::uint32_t size, width_word, height_bits;
    };
    const Case widths[] = {{1, 0x62000706, 0x50},   {64, 0x62000706, 0x50},  {65, 0x62000707, 0x60},
                           {128, 0x62000707, 0x70}, {129, 0x62000708, 0x80}, {256, 0x62000708, 0x80},
                           {257, 0x62000709, 0x90}, {512, 0x62000709, 0x90}, {513, 0x6200070A, 0xA0}};
    const std::uint32_t heights[][2] = {{1, 0x50},   {32, 0x50},  {33, 0x60},  {64, 0x60},  {65, 0x70},  {128, 0x70},
                                        {129, 0x80}, {256, 0x80}, {257, 0x90}, {512, 0x90}, {513, 0xA0}};
    for (const Case& w : widths) EXPECT_EQ(McBitmapFormat(w.size, 1), w.width_word | 0x50) << w.size;
    for (const auto& h : heights) EXPECT_EQ(McBitmapFormat(1, h[0]), 0x62000706u | h[1]) << h[0];
}

// ---- Through McDisplayPicture ----------------------------------------------------------------
class McSubpicture : public McFixture {
protected:
    // A 128x64 surface: W 128, L 74; bitmap buffer 128 x 96, textures 128 x 128.
    void SetUp() override {
        McFixture::SetUp();
        BeginMc();
        UseAgpHeap();
        ASSERT_EQ(CreateMc(128, 64).result, DD_OK);
        MarkShown();
        mc = Record();
        sub = mc + mci::kSize;
        ASSERT_EQ(Field(0x68), Flat(sub));
        ASSERT_EQ(rec::get<std::uint32_t>(sub, 4), Mc.bitmap.address);
        bitmap = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(Mc.bitmap.address));
        for (std::uint32_t i = 0; i < Mc.bitmap.bytes; ++i) bitmap[i] = static_cast<std::uint8_t>(i * 7 + i / 128);
        for (const McBlock& t : Mc.textures)
            std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(t.address)), 0xEE, t.bytes);
        mci::ShowIndex.put(mc, 0);
        mci::Structure.put(mc, 64);
    }
    void SetSub(std::uint32_t flags, std::uint32_t pitch, std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                std::uint32_t y2) {
        rec::put<std::uint32_t>(sub, 0, flags);
        rec::put<std::uint32_t>(sub, 8, pitch);
        rec::put<std::uint32_t>(sub, 76, x1 | (y1 << 16));
        rec::put<std::uint32_t>(sub, 80, x2 | (y2 << 16));
    }
    std::vector<std::uint32_t> Display() {
        chip::clear_commands();
        McDisplayPicture(sd, surface);
        return From(0x9603001E);
    }
    const std::uint8_t* Texture(int i) {
        return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(Mc.textures[i].address));
    }
    std::uint32_t PaletteTexture(int i) { return Mc.palette_block.address + 2048 * i; }
    std::uint8_t* mc = nullptr;
    std::uint8_t* sub = nullptr;
    std::uint8_t* bitmap = nullptr;
};

TEST_F(McSubpicture, QuadWordsAfterThePictureIsConverted) {
    for (std::uint32_t i = 0; i < 16; ++i) rec::put<std::uint32_t>(sub, 12 + 4 * i, (126u << 16) | (64u << 8) | 128);
    SetSub(1 | 2 | 4, 128, 8, 4, 23, 19);  // 16 x 16: a 64 x 32 texture
    const std::vector<std::uint32_t> w = Display();
    const std::uint32_t dest = Offset(Mc.display[0].address);
    const std::vector<std::uint32_t> expected = {
        0x9603001E, 0x44000045, AgpDevice(PaletteTexture(1)), 0x00650001,  // the other palette texture
        0x96010022, AgpDevice(Mc.textures[0].address) + 3,                    // the first bitmap texture
        0x96010024, 0x00900400,                                               //
        0x96020026, 0, 0x62000756u | 0x80000000u,                             // 64 x 32, palette converted
        0x96030034, dest / 8 + 128 / 64, 8 + 4 * 4096, 0x07FF07FF,            //
        0x820300CD,                                                           // three corners
        F(8), F(4), F(1), F(0.5f), F(0.5f),                                   //
        F(24), F(4), F(1), F(16.5f), F(0.5f),                                 //
        F(8), F(20), F(1), F(0.5f), F(16.5f),                                 //
        0x960100B4, dest + sdd::DisplayStartOffset.get(sd)};                  // then shown
    ASSERT_GE(w.size(), expected.size());
    EXPECT_EQ(std::vector<std::uint32_t>(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    const std::vector<std::uint32_t> all = PortValues();
    const auto quad = std::find(all.begin(), all.end(), 0x9603001Eu);
    ASSERT_NE(quad, all.begin());
    EXPECT_EQ(quad[-1], 0xC00F0000u) << "the quad's own 3D command";
    EXPECT_EQ(std::count(all.begin(), quad, 0x800600CCu), 1) << "after the picture's conversion";

    // The palette texture: row a, column i holds a << 12 | the entry's colour (0x1B8 here).
    const auto* texels = reinterpret_cast<const std::uint16_t*>(static_cast<std::uintptr_t>(PaletteTexture(1)));
    EXPECT_EQ(texels[0], 0x01B8);
    EXPECT_EQ(texels[5 * 16 + 3], 0x51B8);  // rows 32 bytes apart
    EXPECT_EQ(texels[15 * 16 + 15], 0xF1B8);

    // The flags stay set: the next display takes both over again into the other textures.
    mci::ShowIndex.put(mc, 1);
    const std::vector<std::uint32_t> again = Display();
    ASSERT_GE(again.size(), 11u);
    EXPECT_EQ(again[2], AgpDevice(PaletteTexture(0)));
    EXPECT_EQ(again[5], AgpDevice(Mc.textures[1].address) + 3);
    EXPECT_EQ(again[10], 0x62000756u | 0x80000000u);
}

TEST_F(McSubpicture, OnePixelCopiesOneTileIntoASixtyFourByThirtyTwoTexture) {
    SetSub(1 | 8, 128, 0, 0, 0, 0);
    const std::vector<std::uint32_t> w = Display();
    ASSERT_GE(w.size(), 11u);
    EXPECT_EQ(w[10], 0x62000756u) << "no palette change: no mark";
    const std::uint8_t* t = Texture(0);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            ASSERT_EQ(t[(y / 8) * 512 + (x / 4) * 32 + (y % 8) * 4 + x % 4], bitmap[y * 128 + x]) << x << "," << y;
    EXPECT_EQ(t[2048], 0xEE) << "one tile only";
}

// Tiles: (width + 63) / 64 across, (height + 31) / 32 down; tile rows 32 x texture width apart,
// the tiles of a row 2048 apart. The pitch is used rounded down to 4 and within the bitmap buffer.
TEST_F(McSubpicture, TilesAndPitch) {
    struct Case {
        std::uint32_t pitch_given, pitch_used;
    };
    for (const Case c : {Case{128, 128}, Case{99, 96}, Case{1000, 128}}) {
        SetSub(1 | 4, c.pitch_given, 0, 0, 64, 32);  // 65 x 33: a 128 x 64 texture, 2 x 2 tiles
        const std::vector<std::uint32_t> w = Display();
        ASSERT_GE(w.size(), 11u);
        EXPECT_EQ(w[10], 0x62000767u);
        const std::uint8_t* t = Texture(Mc.bitmap_current);
        const std::uint32_t p = c.pitch_used;
        EXPECT_EQ(t[0], bitmap[0]);
        EXPECT_EQ(t[2048], bitmap[64]) << "tile (1, 0)";
        EXPECT_EQ(t[32 * 128], bitmap[32 * p]) << "tile (0, 1)";
        EXPECT_EQ(t[6144], bitmap[32 * p + 64]) << "tile (1, 1)";
        // Pixel (70, 45): tile (1, 1), group 1, column 1, line 5, byte 2.
        EXPECT_EQ(t[6144 + 512 + 32 + 20 + 2], bitmap[45 * p + 70]) << "pitch " << c.pitch_given;
        EXPECT_EQ(t[8191], bitmap[63 * p + 127]);
    }
}

// The rectangle scaled from the surface to the shown size places the quad; the texture
// coordinates keep the bitmap's own size.
TEST_F(McSubpicture, ScaledToTheShownSize) {
    sdd::McShownSize.put(sd, (64u << 16) | 32);
    SetSub(1 | 4, 128, 9, 5, 24, 20);  // 16 x 16 at (9, 5): x 9 x 64 / 128 = 4, y 5 x 32 / 64 = 2
    const std::vector<std::uint32_t> w = Display();
    ASSERT_GE(w.size(), 31u);
    EXPECT_EQ(w[13], 4u + 2u * 4096u);
    const std::vector<std::uint32_t> corners(w.begin() + 16, w.begin() + 31);
    EXPECT_EQ(corners, (std::vector<std::uint32_t>{F(4), F(2), F(1), F(0.5f), F(0.5f), F(12), F(2), F(1), F(16.5f),
                                                   F(0.5f), F(4), F(10), F(1), F(0.5f), F(16.5f)}));
}

// Only a frame, or the first field of a frame shown field by field, takes palette and bitmap
// over; a single field keeps the textures in use, and no quad is drawn before a bitmap is.
TEST_F(McSubpicture, FieldsKeepTheTexturesInUse) {
    SetSub(1 | 2 | 4, 128, 0, 0, 15, 15);
    mci::Structure.put(mc, 16);
    EXPECT_TRUE(Display().empty()) << "no bitmap texture yet";
    EXPECT_EQ(Mc.bitmap_current, -1);
    mci::Structure.put(mc, 48);
    std::vector<std::uint32_t> w = Display();
    ASSERT_GE(w.size(), 11u);
    EXPECT_EQ(w[2], AgpDevice(PaletteTexture(1)));
    EXPECT_EQ(w[5], AgpDevice(Mc.textures[0].address) + 3);
    for (std::uint32_t structure : {32u, 16u}) {
        mci::Structure.put(mc, structure);
        w = Display();
        ASSERT_GE(w.size(), 11u);
        EXPECT_EQ(w[2], AgpDevice(PaletteTexture(1)));
        EXPECT_EQ(w[5], AgpDevice(Mc.textures[0].address) + 3);
        EXPECT_EQ(w[10], 0x62000756u) << "nothing converted in this display";
    }
}

// A palette taken over while no quad could be drawn keeps its mark for the first quad drawn.
TEST_F(McSubpicture, APaletteChangeIsMarkedOnTheNextQuad) {
    SetSub(1 | 2, 128, 0, 0, 15, 15);
    EXPECT_TRUE(Display().empty());
    SetSub(1 | 4, 128, 0, 0, 15, 15);
    mci::ShowIndex.put(mc, 1);
    const std::vector<std::uint32_t> w = Display();
    ASSERT_GE(w.size(), 11u);
    EXPECT_EQ(w[10], 0x62000756u | 0x80000000u);
    mci::ShowIndex.put(mc, 2);
    const std::vector<std::uint32_t> next = Display();
    ASSERT_GE(next.size(), 11u);
    EXPECT_EQ(next[10], 0x62000756u) << "carried once";
}

// The client's rectangle is kept within the surface: a corner beyond it is pulled in, one that
// starts outside or ends before it starts shows nothing; without bit 0 nothing is shown.
TEST_F(McSubpicture, RectangleWithinTheSurface) {
    SetSub(1 | 4, 128, 100, 60, 500, 900);  // 28 x 4 after clamping to 128 x 64
    std::vector<std::uint32_t> w = Display();
    ASSERT_GE(w.size(), 31u);
    EXPECT_EQ(w[10], 0x62000756u);
    EXPECT_EQ(w[21], F(128)) << "right edge";
    EXPECT_EQ(w[27], F(64)) << "bottom edge";
    EXPECT_EQ(w[24], F(28.5f));
    EXPECT_EQ(w[30], F(4.5f));
    struct Bad {
        std::uint32_t flags, x1, y1, x2, y2;
    };
    for (const Bad b : {Bad{1 | 4, 128, 0, 130, 3}, Bad{1 | 4, 0, 64, 3, 70}, Bad{1 | 4, 10, 0, 9, 3},
                        Bad{1 | 4, 0, 10, 3, 9}, Bad{4, 0, 0, 3, 3}}) {
        SetSub(b.flags, 128, b.x1, b.y1, b.x2, b.y2);
        mci::ShowIndex.put(mc, (mci::ShowIndex.get(mc) + 1) % 4);
        EXPECT_TRUE(Display().empty()) << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2;
    }
}

// Without HardwareFlags bit 9 at creation there are no subpicture textures: the flags change
// nothing, also when the bit is set later.
TEST_F(McFixture, NoSubpictureWithoutItsTextures) {
    BeginMc();
    UseAgpHeap();  // a set with textures before, given back
    ASSERT_EQ(CreateMc(128, 64).result, DD_OK);
    Destroy(surface);
    sdd::HardwareFlags.put(sd, sdd::HardwareFlags.get(sd) & ~hwflag::NonLocalVideoMemory);
    ASSERT_EQ(CreateMc(128, 64).result, DD_OK);
    MarkShown();
    std::uint8_t* sub = Record() + mci::kSize;
    rec::put<std::uint32_t>(sub, 0, 1 | 2 | 4);
    rec::put<std::uint32_t>(sub, 8, 128);
    rec::put<std::uint32_t>(sub, 80, 15 | (15u << 16));
    mci::Structure.put(Record(), 64);
    chip::clear_commands();
    McDisplayPicture(sd, surface);
    EXPECT_TRUE(From(0x9603001E).empty());
    EXPECT_FALSE(From(0x960100B4).empty()) << "the picture is shown";
    // The display driver setting bit 9 after creation makes no textures appear.
    sdd::HardwareFlags.put(sd, sdd::HardwareFlags.get(sd) | hwflag::NonLocalVideoMemory);
    mci::ShowIndex.put(Record(), 1);
    chip::clear_commands();
    McDisplayPicture(sd, surface);
    EXPECT_TRUE(From(0x9603001E).empty());
    EXPECT_FALSE(From(0x960100B4).empty());
}

}  // namespace
