// Per-application schemes: the scheme a first run creates, the two settings DriverInit applies,
// programs sharing a name, the helper process, a key path too long, and the gamma ramp around
// exclusive mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/core/app_schemes.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_options.h"
#include "platform/ddraw/driver_info.h"
#include "platform/fault/control.h"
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

// The registry's vertical blank (bit 0) clears ATB (bit 31) as soon as ATB is read, so a scheme
// that turns the vertical blank off later finds ATB already gone; with the registry's vertical
// blank off ATB stays. ATP (bit 26) is read as given either way.
TEST_F(SchemesTest, TheRegistrysVerticalBlankClearsAtbBeforeTheSchemeIsRead) {
    constexpr std::uint32_t kAtb = 1u << 31, kAtp = 1u << 26, kVsync = 1;
    for (const char* current : {"1", "0"}) {
        SCOPED_TRACE(current);
        win32::registry_reset();
        win32::registry_set_string(HKEY_LOCAL_MACHINE, kVsyncKey, "Current Setting", current);
        win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "ATB", "ON");
        win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "ATP", "ON");
        Scheme("DEMO", "c:\\games\\demo.exe", {{"VSYNC", 0}});
        ASSERT_NE(Start(), 0u);
        EXPECT_EQ(sdd::DriverOptions.get(sd) & (kVsync | kAtb | kAtp), current[0] == '1' ? kAtp : kAtb | kAtp);
    }
}

// A scheme without the two settings leaves each at the value its record starts from: the
// vertical blank as the registry option left DriverOptions bit 0, the fog table on.
TEST_F(SchemesTest, ASchemeWithoutTheTwoSettingsKeepsTheirStartingValues) {
    for (const bool vsync_option : {false, true}) {
        SCOPED_TRACE(vsync_option);
        win32::registry_reset();
        if (!vsync_option) win32::registry_set_string(HKEY_LOCAL_MACHINE, kVsyncKey, "Current Setting", "0");
        Scheme("DEMO", "C:\\GAMES\\DEMO.EXE", {{"TEXHEAP", 3}});
        FogTableFlag = 0;
        ASSERT_NE(Start(), 0u);
        EXPECT_EQ((sdd::DriverOptions.get(sd) & opt::Vsync) != 0, vsync_option);
        EXPECT_EQ(FogTableFlag, 1u);
        EXPECT_EQ(Dword(kSchemes + "DEMO\\settings", "Vsync"), -1);  // the scheme is not written
    }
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

// A full path of 259 characters, the longest a program path can be, is read back whole: the
// program finds its scheme and keeps the user's settings.
TEST_F(SchemesTest, AProgramWithTheLongestPathFindsItsScheme) {
    const std::string path = "C:\\" + std::string(259 - 12, 'D') + "\\DEMO.EXE";
    ASSERT_EQ(path.size(), 259u);
    win32::process_set(0x1000, path);
    Scheme("DEMO", path, {{"Vsync", 0}});
    ASSERT_NE(Start(), 0u);
    EXPECT_FALSE(sdd::DriverOptions.get(sd) & opt::Vsync);
    EXPECT_EQ(Dword(kSchemes + "DEMO\\settings", "Vsync"), 0);
    EXPECT_EQ(Text(kSchemes + "DEMO", "profileName"), "<none>");  // not written again
    EXPECT_EQ(win32::registry_subkeys(HKEY_LOCAL_MACHINE, display16::Setup{}.registry_path + "\\schemes99"),
              (std::vector<std::string>{"DEMO"}));
}

// Only a candidate whose Path does not exist is free. One whose Path exists but cannot be read
// (too long for any program path, of another type, or refused) belongs to some other program:
// it is left as it is, and the program's scheme is made under the next name.
TEST_F(SchemesTest, ACandidateWhosePathCannotBeReadIsTaken) {
    const std::string longer = "C:\\" + std::string(300, 'L') + "\\DEMO.EXE";
    const struct {
        const char* what;
        std::function<void()> seed;
        const char* refuse;  // a registry call refused once, from OpenAppScheme's first call on
    } cases[] = {
        {"a Path longer than any program path",
         [&] { win32::registry_set_string(HKEY_LOCAL_MACHINE, kSchemes + "DEMO", "Path", longer); }, nullptr},
        {"a Path that is not text",
         [] {
             win32::registry_set(HKEY_LOCAL_MACHINE, kSchemes + "DEMO", "Path", REG_BINARY,
                                 {'C', ':', '\\', 'X', '.', 'E', 'X', 'E', 0});
         },
         nullptr},
        {"a Path whose query is refused",
         [] { win32::registry_set_string(HKEY_LOCAL_MACHINE, kSchemes + "DEMO", "Path", "C:\\GAMES\\DEMO.EXE"); },
         "RegQueryValueExA"},
        {"a scheme key whose opening is refused",
         [] { win32::registry_set_string(HKEY_LOCAL_MACHINE, kSchemes + "DEMO", "Path", "C:\\GAMES\\DEMO.EXE"); },
         "RegOpenKeyExA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        win32::registry_reset();
        c.seed();
        win32::registry_set_dword(HKEY_LOCAL_MACHINE, kSchemes + "DEMO\\settings", "Vsync", 0);
        win32::RegValue before;
        ASSERT_TRUE(win32::registry_get(HKEY_LOCAL_MACHINE, kSchemes + "DEMO", "Path", &before));
        ASSERT_NE(Start(), 0u);
        if (c.refuse) {
            win32::registry_reset();
            c.seed();
            win32::registry_set_dword(HKEY_LOCAL_MACHINE, kSchemes + "DEMO\\settings", "Vsync", 0);
            fault::fail_call(c.refuse, 0, 1, ERROR_ACCESS_DENIED);
            char key[kSchemeKeyChars];
            ASSERT_EQ(OpenAppScheme(key), 1u);
            EXPECT_EQ(std::string(key), kSchemes + "DEMO2\\settings");
        }
        EXPECT_EQ(Text(kSchemes + "DEMO2", "path"), "C:\\GAMES\\DEMO.EXE");
        EXPECT_EQ(Dword(kSchemes + "DEMO2\\settings", "Vsync"), 1);
        // The other program's scheme is untouched.
        EXPECT_EQ(Text(kSchemes + "DEMO", "profileName"), "<none>");
        EXPECT_EQ(Dword(kSchemes + "DEMO\\settings", "Vsync"), 0);
        win32::RegValue after;
        ASSERT_TRUE(win32::registry_get(HKEY_LOCAL_MACHINE, kSchemes + "DEMO", "Path", &after));
        EXPECT_EQ(after.type, before.type);
        EXPECT_EQ(after.data, before.data);
        EXPECT_EQ(win32::registry_open_handles(), 0u);
    }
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
