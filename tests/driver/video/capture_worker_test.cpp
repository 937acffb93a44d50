// The capture worker: its escape and when it is sent, and the worker's life on the virtual clock
// (started by a capture overlay, one escape every 30 ms while capture is active, stopped and
// joined when the capture ends and at unload).
#include "driver/ddraw/surface.h"
#include "platform/fault/control.h"
#include "platform/win32/control_gdi.h"
#include "tests/driver/video/video_fixture.h"

namespace {

using Escapes = std::vector<std::vector<std::uint32_t>>;

class CaptureWorker : public VideoFixture {
protected:
    std::size_t Outstanding(const char* what) {
        for (const fault::Outstanding& o : fault::outstanding())
            if (o.what == what) return o.count;
        return 0;
    }
};

// The escape carries the three capture registers; it is sent only while capture is active, with a
// capture address, an overlay offset with a bit above bit 4 and (size x 8) | 2 above 100.
TEST_F(CaptureWorker, EscapeAndWhenItIsSent) {
    Begin();
    struct Case {
        std::uint8_t active;
        std::uint32_t address, size, offset;
        bool sent;
    };
    const Case cases[] = {
        {1, 0x40001003, 13, 0x20, true},    // 13 x 8 | 2 = 106
        {1, 0x40001003, 12, 0x20, false},   // 12 x 8 | 2 = 98
        {1, 0x40001003, 13, 0x10, false},   // no bit above bit 4
        {1, 0x40001003, 13, 0x3F, true},    // sent as 0x20
        {1, 0, 13, 0x20, false},
        {0, 0x40001003, 13, 0x20, false},
    };
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.offset);
        CaptureActive = c.active;
        CaptureBufferAddress = c.address;
        CaptureBufferSize = c.size;
        CaptureOverlayOffset = c.offset;
        SendCaptureRegisters(sd);
        if (c.sent) ++expected;
        ASSERT_EQ(display16::capture_escapes().size(), expected);
        EXPECT_EQ(win32::display_dcs_open(), 0u);
    }
    EXPECT_EQ(display16::capture_escapes()[0],
              (std::vector<std::uint32_t>{0x96010051, 0x40001003, 0x96010052, 0x20, 0x96010050, 106}));
    EXPECT_EQ(display16::capture_escapes()[1][3], 0x20u);

    fault::fail_call("CreateDCA");
    CaptureActive = 1;
    SendCaptureRegisters(sd);
    EXPECT_EQ(display16::capture_escapes().size(), expected) << "no device context, no escape";
    EXPECT_EQ(win32::display_dcs_open(), 0u);
}

// A capture overlay starts the worker; the overlay shown gives it the offset; every 30 ms it sends
// the registers while capture is active; a flip ends that; destroying the overlay stops and joins
// the worker.
TEST_F(CaptureWorker, StartedFedAndJoinedOnTheVirtualClock) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2, 16);
    setup.hardware_flags = hwflag::BusmasterCapture;
    Begin();
    sdd::BusmasterCaptureFlips.put(sd, 1);
    Answer a;
    DDRAWI_DDRAWSURFACE_LCL* overlay = CreateOne(DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY, 320, 240, &yuy2, &a);
    ASSERT_EQ(a.result, DD_OK);
    ASSERT_EQ(win32::thread_count(), 1u);
    const DWORD id = win32::thread_record(0).id;
    EXPECT_EQ(sdd::CaptureThreadId.get(sd), id);
    EXPECT_TRUE(display16::capture_escapes().empty()) << "the worker has not run yet";
    EXPECT_FALSE(StartCaptureWorker(sd)) << "one worker for the whole system";

    overlay->lpGbl->fpVidMem = vram + 0x200000;
    DDHAL_UPDATEOVERLAYDATA show{};
    show.lpDD = dd;
    show.lpDDSrcSurface = overlay;
    show.rSrc = {0, 0, 320, 240};
    show.rDest = {0, 0, 320, 240};
    show.dwFlags = DDOVER_SHOW;
    ASSERT_EQ(UpdateOverlay(&show), DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(show.ddRVal, DD_OK);
    EXPECT_EQ(CaptureOverlayOffset.load(), 0x200000u);

    const std::size_t before = display16::capture_escapes().size();
    for (std::size_t n = 1; n <= 3; ++n) {
        win32::clock_advance_ms(30);
        ASSERT_EQ(display16::capture_escapes().size(), before + n) << "one escape every 30 ms";
    }
    const std::uint32_t size = 640u * 240u / 8 - 1;
    EXPECT_EQ(display16::capture_escapes().back(),
              (std::vector<std::uint32_t>{0x96010051, CaptureBufferAddress, 0x96010052, 0x200000, 0x96010050,
                                          (size * 8) | 2}));
    EXPECT_EQ(CaptureBufferAddress, NodeOf(overlay)->capture_address);
    EXPECT_TRUE(win32::thread_waiting(id));

    CaptureActive = 0;  // as a flip leaves it
    win32::clock_advance_ms(90);
    EXPECT_EQ(display16::capture_escapes().size(), before + 3) << "nothing while capture is not active";

    Destroy(overlay);
    EXPECT_EQ(sdd::CaptureThreadId.get(sd), 0u);
    EXPECT_TRUE(win32::thread_ended(id));
    EXPECT_EQ(Outstanding("Win32 kernel handles"), 0u) << "the worker's thread and event handles closed";
    EXPECT_EQ(Outstanding("display device contexts"), 0u);
}

// Unloading the library stops the worker; a later capture starts a new one.
TEST_F(CaptureWorker, UnloadStopsTheWorker) {
    const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2, 16);
    setup.hardware_flags = hwflag::BusmasterCapture;
    Begin();
    sdd::BusmasterCaptureFlips.put(sd, 1);
    Answer a;
    CreateOne(DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY, 320, 240, &yuy2, &a);
    ASSERT_EQ(a.result, DD_OK);
    const DWORD id = win32::thread_record(0).id;
    win32::clock_advance_ms(45);
    EXPECT_TRUE(win32::thread_waiting(id));
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    attached = false;
    EXPECT_TRUE(win32::thread_ended(id));
    EXPECT_EQ(sdd::CaptureThreadId.get(sd), 0u);
    EXPECT_EQ(Outstanding("Win32 kernel handles"), 0u);

    ASSERT_TRUE(StartCaptureWorker(sd));
    EXPECT_EQ(win32::thread_count(), 2u);
    StopCaptureWorker();
    EXPECT_TRUE(win32::thread_ended(win32::thread_record(1).id));
}

}  // namespace
