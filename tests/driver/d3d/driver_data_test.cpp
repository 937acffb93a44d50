// The Direct3D driver data DriverInit hands over: the device description per option, the texture
// formats the per-application rules leave, and the callback table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "driver/d3d/driver_data.h"
#include "driver/d3d/legacy_draw.h"
#include "driver/d3d/scene.h"
#include "platform/win32/control_system.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

// The description as words: size, flags, colour model, device caps, transform caps (2),
// clipping, lighting caps (4), line caps (14), triangle caps (14), render depth, Z depth, 0, 0.
std::vector<std::uint32_t> ExpectedDesc(std::uint32_t dev_caps, std::uint32_t tri_raster, std::uint32_t tri_dest,
                                        std::uint32_t z_depth) {
    // The description is assembled as words: these eleven, then fourteen line-cap words, fourteen
    // triangle-cap words and four closing words, 43 words in all, which at four bytes each gives
    // the 172 in the size word.
    std::vector<std::uint32_t> w = {172, 0x1E3, 2, dev_caps, 8, 0, 0, 16, 0, 0, 0};
    // Line caps open with their own size, 56 bytes for fourteen words, and stay the same in every
    // case.
    const std::vector<std::uint32_t> line = {56, 0x70, 0x1421A1, 0xFF, 0x1BF3, 0x18FF, 0xFF,
                                             0xC528A, 0x7, 0x3000303, 0x4F, 0, 0, 0};
    // Triangle caps share the line caps' layout; only the third word (tri_raster) and sixth word
    // (tri_dest) vary with the options and rules.
    const std::vector<std::uint32_t> tri = {56, 0x70, tri_raster, 0xFF, 0x1BF3, tri_dest, 0xFF,
                                            0xC528A, 0xF, 0x303033F, 0xCF, 0x7, 0, 0};
    w.insert(w.end(), line.begin(), line.end());
    w.insert(w.end(), tri.begin(), tri.end());
    // Render depth, the Z depth that the options change, and two zero words.
    w.insert(w.end(), {0x500, z_depth, 0, 0});
    return w;
}

// Callers pass byte counts that are multiples of four (the description size, 32 and 140), so the
// vector holds exactly the copied bytes.
std::vector<std::uint32_t> Words(const void* p, std::size_t bytes) {
    std::vector<std::uint32_t> w(bytes / 4);
    std::memcpy(w.data(), p, bytes);
    return w;
}

// A simulated process with the given id and path; the third member is left empty.
win32::SimProcess Program(DWORD id, const char* path) { return {id, path, {}}; }

class DriverDataTest : public D3DFixture {
protected:
    // Rebuilds the data with these options, no rules' bits and the given processes running.
    void Build(std::uint32_t options, const std::vector<win32::SimProcess>& running = {}) {
        // Tfm and AppCompatFlags2 are zeroed before the build, so any value read afterwards comes
        // only from the scan of the running programs.
        win32::processes_set(running);
        sdd::DriverOptions.put(sd, options);
        sdd::Tfm.put(sd, 0);
        sdd::AppCompatFlags2.put(sd, 0);
        std::uint32_t global = 0, callbacks = 0;
        // ASSERT here ends only this helper, not the calling test.
        ASSERT_EQ(BuildD3DDriverData(&global, &callbacks, sd), 1u);
        ASSERT_EQ(global, Flat(&D3DGlobalData));
        ASSERT_EQ(callbacks, Flat(&D3DCallbackTable));
    }
    // Pixel-format flags of the offered formats in table order, so a filtered table shows up as a
    // shorter list.
    std::vector<DWORD> FormatFlags() {
        std::vector<DWORD> f;
        for (DWORD i = 0; i < D3DGlobalData.dwNumTextureFormats; ++i)
            f.push_back(D3DGlobalData.lpTextureFormats[i].ddpfPixelFormat.dwFlags);
        return f;
    }
};

TEST_F(DriverDataTest, DriverInitStoresBothAddressesInTheRecord) {
    Begin();
    EXPECT_EQ(sdd::D3DGlobalDriverData.get(sd), Flat(&D3DGlobalData));
    EXPECT_EQ(sdd::D3DCallbacks.get(sd), Flat(&D3DCallbackTable));
    // The global data record is 192 bytes.
    EXPECT_EQ(D3DGlobalData.dwSize, 192u);
}

