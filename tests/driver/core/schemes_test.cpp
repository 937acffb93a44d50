// Per-application schemes: the scheme a first run creates, the two settings DriverInit applies,
// programs sharing a name, the helper process, a key path too long, and the gamma ramp around
// exclusive mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/core/app_schemes.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_options.h"
#include "platform/ddraw/driver_info.h"
#include "platform/win32/control_system.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

const std::string kSchemes = display16::Setup{}.registry_path + "\\schemes99\\";
constexpr const char* kVsyncKey = "SOFTWARE\\Tarnwell\\Korv\\Options\\Wait for Vertical Blank";

std::string Text(const std::string& path, const char* name) {
    win32::RegValue v;
    if (!win32::registry_get(HKEY_LOCAL_MACHINE, path, name, &v) || v.type != REG_SZ) return "<none>";
    return std::string(v.data.begin(), v.data.end()).c_str();
}
std::int64_t Dword(const std::string& path, const char* name) {
    win32::RegValue v;
    if (!win32::registry_get(HKEY_LOCAL_MACHINE, path, name, &v) || v.type != REG_DWORD || v.data.size() != 4) return -1;
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    return d;
}

class SchemesTest : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        ResetSchemeState();
    }
    void Scheme(const std::string& key, const std::string& path, std::vector<std::pair<const char*, DWORD>> settings) {
        win32::registry_set_string(HKEY_LOCAL_MACHINE, kSchemes + key, "Path", path);
        for (const auto& [name, value] : settings) win32::registry_set_dword(HKEY_LOCAL_MACHINE, kSchemes + key + "\\settings", name, value);
    }
};

TEST_F(SchemesTest, AFirstRunWritesTheSchemeAndTurnsTheVerticalBlankOn) {
    win32::registry_set_string(HKEY_LOCAL_MACHINE, kVsyncKey, "Current Setting", "0");
    ASSERT_NE(Start(), 0u);
    const std::string key = kSchemes + "DEMO";
    EXPECT_EQ(Text(key, "path"), "C:\\GAMES\\DEMO.EXE");
    EXPECT_EQ(Text(key, "profileName"), "DEMO");
    EXPECT_EQ(Text(key, "keyName"), "DEMO");
    const char* names[12] = {"ANTIALIASENABLE", "AAMETHOD", "USERMIPMAPS", "MIPMAPLEVELS", "AUTOMIPMAPMETHOD", "DX6ENABLE",
                             "ZBFENABLE", "TEXHEAP", "FOGTABLEENABLE", "Vsync", "CmdBufSizeWords", "RenderQualityFlags"};
    const std::int64_t defaults[12] = {0, 1, 1, 0, 0, 1, 1, 5, 1, 1, 65536, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Dword(key + "\\settings", names[i]), defaults[i]) << names[i];
    EXPECT_EQ(win32::registry_subkeys(HKEY_LOCAL_MACHINE, display16::Setup{}.registry_path + "\\schemes99"),
              (std::vector<std::string>{"DEMO"}));
    EXPECT_TRUE(sdd::DriverOptions.get(sd) & opt::Vsync);
    EXPECT_EQ(FogTableFlag, 1u);
    EXPECT_EQ(win32::registry_open_handles(), 0u);
    EXPECT_EQ(win32::screen_dcs_open(), 0u);
}

TEST_F(SchemesTest, TheSchemesSwitchesAreApplied) {
    struct Case {
        DWORD vsync, fog;
        bool vsync_bit;
        std::uint32_t fog_flag;
    };
    for (const Case& k : {Case{0, 0, false, 0}, Case{1, 1, true, 1}, Case{7, 0, true, 0}}) {
        SCOPED_TRACE(k.vsync);
        win32::registry_reset();
        Scheme("DEMO", "c:\\games\\demo.exe", {{"VSYNC", k.vsync}, {"FOGTABLEENABLE", k.fog}});
        ASSERT_NE(Start(), 0u);
        EXPECT_EQ((sdd::DriverOptions.get(sd) & opt::Vsync) != 0, k.vsync_bit);
        EXPECT_EQ(FogTableFlag, k.fog_flag);
    }
    // Vsync on clears ATB.
    win32::registry_reset();
    win32::registry_set_string(HKEY_LOCAL_MACHINE, kVsyncKey, "Current Setting", "0");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "ATB", "ON");
    ASSERT_NE(Start(), 0u);
    EXPECT_EQ(sdd::DriverOptions.get(sd) & (opt::Vsync | opt::ATB), opt::Vsync);
}

