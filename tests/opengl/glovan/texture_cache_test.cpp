// The residency cache under a small video-memory budget: which copy is evicted, the second memory,
// textures that units have bound, focus loss and regain; and the palette ring.
#include "tests/opengl/glovan/texture_fixture.h"

namespace {

// 8 x 8 RGB textures of one level: each copy in video memory takes 8 x 4 x 8 = 256 bytes.
constexpr std::uint32_t kCopyBytes = 256;

class TextureCache : public TextureTest {
protected:
    void Start(std::uint32_t video_copies, std::uint32_t second_copies, Layout layout = Layout::kZ) {
        Option("Mipmapping", 0);
        Context(layout);
        // Beside what the context already placed (the points texture).
        ferrox::set_texture_budgets(ferrox::video_bytes_used() + video_copies * kCopyBytes,
                                    second_copies * kCopyBytes);
    }
    // Binds the name on the active unit and gives it an image, which makes it resident.
    int Specify(GLuint name) {
        const int handle = BindNew(name);
        const std::vector<std::uint8_t> texels = Uniform(8, 8, 0x112200FFu | name << 8);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return handle;
    }
    static std::int32_t State(int handle) { return g_texture_cache[handle].state; }
    // The handles in the cache list, oldest first.
    static std::vector<int> CacheOrder() {
        std::vector<int> order;
        for (const TextureCacheEntry* e = g_cache_list.oldest; e; e = e->newer)
            order.push_back(static_cast<int>(e - g_texture_cache));
        return order;
    }
};

TEST_F(TextureCache, TheOldestCopyThatNoUnitHasBoundIsEvicted) {
    Start(2, 0);
    const int a = Specify(1);
    const int b = Specify(2);
    EXPECT_EQ(CacheOrder(), (std::vector<int>{a, b}));
    const FrxHandle a_copy = g_texture_cache[a].video_handle;

    // A third texture: the oldest, bound to no unit, makes room.
    ferrox::clear_calls();
    const int c = Specify(3);
    EXPECT_EQ(CacheOrder(), (std::vector<int>{b, c}));
    EXPECT_EQ(State(a), kTextureNotResident);
    EXPECT_EQ(g_texture_cache[a].video_handle, 0u);
    const std::vector<std::string> calls = ferrox::call_texts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "FrxFreeTexture(" + std::to_string(a_copy) + ")"), 1);

    // Bound to unit 1, the oldest stays and the next oldest goes.
    g_batch.active_unit = 1;
    glBindTexture(GL_TEXTURE_2D, 2);
    g_batch.active_unit = 0;
    const int d = Specify(4);
    EXPECT_EQ(CacheOrder(), (std::vector<int>{b, d}));
    EXPECT_EQ(State(c), kTextureNotResident);
    EXPECT_EQ(State(b), kTextureCached);

    // Using a texture again does not move it in the list.
    glBindTexture(GL_TEXTURE_2D, 2);
    EXPECT_EQ(CacheTexture(b, 0), g_texture_cache[b].video_handle);
    EXPECT_EQ(CacheOrder(), (std::vector<int>{b, d}));
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, EvictingAStageTexturesCopyUnbindsItsStageFirst) {
    // Two units, each with its texture bound at a glBegin.
    Start(2, 0, Layout::kW);
    g_batch.active_unit = 1;
    const int one = Specify(1);
    g_batch.active_unit = 0;
    const int zero = Specify(2);
    g_batch.unit_enabled[0] = true;
    g_batch.unit_enabled[1] = true;
    glBegin(GL_TRIANGLES);
    glEnd();
    ASSERT_EQ(g_stage_binding[1], g_texture_cache[one].video_handle);
    ASSERT_EQ(g_stage_binding[0], g_texture_cache[zero].video_handle);

    // Stage 1: select it, no texture, texturing off, select stage 0; stage 0 without selecting.
    struct Case {
        int handle;
        std::vector<std::vector<std::uint32_t>> states;
    };
    const Case cases[] = {
        {one, {{0x45, 1}, {0x0C, 0}, {0x0A, 0}, {0x45, 0}}},
        {zero, {{0x0C, 0}, {0x0A, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        const FrxHandle copy = g_texture_cache[c.handle].video_handle;
        ferrox::clear_calls();
        EXPECT_EQ(UncacheTexture(&g_texture_cache[c.handle]), 1);
        std::vector<std::vector<std::uint32_t>> states;
        for (const ferrox::Call& call : ferrox::calls())
            if (call.slot == ferrox::kSetState) states.push_back(call.args);
        EXPECT_EQ(states, c.states);
        // The copy is freed after its stage let it go.
        ASSERT_FALSE(ferrox::calls().empty());
        EXPECT_EQ(ferrox::calls().back().text, "FrxFreeTexture(" + std::to_string(copy) + ")");
    }
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, UnitOnesTextureEvictingStageOnesCopyLeavesEachStageItsOwn) {
    // Room for two copies. Unit 1's next texture b is made resident first and then evicted by
    // unit 0's c; a glBegin binds a on stage 1 and c on stage 0.
    Start(2, 0, Layout::kW);
    g_batch.active_unit = 1;
    const int b = Specify(3);
    const int a = Specify(1);
    g_batch.active_unit = 0;
    const int c = Specify(2);
    ASSERT_EQ(State(b), kTextureNotResident);
    g_batch.unit_enabled[0] = true;
    g_batch.unit_enabled[1] = true;
    glBegin(GL_TRIANGLES);
    glEnd();
    ASSERT_EQ(ferrox::stage_state(1, 0x0C), g_texture_cache[a].video_handle);

    // Unit 1 takes b: making it resident evicts a, whose copy stage 1 holds.
    g_batch.active_unit = 1;
    glBindTexture(GL_TEXTURE_2D, 3);
    g_batch.active_unit = 0;
    for (int draw = 0; draw < 2; ++draw) {
        SCOPED_TRACE(draw);
        glBegin(GL_TRIANGLES);
        glEnd();
        EXPECT_EQ(State(a), kTextureNotResident);
        EXPECT_EQ(State(b), kTextureCached);
        EXPECT_EQ(ferrox::stage_state(0, 0x0C), g_texture_cache[c].video_handle);
        EXPECT_EQ(ferrox::stage_state(0, 0x0A), 1u);
        EXPECT_EQ(ferrox::stage_state(1, 0x0C), g_texture_cache[b].video_handle);
        EXPECT_EQ(ferrox::stage_state(1, 0x0A), 1u);
        EXPECT_EQ(ferrox::state_value(0x45), 0u);
        // The next glBegin binds again.
        g_batch.texture_state_valid = false;
    }
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, ACopyNeverTakesTheRoomOfATextureAUnitHasBound) {
    // Room for one copy, taken by unit 0's texture.
    Start(1, 0, Layout::kW);
    const int first = Specify(1);
    g_batch.active_unit = 1;
    win32::debug_clear();
    const int second = Specify(2);
    EXPECT_EQ(State(first), kTextureCached);
    EXPECT_EQ(State(second), kTextureNotResident);
    EXPECT_TRUE(Logged("CacheTexture: every cached texture is bound to a unit"));

    // A glBegin with both units on draws unit 0's texture; unit 1's stays out and its stage is off.
    g_batch.active_unit = 0;
    g_batch.unit_enabled[0] = true;
    g_batch.unit_enabled[1] = true;
    glBegin(GL_TRIANGLES);
    EXPECT_EQ(State(first), kTextureCached);
    EXPECT_EQ(State(second), kTextureNotResident);
    EXPECT_EQ(ferrox::stage_state(0, 0x0C), g_texture_cache[first].video_handle);
    EXPECT_EQ(ferrox::stage_state(0, 0x0A), 1u);
    EXPECT_EQ(ferrox::stage_state(1, 0x0A), 0u);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, TheSecondMemoryTakesACopyBeforeAnythingIsEvicted) {
    Start(1, 1);
    const int a = Specify(1);
    ferrox::clear_calls();
    const int b = Specify(2);
    EXPECT_EQ(State(a), kTextureCached);
    EXPECT_EQ(State(b), kTextureCached);
    EXPECT_TRUE(g_texture_cache[b].second_memory);
    EXPECT_FALSE(g_texture_cache[a].second_memory);
    EXPECT_EQ(CountCalls(ferrox::kFreeTexture), 0);
    // The source, the refused video-memory copy, then the copy in the second memory.
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 3u);
    EXPECT_EQ(creates[0][0], 0x80000002u);
    EXPECT_EQ(creates[1][0], 2u);
    EXPECT_EQ(creates[2][0], 0xC0000002u);
    EXPECT_EQ(ferrox::texture_facts(g_texture_cache[b].video_handle).placement, 0xC0000000u);
}

// CacheTexture's flag bit 0 forbids the second memory: with no room in video memory the oldest
// copy is evicted instead (a, drawn with by no unit).
TEST_F(TextureCache, FlagBitZeroKeepsTheCopyOutOfTheSecondMemory) {
    for (int flags : {0, 1}) {
        SCOPED_TRACE(flags);
        Start(1, 1);
        const int a = Specify(1);
        const int b = Specify(2);
        ASSERT_TRUE(g_texture_cache[b].second_memory);
        UncacheTexture(&g_texture_cache[b]);
        ASSERT_EQ(State(b), kTextureNotResident);
        const FrxHandle copy = CacheTexture(b, flags);
        ASSERT_NE(copy, 0u);
        EXPECT_EQ(ferrox::texture_facts(copy).placement, flags ? 0u : 0xC0000000u);
        EXPECT_EQ(State(a), flags ? kTextureNotResident : kTextureCached);
        EXPECT_EQ(g_texture_cache[b].second_memory, flags ? 0 : 1);
    }
}

// A rectangle into a cached texture takes it out of the cache for good, its copy in video memory
// (brought out of the second memory, the oldest copy evicted for it) becoming its source: the
// device texture drawn with is the same, and TexSubImage2D answers 0 (nothing to bind again). A
// texture used as created (the cache option off) answers 1.
TEST_F(TextureCache, ARectangleIntoACachedTextureKeepsItsCopy) {
    const std::uint8_t red[4] = {0xFF, 0, 0, 0xFF};
    Start(1, 1);
    const int a = Specify(1);
    const int b = Specify(2);
    ASSERT_EQ(g_texture_cache[b].second_memory, 1);
    EXPECT_EQ(TexSubImage2D(0, 3, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, red, b), 0);
    EXPECT_EQ(State(b), kTextureResident);
    EXPECT_EQ(State(a), kTextureNotResident);
    EXPECT_EQ(g_texture_cache[b].video_handle, g_texture_cache[b].source_handle);
    EXPECT_EQ(ferrox::texture_facts(g_texture_cache[b].video_handle).placement, 0u);
    EXPECT_EQ(ferrox::texel(g_texture_cache[b].video_handle, 0, 3, 4), 0xFFFF0000u);

    Option("TextureCache", 0);
    Start(1, 0);
    const int c = Specify(1);
    ASSERT_EQ(State(c), kTextureResident);
    EXPECT_EQ(TexSubImage2D(0, 3, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, red, c), 1);
    EXPECT_EQ(ferrox::texel(g_texture_cache[c].video_handle, 0, 3, 4), 0xFFFF0000u);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, FocusLossGivesTheCopiesBackAndDrawingBringsThemAgain) {
    Start(4, 0);
    const std::uint32_t points_bytes = ferrox::video_bytes_used();
    const int a = Specify(1);
    const int b = Specify(2);
    // b leaves the cache for good when a rectangle is loaded into it.
    const std::uint8_t red[4] = {0xFF, 0, 0, 0xFF};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 3, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, red);
    const FrxHandle b_source = g_texture_cache[b].saved_source_handle;
    ASSERT_NE(b_source, 0u);
    ASSERT_EQ(State(b), kTextureResident);

    win32::window_send(window, WM_KILLFOCUS);
    EXPECT_EQ(State(a), kTextureNotResident);
    EXPECT_EQ(State(b), kTextureNotResident);
    EXPECT_EQ(ferrox::video_bytes_used(), points_bytes);
    // b's source holds the rectangle again.
    EXPECT_EQ(g_texture_cache[b].source_handle, b_source);
    EXPECT_EQ(g_texture_cache[b].saved_source_handle, 0u);
    EXPECT_EQ(ferrox::texel(b_source, 0, 3, 4), 0xFFFF0000u);
    EXPECT_EQ(ferrox::texel(b_source, 0, 0, 0), 0xFF112202u);

    win32::window_send(window, WM_SETFOCUS);
    g_batch.unit_enabled[0] = true;
    ferrox::clear_calls();
    glBegin(GL_TRIANGLES);
    EXPECT_EQ(State(b), kTextureCached);
    EXPECT_EQ(State(a), kTextureNotResident);
    EXPECT_EQ(CountCalls(ferrox::kCopyTexture), 1);
    EXPECT_EQ(ferrox::stage_state(0, 0x0C), g_texture_cache[b].video_handle);
    EXPECT_EQ(ferrox::texel(g_texture_cache[b].video_handle, 0, 3, 4), 0xFFFF0000u);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, FocusLossGivesTheCopiesBackBeforeThePalettes) {
    Start(4, 0);
    const int a = Specify(1);
    g_batch.unit_enabled[0] = true;
    glBegin(GL_TRIANGLES);
    glEnd();
    const FrxHandle copy = g_texture_cache[a].video_handle;
    ASSERT_EQ(ferrox::stage_state(0, 0x0C), copy);
    ferrox::clear_calls();
    win32::window_send(window, WM_KILLFOCUS);
    // The scene ends; the copy is unbound and freed; then the 256 palettes; then the display is left.
    std::vector<std::string> expected = {"FrxEndScene()", "FrxSetState(0xC, 0)", "FrxSetState(0xA, 0)",
                                         "FrxFreeTexture(" + std::to_string(copy) + ")"};
    for (FrxHandle palette : g_palettes.ring) ASSERT_EQ(palette, 0u);
    const std::vector<std::string> calls = ferrox::call_texts();
    ASSERT_EQ(calls.size(), expected.size() + 256 + 1);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4), expected);
    for (std::size_t k = 4; k < 4 + 256; ++k) EXPECT_EQ(calls[k].rfind("FrxFreePalette(", 0), 0u) << calls[k];
    EXPECT_EQ(calls.back(), "FrxSetDisplayState(640, 480, 1)");
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, ATextureThatLeftTheCacheGivesBothItsTexturesBack) {
    Start(4, 0);
    const int live_before = ferrox::live_textures();  // the points texture
    const std::uint8_t red[4] = {0xFF, 0, 0, 0xFF};
    for (bool delete_it : {false, true}) {
        SCOPED_TRACE(delete_it ? "deleted" : "specified again");
        const int a = Specify(1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, red);
        ASSERT_NE(g_texture_cache[a].saved_source_handle, 0u);
        EXPECT_EQ(ferrox::live_textures(), live_before + 2);  // the old source and the copy drawn with
        if (delete_it) {
            const GLuint name = 1;
            glDeleteTextures(1, &name);
            EXPECT_EQ(ferrox::live_textures(), live_before);
        } else {
            Specify(1);
            EXPECT_EQ(ferrox::live_textures(), live_before + 2);  // a new source and its copy
            EXPECT_EQ(g_texture_cache[a].state, kTextureCached);
        }
        EXPECT_EQ(g_texture_cache[a].saved_source_handle, 0u);
    }
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, ARectangleReachesTheCopyDrawnWithWhenTheCacheOptionIsOff) {
    // Used as created; focus loss and a draw put it in the cache with a copy in video memory.
    Option("TextureCache", 0);
    Start(4, 0);
    const int a = Specify(1);
    ASSERT_EQ(State(a), kTextureResident);
    win32::window_send(window, WM_KILLFOCUS);
    win32::window_send(window, WM_SETFOCUS);
    g_batch.unit_enabled[0] = true;
    glBegin(GL_TRIANGLES);
    ASSERT_EQ(State(a), kTextureCached);
    const FrxHandle copy = g_texture_cache[a].video_handle;
    ASSERT_NE(copy, g_texture_cache[a].source_handle);

    win32::debug_clear();
    const std::uint8_t red[4] = {0xFF, 0, 0, 0xFF};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 5, 6, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, red);
    EXPECT_TRUE(Logged("Whoops!"));
    EXPECT_EQ(ferrox::texel(g_texture_cache[a].source_handle, 0, 5, 6), 0xFFFF0000u);
    // The next draw samples the new texel.
    g_batch.texture_state_valid = false;
    glBegin(GL_TRIANGLES);
    const FrxHandle drawn = ferrox::stage_state(0, 0x0C);
    EXPECT_EQ(ferrox::texel(drawn, 0, 5, 6), 0xFFFF0000u);
    EXPECT_EQ(ferrox::texel(drawn, 0, 0, 0), 0xFF112201u);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, ARectangleFreesTheCachedCopyOfTheCompressedTextureItReplaces) {
    // The cache option off: compressed RGB textures are used as created, in video memory; after a
    // focus loss a draw copies one into video memory, and a rectangle then makes it again
    // uncompressed. Its copy goes with it, and the room is there for the next texture drawn.
    Option("TextureCache", 0);
    Option("AutoZQTC", 1);
    Context();
    const int live_before = ferrox::live_textures();  // the points texture
    // 8 bytes for each 4 x 4 block of each level: a 4 x 4 texture has three levels of one block
    // (24 bytes), an 8 x 8 one levels of 4, 1, 1 and 1 blocks (56 bytes); the 4 x 4 made again as
    // 32-bit texels takes 4 x 4 x 4 = 64. Room for b's source, a's new texture and b's copy, and no
    // second memory.
    ferrox::set_texture_budgets(ferrox::video_bytes_used() + 56 + 64 + 56, 0);
    const int b = BindNew(2);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, Uniform(8, 8, 0x0000FFFFu).data());
    const int a = BindNew(1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, Uniform(4, 4, 0x00FF00FFu).data());
    ASSERT_EQ(g_texture_cache[a].format_code, 0);
    ASSERT_EQ(g_texture_cache[b].format_code, 0);
    win32::window_send(window, WM_KILLFOCUS);
    win32::window_send(window, WM_SETFOCUS);
    g_batch.unit_enabled[0] = true;
    glBegin(GL_TRIANGLES);
    glEnd();
    ASSERT_EQ(State(a), kTextureCached);
    const FrxHandle a_copy = g_texture_cache[a].video_handle;
    ASSERT_EQ(ferrox::stage_state(0, 0x0C), a_copy);

    win32::debug_clear();
    const std::uint8_t red[4] = {0xFF, 0, 0, 0xFF};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, red);
    EXPECT_EQ(State(a), kTextureResident);
    EXPECT_FALSE(ferrox::texture_facts(a_copy).live);
    EXPECT_TRUE(CacheOrder().empty());
    EXPECT_EQ(ferrox::texel(g_texture_cache[a].video_handle, 0, 1, 2), 0xFFFF0000u);

    // b is made resident in the room the copy left, and drawn with.
    glBindTexture(GL_TEXTURE_2D, 2);
    glBegin(GL_TRIANGLES);
    glEnd();
    EXPECT_EQ(State(b), kTextureCached);
    EXPECT_EQ(CacheOrder(), (std::vector<int>{b}));
    EXPECT_EQ(ferrox::stage_state(0, 0x0C), g_texture_cache[b].video_handle);
    EXPECT_EQ(ferrox::stage_state(0, 0x0A), 1u);
    EXPECT_FALSE(Logged("CacheTexture: serious error, couldn't free in uncache"));

    const GLuint names[2] = {1, 2};
    glDeleteTextures(2, names);
    EXPECT_EQ(ferrox::live_textures(), live_before);
    EXPECT_TRUE(ferrox::violations().empty());
}

