// The device layer: which displays it accepts, the memory check, triple buffering and the
// failures it logs.
#include "opengl/device.h"
#include "tests/opengl/glovan/glovan_fixture.h"

namespace {

const std::string kSettings = "Display\\Settings";

TEST_F(GlovanTest, WindowedSizeRule) {
    struct Case {
        int width, height;
        bool accepted;
    };
    const Case cases[] = {{800, 480, true}, {640, 300, true}, {640, 480, true}, {800, 600, false}, {639, 479, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetUp();
        Windowed(c.width, c.height);
        EXPECT_EQ(Create(), c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(g_context.full_screen);
            EXPECT_EQ(g_context.width, c.width);
            EXPECT_EQ(g_context.height, c.height);
            EXPECT_EQ(ferrox::buffers_flags(), kFrxBuffersDouble);  // never triple when windowed
            EXPECT_EQ(ferrox::calls()[2].text, "FrxSetWindowed(" + WindowText() + ", 0, 0, " +
                                                   std::to_string(c.width) + ", " + std::to_string(c.height) + ")");
        } else {
            EXPECT_TRUE(ferrox::calls().empty());  // Ferrox not even opened
            EXPECT_EQ(Log(), std::vector<std::string>{"Starting Zqvarn Driver\n"});
        }
        TearDown();
    }
}

TEST_F(GlovanTest, WindowExactlyTheScreenSizeIsFullScreen) {
    win32::screen_set(800, 600);
    window = win32::window_create(RECT{0, 0, 800, 600}, 792, 570);
    dc = win32::window_dc(window);
    ASSERT_TRUE(Create());
    EXPECT_TRUE(g_context.full_screen);
    EXPECT_EQ(g_context.width, 800);
    EXPECT_EQ(g_context.height, 600);
    wglDeleteContext(nullptr);

    SetUp();
    win32::screen_set(640, 480);
    window = win32::window_create(RECT{0, 0, 639, 480}, 631, 450);  // one pixel narrower
    dc = win32::window_dc(window);
    EXPECT_FALSE(Create());  // windowed 631 x 450 is refused
    EXPECT_FALSE(g_context.full_screen);
}

TEST_F(GlovanTest, VideoMemoryCheckOnBothSidesOfTheLimit) {
    // 640 x 480 at 16 bits needs 2 x (614400 + 307200) = 1843200 bytes, with 1000000 kept back.
    struct Case {
        std::uint32_t memory;
        bool accepted;
    };
    const Case cases[] = {{2843200, true}, {2843199, false}, {900000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        SetUp();
        FullScreen();
        ferrox::set_video_memory(c.memory);
        EXPECT_EQ(Create(), c.accepted);
        EXPECT_EQ(Logged("Mode rejected; not enough VRAM"), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(ferrox::calls().back().text, "FrxRelease()");
            EXPECT_FALSE(ferrox::device_open());
        }
        TearDown();
    }
}

TEST_F(GlovanTest, LargeModeRejectedWithEightMegabytes) {
    FullScreen(1280, 1024);
    win32::desktop_bits_set(32);
    EXPECT_FALSE(Create());  // needs 13107200 bytes
    EXPECT_TRUE(Logged("Mode rejected; not enough VRAM"));
}

TEST_F(GlovanTest, WindowedNeedIncludesTheDesktop) {
    // 640 x 480 windowed at 16 bits: 1843200 + the 1024 x 768 desktop (1572864) = 3416064.
    Windowed(640, 480);
    ferrox::set_video_memory(3416064 + 1000000);
    EXPECT_TRUE(Create());
    wglDeleteContext(nullptr);
    SetUp();
    Windowed(640, 480);
    ferrox::set_video_memory(3416064 + 999999);
    EXPECT_FALSE(Create());
}

TEST_F(GlovanTest, ZeroVideoMemoryMeansEightMegabytes) {
    FullScreen();
    ferrox::set_video_memory(0);
    ASSERT_TRUE(Create());
    EXPECT_EQ(g_context.video_memory, 0x800000u);
}

TEST_F(GlovanTest, TripleBufferingChoice) {
    struct Case {
        const char* name;
        std::uint32_t memory;
        int wv_type;  // 0: no value
        std::vector<std::uint8_t> wv;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"fits", 0x800000, 0, {}, kFrxBuffersTriple},
        {"WV off", 0x800000, REG_SZ, {'o', 'f', 'F', 0}, kFrxBuffersDouble},
        {"WV off without terminator", 0x800000, REG_BINARY, {'O', 'F', 'F'}, kFrxBuffersDouble},
        {"WV on", 0x800000, REG_SZ, {'O', 'N', 0}, kFrxBuffersTriple},
        {"WV longer", 0x800000, REG_SZ, {'O', 'F', 'F', 'X', 0}, kFrxBuffersTriple},
        {"WV too long for the buffer", 0x800000, REG_SZ, {'O', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0}, kFrxBuffersTriple},
        // Triple needs 2457600 bytes with 1800000 kept back.
        {"third buffer short", 2457600 + 1800000 - 1, 0, {}, kFrxBuffersDouble},
        {"third buffer just fits", 2457600 + 1800000, 0, {}, kFrxBuffersTriple},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        win32::registry_reset();
        FullScreen();
        ferrox::set_video_memory(c.memory);
        if (c.wv_type) win32::registry_set(HKEY_CURRENT_CONFIG, kSettings, "WV", c.wv_type, c.wv);
        ASSERT_TRUE(Create());
        EXPECT_EQ(ferrox::buffers_flags(), c.flags);
        EXPECT_EQ(ferrox::flips(), c.flags == kFrxBuffersTriple ? 2 : 1);
        EXPECT_EQ(win32::registry_open_handles(), 0u);
        TearDown();
    }
}

TEST_F(GlovanTest, FullScreenModeNumbers) {
    struct Case {
        int width, height, desktop_bits;
        bool option_32bit;
        const char* mode;  // null: not in the table
    };
    const Case cases[] = {
        {640, 480, 16, false, "0x3"},  {640, 480, 32, false, "0x8"},  {640, 480, 16, true, "0x8"},
        {640, 480, 24, false, "0x8"},  {1024, 768, 16, false, "0x9"}, {320, 240, 32, false, "0xC"},
        {720, 480, 16, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.desktop_bits));
        SetUp();
        win32::registry_reset();
        if (c.option_32bit) win32::registry_set_dword(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", "32Bit", 1);
        FullScreen(c.width, c.height);
        win32::desktop_bits_set(c.desktop_bits);
        ferrox::set_video_memory(32u << 20);
        EXPECT_EQ(Create(), c.mode != nullptr);
        if (c.mode) {
            EXPECT_EQ(ferrox::calls()[2].text, "FrxSetFullscreenMode(" + WindowText() + ", " + c.mode + ")");
        } else {
            EXPECT_TRUE(Logged("Mode rejected; mode not supported on hardware"));
            EXPECT_EQ(ferrox::calls().back().text, "FrxRelease()");
        }
        TearDown();
    }
}

TEST_F(GlovanTest, DeviceFailuresAreLogged) {
    FullScreen();
    fault::fail_call("frxOpen", 0, 1, 5);
    EXPECT_FALSE(Create());
    EXPECT_TRUE(Logged("Ferrox Init Error: error 5"));

    SetUp();
    FullScreen();
    fault::fail_call("FrxCreateBuffers", 0, 1, 21);
    EXPECT_FALSE(Create());
    EXPECT_TRUE(Logged("Ferrox Error: error 21"));
    EXPECT_FALSE(ferrox::device_open());

    // Activation and set-up flips are logged and set-up goes on.
    SetUp();
    FullScreen();
    fault::fail_call("FrxActivateBuffers", 0, 1, 22);
    fault::fail_call("FrxFlip", 0, 1, 23);
    EXPECT_TRUE(Create());
    EXPECT_TRUE(Logged("Ferrox Error: error 22"));
    EXPECT_TRUE(Logged("Ferrox Error: error 23"));
}

TEST_F(GlovanTest, FailedSwapFlipIsLoggedAndTheFrameGoesOn) {
    FullScreen();
    ASSERT_TRUE(Create());
    fault::fail_call("FrxFlip", 0, 1, 31);
    EXPECT_EQ(wglSwapBuffers(dc), TRUE);
    EXPECT_TRUE(Logged("Ferrox Error: error 31"));
    EXPECT_TRUE(ferrox::in_scene());
}

TEST_F(GlovanTest, RegistryKeysFlushedAfterSetUp) {
    FullScreen();
    std::size_t before = win32::registry_flush_count();
    ASSERT_TRUE(Create());
    EXPECT_EQ(win32::registry_flush_count() - before, 5u);
}

}  // namespace