TEST_F(SchemesTest, ProgramsSharingANameGetNumberedSchemes) {
    ASSERT_NE(Start(), 0u);
    win32::process_set(0x1000, "D:\\OTHER\\DEMO.EXE");
    LoadAppSettings(sd);
    EXPECT_EQ(Text(kSchemes + "DEMO", "path"), "C:\\GAMES\\DEMO.EXE");
    EXPECT_EQ(Text(kSchemes + "DEMO2", "path"), "D:\\OTHER\\DEMO.EXE");
    EXPECT_EQ(Text(kSchemes + "DEMO2", "keyName"), "DEMO");
    // Later runs find their own schemes; nothing new is made.
    win32::process_set(0x1000, "C:\\GAMES\\DEMO.EXE");
    LoadAppSettings(sd);
    EXPECT_EQ(win32::registry_subkeys(HKEY_LOCAL_MACHINE, display16::Setup{}.registry_path + "\\schemes99").size(), 2u);
    // With every candidate taken by other programs, the name with 0 is used, and found again later.
    for (const char* n : {"DEMO3", "DEMO4", "DEMO5", "DEMO6", "DEMO7", "DEMO8", "DEMO9"})
        Scheme(n, std::string("E:\\") + n + "\\DEMO.EXE", {});
    win32::process_set(0x1000, "F:\\TENTH\\DEMO.EXE");
    LoadAppSettings(sd);
    EXPECT_EQ(Text(kSchemes + "DEMO0", "path"), "F:\\TENTH\\DEMO.EXE");
    Scheme("DEMO0", "F:\\TENTH\\DEMO.EXE", {{"Vsync", 0}});
    LoadAppSettings(sd);
    EXPECT_FALSE(sdd::DriverOptions.get(sd) & opt::Vsync);
}

TEST_F(SchemesTest, TheHelperProcessFindsTheRealProgram) {
    win32::process_set(0x1000, "C:\\WINDOWS\\SYSTEM\\DDHELP.EXE");
    win32::process_load_module("ddhelp.exe");
    win32::process_load_module("ddraw.dll");
    const HMODULE ddraw = win32::module_handle("ddraw.dll");
    const HMODULE elsewhere = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x7FF00000));
    win32::processes_set({{0x2000, "C:\\TOOLS\\EDIT.EXE", {{"kernel32.dll", elsewhere}}},
                          {0x3000, "C:\\GAMES\\QUAKE\\QUAKE.EXE", {{"ddraw.dll", ddraw}}},
                          {0x4000, "C:\\GAMES\\LAST.EXE", {{"ddraw.dll", elsewhere}}}});
    ASSERT_NE(Start(), 0u);
    EXPECT_EQ(Text(kSchemes + "QUAKE", "path"), "C:\\GAMES\\QUAKE\\QUAKE.EXE");
    EXPECT_EQ(win32::snapshots_open(), 0u);
}

TEST_F(SchemesTest, WithNoDirectDrawProgramTheHelpersOwnNameIsUsed) {
    win32::process_set(0x1000, "C:\\WINDOWS\\SYSTEM\\DDHELP.EXE");
    win32::process_load_module("ddhelp.exe");
    win32::process_load_module("ddraw.dll");
    win32::processes_set({{0x2000, "C:\\TOOLS\\EDIT.EXE", {}}, {0x4000, "C:\\GAMES\\LAST.EXE", {}}});
    ASSERT_NE(Start(), 0u);
    EXPECT_EQ(Text(kSchemes + "DDHELP", "path"), "C:\\WINDOWS\\SYSTEM\\DDHELP.EXE");
    EXPECT_EQ(Text(kSchemes + "LAST", "path"), "<none>");
}

