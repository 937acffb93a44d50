// GetDriverInfo over every GUID it answers (with a canary word after each buffer), the size the
// runtime expects, the 8-bit mode, and the two miscellaneous callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/d3d/driver_data.h"
#include "driver/d3d/legacy_draw.h"
#include "driver/d3d/scene.h"
#include "driver/d3d/d3d_callbacks.h"
#include "platform/ddraw/driver_info.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

// Ask stores this word in the last slot of every buffer it builds, just past the expected bytes.
// If it differs after GetDriverInfo, the call wrote beyond dwExpectedSize.
constexpr std::uint32_t kCanary = 0xC0DEFACE;

template <typename F>
std::uint32_t Fn(F* f) {
    // Only the low 32 bits of each address are kept, because the expected callback records are
    // compared word by word as 32-bit values.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(f));
}

class GetDriverInfoTest : public DdrawFixture {
protected:
    // Reply carries the return value, ddRVal and dwActualSize after the call, plus a copy of the
    // whole buffer with its trailing canary.
    struct Reply {
        DWORD handled;
        HRESULT result;
        DWORD actual;
        std::vector<std::uint32_t> words;  // the buffer, in words, canary included
    };
    // Asks with a buffer of `expected` bytes (rounded up to words) and a canary behind it.
    Reply Ask(const GUID& guid, DWORD expected, DWORD context = 0) {
        // Ask allocates one word per four expected bytes, rounded up, plus one more for the
        // canary. For example, 20 bytes gives 5 + 1 = 6 words and 2 bytes gives 1 + 1 = 2 words.
        // Every word starts as 0xAAAAAAAA so bytes the driver leaves alone can be recognised.
        std::vector<std::uint32_t> buffer((expected + 3) / 4 + 1, 0xAAAAAAAA);
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
        // The bytes from `expected` up to the canary are set to 0xAA, so a partly written word
        // shows exactly which bytes the driver touched, as the two-byte depth-format query relies
        // on.
        std::memset(bytes + expected, 0xAA, buffer.size() * 4 - expected);
        std::memcpy(bytes + (buffer.size() - 1) * 4, &kCanary, 4);
        DDHAL_GETDRIVERINFODATA d{};
        d.dwSize = sizeof d;
        d.guidInfo = guid;
        d.dwExpectedSize = expected;
        d.lpvData = buffer.data();
        // dwActualSize and ddRVal start at values the driver must overwrite, so an unchanged field
        // shows the driver never set it.
        d.dwActualSize = 0xFFFFFFFF;
        d.ddRVal = 0x12345678;
        d.dwContext = context;
        const DWORD handled = GetDriverInfo(&d);
        EXPECT_EQ(buffer.back(), kCanary) << "written past the runtime's buffer";
        return {handled, d.ddRVal, d.dwActualSize, buffer};
    }
};

