// Fuzz target: Pallix's registry options, read by ReadDriverOptions directly and through DriverInit,
// with arbitrary values (any type, any bytes, any length) under the names the driver reads,
// among them the running program's scheme candidates (their Path and two settings).
//
// Input: entries of u8 name (an index into the table below), u8 type (REG_SZ, REG_BINARY,
// REG_DWORD, REG_NONE by its low two bits), u8 length (mod 24), then that many bytes of data.
//
// Rules: AVCT stays within 0..31, QF within 2..200, PS at least 2 (as a signed number); bit 9 is
// clear, FD's bit always set; ATB is off while vertical blank is on, AA off while VO is on; the
// oversample factor is 2 or 4 (2 after DriverInit); a scheme's Path that was there before
// DriverInit is still there unchanged (a candidate with a Path is never written over); every key
// opened is closed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/reset.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "fuzz/common/input_reader.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"

namespace {

struct ValueName {
    HKEY root;
    const char* path;
    const char* name;
};
const char kSettings[] = "Display\\Settings";
// The display driver's registry path, as its stand-in answers it, and the running program's
// (C:\GAMES\DEMO.EXE) first two scheme candidates.
const std::string kSchemes = display16::Setup{}.registry_path + "\\schemes99\\";
const std::string kSchemePaths[] = {kSchemes + "DEMO", kSchemes + "DEMO2"};
const std::string kSchemeDemoSettings = kSchemes + "DEMO\\settings";
const ValueName kNames[] = {
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Korv\\Options\\Wait for Vertical Blank", "Current Setting"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Zq\\ZqCOLOR", "YUVColorAdjust"},
    {HKEY_CURRENT_CONFIG, kSettings, "VO"},  {HKEY_CURRENT_CONFIG, kSettings, "AA"},
    {HKEY_CURRENT_CONFIG, kSettings, "NK"},  {HKEY_CURRENT_CONFIG, kSettings, "ND"},
    {HKEY_CURRENT_CONFIG, kSettings, "NC"},  {HKEY_CURRENT_CONFIG, kSettings, "AM"},
    {HKEY_CURRENT_CONFIG, kSettings, "FF"},  {HKEY_CURRENT_CONFIG, kSettings, "IDCTOS"},
    {HKEY_CURRENT_CONFIG, kSettings, "MCZqUSEMMIO"}, {HKEY_CURRENT_CONFIG, kSettings, "MCZqINYUV"},
    {HKEY_CURRENT_CONFIG, kSettings, "MCZqUSETIMER"}, {HKEY_CURRENT_CONFIG, kSettings, "VB"},
    {HKEY_CURRENT_CONFIG, kSettings, "EF"},  {HKEY_CURRENT_CONFIG, kSettings, "ES"},
    {HKEY_CURRENT_CONFIG, kSettings, "FD"},  {HKEY_CURRENT_CONFIG, kSettings, "AP"},
    {HKEY_CURRENT_CONFIG, kSettings, "AT"},  {HKEY_CURRENT_CONFIG, kSettings, "ATB"},
    {HKEY_CURRENT_CONFIG, kSettings, "AC"},  {HKEY_CURRENT_CONFIG, kSettings, "ZB"},
    {HKEY_CURRENT_CONFIG, kSettings, "WE"},  {HKEY_CURRENT_CONFIG, kSettings, "WF"},
    {HKEY_CURRENT_CONFIG, kSettings, "ICD"}, {HKEY_CURRENT_CONFIG, kSettings, "TP"},
    {HKEY_CURRENT_CONFIG, kSettings, "ATP"}, {HKEY_CURRENT_CONFIG, kSettings, "VC"},
    {HKEY_CURRENT_CONFIG, kSettings, "GBCLIP"}, {HKEY_CURRENT_CONFIG, kSettings, "NF"},
    {HKEY_CURRENT_CONFIG, kSettings, "TM"},  {HKEY_CURRENT_CONFIG, kSettings, "TC"},
    {HKEY_CURRENT_CONFIG, kSettings, "RR"},  {HKEY_CURRENT_CONFIG, kSettings, "FRCT"},
    {HKEY_CURRENT_CONFIG, kSettings, "AVCT"}, {HKEY_CURRENT_CONFIG, kSettings, "QF"},
    {HKEY_CURRENT_CONFIG, kSettings, "PS"},  {HKEY_CURRENT_CONFIG, kSettings, "MCZqTimeout3D"},
    {HKEY_CURRENT_CONFIG, kSettings, "MCZqTimeoutMAU"}, {HKEY_CURRENT_CONFIG, kSettings, "DB"},
    {HKEY_CURRENT_CONFIG, kSettings, "OS"},  {HKEY_CURRENT_CONFIG, kSettings, "OSX"},
    {HKEY_CURRENT_CONFIG, kSettings, "TSL"}, {HKEY_CURRENT_CONFIG, kSettings, "TFM"},
    {HKEY_CURRENT_CONFIG, kSettings, "FOURCCZQTC"},
    {HKEY_LOCAL_MACHINE, kSchemePaths[0].c_str(), "Path"},
    {HKEY_LOCAL_MACHINE, kSchemePaths[1].c_str(), "Path"},
    {HKEY_LOCAL_MACHINE, kSchemeDemoSettings.c_str(), "Vsync"},
    {HKEY_LOCAL_MACHINE, kSchemeDemoSettings.c_str(), "FOGTABLEENABLE"},
};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];
const DWORD kTypes[] = {REG_SZ, REG_BINARY, REG_DWORD, REG_NONE};