TEST_F(DriverDataTest, DeviceDescriptionPerOptionAndRule) {
    Begin();
    // Worked trace: ZB turns device caps 0x1E11 into 0xE11 and Z depth 0x400 into 0x500; OS turns
    // raster caps 0x1421A1 into 0x143DA1, and the 0x80 rule then clears 0x40000 to leave 0x103DA1.
    constexpr std::uint32_t ZB = 1u << 25, OS = 1u << 8;
    struct Case {
        const char* what;
        std::uint32_t options;
        const char* program;  // a running program that sets AppCompatFlags2 bits, or null
        std::vector<std::uint32_t> desc;
    };
    const Case cases[] = {
        {"no options", 0, nullptr, ExpectedDesc(0x1E11, 0x1421A1, 0x18FF, 0x400)},
        {"ZB", ZB, nullptr, ExpectedDesc(0xE11, 0x1421A1, 0x18FF, 0x500)},
        {"OS", OS, nullptr, ExpectedDesc(0x1E11, 0x1421A1 | 0x1C00, 0x18FF, 0x400)},
        {"ZB and OS", ZB | OS, nullptr, ExpectedDesc(0xE11, 0x1421A1 | 0x1C00, 0x18FF, 0x500)},
        {"AF2 0x80 (no W buffer)", OS, "C:\\UT\\UNREALTOURNAMENT.EXE",
         ExpectedDesc(0x1E11, (0x1421A1 | 0x1C00) & ~0x40000u, 0x18FF, 0x400)},
        {"AF2 0x100 (no source colour as destination)", 0, "D:\\GAME\\client.exe",
         ExpectedDesc(0x1E11, 0x1421A1, 0x18FB, 0x400)},
    };
    // Each case rebuilds the data from scratch, so one case's options or processes never carry
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<win32::SimProcess> running;
        if (c.program) running.push_back(Program(0x2000, c.program));
        Build(c.options, running);
        // The whole description is compared word for word, so a change to any capability shows as
        // a mismatch here.
        EXPECT_EQ(Words(&D3DGlobalData.hwCaps, sizeof(D3DDEVICEDESC_V1)), c.desc);
        EXPECT_EQ(D3DGlobalData.dwNumVertices, 0u);
        EXPECT_EQ(D3DGlobalData.dwNumClipVertices, 0u);
    }
}

TEST_F(DriverDataTest, ApplicationRulesTable) {
    Begin();
    struct Case {
        std::vector<const char*> programs;
        std::uint32_t tfm, af_bits, af2;
        std::vector<DWORD> flags;  // pixel-format flags of the formats offered, in order
    };
    // Shorthands for the four pixel-format flag words that appear in the expected lists.
    const DWORD R = 0x40, RA = 0x41, F = 0x4, P = 0x60;
    const Case cases[] = {
        {{}, 0x8, 0, 0, {R, RA, RA, RA, F, F, F, F, F, P}},
        {{"C:\\DCT\\DCT.EXE"}, 0, 0, 0, {R, RA, RA, R, RA, F, F, F, F, F, P}},
        {{"c:\\games\\unreal.exe"}, 0x408, 0, 0, {R, RA, RA, RA, F, F, F, F, F}},
        {{"MOTO.EXE"}, 0x408, 0, 0, {R, RA, RA, RA, F, F, F, F, F}},
        {{"E:\\FORSAKEN.EXE"}, 0x3E8, 0, 0, {R, RA, RA, RA, P}},
        {{"BASEBALL3D.EXE"}, 0x3E8, 0, 0, {R, RA, RA, RA, P}},
        {{"3DMARK.EXE"}, 0x18, 0, 0, {R, RA, RA, F, F, F, F, F, P}},
        {{"F22D3DGI.EXE"}, 0x148, 0, 0, {R, RA, RA, RA, F, F, F, P}},
        {{"HEROIN.EXE"}, 0x8, 0x2000, 0, {R, RA, RA, RA, F, F, F, F, F, P}},
        {{"EAW.EXE"}, 0x8, 0x400000, 0, {R, RA, RA, RA, F, F, F, F, F, P}},
        // A continuing rule lets the scan go on; a stopping one ends it.
        {{"UNREALTOURNAMENT.EXE", "3DMARK.EXE"}, 0x18, 0, 0x80, {R, RA, RA, F, F, F, F, F, P}},
        {{"3DMARK.EXE", "UNREALTOURNAMENT.EXE"}, 0x18, 0, 0, {R, RA, RA, F, F, F, F, F, P}},
        {{"CLIENT.EXE", "UNREALTOURNAMENT.EXE"}, 0x8, 0, 0x180, {R, RA, RA, RA, F, F, F, F, F, P}},
        {{"DCT.EXE", "3DMARK.EXE"}, 0, 0, 0, {R, RA, RA, R, RA, F, F, F, F, F, P}},
    };
    // Worked trace of the continuing rule: with the first two-program case, the first program adds
    // 0x80 to AppCompatFlags2 and the scan goes on to the second, which sets Tfm 0x18; reversed,
    // the second program's rule stops the scan first, so AppCompatFlags2 stays 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programs.empty() ? "none" : c.programs[0]);
        std::vector<win32::SimProcess> running;
        DWORD id = 0x2000;
        // Process ids count up from 0x2000 in list order, which is the order the scan meets them.
        for (const char* p : c.programs) running.push_back(Program(id++, p));
        // With 0x400000 preset, a case expecting no bits shows that the scan cleared it, not that
        // it was never set.
        sdd::AppCompatFlags.put(sd, 0x400000);  // cleared first by the scan
        Build(0, running);
        EXPECT_EQ(sdd::Tfm.get(sd), c.tfm);
        EXPECT_EQ(sdd::AppCompatFlags.get(sd) & 0x402000, c.af_bits);
        EXPECT_EQ(sdd::AppCompatFlags2.get(sd), c.af2);
        EXPECT_EQ(FormatFlags(), c.flags);
        // Every process snapshot the scan opened must be closed again.
        EXPECT_EQ(win32::snapshots_open(), 0u);
    }
}

