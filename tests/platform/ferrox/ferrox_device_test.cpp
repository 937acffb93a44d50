// The recording Ferrox device: call log, budgets, handles, scene pairing and failure injection.
#include <gtest/gtest.h>

#include "platform/fault/control.h"
#include "platform/ferrox/control.h"

namespace {

// Every test starts from ferrox::reset() and opens a device with frxOpen, which returns 0 on
// success; all later calls go through the device's function table held in fn.
class FerroxDevice : public testing::Test {
protected:
    void SetUp() override {
        ferrox::reset();
        ASSERT_EQ(frxOpen(0, &device), 0);
        fn = device->functions;
    }
    FrxDevice* device = nullptr;
    const FrxDeviceFunctions* fn = nullptr;
};

TEST_F(FerroxDevice, RecordsCallsWithArguments) {
    fn->SetState(device, 0x1C, 0);
    fn->Clear(device, 0x12);
    std::uint32_t id = 0;
    fn->GetInfo(device, 0x10A, &id);
    // With no device id configured after the reset, GetInfo 0x10A reports kDeviceTwoUnitW.
    EXPECT_EQ(id, ferrox::kDeviceTwoUnitW);
    // The log holds only slot calls, with their arguments in hex or decimal as written; the
    // GetInfo out pointer is left out of the text.
    EXPECT_EQ(ferrox::call_texts(),
              (std::vector<std::string>{"FrxSetState(0x1C, 0)", "FrxClear(0x12)", "FrxGetInfo(0x10A)"}));
    EXPECT_EQ(ferrox::calls()[0].slot, ferrox::kSetState);
}

TEST_F(FerroxDevice, ReportsConfiguredDevice) {
    ferrox::set_device_id(ferrox::kDeviceOneUnitZ);
    ferrox::set_video_memory(0);
    // Both outputs start at 1, so each expectation shows that GetInfo actually wrote the
    // configured value, including a memory size of 0.
    std::uint32_t id = 1, memory = 1;
    fn->GetInfo(device, 0x10A, &id);
    fn->GetInfo(device, 0x10B, &memory);
    EXPECT_EQ(id, ferrox::kDeviceOneUnitZ);
    EXPECT_EQ(memory, 0u);
}

TEST_F(FerroxDevice, TextureBudgetsRefuseCreationBeyondThem) {
    // Both budgets are 8192 bytes: a 128-byte pitch times 64 rows fills the first budget exactly,
    // so the next texture with the same flags is refused and its handle stays 0. Only texture a
    // counts against video memory, so freeing it brings the count back to 0 and lets b fit.
    ferrox::set_texture_budgets(64 * 64 * 2, 64 * 64 * 2);
    FrxHandle a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(fn->CreateTexture(device, 2, 64, 128, 64, 1, 0x90, nullptr, &a), 1);
    EXPECT_EQ(fn->CreateTexture(device, 2, 64, 128, 64, 1, 0x90, nullptr, &b), 0);  // video full
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(fn->CreateTexture(device, 0xC0000002u, 64, 128, 64, 1, 0x90, nullptr, &c), 1);  // second memory
    EXPECT_EQ(fn->CreateTexture(device, 0x80000002u, 64, 128, 64, 1, 0x90, nullptr, &d), 1);  // source: unlimited
    EXPECT_EQ(ferrox::live_textures(), 3);
    EXPECT_EQ(ferrox::video_bytes_used(), 64u * 64 * 2);
    EXPECT_EQ(fn->FreeTexture(device, a), 1);
    EXPECT_EQ(ferrox::video_bytes_used(), 0u);
    EXPECT_EQ(fn->CreateTexture(device, 2, 64, 128, 64, 1, 0x90, nullptr, &b), 1);
    EXPECT_NE(a, c);
    EXPECT_LT(b, 0x10000u);  // small handles
}

TEST_F(FerroxDevice, RefusesRectanglesAndLevelsOutsideATexture) {
    FrxHandle t = 0;
    // A 32 x 16 texture with two levels: level 1 is 16 x 8 and there is no level 2, so a rectangle
    // must fit inside its own level. For example, x 17 plus width 16 gives 33, past the width of
    // 32.
    ASSERT_EQ(fn->CreateTexture(device, 2, 32, 128, 16, 2, 0x90, nullptr, &t), 1);
    std::uint32_t pixels[32 * 16] = {};
    struct Case {
        int x, y, width, height, level;
        int ok;
    };
    const Case cases[] = {
        {0, 0, 32, 16, 0, 1}, {16, 8, 16, 8, 0, 1}, {17, 0, 16, 8, 0, 0}, {0, 9, 8, 8, 0, 0},
        {-1, 0, 4, 4, 0, 0},  {0, 0, 16, 8, 1, 1},  {0, 0, 17, 8, 1, 0},  {0, 0, 4, 4, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fn->LoadTextureRect(device, t, 0x90, c.x, c.y, c.width, 128, c.height, c.level, 1, pixels), c.ok)
            << c.x << "," << c.y << " " << c.width << "x" << c.height << " level " << c.level;
    // t + 100 was never created, so the load is refused.
    EXPECT_EQ(fn->LoadTextureRect(device, t + 100, 0x90, 0, 0, 1, 4, 1, 0, 1, pixels), 0);
}

TEST_F(FerroxDevice, NotesScenePairingAndDrawingWhileDisplayLeft) {
    unsigned char vertices[32 * 3] = {};
    fn->EndScene(device);  // not in a scene
    // Both draws pass three 32-byte records, so the last recorded draw holds 96 bytes.
    fn->DrawPrimitive(device, 0, 3, vertices);  // outside a scene
    fn->BeginScene(device);
    fn->BeginScene(device);  // nested
    fn->EndScene(device);
    // A flip after display state 1 is noted; display state 2 lets the later scene run without a
    // note.
    fn->SetDisplayState(device, 640, 480, 1);
    fn->Flip(device);  // display left
    fn->SetDisplayState(device, 640, 480, 2);
    fn->BeginScene(device);
    fn->DrawPrimitive(device, 2, 3, vertices);
    fn->EndScene(device);
    // Notes are kept in call order, and the EndScene that closes the nested begin adds none.
    EXPECT_EQ(ferrox::violations(),
              (std::vector<std::string>{"end scene outside a scene", "draw outside a scene",
                                        "begin scene inside a scene", "flip while the display is left"}));
    EXPECT_EQ(ferrox::last_draw_vertices().size(), 96u);
}

TEST_F(FerroxDevice, InjectedFailuresSetTheLastError) {
    // The first two Flip calls fail with code 42 and the third succeeds; flips() counts only the
    // one that succeeded.
    fault::fail_call("FrxFlip", 0, 2, 42);
    EXPECT_EQ(fn->Flip(device), 0);
    EXPECT_EQ(fn->GetLastError(device), 42);
    EXPECT_EQ(fn->Flip(device), 0);
    EXPECT_EQ(fn->Flip(device), 1);
    EXPECT_EQ(ferrox::flips(), 1);
    // A count of -1 fails every call; a failed CreatePalette zeroes the handle and leaves no live
    // palette.
    fault::fail_call("FrxCreatePalette", 0, -1);
    FrxHandle p = 5;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fn->CreatePalette(device, 1, 256, &p), 0);
    EXPECT_EQ(p, 0u);
    EXPECT_EQ(ferrox::live_palettes(), 0);
    EXPECT_EQ(fn->GetLastError(device), 7) << "the code when the test names none";
    fault::fail_call("FrxRelease", 0, 1, 44);
    // A Release that fails still leaves the device closed.
    EXPECT_EQ(fn->Release(device), 0);
    EXPECT_EQ(fn->GetLastError(device), 44);
    EXPECT_FALSE(ferrox::device_open());
    // frxOpen and seven slot calls passed the gate; the three GetLastError calls did not. Failed
    // calls are still in the call log.
    EXPECT_EQ(fault::call_count(fault::Kind::FerroxSlot), 8u);
    // Ten slot calls are logged: three Flip, one Release, three CreatePalette and three
    // GetLastError. frxOpen is not among them.
    EXPECT_EQ(ferrox::calls().size(), 10u);
}

TEST_F(FerroxDevice, PalettesCountedAndCheckedOnFree) {
    FrxHandle p = 0;
    ASSERT_EQ(fn->CreatePalette(device, 1, 256, &p), 1);
    std::uint32_t entries[256] = {};
    EXPECT_EQ(fn->SetPaletteEntries(device, p, 0, 256, entries), 1);
    // 200 + 57 = 257 entries, one more than the palette's 256.
    EXPECT_EQ(fn->SetPaletteEntries(device, p, 200, 57, entries), 0);
    EXPECT_EQ(ferrox::live_palettes(), 1);
    EXPECT_EQ(fn->FreePalette(device, p), 1);
    // Freeing the same handle a second time is refused, and the count stays at 0.
    EXPECT_EQ(fn->FreePalette(device, p), 0);
    EXPECT_EQ(ferrox::live_palettes(), 0);
}

TEST_F(FerroxDevice, OpenFailureAndCallsAfterRelease) {
    fn->Release(device);
    EXPECT_FALSE(ferrox::device_open());
    // Once the device is released, a call through the table is noted as a violation that names the
    // call.
    fn->Flip(device);
    EXPECT_EQ(ferrox::violations(), (std::vector<std::string>{"FrxFlip on a device that is not open"}));
    fault::fail_call("frxOpen", 0, 1, 9);
    FrxDevice* again = nullptr;
    // The injected open failure returns its code, 9, and leaves the pointer null; the next frxOpen
    // succeeds.
    EXPECT_EQ(frxOpen(0, &again), 9);
    EXPECT_EQ(again, nullptr);
    EXPECT_FALSE(ferrox::device_open());
    EXPECT_EQ(frxOpen(0, &again), 0);
}

}  // namespace