// ---- The palette ring ------------------------------------------------------------------------

using Palette = std::vector<std::uint8_t>;

Palette Entries(std::uint8_t green) {
    Palette p(256 * 4);
    for (int i = 0; i < 256; ++i) {
        p[4 * i] = static_cast<std::uint8_t>(i);
        p[4 * i + 1] = green;
        p[4 * i + 2] = static_cast<std::uint8_t>(255 - i);
        p[4 * i + 3] = 0x5A;  // kept in the shared palette, not sent
    }
    return p;
}

TEST_F(TextureCache, APaletteChangeGoesIntoTheNextRingPalette) {
    Context();
    const FrxHandle ring0 = g_palettes.ring[0];
    EXPECT_EQ(ferrox::state_value(0x0B), ring0);
    ferrox::clear_calls();

    LoadTexturePalette(Entries(7).data(), 256);
    const FrxHandle ring1 = g_palettes.ring[1];
    EXPECT_EQ(ferrox::call_texts(), (std::vector<std::string>{"FrxSetPaletteEntries(" + std::to_string(ring1) +
                                                                  ", 0, 256)",
                                                              "FrxSetState(0xB, " + std::to_string(ring1) + ")"}));
    const std::vector<std::uint32_t> device = ferrox::palette_entries(ring1);
    EXPECT_EQ(device[0], 0xFF0007FFu);
    EXPECT_EQ(device[200], 0xFFC80737u);
    EXPECT_EQ(g_palettes.shared[200].peRed, 200);
    EXPECT_EQ(g_palettes.shared[200].peFlags, 0x5A);

    // The same palette again loads nothing.
    ferrox::clear_calls();
    LoadTexturePalette(Entries(7).data(), 256);
    EXPECT_TRUE(ferrox::calls().empty());

    // A changed one goes into the next palette, only its first count entries.
    LoadTexturePalette(Entries(8).data(), 16);
    EXPECT_EQ(g_palettes.position, 2);
    EXPECT_EQ(CallText(0), "FrxSetPaletteEntries(" + std::to_string(g_palettes.ring[2]) + ", 0, 16)");
    EXPECT_EQ(ferrox::state_value(0x0B), g_palettes.ring[2]);

    // Counts outside 1..256 are refused.
    ferrox::clear_calls();
    win32::debug_clear();
    LoadTexturePalette(Entries(9).data(), 0);
    LoadTexturePalette(Entries(9).data(), 257);
    EXPECT_TRUE(ferrox::calls().empty());
    EXPECT_EQ(Log(), (std::vector<std::string>{"LoadTexturePalette: bad entry count 0\n",
                                               "LoadTexturePalette: bad entry count 257\n"}));

    // After 254 more changes the ring comes round to palette 0.
    for (int k = 0; k < 254; ++k) LoadTexturePalette(Entries(static_cast<std::uint8_t>(10 + k % 2)).data(), 256);
    EXPECT_EQ(g_palettes.position, 0);
    EXPECT_EQ(ferrox::state_value(0x0B), ring0);
    EXPECT_TRUE(ferrox::violations().empty());
}

TEST_F(TextureCache, PalettesLoadedWhileGivenBackReachTheDeviceOnReturn) {
    Context();
    win32::window_send(window, WM_KILLFOCUS);
    ferrox::clear_calls();
    LoadTexturePalette(Entries(0x33).data(), 256);
    EXPECT_TRUE(ferrox::calls().empty());
    EXPECT_EQ(g_palettes.device_copy[1], 0xFF0133FEu);

    win32::window_send(window, WM_SETFOCUS);
    const FrxHandle ring0 = g_palettes.ring[0];
    EXPECT_EQ(ferrox::state_value(0x0B), ring0);
    EXPECT_EQ(ferrox::palette_entries(ring0)[1], 0xFF0133FEu);
    EXPECT_EQ(ferrox::live_palettes(), 256);
    EXPECT_TRUE(ferrox::violations().empty());
}

}  // namespace