TEST_F(DriverDataTest, FormatRecordsAndTheUnfilteredTable) {
    Begin();
    // With this program the filter mask is 0, so all eleven formats are offered.
    Build(0, {Program(0x2000, "DCT.EXE")});
    ASSERT_EQ(D3DGlobalData.dwNumTextureFormats, 11u);
    EXPECT_EQ(D3DGlobalData.lpTextureFormats, TextureFormatTable);  // mask 0: the table itself
    struct Format {
        DWORD flags, fourcc, bits, r, g, b, a;
    };
    const Format expected[11] = {
        {0x40, 0, 16, 0xF800, 0x07E0, 0x001F, 0},       {0x41, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {0x41, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},  {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
        {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {0x4, 0x31545844, 0, 4, 2, 1, 8},               {0x4, 0x32545844, 0, 8, 2, 1, 8},
        {0x4, 0x33545844, 0, 8, 2, 1, 8},               {0x4, 0x34545844, 0, 8, 2, 1, 8},
        {0x4, 0x35545844, 0, 8, 2, 1, 8},               {0x60, 0, 8, 0, 0, 0, 0},
    };
    // Every record shares the same size, flags, caps and zero width; only the eight pixel-format
    // words (beginning with their size, 32) differ per format.
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const DDSURFACEDESC& d = D3DGlobalData.lpTextureFormats[i];
        EXPECT_EQ(d.dwSize, 108u);
        EXPECT_EQ(d.dwFlags, 0x1001u);
        EXPECT_EQ(d.ddsCaps.dwCaps, 0x1000u);
        EXPECT_EQ(d.dwWidth, 0u);
        const Format& f = expected[i];
        EXPECT_EQ(Words(&d.ddpfPixelFormat, 32), (std::vector<std::uint32_t>{32, f.flags, f.fourcc, f.bits, f.r, f.g, f.b, f.a}));
    }
}

TEST_F(DriverDataTest, CallbackTableSlots) {
    Begin();
    const auto fn = [](auto* f) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(f)); };
    // 35 words of four bytes make the 140-byte table; slot 0 is its size, and each slot not set
    // below must be zero.
    std::vector<std::uint32_t> expected(35, 0);
    expected[0] = 140;
    expected[1] = fn(ContextCreate);
    expected[2] = fn(ContextDestroy);
    expected[3] = fn(ContextDestroyAll);
    expected[4] = fn(SceneCapture);
    expected[7] = fn(RenderState);
    expected[8] = fn(RenderPrimitive);
    expected[10] = fn(TextureCreate);
    expected[11] = fn(TextureDestroy);
    expected[12] = fn(TextureSwap);
    expected[13] = fn(TextureGetSurf);
    expected[24] = fn(GetState);
    EXPECT_EQ(Words(&D3DCallbackTable, 140), expected);
}

}  // namespace