[[noreturn]] void Broken(const char* rule) {
    std::fprintf(stderr, "Pallix options: %s\n", rule);
    std::abort();
}

void SeedRegistry(fuzz_input::Reader in) {
    win32::registry_reset();
    while (in.size >= 3) {
        const ValueName& v = kNames[in.u8() % kNameCount];
        const DWORD type = kTypes[in.u8() & 3];
        const std::size_t length = in.u8() % 24;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < length && in.size; ++i) bytes.push_back(in.u8());
        win32::registry_set(v.root, v.path, v.name, type, bytes);
    }
}

void CheckLimits(SharedDriverData* sd, bool after_init) {
    const std::uint32_t o = sdd::DriverOptions.get(sd);
    if (sdd::Avct.get(sd) > 31) Broken("AVCT above 31");
    if (Pacing.queue_depth_qf < 2 || Pacing.queue_depth_qf > 200) Broken("QF outside 2..200");
    if (static_cast<std::int32_t>(sdd::Ps.get(sd)) < 2) Broken("PS below 2");
    if (o & opt::Bit9) Broken("bit 9 set");
    if (!(o & opt::FD)) Broken("FD's bit clear");
    if ((o & opt::Vsync) && (o & opt::ATB)) Broken("ATB on with vertical blank");
    if ((o & opt::VO) && (o & opt::AA)) Broken("AA on with VO");
    const std::uint32_t factor = sdd::OversampleFactor.get(sd);
    if (after_init ? factor != 2 : factor != 2 && factor != 4) Broken("oversample factor");
    if (win32::registry_open_handles() != 0) Broken("a registry key left open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zq::reset_platform();
    zq::reset_libraries();

    // Directly, into a record of its own.
    SeedRegistry({data, size});
    static SharedDriverData record;
    record = SharedDriverData{};
    ReadDriverOptions(&record);
    CheckLimits(&record, false);

    // Through DriverInit, as the display driver starts the library.
    zq::reset_platform();
    zq::reset_libraries();
    SeedRegistry({data, size});
    display16::Setup setup;
    win32::RegValue paths[2];
    bool had_path[2];
    for (int i = 0; i < 2; ++i) had_path[i] = win32::registry_get(HKEY_LOCAL_MACHINE, kSchemePaths[i], "Path", &paths[i]);
    display16::start(setup);
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    if (DriverInit(display16::record_16_16()) == 0) Broken("DriverInit refused");
    CheckLimits(display16::record(), true);
    for (int i = 0; i < 2; ++i) {
        win32::RegValue now;
        if (had_path[i] && (!win32::registry_get(HKEY_LOCAL_MACHINE, kSchemePaths[i], "Path", &now) ||
                            now.type != paths[i].type || now.data != paths[i].data))
            Broken("a scheme's Path written over");
    }
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    display16::stop();
    return 0;
}