// For each GUID the call must be handled, return DD_OK, report an actual size equal to the
// requested one and produce the listed leading words.
TEST_F(GetDriverInfoTest, EveryGuidAnswersItsRecord) {
    Begin();
    // Untiled surfaces and 16 bits per pixel are set first; at 8 bits the extended caps and depth
    // formats are refused, as a later test shows.
    sdd::SurfacesTiled.put(sd, 0);
    sdd::BitsPerPixel.put(sd, 16);
    // The kernel-caps expectation is read from the record itself, so the case follows whatever
    // that record holds.
    DDKERNELCAPS kc = sdd::KernelCaps.get(sd);
    struct Case {
        const char* what;
        const GUID* guid;
        DWORD size;
        DWORD actual;
        std::vector<std::uint32_t> words;  // the record's leading words
    };
    // The video-port caps case lists no words, so the loop checks only its status and size; its
    // contents are compared whole after the loop.
    const std::vector<Case> cases = {
        {"non-local caps", &GUID_NonLocalVidMemCaps, 52, 52, {52, 0x4000060, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1000, 0}},
        {"callbacks 2", &GUID_D3DCallbacks2, 28, 28,
         {28, 0x1D, Fn(SetRenderTarget), 0, Fn(DrawOnePrimitive), Fn(DrawOneIndexedPrimitive), Fn(DrawPrimitives)}},
        {"extended caps", &GUID_D3DExtendedCaps, 84, 84, {84, 1, 1, 2048, 2048, 0xFF, 8, 0x1EFFFF, 0x00020002}},
        {"miscellaneous", &GUID_MiscellaneousCallbacks, 24, 24,
         {0x18, 6, 0, Fn(UpdateNonLocalHeap), Fn(GetHeapAlignment), 0}},
        {"video-port callbacks", &GUID_VideoPortCallbacks, 72, 72, {0x48, 0xFFBF}},
        {"video-port caps", &GUID_VideoPortCaps, 72, 72, {}},
        {"kernel callbacks", &GUID_KernelCallbacks, 16, 16, {0x10, 3}},
        {"kernel caps", &GUID_KernelCaps, 12, 12, {kc.dwSize, kc.dwCaps, kc.dwIRQCaps}},
        {"colour control", &GUID_ColorControlCallbacks, 12, 12, {0xC, 1}},
        {"callbacks 3", &GUID_D3DCallbacks3, 24, 24,
         {24, 0xD, Fn(Clear2), 0, Fn(ValidateTextureStageState), Fn(DrawPrimitives2)}},
        {"depth formats", &GUID_ZPixelFormats, 68, 68,
         {2, 32, 0x400, 0, 16, 0, 0xFFFF, 0, 0, 32, 0x4400, 0, 32, 8, 0xFFFFFF, 0xFF000000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = Ask(*c.guid, c.size);
        EXPECT_EQ(r.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(r.result, DD_OK);
        EXPECT_EQ(r.actual, c.actual);
        // Only the first c.words.size() words are compared; the rest of each record is not checked
        // here.
        EXPECT_EQ(std::vector<std::uint32_t>(r.words.begin(), r.words.begin() + c.words.size()), c.words);
    }
    // Video-port caps: the record's copy, whole.
    const Reply vp = Ask(GUID_VideoPortCaps, 72);
    DDVIDEOPORTCAPS caps = sdd::VideoPortCaps.get(sd);
    EXPECT_EQ(std::memcmp(vp.words.data(), &caps, 72), 0);
}

TEST_F(GetDriverInfoTest, SmallerBuffersGetOnlyWhatTheyHold) {
    Begin();
    sdd::BitsPerPixel.put(sd, 16);
    // Built records: dwSize is the expected size; static tables: only the bytes asked for.
    const Reply caps = Ask(GUID_D3DExtendedCaps, 20);
    // With a 20-byte buffer the extended caps report 20 as the actual size and 20 in the leading
    // word. Word 4 (2048) is the last one written and word 5 keeps the canary.
    EXPECT_EQ(caps.actual, 20u);
    EXPECT_EQ(caps.words[0], 20u);
    EXPECT_EQ(caps.words[4], 2048u);
    EXPECT_EQ(caps.words[5], kCanary);
    const Reply cb2 = Ask(GUID_D3DCallbacks2, 8);
    // Callbacks 2 reports its full 28 bytes as the actual size yet writes only the 8 asked for,
    // with 8 in its leading word.
    EXPECT_EQ(cb2.actual, 28u);
    EXPECT_EQ(cb2.words[0], 8u);
    EXPECT_EQ(cb2.words[2], kCanary);
    const Reply misc = Ask(GUID_MiscellaneousCallbacks, 12);
    // The miscellaneous table reports 24 bytes and keeps 0x18 in its leading word even though only
    // 12 bytes are written.
    EXPECT_EQ(misc.actual, 24u);
    EXPECT_EQ(misc.words[0], 0x18u);
    EXPECT_EQ(misc.words[3], kCanary);
    // The depth formats: the count and the formats together stay inside the buffer.
    const Reply z20 = Ask(GUID_ZPixelFormats, 20);
    EXPECT_EQ(z20.actual, 68u);
    // Twenty bytes hold the count of 2 and the first four words of the first format, while the
    // actual size still reports all 68.
    EXPECT_EQ(z20.words, (std::vector<std::uint32_t>{2, 32, 0x400, 0, 16, kCanary}));
    const Reply z2 = Ask(GUID_ZPixelFormats, 2);
    // Only the two low bytes of the count are written; the upper two keep the 0xAA fill, which
    // reads as 0xAAAA0002 on a little-endian target.
    EXPECT_EQ(z2.words[0], 0xAAAA0002u);
}

// At 8 bits per pixel both queries are handled with DDERR_CURRENTLYNOTAVAIL and leave the buffer's
// first word at the fill. Callbacks 3 still succeeds, and a GUID outside the table gets the same
// error.
TEST_F(GetDriverInfoTest, EightBitModeWithholdsExtendedCapsAndDepthFormats) {
    Begin();
    sdd::BitsPerPixel.put(sd, 8);
    for (const GUID* g : {&GUID_D3DExtendedCaps, &GUID_ZPixelFormats}) {
        const Reply r = Ask(*g, 84);
        EXPECT_EQ(r.handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(r.result, DDERR_CURRENTLYNOTAVAIL);
        EXPECT_EQ(r.words[0], 0xAAAAAAAAu);
    }
    EXPECT_EQ(Ask(GUID_D3DCallbacks3, 24).result, DD_OK);
    const Reply unknown = Ask(GUID_MotionCompCallbacks, 16);
    EXPECT_EQ(unknown.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(unknown.result, DDERR_CURRENTLYNOTAVAIL);
}

// The value in lpvData is what ParseUnknownCommand ends up holding, and a later null query
// replaces it with 0.
TEST_F(GetDriverInfoTest, ParseCallbackStoredEvenWhenNull) {
    Begin();
    DDHAL_GETDRIVERINFODATA d{};
    d.guidInfo = GUID_D3DParseUnknownCommandCallback;
    d.lpvData = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x12345670));
    GetDriverInfo(&d);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_EQ(sdd::ParseUnknownCommand.get(sd), 0x12345670u);
    d.lpvData = nullptr;
    GetDriverInfo(&d);
    EXPECT_EQ(sdd::ParseUnknownCommand.get(sd), 0u);
}

// The KHG.EXE stage word appears only for the upper-case path, so the match is case sensitive. The
// 2048 guard band needs GBCLIP on and a path other than the two upper-case RAINBOWSIX names.
TEST_F(GetDriverInfoTest, ExtendedCapsPerProgramAndGuardBand) {
    Begin();
    sdd::BitsPerPixel.put(sd, 16);
    struct Case {
        const char* path;
        bool gbclip;
        std::uint32_t stages;  // both stage words
        float guard;           // right and bottom (left and top are its negation)
    };
    const Case cases[] = {
        {"C:\\GAMES\\DEMO.EXE", false, 0x00020002, 0.0f},   {"C:\\GAMES\\DEMO.EXE", true, 0x00020002, 2048.0f},
        {"C:\\KHG\\KHG.EXE", false, 0x00010001, 0.0f},      {"C:\\KHG\\khg.exe", false, 0x00020002, 0.0f},
        {"C:\\R6\\RAINBOWSIX.EXE", true, 0x00020002, 0.0f}, {"C:\\R6\\RAINBOWSIXMP.EXE", true, 0x00020002, 0.0f},
        {"C:\\R6\\rainbowsix.exe", true, 0x00020002, 2048.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        win32::process_set(0x1000, c.path);
        // GBCLIP goes in the first argument when the case wants it and in the second when it does
        // not.
        SetOptions(c.gbclip ? opt::GBCLIP : 0, c.gbclip ? 0 : opt::GBCLIP);
        const Reply r = Ask(GUID_D3DExtendedCaps, 84);
        EXPECT_EQ(r.words[8], c.stages);
        float band[4];
        // Words 9 to 12 hold four floats: the first two must be the negated guard value and the
        // last two the guard value, and words 13 to 20 must all be zero.
        std::memcpy(band, &r.words[9], 16);
        EXPECT_EQ(band[0], -c.guard);
        EXPECT_EQ(band[1], -c.guard);
        EXPECT_EQ(band[2], c.guard);
        EXPECT_EQ(band[3], c.guard);
        for (int i = 13; i < 21; ++i) EXPECT_EQ(r.words[i], 0u);
    }
}

TEST_F(GetDriverInfoTest, NonLocalCapsWhenTiledAndTheRecordOfTheContext) {
    Begin();
    sdd::SurfacesTiled.put(sd, 1);
    // Tiled surfaces change the second word of the non-local caps.
    EXPECT_EQ(Ask(GUID_NonLocalVidMemCaps, 52).words[1], 0x4403061u);
    // dwContext names the record to use.
    SharedDriverData other{};
    sdd::SurfacesTiled.put(&other, 0);
    // Passing Flat(&other) as the context makes the driver answer from that untiled record instead
    // of sd.
    EXPECT_EQ(Ask(GUID_NonLocalVidMemCaps, 52, Flat(&other)).words[1], 0x4000060u);
}

TEST_F(GetDriverInfoTest, HeapAlignmentAndNonLocalHeap) {
    Begin(true);
    struct Case {
        std::uint32_t tiled;
        DWORD heap;
        std::vector<std::uint32_t> words;  // caps, reserved, then the seven start/pitch pairs
    };
    // The expected words start four bytes into Alignment. Words still at 0x55555555 were not
    // written, so heap 2 leaves the whole structure as it was.
    const Case cases[] = {
        {1, 0, {0x210D0, 0x55555555, 0x55555555, 0x55555555, 8, 8, 2048, 8, 2048, 8, 0x55555555, 0x55555555, 2048, 8, 2048, 8}},
        {0, 1, {0x210D0, 0x55555555, 0x55555555, 0x55555555, 8, 8, 8, 8, 8, 8, 0x55555555, 0x55555555, 8, 8, 8, 8}},
        {1, 2, {0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555,
                0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heap);
        sdd::SurfacesTiled.put(sd, c.tiled);
        DDHAL_GETHEAPALIGNMENTDATA d{};
        std::memset(&d.Alignment, 0x55, sizeof d.Alignment);
        d.dwHeap = c.heap;
        // ddRVal starts at 1 so that DD_OK proves the callback set it.
        d.ddRVal = 1;
        EXPECT_EQ(GetHeapAlignment(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
        std::vector<std::uint32_t> w(16);
        std::memcpy(w.data(), reinterpret_cast<std::uint8_t*>(&d.Alignment) + 4, 64);
        EXPECT_EQ(w, c.words);
    }
    DDHAL_UPDATENONLOCALHEAPDATA u{dd, 1, 0x11110000, 0x22220000, 0, 1, nullptr};
    EXPECT_EQ(UpdateNonLocalHeap(&u), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(u.ddRVal, DD_OK);
    // Heap 1 leaves the stored linear address alone, while heap 2 records both the linear and
    // device addresses.
    EXPECT_NE(sdd::AgpHeapLinear.get(sd), 0x11110000u);  // heap 1 is local here
    u.dwHeap = 2;
    UpdateNonLocalHeap(&u);
    EXPECT_EQ(sdd::AgpHeapLinear.get(sd), 0x11110000u);
    EXPECT_EQ(sdd::AgpHeapDevice.get(sd), 0x22220000u);
}

}  // namespace
