// The per-application table of context creation: file name to AppCompatFlags, AppCompatFlags2
// and DriverOptions bits.
#include "driver/d3d/context_app_table.h"

#include <cstring>

#include "platform/win32/strings.h"

namespace {

// One table entry: a program file name, compared whole and case-sensitively, and the bits it sets
// in three shared driver words; a zero word sets no bits.
struct AppRule {
    const char* name;
    std::uint32_t af;   // AppCompatFlags bits
    std::uint32_t af2;  // AppCompatFlags2 bits
    std::uint32_t dop;  // DriverOptions bits
};

// Searched from the top, stopping at the first exact match; no name repeats, so order does not
// decide which entry wins. The names are upper case, so a file name spelled in other case matches
// none.
constexpr AppRule kAppRules[] = {
    {"GAMEMAIN.EXE", 0x100, 0, 0},
    {"MYTH II.EXE", 0x100, 0, 0},
    {"NASCAR REVOLUTION.EXE", 0x100, 0, 0},
    {"X.EXE", 0x100, 0, 0},
    {"FIFA99.EXE", 0x100, 0, 0},
    {"CYBER.EXE", 0x100, 0, 0},
    {"ENGREL.EXE", 0x600, 0, 0},
    {"SBMD.EXE", 0x600, 0, 0},
    {"LOLG95.EXE", 0x400, 0, 0},
    {"FF7.EXE", 0x400, 0, 0},
    {"HL.EXE", 0x2000, 0, 0},
    {"UNREAL.EXE", 0x2000, 0, 0},
    {"ULTIM@TE RACE PRO.EXE", 0x2000, 0, 0},
    {"HEROIN.EXE", 0xA000, 0, 0},
    {"EAW.EXE", 0x54C000, 0, 0},
    {"F15.EXE", 0x8000, 0, 0},
    {"WW2.EXE", 0x4000, 0, 0},
    {"SLAVEZERO.EXE", 0x4000, 0, 0},
    {"PROPHECY.EXE", 0x4000, 0, 0},
    {"RAINBOWSIX.EXE", 0x104000, 0, 0},
    {"RAINBOWSIXMP.EXE", 0x104000, 0, 0},
    {"MOTO.EXE", 0x104000, 0, 0},
    {"TS4.EXE", 0x8000, 0, 0},
    {"LOL3.DAT", 0x4000, 0, 0},
    {"RLR_D3D.EXE", 0x10004000, 0, 0},
    {"INCOMING.EXE", 0x4000, 0, 0},
    {"D3D.EXE", 0x4000, 0, 0},
    {"DARKSTONE.EXE", 0x4000, 0, 0},
    {"DARKSTONEDEMO.EXE", 0x4000, 0, 0},
    {"POWERSLIDE.EXE", 0x10000, 0, 0},
    {"NOCTURNE.EXE", 0x10000, 0, 0},
    {"TRESPASS.EXE", 0x80, 0, 0},
    {"CLIENT.EXE", 0x20100, 0x4, 0},
    {"F22D3DGI.EXE", 0x1000, 0, 0},
    {"AVP_MARINE_DEMO.EXE", 0x100000, 0, 0},
    {"SCD3D.EXE", 0x100000, 0, 0},
    {"AVP_ALIEN_DEMO.EXE", 0x100000, 0, 0},
    {"AVP.EXE", 0x100000, 0, 0},
    {"RALLY.EXE", 0x100000, 0, 0},
    {"SPEARHEAD.EXE", 0x100000, 0, 0},
    {"FISHING.EXE", 0, 0, 0},  // sets the context's W range instead (below)
    {"EQGAME.EXE", 0x2000000, 0, 0},
    {"WMAIN.EXE", 0, 0x1, 0},
    {"CUBIST.EXE", 0x800000, 0, 0},
    {"PBOAT.EXE", 0x8000, 0, 0},
    {"FIFAWC.EXE", 0x180, 0, 0},
    {"TOMB3.EXE", 0, 0, 0x4},
    {"WINDIE.EXE", 0x108000, 0, 0},
    {"SDEMONS.EXE", 0x8000, 0, 0},
    {"ODT.EXE", 0x8000, 0, 0},
    {"MAIN.EXE", 0x20000000, 0, 0},
    {"3DSMAX.EXE", 0x20000000, 0, 0},
    {"RMG.EXE", 0x40000000, 0x8, 0},
    {"SEGA RALLY 2.EXE", 0x80000000, 0, 0},
    {"REVOLT.EXE", 0, 0x10, 0},
    {"TS_D3D.EXE", 0, 0x20, 0},
    {"APHAVOC.EXE", 0, 0x40, 0x4},
    {"UNREALTOURNAMENT.EXE", 0x100, 0, 0},
};

// Set for any file name of at least six characters starting with F22, before and apart from the
// table, so the table's own F22-prefixed entry gets both these bits and its own.
constexpr std::uint32_t kF22Bits = 0x21800;

}  // namespace

// Only sets bits; ContextCreate masks AppCompatFlags before calling this, and ContextDestroy masks
// it and clears AppCompatFlags2 afterwards, which takes these bits back.
void ApplyContextAppTable(SharedDriverData* sd, D3DContext* context, const char* name) {
    // Both tests count bytes and are case-sensitive: "F22.EX" (six characters) qualifies, "F22.X"
    // (five) and "f22abc.exe" do not.
    if (lstrlenA(name) >= 6 && std::strncmp(name, "F22", 3) == 0) sdd::AppCompatFlags.set_bits(sd, kF22Bits);
    for (const AppRule& rule : kAppRules) {
        if (std::strcmp(name, rule.name) != 0) continue;
        sdd::AppCompatFlags.set_bits(sd, rule.af);
        sdd::AppCompatFlags2.set_bits(sd, rule.af2);
        sdd::DriverOptions.set_bits(sd, rule.dop);
        // The all-zero entry matters only here: its match sets the context's own W range rather
        // than any shared driver word.
        if (std::strcmp(rule.name, "FISHING.EXE") == 0) {
            // A fixed W range: near 0.0, far 9500.0, exponent 1.
            context->w_near = 0.0f;
            context->w_far = 9500.0f;
            context->w_range_exponent = 1;
        }
        // Returning after the first match means later entries are never consulted.
        return;
    }
}