TEST_F(SchemesTest, AKeyPathTooLongOrNoDriverPathOpensNoScheme) {
    win32::registry_set_string(HKEY_LOCAL_MACHINE, kVsyncKey, "Current Setting", "0");
    win32::process_set(0x1000, "C:\\" + std::string(240, 'N') + ".EXE");
    ASSERT_NE(Start(), 0u);
    EXPECT_TRUE(win32::registry_subkeys(HKEY_LOCAL_MACHINE, display16::Setup{}.registry_path + "\\schemes99").empty());
    char key[kSchemeKeyChars];
    EXPECT_EQ(OpenAppScheme(key), 0u);
    // The current settings apply instead (the vertical blank on).
    EXPECT_TRUE(sdd::DriverOptions.get(sd) & opt::Vsync);
    setup.query_supported = false;
    win32::process_set(0x1000, "C:\\GAMES\\DEMO.EXE");
    ASSERT_NE(Start(), 0u);
    EXPECT_EQ(OpenAppScheme(key), 0u);
    EXPECT_EQ(win32::screen_dcs_open(), 0u);
}

TEST_F(SchemesTest, GammaRampSetOnEntryAndRestoredExactlyOnce) {
    std::vector<std::uint8_t> ramp(1536);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7);
    win32::registry_set(HKEY_LOCAL_MACHINE, kSchemes + "DEMO\\settings", "GammaRamp", REG_BINARY, ramp);
    win32::registry_set_string(HKEY_LOCAL_MACHINE, kSchemes + "DEMO", "Path", "C:\\GAMES\\DEMO.EXE");
    ASSERT_NE(Start(), 0u);
    const win32::GammaRamp original = win32::gamma_ramp();
    win32::GammaRamp scheme;
    std::memcpy(scheme.data(), ramp.data(), 1536);
    auto exclusive = [&](DWORD enter) {
        DDHAL_SETEXCLUSIVEMODEDATA d{nullptr, enter, 0, 1, nullptr};
        EXPECT_EQ(SetExclusiveMode(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
    };
    exclusive(1);
    EXPECT_EQ(win32::gamma_ramp(), scheme);
    exclusive(1);  // entering again keeps the first saved ramp
    exclusive(0);
    EXPECT_EQ(win32::gamma_ramp(), original);
    const std::uint32_t sets = win32::gamma_set_calls();
    win32::gamma_set(scheme);  // someone else changes it; a second exit must not touch it
    exclusive(0);
    EXPECT_EQ(win32::gamma_set_calls(), sets);
    EXPECT_EQ(win32::gamma_ramp(), scheme);
    EXPECT_EQ(win32::screen_dcs_open(), 0u);
}

TEST_F(SchemesTest, ARampOfTheWrongSizeIsNotApplied) {
    win32::registry_set(HKEY_LOCAL_MACHINE, kSchemes + "DEMO\\settings", "GammaRamp", REG_BINARY,
                        std::vector<std::uint8_t>(1535, 9));
    win32::registry_set_string(HKEY_LOCAL_MACHINE, kSchemes + "DEMO", "Path", "C:\\GAMES\\DEMO.EXE");
    ASSERT_NE(Start(), 0u);
    const std::uint32_t sets = win32::gamma_set_calls();
    DDHAL_SETEXCLUSIVEMODEDATA d{nullptr, 1, 0, 1, nullptr};
    SetExclusiveMode(&d);
    d.dwEnterExcl = 0;
    SetExclusiveMode(&d);
    EXPECT_EQ(win32::gamma_set_calls(), sets);
}

}  // namespace
