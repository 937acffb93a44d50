// The device layer: which displays it accepts, the memory check, triple buffering and the
// failures it logs.
#include "opengl/device.h"
#include "tests/opengl/glovan/glovan_fixture.h"

namespace {

// Registry subkey under HKEY_CURRENT_CONFIG from which the WV value is read.
const std::string kSettings = "Display\\Settings";
constexpr std::uint32_t kDoubleBuffers = 0x13;  // front, back and depth
constexpr std::uint32_t kTripleBuffers = 0x17;  // with a third buffer

TEST_F(GlovanTest, WindowedSizeRule) {
    struct Case {
        int width, height;
        bool accepted;
    };
    // The cases sit on both sides of the accepted windowed sizes; 639 x 479 and 800 x 600 are
    // refused.
    const Case cases[] = {{800, 480, true}, {640, 300, true}, {640, 480, true}, {800, 600, false}, {639, 479, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Each case runs SetUp and TearDown itself so the fakes start fresh.
        SetUp();
        Windowed(c.width, c.height);
        EXPECT_EQ(Create(), c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(g_context.full_screen);
            EXPECT_EQ(g_context.width, c.width);
            EXPECT_EQ(g_context.height, c.height);
            EXPECT_EQ(ferrox::buffers_flags(), kDoubleBuffers);  // never triple when windowed
            // The third Ferrox call sets the window at origin 0, 0 with the client size.
            EXPECT_EQ(CallText(2), "FrxSetWindowed(" + WindowText() + ", 0, 0, " + std::to_string(c.width) + ", " +
                                       std::to_string(c.height) + ")");
        } else {
            // A refused size is decided before Ferrox is opened, so the only log line is the
            // startup line.
            EXPECT_TRUE(ferrox::calls().empty());  // Ferrox not even opened
            EXPECT_EQ(Log(), std::vector<std::string>{"Starting Zqvarn Driver\n"});
        }
        TearDown();
    }
}

TEST_F(GlovanTest, WindowExactlyTheScreenSizeIsFullScreen) {
    struct Case {
        const char* name;
        int screen_width, screen_height;
        RECT frame;
        int client_width, client_height;
        bool full_screen;
        int width, height;
    };
    // A frame equal to the screen makes the context full screen at the screen size (800 x 600, not
    // the 792 x 570 client). One pixel less in either dimension leaves it windowed at the client
    // size.
    const Case cases[] = {
        {"the screen's size", 800, 600, RECT{0, 0, 800, 600}, 792, 570, true, 800, 600},
        // Windowed 631 x 450 and 632 x 449 are then refused.
        {"one pixel narrower", 640, 480, RECT{0, 0, 639, 480}, 631, 450, false, 631, 450},
        {"one pixel shorter", 640, 480, RECT{0, 0, 640, 479}, 632, 449, false, 632, 449},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        win32::screen_set(c.screen_width, c.screen_height);
        window = win32::window_create(c.frame, c.client_width, c.client_height);
        dc = win32::window_dc(window);
        EXPECT_EQ(Create(), c.full_screen);
        EXPECT_EQ(g_context.full_screen, c.full_screen);
        EXPECT_EQ(g_context.width, c.width);
        EXPECT_EQ(g_context.height, c.height);
        TearDown();
    }
}

TEST_F(GlovanTest, VideoMemoryCheckOnBothSidesOfTheLimit) {
    // 640 x 480 at 16 bits needs 2 x (614400 + 307200) = 1843200 bytes, with 1000000 kept back;
    // at 32 bits 2 x (1228800 + 307200) = 3072000 (the depth buffer stays at 16 bits).
    struct Case {
        int desktop_bits;
        std::uint32_t memory;
        bool accepted;
    };
    const Case cases[] = {
        {16, 2843200, true}, {16, 2843199, false}, {16, 900000, false}, {16, 1, false},
        {32, 4072000, true}, {32, 4071999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktop_bits) + " bits, " + std::to_string(c.memory));
        SetUp();
        FullScreen();
        win32::desktop_bits_set(c.desktop_bits);
        ferrox::set_video_memory(c.memory);
        EXPECT_EQ(Create(), c.accepted);
        EXPECT_EQ(Logged("Mode rejected; not enough VRAM"), !c.accepted);
        if (!c.accepted) {
            // A refused mode opens the device and then releases it as the last call.
            EXPECT_EQ(CallText(ferrox::calls().size() - 1), "FrxRelease()");
            EXPECT_FALSE(ferrox::device_open());
        }
        TearDown();
    }
}

TEST_F(GlovanTest, LargeModeRejectedWithEightMegabytes) {
    FullScreen(1280, 1024);
    win32::desktop_bits_set(32);
    // With the fixture's video memory, a 32-bit 1280 x 1024 mode is refused as short of VRAM.
    EXPECT_FALSE(Create());  // needs 13107200 bytes
    EXPECT_TRUE(Logged("Mode rejected; not enough VRAM"));
}

TEST_F(GlovanTest, WindowedNeedIncludesTheDesktop) {
    // 640 x 480 windowed at 16 bits: 1843200 + the 1024 x 768 desktop (1572864) = 3416064.
    Windowed(640, 480);
    // The required amount plus exactly the 1000000 reserve passes; the next attempt uses one byte
    // less and must fail.
    ferrox::set_video_memory(3416064 + 1000000);
    EXPECT_TRUE(Create());
    wglDeleteContext(nullptr);
    // After deleting the context, SetUp resets the fakes before the second attempt.
    SetUp();
    Windowed(640, 480);
    ferrox::set_video_memory(3416064 + 999999);
    EXPECT_FALSE(Create());
}

TEST_F(GlovanTest, ZeroVideoMemoryMeansEightMegabytes) {
    FullScreen();
    ferrox::set_video_memory(0);
    ASSERT_TRUE(Create());
    // A device reporting zero memory is treated as having 0x800000 bytes.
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
    // WV matches OFF regardless of case, with or without a terminator; only a match turns triple
    // buffering off. OFFX does not match, and a value too long for the read buffer leaves triple
    // buffering on.
    const Case cases[] = {
        {"fits", 0x800000, 0, {}, kTripleBuffers},
        {"WV off", 0x800000, REG_SZ, {'o', 'f', 'F', 0}, kDoubleBuffers},
        {"WV off without terminator", 0x800000, REG_BINARY, {'O', 'F', 'F'}, kDoubleBuffers},
        {"WV on", 0x800000, REG_SZ, {'O', 'N', 0}, kTripleBuffers},
        {"WV longer", 0x800000, REG_SZ, {'O', 'F', 'F', 'X', 0}, kTripleBuffers},
        {"WV too long for the buffer", 0x800000, REG_SZ, {'O', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0}, kTripleBuffers},
        // Triple needs 3 x 614400 + 2 x 307200 = 2457600 bytes with 1800000 kept back.
        {"third buffer short", 2457600 + 1800000 - 1, 0, {}, kDoubleBuffers},
        {"third buffer just fits", 2457600 + 1800000, 0, {}, kTripleBuffers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Resetting the registry keeps one case's WV value from leaking into the next case.
        win32::registry_reset();
        FullScreen();
        ferrox::set_video_memory(c.memory);
        if (c.wv_type) win32::registry_set(HKEY_CURRENT_CONFIG, kSettings, "WV", c.wv_type, c.wv);
        ASSERT_TRUE(Create());
        EXPECT_EQ(ferrox::buffers_flags(), c.flags);
        // Set-up makes two flips with triple buffers and one with double buffers.
        EXPECT_EQ(ferrox::flips(), c.flags == kTripleBuffers ? 2 : 1);
        // Every registry key opened during Create is closed again.
        EXPECT_EQ(win32::registry_open_handles(), 0u);
        TearDown();
    }
}

TEST_F(GlovanTest, ThirdBufferAtThirtyTwoBits) {
    // 3 x 1228800 + 2 x 307200 = 4300800 bytes, with 1800000 kept back.
    for (std::uint32_t memory : {4300800u + 1800000u, 4300800u + 1800000u - 1}) {
        SCOPED_TRACE(memory);
        SetUp();
        FullScreen();
        win32::desktop_bits_set(32);
        ferrox::set_video_memory(memory);
        ASSERT_TRUE(Create());
        // 6100800 is 4300800 + 1800000, the exact fit at 32 bits.
        EXPECT_EQ(ferrox::buffers_flags(), memory == 6100800u ? kTripleBuffers : kDoubleBuffers);
        TearDown();
    }
}

// The mode number Ferrox gets for each full-screen size and depth.
TEST_F(GlovanTest, EveryDisplayModeNumber) {
    struct Case {
        int width, height;
        std::uint32_t mode16, mode32;
    };
    const Case cases[] = {
        {320, 240, 0x0B, 0x0C},   {400, 300, 0x0D, 0x0E},   {512, 384, 0x01, 0x06},   {640, 400, 0x02, 0x07},
        {640, 480, 0x03, 0x08},   {800, 600, 0x04, 0x0A},   {1024, 768, 0x09, 0x0F},  {1152, 864, 0x10, 0x11},
        {1280, 1024, 0x12, 0x13}, {1600, 1200, 0x14, 0x15},
    };
    for (const Case& c : cases) {
        for (int bits : {16, 32}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(bits));
            SetUp();
            FullScreen(c.width, c.height);
            win32::desktop_bits_set(bits);
            // 64 MB, so memory never limits any mode in the table.
            ferrox::set_video_memory(64u << 20);
            ASSERT_TRUE(Create());
            std::vector<std::uint32_t> mode_args;
            // Keeps the arguments of the last fullscreen mode call. Argument 0 is the window and
            // argument 1 is the mode number.
            for (const ferrox::Call& call : ferrox::calls())
                if (call.slot == ferrox::kSetFullscreenMode) mode_args = call.args;
            ASSERT_EQ(mode_args.size(), 2u);
            EXPECT_EQ(mode_args[1], bits == 16 ? c.mode16 : c.mode32);
            TearDown();
        }
    }
}

TEST_F(GlovanTest, FullScreenModeNumbers) {
    struct Case {
        int width, height, desktop_bits;
        bool option_32bit;
        const char* mode;  // null: not in the table
    };
    // A 32-bit desktop, a 24-bit desktop and the 32Bit option all select the 32-bit number. 720 x
    // 480 is not in the table.
    const Case cases[] = {
        {640, 480, 16, false, "0x3"},  {640, 480, 32, false, "0x8"},  {640, 480, 16, true, "0x8"},
        {640, 480, 24, false, "0x8"},  {1024, 768, 16, false, "0x9"}, {320, 240, 32, false, "0xC"},
        {720, 480, 16, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.desktop_bits));
        SetUp();
        win32::registry_reset();
        // A DWORD of 1 under HKEY_LOCAL_MACHINE forces the 32-bit mode on a 16-bit desktop.
        if (c.option_32bit) win32::registry_set_dword(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", "32Bit", 1);
        FullScreen(c.width, c.height);
        win32::desktop_bits_set(c.desktop_bits);
        ferrox::set_video_memory(32u << 20);
        EXPECT_EQ(Create(), c.mode != nullptr);
        if (c.mode) {
            // The mode number is written in hex without leading zeros, for example "0x3".
            EXPECT_EQ(CallText(2), "FrxSetFullscreenMode(" + WindowText() + ", " + c.mode + ")");
        } else {
            EXPECT_TRUE(Logged("Mode rejected; mode not supported on hardware"));
            // An unsupported mode still opens the device, so it is released as the last call.
            EXPECT_EQ(CallText(ferrox::calls().size() - 1), "FrxRelease()");
        }
        TearDown();
    }
}

TEST_F(GlovanTest, DeviceFailuresAreLogged) {
    FullScreen();
    // A failure to open Ferrox is logged as an init error with its code.
    fault::fail_call("frxOpen", 0, 1, 5);
    EXPECT_FALSE(Create());
    EXPECT_TRUE(Logged("Ferrox Init Error: error 5"));

    SetUp();
    FullScreen();
    // A failure to create buffers is fatal and leaves the device closed.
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

TEST_F(GlovanTest, OnlyDevice8A22HasTheWLayoutAndTwoUnits) {
    // Both neighbours of 0x8A22 are checked, so only the exact id enables the w layout and two
    // units.
    for (std::uint32_t id : {0x8A21u, 0x8A22u, 0x8A23u}) {
        SCOPED_TRACE(id);
        SetUp();
        ferrox::set_device_id(id);
        FullScreen();
        ASSERT_TRUE(Create());
        EXPECT_EQ(g_context.w_layout, id == 0x8A22);
        EXPECT_EQ(g_context.two_texture_units, id == 0x8A22);
        EXPECT_EQ(ferrox::state_was_set(0x109), id == 0x8A22);
        TearDown();
    }
}

TEST_F(GlovanTest, RegistryKeysFlushedAfterSetUp) {
    FullScreen();
    const std::size_t before = win32::registry_flush_count();
    ASSERT_TRUE(Create());
    const std::vector<HKEY> flushed = win32::registry_flushed_keys();
    const std::vector<HKEY> expected = {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_CURRENT_USER,
                                        HKEY_CURRENT_CONFIG};
    // Starting at the count taken before Create skips earlier flushes. Exactly these five root
    // keys must follow, in this order.
    EXPECT_EQ(std::vector<HKEY>(flushed.begin() + static_cast<std::ptrdiff_t>(before), flushed.end()), expected);
}

}  // namespace
